#include "Ostrel/Editor/EditorLinkOpener.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Help/URLSchemes.h"

#include <QtGui/QDesktopServices>

namespace ostrel::EditorLinkOpener {

Outcome open(const QString &href, const std::function<bool(const QUrl &)> &openExternally)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return Outcome::ignored;
    if (URLSchemes::handles(url)) {
        NotificationCenter::defaultCenter().post(QStringLiteral("ziririvi.openRoute"), nullptr, {{QStringLiteral("url"), href}});
        return Outcome::routed;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        openExternally(url);
        return Outcome::external;
    }
    return Outcome::ignored;
}

Outcome open(const QString &href)
{
    return open(href, [](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

} // namespace ostrel::EditorLinkOpener
