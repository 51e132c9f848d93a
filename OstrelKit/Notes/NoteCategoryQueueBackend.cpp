/*
 * Connects the category store to the read cache, the server client and the operation queue. The
 * stored list is read and written under one fixed cache id, the service's list comes through the
 * client, and changes go to the hub's note changes. The cache and the hub are held by reference,
 * so both must outlive this object.
 */
#include "OstrelKit/Notes/NoteCategoryQueueBackend.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {
const QString kAllCategories = QStringLiteral("all");
}

NoteCategoryQueueBackend::NoteCategoryQueueBackend(ReadCache &cache, OpHub &hub, ServerClient client)
    : m_cache(cache), m_hub(hub), m_client(std::move(client))
{
}

std::shared_ptr<NoteCategoryStore::Backend> NoteCategoryQueueBackend::shared()
{
    return std::make_shared<NoteCategoryQueueBackend>(ReadCache::shared(), OpHub::shared());
}

std::optional<QByteArray> NoteCategoryQueueBackend::cachedList()
{
    return m_cache.data(ReadCache::Kind::noteCategories, kAllCategories);
}

void NoteCategoryQueueBackend::writeCachedList(const QByteArray &json)
{
    m_cache.write(json, ReadCache::Kind::noteCategories, kAllCategories);
}

QCoro::Task<std::vector<NoteCategoryOut>> NoteCategoryQueueBackend::fetch()
{
    // This copy lives in the coroutine frame, so the suspended request does not depend on the
    // member.
    const ServerClient client = m_client;
    co_return co_await client.listNoteCategories();
}

QCoro::Task<NoteCategoryOut> NoteCategoryQueueBackend::createCategory(QString name)
{
    // Not a coroutine itself: the queue's task goes straight to the caller, who awaits it.
    return m_hub.noteChanges().createNoteCategory(std::move(name));
}

void NoteCategoryQueueBackend::queueChange(const QString &categoryID, const QByteArray &fields)
{
    m_hub.noteChanges().changeNoteCategory(categoryID, OpFields::parse(fields.constData(), fields.constData() + fields.size()));
}

void NoteCategoryQueueBackend::queueCategorize(const QString &noteID, const QString &categoryID, const QString &key, bool included)
{
    m_hub.noteChanges().categorize(noteID, categoryID, key, included);
}

} // namespace ostrel
