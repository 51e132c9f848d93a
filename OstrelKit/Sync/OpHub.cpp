/*
 * Keeps the ops waiting to be sent in two lists, the queue and the set-aside ones, and mirrors
 * both in an outbox file. The file is loaded at construction; enqueue merges new ops into the
 * queue, and startDrain joins the lists and hands control to an installed runner. Background
 * writes report back through outboxWriteSettled, which clears the unwritten flag or starts a
 * growing retry delay. The generation number, raised by reset, lets work begun earlier be told
 * from current work. What lies outside the hub is reached through the callbacks in Environment.
 */
#include "OstrelKit/Sync/OpHub.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpFoldStore.h"
#include "OstrelKit/Sync/OpSalvage.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkInformation>

#include <algorithm>

namespace ostrel {

namespace {

// The handler lives in a function-local static, built on first use, so it can be set before any
// hub exists and regardless of static initialization order.
std::function<void(const QString &, const QString &)> &noticeHandler()
{
    static std::function<void(const QString &, const QString &)> handler;
    return handler;
}

std::function<std::optional<QString>()> &scopeProvider()
{
    static std::function<std::optional<QString>()> provider;
    return provider;
}

constexpr int kRetryIntervalMs = 30'000;
constexpr int kOutboxRetryCapMs = 30'000;

} // namespace

// The outbox is read before anything that depends on the queue: the parked and held-offline flags,
// the pending count and the first drain all follow from whether ops were left over.
OpHub::OpHub(Environment environment, QObject *parent)
    : OutboxLedger(parent), m_env(std::move(environment)), m_foldStore(std::make_unique<OpFoldStore>(m_env.readCache)),
      m_outbox(m_env.directory + QStringLiteral("/pending-ops.json"), FailureOperation::operationQueueRead,
               FailureOperation::operationQueueWrite)
{
    loadOutbox();
    checkOutbox();
    setParked(!m_queue.empty());
    // Changes left from an earlier run are told about once they have gone out.
    m_heldOffline = !m_queue.empty();
    recountPending();
    // Posted to the event loop rather than called, which gives the owner time to install a drain
    // runner. If there is none by then, startDrain leaves the ops queued.
    if (!m_queue.empty())
        QTimer::singleShot(0, this, [this] { startDrain(); });
    if (m_env.monitorsNetwork) {
        m_retryTimer.setInterval(std::chrono::milliseconds(kRetryIntervalMs));
        // Tries again every 30 seconds, but only while ops wait in either list.
        connect(&m_retryTimer, &ContinuousTimer::timeout, this, [this] {
            if (!m_deferred.empty() || !m_queue.empty())
                startDrain();
        });
        m_retryTimer.start();
    }
    m_outboxRetry.setSingleShot(true);
    m_outboxRetryMs = m_env.outboxRetryMs;
    connect(&m_outboxRetry, &QTimer::timeout, this, [this] {
        // A write may have succeeded since the timer was started, in which case there is nothing
        // to repeat.
        if (m_outboxUnwritten)
            persistSoon();
    });
    // The shared hub is never destroyed: a change handed off just before a quit is written first.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { finishOutboxWrites(); });
}

OpHub::~OpHub() = default;

void OpHub::watchNetworkReachability()
{
    if (!m_env.monitorsNetwork || m_watchingReachability)
        return;
    // Set before the backend is loaded, so a failed load is not tried again by a later call, and a
    // second call cannot connect the signal twice.
    m_watchingReachability = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability reachability) {
            // Only full Online counts; a change to local or site reachability starts nothing. The
            // work is posted, so it runs after the signal's other receivers.
            if (reachability == QNetworkInformation::Reachability::Online)
                QTimer::singleShot(0, this, [this] { onNetworkReachable(); });
        });
    }
}

OpHub &OpHub::shared()
{
    // Built once, on the first call, and deliberately held by a plain pointer, so no destructor
    // runs at exit while other statics are going away.
    static OpHub *hub = [] {
        Environment env;
        env.directory = Paths::supportFolder();
        env.readCache = [] { return &ReadCache::shared(); };
        env.transport = []() -> const SyncTransport * {
            static const ServerClient client;
            return &client;
        };
        env.saveHub = [] { return &SaveHub::shared(); };
        env.forgetDocument = [](server::SaveKind kind, const QString &id) { SaveHub::shared().forget(kind, id); };
        env.flushDocuments = [] { SaveHub::shared().flushAll(); };
        env.dropPendingPromotions = [](const QString &noteID) {
            PromotionLedger::dropPending(noteID, std::nullopt, UserDefaults::standard());
        };
        env.defaults = &UserDefaults::standard();
        env.notify = [](const QString &title, const QString &body) { postNotice(title, body); };
        env.sessionScope = [] { return currentAccountScope(); };
        env.queueAssetText = [](const QString &id, const QString &ref, const QString &text) {
            // The upload hub can be null, and the text is then not queued.
            if (UploadHub *uploads = UploadHub::shared())
                uploads->queueText(id, ref, text);
        };
        env.monitorsNetwork = true;
        return new OpHub(std::move(env));
    }();
    return *hub;
}

void OpHub::setNoticeHandler(std::function<void(const QString &, const QString &)> handler)
{
    noticeHandler() = std::move(handler);
}

void OpHub::postNotice(const QString &title, const QString &body)
{
    // A notice posted before a handler is set is dropped, not kept for later.
    if (noticeHandler())
        noticeHandler()(title, body);
}

std::optional<QString> OpHub::currentAccountScope()
{
    // No provider and a provider that returns nothing look the same to callers.
    return scopeProvider() ? scopeProvider()() : std::nullopt;
}

void OpHub::setCurrentAccountScopeProvider(std::function<std::optional<QString>()> provider)
{
    scopeProvider() = std::move(provider);
}

void OpHub::notify(const QString &title, const QString &body) const
{
    if (m_env.notify)
        m_env.notify(title, body);
}

// Returns the hub to its empty state. Pending writes are finished and the retry timer stopped
// first, so that no later retry is left over from the lists being dropped.
void OpHub::reset()
{
    // What was handed off lands before the lists go (the sign-out purge removes the file after).
    m_writer.finish();
    m_outboxRetry.stop();
    setOutboxUnwritten(false);
    if (ReadCache *cache = readCache())
        cache->reset();
    // A drain receives the generation it started under, so raising it here lets the runner see
    // that its work belongs to the state before the reset.
    ++m_generation;
    emit generationChanged();
    ++m_calendarEventRevision;
    ++m_workSessionRevision;
    emit revisionsChanged();
    setQueue({});
    setDeferred({});
    OpFold::forgetPreparedOps();
    // Swapping with an empty string gives the memory back; clear() would normally keep the
    // capacity.
    std::string().swap(m_outboxBuffer);
    setReportedLocalFailures({});
    m_cancelledPromotions.clear();
    setDraining(false);
    setInFlightHead(false);
    setLiveInFlight(0);
    m_noteCategoryRemaps.clear();
    m_importIndexJobs.clear();
    setParked(false);
    m_heldOffline = false;
}

// --- outbox ---

QString OpHub::outboxPath() const
{
    // Makes the folder on every call. The load and persist methods call this for that effect alone
    // and ignore the path.
    QDir().mkpath(m_env.directory);
    return m_outbox.path();
}

QString OpHub::keptCopyPath() const
{
    return outboxPath() + QStringLiteral(".unreadable-backup");
}

// Fills the queue from the outbox file, keeping what can be decoded. With no bytes to read, the
// queue stays empty.
void OpHub::loadOutbox()
{
    outboxPath();
    const std::optional<QByteArray> bytes = m_outbox.load();
    if (!bytes)
        return;
    const OpSalvage::Result read = OpSalvage::read(*bytes);
    if (!read.complete) {
        // A file that is no array at all is reported by the check that follows.
        if (read.wasArray) {
            FailureScope::shared().report(FailureOperation::operationQueueRead);
            qCCritical(Log::app()) << "OpHub outbox held ops this build can't decode — sidecar kept";
        }
        // The raw bytes are put aside here, before a later write of the decoded ops can replace
        // the file that still holds the others.
        m_outbox.keepUnread(*bytes);
    }
    // An array sets the queue even when it is empty. Content that is no array does so only if ops
    // were recovered from it.
    if (read.wasArray || !read.ops.empty())
        setQueue(read.ops);
}

void OpHub::checkOutbox()
{
    m_outbox.check();
}

void OpHub::encodeOutbox()
{
    // The buffer is kept between writes: a fresh one of this size costs page faults and, when
    // handed back, stalls now and then.
    SyncOpStorage::encodeListInto(m_outboxBuffer, m_deferred, m_queue);
}

// Writes the lists through writeNow and tells the caller the outcome. A failure is reported and
// returned as false, but unlike in persistSoon it neither sets the unwritten flag nor starts the
// retry timer.
bool OpHub::persist()
{
    outboxPath();
    try {
        encodeOutbox();
        // fromRawData does not copy, so the writer must be done with these bytes before the buffer
        // is swapped away below or encoded into again.
        m_writer.writeNow(QByteArray::fromRawData(m_outboxBuffer.data(), qsizetype(m_outboxBuffer.size())));
        if (m_outboxBuffer.capacity() > kKeptOutboxBuffer)
            std::string().swap(m_outboxBuffer);
        // The lists as they are now are on disk, with whatever an earlier failed write held.
        setOutboxUnwritten(false);
        return true;
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::operationQueueWrite, error);
        qCCritical(Log::app()).noquote() << "OpHub outbox persist FAILED:" << QString::fromUtf8(error.what());
        return false;
    }
}

// Encodes the lists now and leaves the writing to the writer; the result arrives through
// outboxWriteSettled. An encoding failure never reaches the writer, so it is handled here as a
// failed write.
void OpHub::persistSoon()
{
    outboxPath();
    try {
        encodeOutbox();
    } catch (const std::exception &error) {
        outboxWriteFailed(QString::fromUtf8(error.what()));
        return;
    }
    // Takes its own copy of the bytes, since the next encode reuses the buffer while this write
    // may still be waiting.
    m_writer.write([bytes = QByteArray(m_outboxBuffer.data(), qsizetype(m_outboxBuffer.size()))] { return bytes; });
}

// Carries a write's result over to the thread of m_writerReplies, where the flag and timers are
// handled. The reason is copied into a string first, because the exception may be gone when the
// queued call runs. If write 4 fails after write 5 was asked for, the reply for 4 is ignored.
void OpHub::outboxWriteSettled(std::uint64_t generation, const std::exception *error)
{
    const QString reason = error ? QString::fromUtf8(error->what()) : QString();
    QMetaObject::invokeMethod(
        &m_writerReplies,
        [this, generation, written = !error, reason] {
            // An older write's fate says nothing of the file now: the newer one tells its own.
            if (generation != m_writer.asked())
                return;
            if (written)
                setOutboxUnwritten(false);
            else
                outboxWriteFailed(reason);
        },
        Qt::QueuedConnection);
}

// Reports the failure and plans the next try. The delay doubles after each failure up to 30
// seconds: starting from 1,000 ms, for example, the waits are 1, 2, 4, 8, 16 and then 30 seconds.
void OpHub::outboxWriteFailed(const QString &reason)
{
    const FileWriteError error(outboxPath(), reason);
    FailureScope::shared().report(FailureOperation::operationQueueWrite, error);
    qCCritical(Log::app()).noquote() << "OpHub outbox persist FAILED:" << reason;
    setOutboxUnwritten(true);
    m_outboxRetry.start(m_outboxRetryMs);
    m_outboxRetryMs = std::min(m_outboxRetryMs * 2, kOutboxRetryCapMs);
}

void OpHub::setOutboxUnwritten(bool unwritten)
{
    // Stands before the early return, so every success resets the delay, even when the flag was
    // already clear.
    if (!unwritten) {
        m_outboxRetry.stop();
        m_outboxRetryMs = m_env.outboxRetryMs;
    }
    if (m_outboxUnwritten == unwritten)
        return;
    m_outboxUnwritten = unwritten;
    emit outboxUnwrittenChanged();
}

// Waits for the writer, then delivers its queued replies by hand, as the event loop may not run
// again before the quit. If the file is still behind after that, one last write is made directly.
void OpHub::finishOutboxWrites()
{
    m_writer.finish();
    // The failed write's answer may still be on its way to this thread: ask the file itself.
    QCoreApplication::sendPostedEvents(&m_writerReplies);
    if (m_outboxUnwritten)
        persist();
}

// --- queueing ---

void OpHub::enqueue(const SyncOp &op)
{
    SyncOp::Merge merge;
    bool changed = false;
    // Both branches leave all waiting ops in m_queue and m_deferred empty, with the new op merged
    // in.
    if (m_deferred.empty()) {
        // The usual case: the merge works on the queue itself, which is not copied.
        merge = SyncOp::coalesceInto(m_queue, op, m_inFlightHead);
        changed = merge.changed;
    } else {
        // The set-aside ops join the queue: the op in flight first, then them, then the rest.
        std::vector<SyncOp> joined;
        joined.reserve(m_deferred.size() + m_queue.size() + 1);
        // The op being sent must stay at the front, where the sender expects it. With queue [A, B]
        // and set-aside [D], the result is [A, D, B] while A is in flight and [D, A, B] otherwise.
        if (m_inFlightHead && !m_queue.empty()) {
            joined.push_back(m_queue.front());
            joined.insert(joined.end(), m_deferred.begin(), m_deferred.end());
            joined.insert(joined.end(), m_queue.begin() + 1, m_queue.end());
        } else {
            joined.insert(joined.end(), m_deferred.begin(), m_deferred.end());
            joined.insert(joined.end(), m_queue.begin(), m_queue.end());
        }
        merge = SyncOp::coalesceInto(joined, op, m_inFlightHead);
        // merge.changed covers only the merge into the joined list; comparing with the old queue
        // also catches the set-aside ops that moved in.
        changed = joined != m_queue;
        m_queue = std::move(joined);
        m_deferred.clear();
    }
    if (changed)
        emit queueChanged();
    emit deferredChanged();
    bumpMutationRevision();
    // Appending only adds what the op names; a replaced last op names the same record as the
    // one it replaced. Anything else is counted again from the lists.
    if (merge.change == SyncOp::Merge::Change::appended) {
        if (m_pending.add(op))
            emit pendingChanged();
    } else if (merge.change == SyncOp::Merge::Change::rebuilt) {
        recountPending();
    }
    // Comes last, when the queue is already in its final state, so the callbacks do not run in the
    // middle of the merge.
    forgetDocuments(merge.forgetNoteID, merge.forgetTaskIDs);
}

// Starts one pass over everything waiting. It does nothing while a drain is running, while live
// sends are in flight or when both lists are empty, so callers can call it freely.
void OpHub::startDrain()
{
    if (m_draining || m_liveInFlight != 0 || (m_deferred.empty() && m_queue.empty()))
        return;
    // allPending must be read before m_deferred is cleared, or the set-aside ops would be lost.
    setQueue(allPending());
    m_deferred.clear();
    emit deferredChanged();
    afterListStore();
    // Set before the runner is posted, so a second startDrain arriving in between returns at once
    // instead of posting another run.
    setDraining(true);
    const std::int64_t generation = m_generation;
    if (!m_drainRunner) {
        // Nothing can send yet (no dispatcher installed): the ops stay queued for the next start.
        setDraining(false);
        return;
    }
    // The runner and the generation are captured by value, so replacing the runner or resetting
    // the hub does not alter a run already posted. The QPointer turns null if the hub is destroyed
    // first.
    QTimer::singleShot(0, this, [hub = QPointer<OpHub>(this), generation, runner = m_drainRunner] {
        if (hub)
            runner(hub, generation);
    });
}

// Lets go of local document state for records named by a merge. For a note its pending promotions
// are dropped as well; a task has only its detail document.
void OpHub::forgetDocuments(const std::optional<QString> &noteID, const QStringList &taskIDs)
{
    if (noteID) {
        if (m_env.forgetDocument)
            m_env.forgetDocument(server::SaveKind::note, *noteID);
        if (m_env.dropPendingPromotions)
            m_env.dropPendingPromotions(*noteID);
    }
    for (const QString &taskID : taskIDs) {
        if (m_env.forgetDocument)
            m_env.forgetDocument(server::SaveKind::taskDetail, taskID);
    }
}

bool OpHub::containsTaskDelete(const QString &taskID, const std::vector<SyncOp> &ops)
{
    for (const SyncOp &op : ops) {
        if (const auto *c = op.as<SyncOp::TaskDelete>(); c && c->id == taskID)
            return true;
    }
    return false;
}

nlohmann::ordered_json OpHub::rebuildTodayRows(const nlohmann::ordered_json &rows, const QSet<QString> &changed) const
{
    // Without a rebuilder the rows come back unchanged, whatever is in changed.
    return m_todayRebuilder ? m_todayRebuilder(rows, changed) : rows;
}

void OpHub::onNetworkReachable()
{
    // Documents are flushed from here only when no ops wait; otherwise the drain goes first.
    // Uploads resume in both cases.
    if (!m_deferred.empty() || !m_queue.empty())
        startDrain();
    else if (m_env.flushDocuments)
        m_env.flushDocuments();
    if (m_env.resumeUploads)
        m_env.resumeUploads();
}

} // namespace ostrel

#include "moc_OpHub.cpp"
