#include "Platform/WebAuth/UrlOpener.h"

#include <QtCore/QProcess>

namespace ostrel {

bool XdgUrlOpener::open(const QUrl &url)
{
    // Only web pages: an authorize address of another scheme could start anything.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromUtf8(url.toEncoded())});
}

} // namespace ostrel
