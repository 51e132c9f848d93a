/*
 * Lets the operation dispatcher work on an OpHub through the OpDispatchHost interface. The class
 * holds the hub by reference, owns the dispatcher and hands it out through dispatcher(). The
 * overrides cover what a pass works with: the queued and deferred op lists, the flags of a running
 * pass, the session and transport, the read cache and the document saves with their base versions.
 * Cache entries are named here by a kind string and an id, saves by a server::SaveKind and an id.
 */
#pragma once

// The drain of the application's outbox: the dispatcher over the operation hub, its document
// saves and its read cache. Installs itself as the hub's pass and starts passes when the
// application becomes active. Main thread only.

#include "OstrelKit/Sync/OpDispatchHost.h"
#include "OstrelKit/Sync/OpDispatcher.h"

#include <memory>

namespace ostrel {

class OpHub;

class OpHubDispatch : public OpDispatchHost {
public:
    explicit OpHubDispatch(OpHub &hub);
    ~OpHubDispatch() override;

    // Dereferenced without a check and owned by this object, so the reference is good only while
    // this object lives.
    OpDispatcher &dispatcher() { return *m_dispatcher; }
    // The application came to the front: changes that waited for a trigger go now.
    void applicationBecameActive();
    // The process-wide drain over OpHub::shared(), installed on first use.
    static OpHubDispatch &shared();

    // Handed out by reference: copy what is needed before the list is replaced or the caller
    // suspends, since a changed vector may move its elements.
    const std::vector<SyncOp> &queue() const override;
    const std::vector<SyncOp> &deferred() const override;
    void setQueue(std::vector<SyncOp> ops) override;
    void setDeferred(std::vector<SyncOp> ops) override;
    bool persist() override;
    std::int64_t generation() const override;
    void startDrain() override;
    bool draining() const override;
    void setDraining(bool draining) override;
    // In the hub this state marks the front op of the queue as being sent. cancelImports leaves
    // that op's batch alone and dropLiveHead removes whatever is at the front, so nothing may be
    // put before it meanwhile.
    bool inFlightHead() const override;
    void setInFlightHead(bool inFlight) override;
    bool parked() const override;
    void setParked(bool parked) override;
    bool heldOffline() const override;
    void setHeldOffline(bool offline) override;
    bool insertReportedLocalFailure(const QString &key) override;
    void eraseReportedLocalFailure(const QString &key) override;
    std::optional<QString> sessionScope() const override;
    std::shared_ptr<SyncTransport> transport() override;
    void notify(const QString &title, const QString &body) override;
    void advanceImportRevision() override;
    void advanceCalendarEventRevision() override;
    // A call here has no effect; the empty body only satisfies the interface.
    void advanceMutationRevision() override {}
    void workSessionsChanged(const std::set<QString> &taskIDs) override;
    void adoptServerTask(const TaskOut &task, const std::optional<QString> &scope) override;
    void settlePromotion(const QString &noteID, const PromoteResult &result) override;
    void clearPendingPromotion(const QString &noteID, const std::optional<QStringList> &titles) override;
    void remapTaskListInCache(std::int64_t from, std::int64_t to) override;
    void remapNoteCategory(const QString &from, const NoteCategoryOut &to) override;
    // The kind is a raw string, while ReadCache works with its own Kind. A string need not match
    // one: OpHub::applyLocally skips a name for which kindFromRawValue gives nothing.
    std::optional<QByteArray> cacheData(const QString &kind, const QString &id) const override;
    void cacheReplace(const QByteArray &bytes, const QString &kind, const QString &id, WriteDurability durability) override;
    void cacheRemove(const QString &kind, const QString &id) override;
    QStringList cacheIDs(const QString &kind) const override;
    QByteArray stagedImportAsset(const QString &stagingBatch, const QString &assetID) override;
    void indexImportAsset(const SyncOp::ImportMutation &mutation, const SyncOp::ImportAsset &asset, const QByteArray &data,
                          const QString &ref) override;
    bool saveQueued(server::SaveKind kind, const QString &id) const override;
    bool savesDeferredEmpty() const override;
    void flushSave(server::SaveKind kind, const QString &id) override;
    void flushAllSaves() override;
    std::optional<QString> pendingSaveContent(server::SaveKind kind, const QString &id) const override;
    // The id is a reference and the result a task: keep the string alive until the task has
    // finished, not just until the call returns. The same goes for the arguments of
    // keepConflictedCopy.
    QCoro::Task<> waitForSave(server::SaveKind kind, const QString &id, int timeoutMs) override;
    std::optional<QString> baseVersion(server::SaveKind kind, const QString &id) const override;
    void recordBaseVersion(const std::optional<QString> &version, server::SaveKind kind, const QString &id) override;
    bool adoptBaseVersion(const QString &version, server::SaveKind kind, const QString &id) override;
    void persistBases() override;
    void preserveUnsentDocument(server::SaveKind kind, const QString &id) override;
    QCoro::Task<bool> keepConflictedCopy(server::SaveKind kind, const QString &id, const QString &content,
                                         const QByteArray &conflictBody) override;

private:
    // Not owned: the hub must outlive this object.
    OpHub &m_hub;
    std::unique_ptr<OpDispatcher> m_dispatcher;
};

} // namespace ostrel
