#include "Ostrel/EditorWeb/EditorProfile.h"

#include "Ostrel/Design/CompositedWindow.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Platform/WebSchemes/EditorSchemes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtQuick/QQuickWindow>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineCore/QWebEngineUrlRequestInfo>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>

#include <utility>

namespace ostrel::EditorProfile {

namespace {

// The page loads from our resources and our schemes only: anything on the network is refused,
// whatever a pasted document or a script tries.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        static const QStringList allowed{QStringLiteral("qrc"), QStringLiteral("ostrel-image"), QStringLiteral("ostrel-media"),
                                         QStringLiteral("ostrel-remote"), QStringLiteral("data"), QStringLiteral("about")};
        if (!allowed.contains(scheme))
            info.block(true);
    }
};

QList<QPointer<QWebEnginePage>> &pagesToEnd()
{
    static QList<QPointer<QWebEnginePage>> pages;
    // Post routines run before the application's children, the profile among them, are deleted.
    static const bool routine = [] {
        qAddPostRoutine([] {
            for (const QPointer<QWebEnginePage> &page : std::exchange(pagesToEnd(), {}))
                delete page.data();
        });
        return true;
    }();
    Q_UNUSED(routine);
    return pages;
}

} // namespace

void endBeforeTheProfile(QWebEnginePage *page)
{
    QList<QPointer<QWebEnginePage>> &pages = pagesToEnd();
    pages.removeAll(nullptr);
    pages.append(page);
}

bool spellCheckingEnabled()
{
    // On unless the user turned it off.
    return UserDefaults::standard().boolValue(QStringLiteral("WebContinuousSpellCheckingEnabled")).value_or(true);
}

QString webChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QWebEngineProfile *shared()
{
    static QWebEngineProfile *profile = [] {
        // The web engine takes new schemes until its first profile exists; registering here
        // keeps the engine out of the program's start.
        EditorSchemes::registerEditorSchemes();
        // Before the first page makes its Qt Quick scene.
        if (CompositedWindow::drawsInSoftware())
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->setSpellCheckLanguages({QStringLiteral("en-US")});
        p->setSpellCheckEnabled(spellCheckingEnabled());
        p->setUrlRequestInterceptor(new LocalOnlyInterceptor(p));
        QWebEngineSettings *s = p->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        EditorSchemes::installHandlers(p);
        return p;
    }();
    return profile;
}

} // namespace ostrel::EditorProfile
