#include "Ostrel/Archive/ArchiveSectionPage.h"

#include "Ostrel/Archive/ArchivePage.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QUrl>

namespace ostrel {

QWidget *makeArchiveSectionPage()
{
    // An item opens in its own section through the window's link handler.
    const auto route = [](const QString &kind, const QString &id) {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kOpenRouteNotification), nullptr,
            {{QStringLiteral("url"), QStringLiteral("ostrel://") + kind + QLatin1Char('/')
                                         + QString::fromLatin1(QUrl::toPercentEncoding(id))}});
    };
    return ArchivePage::make([route](QString id) { route(QStringLiteral("meeting"), id); },
                             [route](QString id, bool) { route(QStringLiteral("note"), id); });
}

} // namespace ostrel
