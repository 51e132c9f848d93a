#pragma once

// The note category store's neighbours in a running program: the read cache's category list,
// the service's list read (which lays pending changes over the answer and caches it) and the
// operation queue. Main thread only.

#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Server/ServerClient.h"

namespace ostrel {

class OpHub;
class ReadCache;

class NoteCategoryQueueBackend final : public NoteCategoryStore::Backend {
public:
    NoteCategoryQueueBackend(ReadCache &cache, OpHub &hub, ServerClient client = ServerClient());
    // Over the shared read cache and operation queue.
    static std::shared_ptr<NoteCategoryStore::Backend> shared();

    std::optional<QByteArray> cachedList() override;
    void writeCachedList(const QByteArray &json) override;
    QCoro::Task<std::vector<NoteCategoryOut>> fetch() override;
    QCoro::Task<NoteCategoryOut> createCategory(QString name) override;
    void queueChange(const QString &categoryID, const QByteArray &fields) override;
    void queueCategorize(const QString &noteID, const QString &categoryID, const QString &key, bool included) override;

private:
    ReadCache &m_cache;
    OpHub &m_hub;
    ServerClient m_client;
};

} // namespace ostrel
