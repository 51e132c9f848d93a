#include "Ostrel/Import/GuidedImportGuideLink.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QDesktopServices>

namespace ostrel {

GuidedImportGuideLink::GuidedImportGuideLink(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("import.access.guide"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setContentsMargins(0, 6, 0, 6);
    setIcon(Icons::symbolIcon(QStringLiteral("arrow.up.right")));
    setLayoutDirection(Qt::RightToLeft);   // the arrow after the words
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_address)
            QDesktopServices::openUrl(*m_address);
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { paint(); });
    paint();
    setVisible(false);
}

std::optional<QUrl> GuidedImportGuideLink::address(GuidedImportSource source)
{
    const char *page = nullptr;
    switch (source) {
    case GuidedImportSource::notion: page = "https://www.notion.com/help/export-your-content"; break;
    case GuidedImportSource::bear: page = "https://bear.app/faq/how-to-export-notes/"; break;
    case GuidedImportSource::obsidian: page = "https://help.obsidian.md/manage-vaults"; break;
    case GuidedImportSource::evernote:
        page = "https://help.evernote.com/hc/en-us/articles/209005557-Export-notes-and-notebooks-as-ENEX-or-HTML";
        break;
    case GuidedImportSource::todoist:
        page = "https://todoist.com/help/articles/import-or-export-a-project-as-a-csv-file-in-todoist-YC8YvN";
        break;
    default: break;
    }
    if (!page)
        return std::nullopt;
    const QUrl url(QString::fromLatin1(page), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QString GuidedImportGuideLink::title(GuidedImportSource source)
{
    return Strings::TextLookup::localizedText("View %1\u2019s guide").arg(Strings::App::importSourceTitle(source));
}

void GuidedImportGuideLink::setSource(std::optional<GuidedImportSource> source)
{
    m_address = source ? address(*source) : std::nullopt;
    setText(source && m_address ? title(*source) : QString());
    setAccessibleName(text());
    setVisible(m_address.has_value());
}

void GuidedImportGuideLink::paint()
{
    QPalette p = palette();
    const QColor link = SystemColors::color(SystemColor::link, AppearanceMonitor::shared().current());
    p.setColor(QPalette::ButtonText, link);
    p.setColor(QPalette::WindowText, link);
    setPalette(p);
}

} // namespace ostrel

#include "moc_GuidedImportGuideLink.cpp"
