#include "OstrelKit/Sync/SyncBridges.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {

std::optional<ReadCache::Kind> cacheKind(server::ReadCacheKind kind)
{
    return ReadCache::kindFromRawValue(server::readCacheKindRawValue(kind));
}

} // namespace

QByteArray OpHubBridge::overlay(const QByteArray &json, server::ReadCacheKind kind, const QString &id)
{
    ostrel::OpHub *hub = m_hub();
    const auto k = cacheKind(kind);
    return hub && k ? hub->foldPending(json, *k, id) : json;
}

std::int64_t OpHubBridge::generation() const
{
    const ostrel::OpHub *hub = m_hub();
    return hub ? hub->generation() : 0;
}

std::int64_t OpHubBridge::mutationRevision() const
{
    const ostrel::OpHub *hub = m_hub();
    return hub ? hub->mutationRevision() : 0;
}

void ReadCacheBridge::store(const QByteArray &json, server::ReadCacheKind kind, const QString &id)
{
    ostrel::ReadCache *cache = m_cache();
    // Away from the window: a long list is compared with its file and written there.
    if (const auto k = cacheKind(kind); cache && k)
        cache->store(json, *k, id);
}

void ReadCacheBridge::forget(server::ReadCacheKind kind, const QString &id)
{
    ostrel::ReadCache *cache = m_cache();
    if (const auto k = cacheKind(kind); cache && k)
        cache->remove(*k, id);
}

QByteArray SaveHubBridge::overlayPendingListMeta(const QByteArray &json, server::SaveKind kind)
{
    ostrel::SaveHub *hub = m_hub();
    return hub ? hub->overlayPending(json, kind) : json;
}

} // namespace ostrel
