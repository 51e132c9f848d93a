#include "Ostrel/Editor/EditorLinkOpener.h"

#include "Ostrel/Editor/ImportOriginalDownload.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "OstrelKit/Import/ImportOriginals.h"

#include <QtGui/QDesktopServices>

namespace ostrel::EditorLinkOpener {

Outcome open(const QString &href, const QString &name, const Handlers &handlers)
{
    if (ImportOriginals::isOriginalLink(href)) {
        if (handlers.downloadOriginal)
            handlers.downloadOriginal(href, name);
        return Outcome::original;
    }
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return Outcome::ignored;
    if (URLSchemes::handles(url)) {
        NotificationCenter::defaultCenter().post(QStringLiteral("ziririvi.openRoute"), nullptr, {{QStringLiteral("url"), href}});
        return Outcome::routed;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        if (handlers.openExternally)
            handlers.openExternally(url);
        return Outcome::external;
    }
    return Outcome::ignored;
}

Outcome open(const QString &href, const QString &name)
{
    Handlers handlers;
    handlers.openExternally = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    handlers.downloadOriginal = [](const QString &link, const QString &fileName) {
        // Runs on by itself; openLink returns at once.
        [](QString l, QString n) -> QCoro::Task<> {
            co_await ImportOriginalDownload::download(std::move(l), std::move(n), ImportOriginalDownload::standardHooks());
        }(link, fileName);
    };
    return open(href, name, handlers);
}

} // namespace ostrel::EditorLinkOpener
