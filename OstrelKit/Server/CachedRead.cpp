/*
 * Looks up the neighbours afresh on each call and copes with any that is absent: the overlays
 * return their input and the cache calls do nothing. A caller takes currentSessionGeneration()
 * before its request and hands it to ensureSameSession() afterwards.
 */
#include "OstrelKit/Server/CachedRead.h"

#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

namespace ostrel::server {

std::optional<Uuid> currentSessionGeneration()
{
    const auto &auth = ServerNeighbours::current().auth;
    return auth ? std::optional<Uuid>(auth->sessionGeneration()) : std::nullopt;
}

// Without a sign-in client both sides are none and compare equal, so the check passes. Signing out
// and in again gives a new generation and throws.
void ensureSameSession(const std::optional<Uuid> &remembered, const CancellationToken &cancellation)
{
    cancellation.throwIfCancelled();
    if (currentSessionGeneration() != remembered)
        throw CancelledError();
}

QByteArray foldPendingOperations(const QByteArray &json, ReadCacheKind kind, const QString &id)
{
    const auto &hub = ServerNeighbours::current().opHub;
    return hub ? hub->overlay(json, kind, id) : json;
}

QByteArray overlayUnsavedDocuments(const QByteArray &json, SaveKind kind)
{
    const auto &hub = ServerNeighbours::current().saveHub;
    return hub ? hub->overlayPendingListMeta(json, kind) : json;
}

void storeInReadCache(const QByteArray &json, ReadCacheKind kind, const QString &id)
{
    if (const auto &cache = ServerNeighbours::current().readCache)
        cache->store(json, kind, id);
}

void forgetInReadCache(ReadCacheKind kind, const QString &id)
{
    if (const auto &cache = ServerNeighbours::current().readCache)
        cache->forget(kind, id);
}

} // namespace ostrel::server
