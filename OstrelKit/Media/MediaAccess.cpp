/*
 * Builds and checks tickets from three values: a random epoch held in this process, the sign-in
 * generation and the server address. A change in any one of them makes the tickets taken earlier
 * fail isCurrent.
 */
#include "OstrelKit/Media/MediaAccess.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

#include <QtCore/QDir>

namespace ostrel {
namespace {

Uuid &epochSlot()
{
    static Uuid epoch = Uuid::random();
    return epoch;
}

QString currentServer()
{
    const auto &identity = server::ServerNeighbours::current().identity;
    return identity ? identity->serverURL() : QString();
}

} // namespace

Uuid MediaAccess::currentEpoch()
{
    return epochSlot();
}

// A ticket taken while signed out holds the null UUID and stays current until someone signs in.
Uuid MediaAccess::currentAuth()
{
    const auto &auth = server::ServerNeighbours::current().auth;
    return auth ? auth->sessionGeneration() : Uuid();
}

MediaAccess MediaAccess::current()
{
    return MediaAccess{currentEpoch(), currentAuth(), currentServer()};
}

bool MediaAccess::isCurrent(const CancellationToken &cancellation) const
{
    return epoch == currentEpoch() && auth == currentAuth() && server == currentServer() && !cancellation.isCancelled();
}

// The epoch is replaced before the post, so an observer that checks an old ticket already finds it
// revoked.
void MediaAccess::invalidate()
{
    epochSlot() = Uuid::random();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kMediaAccessInvalidatedNotification));
}

QString MediaAccess::previewsDirectory()
{
    return QDir(Paths::supportFolder()).filePath(QStringLiteral("MediaPreviews"));
}

} // namespace ostrel
