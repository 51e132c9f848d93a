#pragma once

// What the drain needs of the operation hub, the read cache and the document saves. The hub
// implements it; tests use a small in-memory host. Main thread only.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

class SyncTransport;
struct NoteCategoryOut;
struct PromoteResult;
struct TaskOut;

// Read-cache kinds the drain reads and writes, by their file prefix.
namespace CacheKind {
inline const QString importFailure = QStringLiteral("import-failure-v1");
inline const QString importAsset = QStringLiteral("import-asset-v1");
inline const QString importReceipt = QStringLiteral("import-receipt-v1");
inline const QString calendarEventWrite = QStringLiteral("calendar-event-write-v1");
inline const QString calendarEventFailure = QStringLiteral("calendar-event-failure-v1");
inline const QString workSession = QStringLiteral("work-session-v1");
inline const QString workSessionFailure = QStringLiteral("work-session-failure-v1");
inline const QString workSessionRange = QStringLiteral("work-session-range-v1");
inline const QString preparation = QStringLiteral("preparation");
inline const QString tasks = QStringLiteral("tasks");
} // namespace CacheKind

class OpDispatchHost {
public:
    virtual ~OpDispatchHost() = default;

    // The outbox. Setters store the list, advance the mutation revision and recount.
    virtual const std::vector<SyncOp> &queue() const = 0;
    virtual const std::vector<SyncOp> &deferred() const = 0;
    virtual void setQueue(std::vector<SyncOp> ops) = 0;
    virtual void setDeferred(std::vector<SyncOp> ops) = 0;
    // Writes the deferred list followed by the queue; false when the file could not be written.
    virtual bool persist() = 0;
    virtual std::int64_t generation() const = 0;
    // Starts a pass unless one runs, a live send is in flight or nothing is pending.
    virtual void startDrain() = 0;

    // Drain flags the pages observe; setDraining sets isDraining alike.
    virtual bool draining() const = 0;
    virtual void setDraining(bool draining) = 0;
    virtual bool inFlightHead() const = 0;
    virtual void setInFlightHead(bool inFlight) = 0;
    virtual bool parked() const = 0;
    virtual void setParked(bool parked) = 0;
    // Some parked change waits because the service was out of reach (or the outbox came from an
    // earlier run), not only for a sign-in or a change held back; the "Back online" notice needs it.
    virtual bool heldOffline() const = 0;
    virtual void setHeldOffline(bool offline) = 0;
    // Keys of kept changes the user has been told about once.
    virtual bool insertReportedLocalFailure(const QString &key) = 0;   // false when already there
    virtual void eraseReportedLocalFailure(const QString &key) = 0;

    virtual std::optional<QString> sessionScope() const = 0;
    virtual std::shared_ptr<SyncTransport> transport() = 0;
    virtual void notify(const QString &title, const QString &body) = 0;

    // Counters the pages observe.
    virtual void advanceImportRevision() = 0;
    virtual void advanceCalendarEventRevision() = 0;
    virtual void advanceMutationRevision() = 0;
    // Rebuilds the today list, advances the work-session revision and drops cached ranges.
    virtual void workSessionsChanged(const std::set<QString> &taskIDs) = 0;

    // Follow-ups of delivered operations that belong to the queue.
    virtual void adoptServerTask(const TaskOut &task, const std::optional<QString> &scope) = 0;
    virtual void settlePromotion(const QString &noteID, const PromoteResult &result) = 0;
    virtual void clearPendingPromotion(const QString &noteID, const std::optional<QStringList> &titles) = 0;
    virtual void remapTaskListInCache(std::int64_t from, std::int64_t to) = 0;
    virtual void remapNoteCategory(const QString &from, const NoteCategoryOut &to) = 0;

    // Read cache, by kind prefix and id.
    virtual std::optional<QByteArray> cacheData(const QString &kind, const QString &id) const = 0;
    // Throws when the file cannot be written. A deferred write is atomic but not flushed to disk.
    virtual void cacheReplace(const QByteArray &bytes, const QString &kind, const QString &id,
                              WriteDurability durability = WriteDurability::synced) = 0;
    // Best effort; a missing file is fine.
    virtual void cacheRemove(const QString &kind, const QString &id) = 0;
    virtual QStringList cacheIDs(const QString &kind) const = 0;

    // Imports: the staged bytes of an asset (throws when missing or no longer matching its id),
    // and the start of an uploaded asset's text extraction, which runs later, one at a time.
    virtual QByteArray stagedImportAsset(const QString &stagingBatch, const QString &assetID) = 0;
    virtual void indexImportAsset(const SyncOp::ImportMutation &mutation, const SyncOp::ImportAsset &asset,
                                  const QByteArray &data, const QString &ref) = 0;

    // Document saves.
    virtual bool saveQueued(server::SaveKind kind, const QString &id) const = 0;
    virtual bool savesDeferredEmpty() const = 0;
    virtual void flushSave(server::SaveKind kind, const QString &id) = 0;
    virtual void flushAllSaves() = 0;
    virtual std::optional<QString> pendingSaveContent(server::SaveKind kind, const QString &id) const = 0;
    virtual QCoro::Task<> waitForSave(server::SaveKind kind, const QString &id, int timeoutMs) = 0;
    virtual std::optional<QString> baseVersion(server::SaveKind kind, const QString &id) const = 0;
    virtual void recordBaseVersion(const std::optional<QString> &version, server::SaveKind kind, const QString &id) = 0;
    virtual bool adoptBaseVersion(const QString &version, server::SaveKind kind, const QString &id) = 0;
    virtual void persistBases() = 0;
    // The item was refused for good: its unsaved content becomes a local copy instead of being sent.
    virtual void preserveUnsentDocument(server::SaveKind kind, const QString &id) = 0;
    virtual QCoro::Task<bool> keepConflictedCopy(server::SaveKind kind, const QString &id, const QString &content,
                                                 const QByteArray &conflictBody) = 0;
};

} // namespace ostrel
