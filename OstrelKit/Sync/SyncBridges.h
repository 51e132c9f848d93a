#pragma once

// The operation queue, the read cache and the document saves as the server client's neighbours.

#include "OstrelKit/Server/Neighbours/OpHub.h"
#include "OstrelKit/Server/Neighbours/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <functional>

namespace ostrel {

class OpHub;
class ReadCache;
class SaveHub;

class OpHubBridge : public server::OpHub {
public:
    explicit OpHubBridge(std::function<ostrel::OpHub *()> hub) : m_hub(std::move(hub)) {}
    QByteArray overlay(const QByteArray &json, server::ReadCacheKind kind, const QString &id) override;
    std::int64_t generation() const override;
    std::int64_t mutationRevision() const override;

private:
    std::function<ostrel::OpHub *()> m_hub;
};

class ReadCacheBridge : public server::ReadCache {
public:
    explicit ReadCacheBridge(std::function<ostrel::ReadCache *()> cache) : m_cache(std::move(cache)) {}
    void store(const QByteArray &json, server::ReadCacheKind kind, const QString &id) override;
    void forget(server::ReadCacheKind kind, const QString &id) override;

private:
    std::function<ostrel::ReadCache *()> m_cache;
};

class SaveHubBridge : public server::SaveHub {
public:
    explicit SaveHubBridge(std::function<ostrel::SaveHub *()> hub) : m_hub(std::move(hub)) {}
    QByteArray overlayPendingListMeta(const QByteArray &json, server::SaveKind kind) override;

private:
    std::function<ostrel::SaveHub *()> m_hub;
};

} // namespace ostrel
