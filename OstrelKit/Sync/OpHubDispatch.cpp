/*
 * Gives the drain's dispatcher its access to the hub: the constructor installs a runner, the hub's
 * startDrain() leads through it into the dispatcher's drain, and the dispatcher reads and changes
 * state through the forwarding methods here. Queue, flags and generation stay in the hub, so a
 * pass and the pages see one state. The read cache and the document saves are asked for again on
 * each call and may be absent; most calls then do nothing or answer as if nothing were waiting. An
 * instance must go before its hub, because its destructor still uses it.
 */
#include "OstrelKit/Sync/OpHubDispatch.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Cache/ReadCacheRows.h"
#include "OstrelKit/Import/ImportAssetStore.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

// Throws invalid_argument for a prefix the cache does not know. The callers below convert after
// they have found a cache, so without one a wrong prefix goes unnoticed.
ReadCache::Kind cacheKind(const QString &prefix)
{
    const auto kind = ReadCache::kindFromRawValue(prefix);
    if (!kind)
        throw std::invalid_argument("unknown read-cache kind " + prefix.toStdString());
    return *kind;
}

} // namespace

// The runner and the connection capture the dispatcher's plain pointer, which stays valid as long
// as this object owns it. The destructor therefore has to take the runner back, while the
// connection ends with the dispatcher, its context object.
OpHubDispatch::OpHubDispatch(OpHub &hub) : m_hub(hub), m_dispatcher(std::make_unique<OpDispatcher>(*this))
{
    OpDispatcher *dispatcher = m_dispatcher.get();
    // Captures live in the closure held by the hub, not in the coroutine's frame, so the
    // dispatcher pointer is read before the wait and not after it. A pass whose hub is already
    // gone ends at once.
    hub.setDrainRunner([dispatcher](QPointer<OpHub> owner, std::int64_t generation) -> QCoro::Task<> {
        if (owner)
            co_await dispatcher->drain(generation);
    });
    // OpHub::reset() raises the generation, so a sign-out also clears what the dispatcher
    // remembers from the old session.
    QObject::connect(&hub, &OpHub::generationChanged, dispatcher, [dispatcher] { dispatcher->reset(); });
}

OpHubDispatch::~OpHubDispatch()
{
    // Done while the dispatcher still exists, since members are destroyed after this body; a
    // runner left behind would start the next pass on a dangling pointer.
    m_hub.setDrainRunner({});
}

OpHubDispatch &OpHubDispatch::shared()
{
    // Allocated and not deleted, so no destructor touches the shared hub during program exit. The
    // first call is also what installs the runner in that hub.
    static OpHubDispatch *dispatch = new OpHubDispatch(OpHub::shared());
    return *dispatch;
}

void OpHubDispatch::applicationBecameActive()
{
    m_hub.startDrain();
}

// Refers to the hub's own list, not to a snapshot: copy an op before replacing the list if it is
// needed afterwards.
const std::vector<SyncOp> &OpHubDispatch::queue() const { return m_hub.queue(); }
const std::vector<SyncOp> &OpHubDispatch::deferred() const { return m_hub.deferred(); }
void OpHubDispatch::setQueue(std::vector<SyncOp> ops) { m_hub.setQueue(std::move(ops)); }
void OpHubDispatch::setDeferred(std::vector<SyncOp> ops) { m_hub.setDeferred(std::move(ops)); }
bool OpHubDispatch::persist() { return m_hub.persist(); }
std::int64_t OpHubDispatch::generation() const { return m_hub.generation(); }
void OpHubDispatch::startDrain() { m_hub.startDrain(); }
bool OpHubDispatch::draining() const { return m_hub.draining(); }
// startDrain() starts no pass while one is running, so a pass that ended with this still set would
// hold back the later ones.
void OpHubDispatch::setDraining(bool draining) { m_hub.setDraining(draining); }
bool OpHubDispatch::inFlightHead() const { return m_hub.inFlightHead(); }
void OpHubDispatch::setInFlightHead(bool inFlight) { m_hub.setInFlightHead(inFlight); }
bool OpHubDispatch::parked() const { return m_hub.parked(); }
void OpHubDispatch::setParked(bool parked) { m_hub.setParked(parked); }
bool OpHubDispatch::heldOffline() const { return m_hub.heldOffline(); }
void OpHubDispatch::setHeldOffline(bool offline) { m_hub.setHeldOffline(offline); }

// Answers true the first time a key is seen, so the caller can report a failure once. For one key,
// two calls give true, then false; after eraseReportedLocalFailure() the next gives true again.
bool OpHubDispatch::insertReportedLocalFailure(const QString &key)
{
    QSet<QString> keys = m_hub.reportedLocalFailures();
    if (keys.contains(key))
        return false;
    keys.insert(key);
    m_hub.setReportedLocalFailures(std::move(keys));
    return true;
}

void OpHubDispatch::eraseReportedLocalFailure(const QString &key)
{
    // Works on a copy and hands it back when the key was really in it, so erasing an unknown key
    // leaves the ledger untouched.
    QSet<QString> keys = m_hub.reportedLocalFailures();
    if (keys.remove(key))
        m_hub.setReportedLocalFailures(std::move(keys));
}

std::optional<QString> OpHubDispatch::sessionScope() const { return m_hub.sessionScope(); }

std::shared_ptr<SyncTransport> OpHubDispatch::transport()
{
    // The hub's transport outlives every delivery; the pointer does not own it.
    const SyncTransport *transport = m_hub.transport();
    // Aliasing an empty shared_ptr yields a non-null pointer without a reference count, so
    // dropping the last copy deletes nothing. No transport gives a null pointer, which the caller
    // can test.
    return transport ? std::shared_ptr<SyncTransport>(std::shared_ptr<void>(), const_cast<SyncTransport *>(transport))
                     : nullptr;
}

void OpHubDispatch::notify(const QString &title, const QString &body) { m_hub.notify(title, body); }
void OpHubDispatch::advanceImportRevision() { m_hub.bumpImportRevision(); }
void OpHubDispatch::advanceCalendarEventRevision() { m_hub.bumpCalendarEventRevision(); }

void OpHubDispatch::workSessionsChanged(const std::set<QString> &taskIDs)
{
    m_hub.invalidateTaskPlanning(QSet<QString>(taskIDs.begin(), taskIDs.end()));
}

void OpHubDispatch::adoptServerTask(const TaskOut &task, const std::optional<QString> &scope)
{
    m_hub.taskChanges().storeWorkSessionChanges(task, scope);
}

void OpHubDispatch::settlePromotion(const QString &noteID, const PromoteResult &result)
{
    m_hub.finishPromotion(noteID, result);
}

void OpHubDispatch::clearPendingPromotion(const QString &noteID, const std::optional<QStringList> &titles)
{
    if (UserDefaults *defaults = m_hub.defaults()) {
        // No titles and an empty list are kept apart: the first passes none on, the second an
        // empty vector.
        std::optional<std::vector<QString>> list;
        if (titles)
            list.emplace(titles->begin(), titles->end());
        PromotionLedger::dropPending(noteID, list, *defaults);
    }
}

void OpHubDispatch::remapTaskListInCache(std::int64_t from, std::int64_t to)
{
    if (ReadCache *cache = m_hub.readCache())
        ReadCacheRows::remapTaskList(*cache, from, to);
}

// Ops that still name the old category are rewritten in both lists, since a deferred op is sent
// later and would otherwise carry the old id. The remap is recorded first, and the outbox is
// written once at the end, with both lists already changed.
void OpHubDispatch::remapNoteCategory(const QString &from, const NoteCategoryOut &to)
{
    auto remaps = m_hub.noteCategoryRemaps();
    remaps[from] = to.id;
    m_hub.setNoteCategoryRemaps(std::move(remaps));
    m_hub.setQueue(SyncOp::remapCategory(m_hub.queue(), from, to.id, to.key));
    m_hub.setDeferred(SyncOp::remapCategory(m_hub.deferred(), from, to.id, to.key));
    if (ReadCache *cache = m_hub.readCache())
        ReadCacheRows::remapNoteCategory(*cache, from, to.id, to.key, to.name);
    m_hub.persist();
}

std::optional<QByteArray> OpHubDispatch::cacheData(const QString &kind, const QString &id) const
{
    ReadCache *cache = m_hub.readCache();
    return cache ? cache->data(cacheKind(kind), id) : std::nullopt;
}

void OpHubDispatch::cacheReplace(const QByteArray &bytes, const QString &kind, const QString &id, WriteDurability durability)
{
    ReadCache *cache = m_hub.readCache();
    // Unlike reading and removing, a write without a cache is an error: returning quietly would
    // let the caller believe the bytes were stored.
    if (!cache)
        throw std::runtime_error("no read cache");
    cache->replace(bytes, cacheKind(kind), id, durability);
}

void OpHubDispatch::cacheRemove(const QString &kind, const QString &id)
{
    if (ReadCache *cache = m_hub.readCache())
        cache->remove(cacheKind(kind), id);
}

QByteArray OpHubDispatch::stagedImportAsset(const QString &stagingBatch, const QString &assetID)
{
    return ImportAssetStore::load(stagingBatch, assetID);
}

void OpHubDispatch::indexImportAsset(const SyncOp::ImportMutation &mutation, const SyncOp::ImportAsset &asset,
                                     const QByteArray &data, const QString &ref)
{
    m_hub.indexImportAsset(mutation, asset, data, ref);
}

QStringList OpHubDispatch::cacheIDs(const QString &kind) const
{
    ReadCache *cache = m_hub.readCache();
    return cache ? cache->ids(cacheKind(kind)) : QStringList();
}

bool OpHubDispatch::saveQueued(server::SaveKind kind, const QString &id) const
{
    const SaveHub *saves = m_hub.saveHub();
    return saves && saves->isQueued(kind, id);
}

bool OpHubDispatch::savesDeferredEmpty() const
{
    const SaveHub *saves = m_hub.saveHub();
    // Without a save hub no document can be waiting, so the answer is true and nothing is held up
    // for it.
    return !saves || saves->deferredCount() == 0;
}

void OpHubDispatch::flushSave(server::SaveKind kind, const QString &id)
{
    if (SaveHub *saves = m_hub.saveHub())
        saves->flush(kind, id);
}

void OpHubDispatch::flushAllSaves()
{
    if (SaveHub *saves = m_hub.saveHub())
        saves->flushAll();
}

std::optional<QString> OpHubDispatch::pendingSaveContent(server::SaveKind kind, const QString &id) const
{
    const SaveHub *saves = m_hub.saveHub();
    return saves ? saves->pendingContent(kind, id) : std::nullopt;
}

// The id is a reference and is not copied into the coroutine's frame, so the caller keeps it alive
// until the task has finished. Without a save hub the task finishes at once.
QCoro::Task<> OpHubDispatch::waitForSave(server::SaveKind kind, const QString &id, int timeoutMs)
{
    if (SaveHub *saves = m_hub.saveHub())
        co_await saves->waitForSave(kind, id, timeoutMs);
}

std::optional<QString> OpHubDispatch::baseVersion(server::SaveKind kind, const QString &id) const
{
    const SaveHub *saves = m_hub.saveHub();
    return saves ? saves->baseVersion(kind, id) : std::nullopt;
}

void OpHubDispatch::recordBaseVersion(const std::optional<QString> &version, server::SaveKind kind, const QString &id)
{
    // An answer without a version leaves the known base as it is instead of erasing it.
    if (!version || version->isEmpty())
        return;
    SaveHub *saves = m_hub.saveHub();
    if (!saves)
        return;
    // A preparation's content is refused without a confirmed base, so the answer to this device's
    // own create or change becomes the base of content queued meanwhile (adopting would wait for
    // that content, which could then never be sent). Notes and tasks keep the adopt rule: content
    // queued there was written against what the device had, and goes out as it was queued.
    if (kind == server::SaveKind::preparation)
        saves->replaceBaseVersion(version, kind, id);
    else
        saves->setBaseVersion(version, kind, id);
}

bool OpHubDispatch::adoptBaseVersion(const QString &version, server::SaveKind kind, const QString &id)
{
    SaveHub *saves = m_hub.saveHub();
    // False covers both a refused adoption and a missing save hub.
    return saves && saves->adoptBaseVersion(version, kind, id);
}

void OpHubDispatch::persistBases()
{
    if (SaveHub *saves = m_hub.saveHub())
        saves->persistBases();
}

void OpHubDispatch::preserveUnsentDocument(server::SaveKind kind, const QString &id)
{
    SaveHub *saves = m_hub.saveHub();
    if (!saves)
        return;
    const std::optional<QString> content = saves->pendingContent(kind, id);
    if (!content)
        return;
    // The text becomes a copy of its own, as after a conflict: kept and shown, never dropped.
    saves->resolveConflict(kind, id, *content, std::make_exception_ptr(ServerError::conflict(QByteArray("{}"))));
}

// False without a save hub means that no copy was made, so the caller still holds the only text it
// passed in.
QCoro::Task<bool> OpHubDispatch::keepConflictedCopy(server::SaveKind kind, const QString &id, const QString &content,
                                                    const QByteArray &conflictBody)
{
    SaveHub *saves = m_hub.saveHub();
    if (!saves)
        co_return false;
    co_return co_await saves->resolveConflict(kind, id, content, std::make_exception_ptr(ServerError::conflict(conflictBody)));
}

} // namespace ostrel
