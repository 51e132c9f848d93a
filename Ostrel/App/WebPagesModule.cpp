#include "Ostrel/App/WebPagesModule.h"

#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProgramModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

#include <map>
#include <memory>

namespace ostrel::app {

namespace {

// One load per module path; the module stays loaded for the life of the process, since the pages
// it made hold its code.
struct LoadedWebModule {
    bool tried = false;
    std::unique_ptr<SectionPages> pages;
};

SectionPages *webModulePages(const QString &path)
{
    static std::map<QString, LoadedWebModule> loaded;
    LoadedWebModule &module = loaded[path];
    if (module.tried)
        return module.pages.get();
    module.tried = true;
    QString error;
    const auto entry = reinterpret_cast<WebPagesModule::Entry>(ProgramModule::entry(WebPagesModule::kEntry, path, false, &error));
    if (!entry) {
        qCCritical(Log::app()).noquote() << "The web pages module" << error;
        return nullptr;
    }
    module.pages = std::make_unique<SectionPages>();
    entry(module.pages.get());
    return module.pages.get();
}

// Stands in the window's stack for a page of the module: the window makes every section's page
// when it opens, but the module is loaded only when this one is first shown.
class DeferredWebPage : public QWidget {
public:
    DeferredWebPage(QString path, AppSection section, WindowState *window)
        : m_path(std::move(path)), m_section(section), m_window(window)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_made)
            return;
        m_made = true;
        SectionPages *module = webModulePages(m_path);
        QWidget *page = module && module->make ? module->make(m_section, m_window) : nullptr;
        if (!page)
            page = new QuietStateView({ostrel::AppSections::menuTitle(m_section), Strings::Shell::sectionNotInThisVersion()},
                                      ostrel::AppSections::symbol(m_section), QuietStateView::Placement::detail, false);
        layout()->addWidget(page);
        page->show();
    }

private:
    QString m_path;
    AppSection m_section;
    QPointer<WindowState> m_window;
    bool m_made = false;
};

} // namespace

QString WebPagesModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-web.so");
}

SectionPages WebPagesModule::deferred(const QString &path)
{
    SectionPages pages;
    pages.make = [path](AppSection section, WindowState *window) -> QWidget * {
        if (section != AppSection::notes && section != AppSection::tasks)
            return nullptr;
        return new DeferredWebPage(path, section, window);
    };
    pages.exportAllNotes = [path](bool asPlainText, QWidget *window) {
        SectionPages *module = webModulePages(path);
        if (module && module->exportAllNotes)
            module->exportAllNotes(asPlainText, window);
    };
    // Asked for once a meeting shows, so the module still stays out of a start on the meetings.
    pages.makeMeetingNotesEditor = [path](QWidget *parent) -> MeetingNotesEditor * {
        SectionPages *module = webModulePages(path);
        return module && module->makeMeetingNotesEditor ? module->makeMeetingNotesEditor(parent) : nullptr;
    };
    return pages;
}

} // namespace ostrel::app
