#pragma once

// The one owner of the client's unsent changes: the queue of ops (kept in "pending-ops.json"),
// the bookkeeping pages observe to show what is still pending, and the collaborators through
// which ops reach the read cache, the document saves, the uploads and the service. Lives on the
// main thread; no locks. The drain's send step and pass are installed as a runner.

#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/LatestFileWriter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"
#include "OstrelKit/Server/SyncPayloads.h"
#include "OstrelKit/Sync/NoteChanges.h"
#include "OstrelKit/Sync/OutboxLedger.h"
#include "OstrelKit/Sync/OutboxStore.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Sync/TaskChanges.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ostrel {

class SaveHub;
class SyncTransport;
class UserDefaults;
class OpFoldStore;
struct EmailDeliveryOut;
struct PromoteResult;
struct VocabTermOut;

class OpHub : public OutboxLedger {
    Q_OBJECT
public:
    // What the hub is built with; the functions are called each time they are needed.
    struct Environment {
        QString directory;                                   // the outbox lies in it
        std::function<const SyncTransport *()> transport;
        std::function<SaveHub *()> saveHub;
        // The document saves' part in the queue: forget a document's records, flush every
        // waiting document, drop a note's pending promotion marks.
        std::function<void(server::SaveKind kind, const QString &id)> forgetDocument;
        std::function<void()> flushDocuments;
        std::function<void(const QString &noteID)> dropPendingPromotions;
        std::function<void()> resumeUploads;
        // Hands an imported asset's text to the uploads: entry id, stored reference, text.
        std::function<void(const QString &id, const QString &ref, const QString &text)> queueAssetText;
        std::function<ReadCache *()> readCache;
        std::function<void(const QString &title, const QString &body)> notify;
        UserDefaults *defaults = nullptr;
        std::function<std::optional<QString>()> sessionScope;
        bool monitorsNetwork = false;
        // How long after a failed write of the outbox it is tried again (doubling, to 30 s).
        int outboxRetryMs = 2000;
    };

    // One pass of the drain over the queue; started by startDrain() with the generation of its
    // start. It must clear draining/isDraining when it ends.
    using DrainRunner = std::function<QCoro::Task<>(QPointer<OpHub> hub, std::int64_t generation)>;

    explicit OpHub(Environment environment, QObject *parent = nullptr);
    ~OpHub() override;

    // The process-wide hub (main thread), built over the support folder and the shared neighbours.
    static OpHub &shared();
    // The application's notice hook: what notify() of the shared hub calls. Initially nothing.
    static void setNoticeHandler(std::function<void(const QString &title, const QString &body)> handler);
    static void postNotice(const QString &title, const QString &body);
    // The account scope key of the signed-in account; none when signed out.
    static std::optional<QString> currentAccountScope();
    static void setCurrentAccountScopeProvider(std::function<std::optional<QString>()> provider);

    const Environment &environment() const { return m_env; }
    ReadCache *readCache() const { return m_env.readCache ? m_env.readCache() : nullptr; }
    SaveHub *saveHub() const { return m_env.saveHub ? m_env.saveHub() : nullptr; }
    const SyncTransport *transport() const { return m_env.transport ? m_env.transport() : nullptr; }
    std::optional<QString> sessionScope() const { return m_env.sessionScope ? m_env.sessionScope() : std::nullopt; }
    void notify(const QString &title, const QString &body) const;
    UserDefaults *defaults() const { return m_env.defaults; }
    const OpFoldStore &foldStore() const { return *m_foldStore; }

    void setDrainRunner(DrainRunner runner) { m_drainRunner = std::move(runner); }
    // A hub that monitors the network starts a pass when it comes back. Loading the system's
    // network information asks the system bus, so the program calls this once its window shows.
    void watchNetworkReachability();

    // The lists, the tally, the revisions and the drain's flags are the ledger's (OutboxLedger).

    // Parts of an import in the outbox (refusals throw WorkSessionStoreFailure: busy, persistence).
    // Pending parts of the signed-in account, set-aside ones first.
    std::vector<SyncOp::ImportMutation> pendingImports() const;
    std::optional<QString> inFlightImportBatchID() const;
    // Appends the parts at the end of the queue as they are (no coalescing, no local fold).
    void enqueueImports(const std::vector<SyncOp::ImportMutation> &mutations);
    // Replaces the waiting parts of these batches (never the one being sent) by one cancel each.
    void cancelImports(const QSet<QString> &batchIDs, const QString &label);
    // Forgets the batch's refusals so that the next pass sends its parts again.
    void retryImport(const QString &batchID);
    // The message the service refused the part with; none when it was not refused.
    std::optional<QString> importFailure(const SyncOp::ImportMutation &mutation) const;

    // The text of imported images (`image` true) and PDFs; the program installs the platform's
    // recognition. Answers "" when there is none; never throws.
    using AssetTextRecognizer = std::function<QCoro::Task<QString>(QByteArray data, bool image)>;
    static void setAssetTextRecognizer(AssetTextRecognizer recognizer);
    static bool hasAssetTextRecognizer();
    // Queues the text of an uploaded import asset for the uploads, after every extraction started
    // before it; dropped when the account or the outbox changes meanwhile.
    void indexImportAsset(SyncOp::ImportMutation mutation, SyncOp::ImportAsset asset, QByteArray data, QString ref);
    bool importIndexing() const { return m_importIndexRunning; }

    // Sign-out: forgets the state in memory and raises generation; the outbox file stays.
    void reset();

    // --- outbox ---
    QString outboxPath() const;
    QString keptCopyPath() const;
    // Writes deferred followed by queue; false (and reported) when the file could not be written.
    bool persist();
    // The same, on the outbox's own thread: the caller never waits for the disk. A failed write is
    // reported, outboxUnwritten() holds until a later write lands, and it is tried again.
    void persistSoon();
    // Some change in memory has not reached the outbox file: its write failed and is being retried.
    bool outboxUnwritten() const { return m_outboxUnwritten; }
    // Waits for the handed-off write, and writes once more here when it failed (at quit).
    void finishOutboxWrites();

    // --- the live path: send at once while the page waits, only when nothing else is pending ---
    template <typename T> struct LiveOutcome {
        enum class Kind { delivered, queuedByJournal, notAttempted };
        Kind kind = Kind::notAttempted;
        std::optional<T> result;   // delivered only
        bool delivered() const { return kind == Kind::delivered; }
    };
    struct Nothing {};
    template <typename T> using SendStep = std::function<QCoro::Task<T>()>;

    // Journals the op into the empty outbox, sends it and settles it. Throws the send's own error
    // when the service refused for good, CancelledError after a reset, FileWriteError when the
    // journal could not be written.
    // `send` is taken by reference: every caller awaits at once, so it outlives the send (GCC 12
    // destroyed a by-value step twice when the caller's temporary was moved into the frame).
    template <typename T> QCoro::Task<LiveOutcome<T>> deliverLive(SyncOp op, const SendStep<T> &send)
    {
        if (!m_deferred.empty() || !m_queue.empty())
            co_return LiveOutcome<T>{};
        const std::int64_t generation = journalLive(op);
        std::exception_ptr failure;
        try {
            T result = co_await send();
            if (m_generation == generation) {
                dropLiveHead();
                endLive(generation);
                co_return LiveOutcome<T>{LiveOutcome<T>::Kind::delivered, std::move(result)};
            }
            failure = std::make_exception_ptr(CancelledError());
        } catch (...) {
            failure = std::current_exception();
        }
        settleLiveFailure(op, generation, failure);   // rethrows unless kept for the drain
        co_return LiveOutcome<T>{LiveOutcome<T>::Kind::queuedByJournal, std::nullopt};
    }
    // The live path, or the queued path when the live path was not tried (other work pending).
    // Called like deliverLive: a named step, and no temporary but the op (GCC 12 destroyed
    // temporaries of a co_await expression twice).
    template <typename T> QCoro::Task<LiveOutcome<T>> deliverLiveOrQueue(SyncOp op, const SendStep<T> &send)
    {
        LiveOutcome<T> outcome = co_await deliverLive<T>(op, send);
        if (outcome.kind == LiveOutcome<T>::Kind::notAttempted)
            queueOpStrictly(op);
        co_return outcome;
    }
    void dropLiveHead();
    void endLive(std::int64_t generation);
    // A failure that may pass: no connection, 5xx, 401, 403, 426, a sign-in error.
    static bool isRetryableFailure(const std::exception_ptr &error);

    // The queued path of an entry point: enqueue, persist, apply locally, start the drain.
    // Strict: when the outbox cannot be written the lists are put back and FileWriteError thrown.
    void queueOp(const SyncOp &op);
    void queueOpStrictly(const SyncOp &op);
    // The queued path of a change whose caller shows it at once (a quick add): enqueue, apply
    // locally, start the drain, and write the outbox off the window thread (see persistSoon).
    void queueOpSoon(const SyncOp &op);

    // --- entry points (pages change data only through these) ---
    TaskChanges &taskChanges() { return m_taskChanges; }
    NoteChanges &noteChanges() { return m_noteChanges; }

    QCoro::Task<std::optional<EmailDeliveryOut>> sendInvitationEmail(QString code, QString email);
    std::optional<QString> pendingInvitationEmail(const QString &code) const;

    QCoro::Task<VocabTermOut> createVocabTerm(QString term, QString kind, QString source);
    QCoro::Task<> patchVocabTerm(QString id, OpFields fields);
    QCoro::Task<> deleteVocabTerm(QString id);

    struct PromotionOutcome {
        bool landed = false;
        std::shared_ptr<PromoteResult> result;    // landed
        QStringList titles;                       // queued
    };
    QCoro::Task<PromotionOutcome> promoteNote(QString noteID, QStringList titles, std::optional<std::int64_t> listID);
    void cancelPromotions(const QString &noteID, const QStringList &titles);
    void finishPromotion(const QString &noteID, const PromoteResult &result);

    // --- queueing ---
    // Merges the op into the pending ops; moves deferred to the queue. Does not persist.
    void enqueue(const SyncOp &op);
    // How the durable step places the op: merged by enqueue(), or appended as it is.
    enum class Placement { merge, append };
    // Places the op and writes the outbox. When it cannot be written, both lists are put back as
    // they were and FileWriteError thrown: nothing the caller was not told of stays queued.
    void enqueueDurably(const SyncOp &op, Placement placement = Placement::merge);
    // Starts one pass unless one runs, a live send runs or nothing is pending.
    void startDrain();
    // Lays the pending ops over a fresh read; the bytes unchanged when nothing applies.
    QByteArray foldPending(const QByteArray &json, ReadCache::Kind kind, const QString &id);
    // Writes the op into every cached entry it affects, so pages show it at once.
    void applyLocally(const SyncOp &op);
    // Brings the today list, the work-session revision and the cached ranges up to date.
    void invalidateTaskPlanning(const QSet<QString> &taskIDs);

    // The first recorded calendar-event write of the mutation's operation.
    template <typename Write>
    static const Write *eventWrite(const SyncOp::EventMutation &mutation, const std::vector<Write> &writes)
    {
        for (const Write &write : writes) {
            if (write.operationID == mutation.operationID)
                return &write;
        }
        return nullptr;
    }
    static bool containsTaskDelete(const QString &taskID, const std::vector<SyncOp> &ops);

    // The today rows a fresh read must hold: installed by the planning side; identity otherwise.
    using TodayRebuilder = std::function<nlohmann::ordered_json(const nlohmann::ordered_json &rows,
                                                                const QSet<QString> &changed)>;
    void setTodayRebuilder(TodayRebuilder rebuilder) { m_todayRebuilder = std::move(rebuilder); }
    nlohmann::ordered_json rebuildTodayRows(const nlohmann::ordered_json &rows, const QSet<QString> &changed) const;
    // Reads the sessions here and answers the removal of the changed tasks that nothing keeps in
    // the today rows, which reads nothing else and so runs on any thread; none keeps every row.
    using TodayRows = std::function<nlohmann::ordered_json(const nlohmann::ordered_json &rows)>;
    using TodayPruner = std::function<TodayRows(const QSet<QString> &changed)>;
    void setTodayPruner(TodayPruner pruner) { m_todayPruner = std::move(pruner); }

signals:
    void outboxUnwrittenChanged();

private:
    std::int64_t journalLive(const SyncOp &op);
    void encodeOutbox();
    void setOutboxUnwritten(bool unwritten);
    void outboxWriteFailed(const QString &reason);
    // On the writer's thread.
    void outboxWriteSettled(std::uint64_t generation, const std::exception *error);
    void settleLiveFailure(const SyncOp &op, std::int64_t generation, const std::exception_ptr &failure);
    void loadOutbox();
    void checkOutbox();
    void onNetworkReachable();
    void forgetDocuments(const std::optional<QString> &noteID, const QStringList &taskIDs);
    struct ImportIndexJob {
        SyncOp::ImportMutation mutation;
        SyncOp::ImportAsset asset;
        QByteArray data;
        QString ref;
        std::int64_t generation = 0;
    };
    bool importIndexContextHolds(const ImportIndexJob &job) const;
    static QCoro::Task<> runImportIndex(QPointer<OpHub> hub);

    Environment m_env;
    std::unique_ptr<OpFoldStore> m_foldStore;
    DrainRunner m_drainRunner;
    TodayRebuilder m_todayRebuilder;
    TodayPruner m_todayPruner;

    // The outbox's bytes at its last write; kept only while small.
    std::string m_outboxBuffer;
    static constexpr std::size_t kKeptOutboxBuffer = 1 << 20;
    std::deque<ImportIndexJob> m_importIndexJobs;
    bool m_importIndexRunning = false;

    OutboxStore m_outbox;
    // What became of a handed-off write is told here, on the hub's thread.
    QObject m_writerReplies;
    LatestFileWriter m_writer{[this](const QByteArray &bytes) { m_outbox.write(bytes); },
                              [this](std::uint64_t generation, const std::exception *error) { outboxWriteSettled(generation, error); }};
    bool m_outboxUnwritten = false;
    QTimer m_outboxRetry;
    int m_outboxRetryMs = 0;
    TaskChanges m_taskChanges{*this};
    NoteChanges m_noteChanges{*this};
    // The 30-second retry counts on the continuous clock, through a suspend.
    ContinuousTimer m_retryTimer;
    bool m_watchingReachability = false;
    QObject *m_network = nullptr;
};

} // namespace ostrel
