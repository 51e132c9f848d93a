// The import pages' view of the outbox: parts of an import queued as content-import operations,
// the parts still waiting, the one being sent, a refused part's failure, retry and cancel.

#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OutboxChange.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportAssetStore.h"
#include "OstrelKit/Server/Neighbours/WorkPlanning.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <set>

namespace ostrel {

namespace {

using ImportRefusal = server::WorkSessionFailure;

[[noreturn]] void refuseImport(ImportRefusal::Kind kind = ImportRefusal::Kind::busy)
{
    throw ImportRefusal(kind);
}

// The record's id is the scope followed by the operation ID, the same key importFailure() reads.
// The invalidation runs even when the removal threw.
void forgetImportFailure(ReadCache *cache, const SyncOp::ImportMutation &mutation)
{
    if (!cache)
        return;
    const QString id = mutation.scope + mutation.operationID;
    try {
        cache->remove(ReadCache::Kind::importFailure, id);
    } catch (...) {
        // A record that cannot be removed only keeps the part held back; the user can retry.
    }
    cache->invalidate(ReadCache::Kind::importFailure, id);
}

// The ordered JSON type keeps the keys as inserted, giving
// {"operation_id":…,"action":"cancel","label":…,"items":[]}.
QByteArray cancelCommand(const QString &operationID, const QString &label)
{
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["operation_id"] = operationID.toStdString();
    command["action"] = "cancel";
    command["label"] = label.toStdString();
    command["items"] = nlohmann::ordered_json::array();
    return QByteArray::fromStdString(command.dump());
}

} // namespace

// Copies the parts of the signed-in scope, deferred ones first, including one that is being sent.
// Without a session the answer is empty, and parts of other scopes stay in the outbox unseen.
std::vector<SyncOp::ImportMutation> OpHub::pendingImports() const
{
    std::vector<SyncOp::ImportMutation> out;
    const std::optional<QString> scope = sessionScope();
    if (!scope)
        return out;
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            if (const auto *c = op.as<SyncOp::ContentImport>(); c && c->mutation.scope == *scope)
                out.push_back(c->mutation);
        }
    }
    return out;
}

std::optional<QString> OpHub::inFlightImportBatchID() const
{
    if (!m_inFlightHead || m_queue.empty())
        return std::nullopt;
    const auto *c = m_queue.front().as<SyncOp::ContentImport>();
    const std::optional<QString> scope = sessionScope();
    if (!c || !scope || *scope != c->mutation.scope)
        return std::nullopt;
    return c->mutation.batchID;
}

// Takes all parts or none: each check and the flush of the staged files come before the outbox
// changes. An empty list is refused like a missing session.
void OpHub::enqueueImports(const std::vector<SyncOp::ImportMutation> &mutations)
{
    const std::optional<QString> scope = sessionScope();
    if (!scope || mutations.empty())
        refuseImport();
    std::set<QString> batches;
    for (const auto &m : mutations) {
        // A batch may appear once per call: for "a", "b", "a" the third insert returns false and
        // the whole call is refused.
        if (!batches.insert(m.batchID).second || m.scope != *scope)
            refuseImport();
    }
    // A batch that still has a part waiting in this scope is refused too, so this path never
    // queues a second one beside it.
    for (const auto &pending : pendingImports()) {
        if (batches.count(pending.batchID))
            refuseImport();
    }
    // The staged files were written without waiting for the disk; once the outbox names them
    // they must outlive a crash.
    std::set<QString> staged;
    // A set, so a staging folder shared by several parts is persisted once.
    for (const auto &m : mutations)
        if (m.assetBatchID && !m.assets.empty())
            staged.insert(*m.assetBatchID);
    try {
        for (const QString &draftID : staged)
            ImportAssetStore::persist(draftID);
    } catch (const std::exception &) {
        refuseImport(ImportRefusal::Kind::persistence);
    }
    // The new queue is built as a copy; m_queue itself is not touched before the durable
    // replacement.
    std::vector<SyncOp> after = m_queue;
    for (const auto &m : mutations)
        after.push_back(SyncOp::ContentImport{m});
    if (!replaceOutboxDurably(*this, std::move(after), m_deferred))
        refuseImport(ImportRefusal::Kind::persistence);
    bumpImportRevision();
    startDrain();
}

// Swaps the waiting parts of the given batches for one cancel command per batch. The batch being
// sent is left out: with "b1" in flight and "b1" and "b2" asked for, only "b2" is cancelled. If
// nothing is left to cancel, the outbox is not written.
void OpHub::cancelImports(const QSet<QString> &batchIDs, const QString &label)
{
    const std::optional<QString> scope = sessionScope();
    if (!scope)
        refuseImport();
    std::optional<QString> inFlight;
    if (m_inFlightHead && !m_queue.empty()) {
        if (const auto *c = m_queue.front().as<SyncOp::ContentImport>())
            inFlight = c->mutation.batchID;
    }
    std::vector<SyncOp::ImportMutation> selected;
    std::set<QString> batches;   // sorted: cancels go out in ascending order of their batches
    for (const auto &m : pendingImports()) {
        if (batchIDs.contains(m.batchID) && m.batchID != inFlight) {
            selected.push_back(m);
            batches.insert(m.batchID);
        }
    }
    if (selected.empty())
        return;
    std::vector<SyncOp> cancels;
    for (const QString &batch : batches) {
        // The new operation ID goes both into the queued mutation and into its command, so the two
        // agree.
        const QString operationID = Uuid::random().uuidString().toLower();
        cancels.push_back(SyncOp::ContentImport{{*scope, batch, {}, operationID, cancelCommand(operationID, label), std::nullopt}});
    }
    // Because the batch in flight is never among these, an import being sent keeps its place at
    // the front of the queue.
    auto cancelled = [&](const SyncOp &op) {
        const auto *c = op.as<SyncOp::ContentImport>();
        return c && c->mutation.scope == *scope && batches.count(c->mutation.batchID) > 0;
    };
    std::vector<SyncOp> queue = m_queue;
    std::erase_if(queue, cancelled);
    std::vector<SyncOp> deferred = m_deferred;
    std::erase_if(deferred, cancelled);
    // Added only after the erasing: the cancels carry the same scope and batches, so the predicate
    // would remove them as well.
    queue.insert(queue.end(), cancels.begin(), cancels.end());
    if (!replaceOutboxDurably(*this, std::move(queue), std::move(deferred)))
        refuseImport(ImportRefusal::Kind::persistence);
    // Failure records go only once the outbox is written, so a refused cancel leaves them in
    // place. The parts are copies and still readable after their ops were erased.
    for (const auto &m : selected)
        forgetImportFailure(readCache(), m);
    bumpImportRevision();
    startDrain();
}

// The parts never left the outbox, so a retry only removes their failure records and starts a
// drain. An unknown batch removes nothing, but the revision and the drain still run.
void OpHub::retryImport(const QString &batchID)
{
    for (const auto &m : pendingImports()) {
        if (m.batchID == batchID)
            forgetImportFailure(readCache(), m);
    }
    bumpImportRevision();
    startDrain();
}

// No cache, no usable path, no readable file or a decoding error all give nullopt, while an empty
// record gives an empty string: a failure without a message.
std::optional<QString> OpHub::importFailure(const SyncOp::ImportMutation &mutation) const
{
    ReadCache *cache = readCache();
    if (!cache)
        return std::nullopt;
    QString path;
    try {
        path = cache->path(ReadCache::Kind::importFailure, mutation.scope + mutation.operationID);
    } catch (...) {
        return std::nullopt;
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens on conversion to QString, so hasError() has to be asked after this
    // line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ostrel
