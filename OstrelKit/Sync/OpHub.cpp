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

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkInformation>

namespace ostrel {

namespace {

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

} // namespace

OpHub::OpHub(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_foldStore(std::make_unique<OpFoldStore>(m_env.readCache)),
      m_outbox(m_env.directory + QStringLiteral("/pending-ops.json"), FailureOperation::operationQueueRead,
               FailureOperation::operationQueueWrite)
{
    loadOutbox();
    checkOutbox();
    setParked(!m_queue.empty());
    // Changes left from an earlier run are told about once they have gone out.
    m_heldOffline = !m_queue.empty();
    recountPending();
    if (!m_queue.empty())
        QTimer::singleShot(0, this, [this] { startDrain(); });
    if (m_env.monitorsNetwork) {
        m_retryTimer.setInterval(kRetryIntervalMs);
        connect(&m_retryTimer, &QTimer::timeout, this, [this] {
            if (!m_deferred.empty() || !m_queue.empty())
                startDrain();
        });
        m_retryTimer.start();
    }
}

OpHub::~OpHub() = default;

void OpHub::watchNetworkReachability()
{
    if (!m_env.monitorsNetwork || m_watchingReachability)
        return;
    m_watchingReachability = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability reachability) {
            if (reachability == QNetworkInformation::Reachability::Online)
                QTimer::singleShot(0, this, [this] { onNetworkReachable(); });
        });
    }
}

OpHub &OpHub::shared()
{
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
    if (noticeHandler())
        noticeHandler()(title, body);
}

std::optional<QString> OpHub::currentAccountScope()
{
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

// --- observable state ---

void OpHub::setQueue(std::vector<SyncOp> ops)
{
    const bool changed = ops != m_queue;
    m_queue = std::move(ops);
    if (changed)
        emit queueChanged();
    afterListStore();
}

void OpHub::setDeferred(std::vector<SyncOp> ops)
{
    const bool changed = ops != m_deferred;
    m_deferred = std::move(ops);
    if (changed)
        emit deferredChanged();
    afterListStore();
}

void OpHub::afterListStore()
{
    bumpMutationRevision();
    recountPending();
}

void OpHub::bumpMutationRevision()
{
    ++m_mutationRevision;
    emit mutationRevisionChanged();
}

std::vector<SyncOp> OpHub::allPending() const
{
    std::vector<SyncOp> all;
    all.reserve(m_deferred.size() + m_queue.size());
    all.insert(all.end(), m_deferred.begin(), m_deferred.end());
    all.insert(all.end(), m_queue.begin(), m_queue.end());
    return all;
}

void OpHub::bumpImportRevision()
{
    ++m_importRevision;
    emit revisionsChanged();
}

void OpHub::bumpWorkSessionRevision()
{
    ++m_workSessionRevision;
    emit revisionsChanged();
}

void OpHub::bumpCalendarEventRevision()
{
    ++m_calendarEventRevision;
    emit revisionsChanged();
}

QString OpHub::scopedKey(const QString &scope, const QString &id)
{
    // Scope keys are always 64 hexadecimal characters, so the plain join cannot be ambiguous.
    return scope + id;
}

QSet<QString> OpHub::pendingTaskCreateIDs() const
{
    QSet<QString> ids;
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            if (const auto *c = op.as<SyncOp::TaskCreate>())
                ids.insert(c->id);
        }
    }
    return ids;
}

std::int64_t OpHub::pendingCount() const
{
    const PendingTally &p = m_pending;
    return p.meetings.size() + p.preparations.size() + p.notes.size() + p.tasks.size() + std::int64_t(p.lists.size())
           + p.terms.size() + p.categories.size() + p.workSessions.size() + p.calendarEvents.size() + p.imports
           + p.promotes + p.invitations + p.reorders + p.tagChanges;
}

void OpHub::setReportedLocalFailures(QSet<QString> keys)
{
    if (keys == m_reportedLocalFailures)
        return;
    m_reportedLocalFailures = std::move(keys);
    emit failuresChanged();
}

void OpHub::setCancelledPromotions(std::map<QString, QSet<QString>> value)
{
    m_cancelledPromotions = std::move(value);
}

void OpHub::setNoteCategoryRemaps(std::map<QString, QString> value)
{
    if (value == m_noteCategoryRemaps)
        return;
    m_noteCategoryRemaps = std::move(value);
    emit noteCategoryRemapsChanged();
}

QString OpHub::currentCategoryID(const QString &id) const
{
    const auto found = m_noteCategoryRemaps.find(id);
    return found == m_noteCategoryRemaps.end() ? id : found->second;
}

void OpHub::setDraining(bool draining)
{
    if (draining == m_draining)
        return;
    m_draining = draining;
    emit drainingChanged();
}

void OpHub::setInFlightHead(bool inFlight)
{
    if (inFlight == m_inFlightHead)
        return;
    m_inFlightHead = inFlight;
    emit inFlightChanged();
}

void OpHub::setLiveInFlight(std::int64_t count)
{
    if (count == m_liveInFlight)
        return;
    m_liveInFlight = count;
    emit inFlightChanged();
}

void OpHub::setParked(bool parked)
{
    if (parked == m_parked)
        return;
    m_parked = parked;
    emit parkedChanged();
}

bool OpHub::hasPendingCreate(server::SaveKind kind, const QString &id) const
{
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            switch (kind) {
            case server::SaveKind::note:
                if (const auto *c = op.as<SyncOp::NoteCreate>(); c && c->id == id)
                    return true;
                break;
            case server::SaveKind::taskDetail:
                if (const auto *c = op.as<SyncOp::TaskCreate>(); c && c->id == id)
                    return true;
                break;
            case server::SaveKind::preparation:
                if (const auto *c = op.as<SyncOp::PreparationCreate>(); c && c->occurrenceID == id)
                    return true;
                break;
            default:
                return false;
            }
        }
    }
    return false;
}

bool OpHub::PendingTally::add(const SyncOp &op)
{
    auto mark = [](auto &set, const auto &id) {
        const auto before = set.size();
        set.insert(id);
        return set.size() != before;
    };
    auto count = [](std::int64_t &n) {
        ++n;
        return true;
    };
    return std::visit(
        [&](const auto &c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, SyncOp::InvitationEmail>)
                return count(invitations);
            else if constexpr (std::is_same_v<C, SyncOp::ContentImport>)
                return count(imports);
            else if constexpr (std::is_same_v<C, SyncOp::CalendarEvent>)
                return mark(calendarEvents, scopedKey(c.mutation.scope, c.mutation.operationID));
            else if constexpr (std::is_same_v<C, SyncOp::WorkSession>)
                return mark(workSessions, scopedKey(c.mutation.scope, c.mutation.id));
            else if constexpr (std::is_same_v<C, SyncOp::NoteCategoryCreate> || std::is_same_v<C, SyncOp::NoteCategoryChange>)
                return mark(categories, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::NoteCategorize>)
                return mark(notes, c.noteID);
            else if constexpr (std::is_same_v<C, SyncOp::PreparationCreate>)
                return mark(preparations, c.occurrenceID);
            else if constexpr (std::is_same_v<C, SyncOp::MeetingChange>)
                return mark(meetings, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::NoteCreate> || std::is_same_v<C, SyncOp::NotePatch>
                               || std::is_same_v<C, SyncOp::NoteArchive> || std::is_same_v<C, SyncOp::NoteRestore>
                               || std::is_same_v<C, SyncOp::NoteDelete>)
                return mark(notes, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::TaskCreate> || std::is_same_v<C, SyncOp::TaskPatch>
                               || std::is_same_v<C, SyncOp::TaskDelete>)
                return mark(tasks, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::TaskTagChange>)
                return count(tagChanges);
            else if constexpr (std::is_same_v<C, SyncOp::TaskReorder>)
                return count(reorders);
            else if constexpr (std::is_same_v<C, SyncOp::NotePromote>)
                return count(promotes);
            else if constexpr (std::is_same_v<C, SyncOp::TaskListCreate>)
                return mark(lists, c.tempID);
            else if constexpr (std::is_same_v<C, SyncOp::TaskListPatch> || std::is_same_v<C, SyncOp::TaskListDelete>)
                return mark(lists, c.id);
            else
                return mark(terms, c.id);
        },
        op.payload());
}

void OpHub::recountPending()
{
    PendingTally fresh;
    // Sized once: this runs on every change, and growing a set rehashes it several times.
    const auto size = qsizetype(m_deferred.size() + m_queue.size());
    for (QSet<QString> *set : {&fresh.calendarEvents, &fresh.workSessions, &fresh.preparations, &fresh.meetings,
                               &fresh.notes, &fresh.tasks, &fresh.categories, &fresh.terms})
        set->reserve(size);
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list)
            fresh.add(op);
    }
    if (fresh == m_pending)
        return;
    m_pending = std::move(fresh);
    emit pendingChanged();
}

void OpHub::reset()
{
    if (ReadCache *cache = readCache())
        cache->reset();
    ++m_generation;
    emit generationChanged();
    ++m_calendarEventRevision;
    ++m_workSessionRevision;
    emit revisionsChanged();
    setQueue({});
    setDeferred({});
    OpFold::forgetPreparedOps();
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
    QDir().mkpath(m_env.directory);
    return m_outbox.path();
}

QString OpHub::keptCopyPath() const
{
    return outboxPath() + QStringLiteral(".unreadable-backup");
}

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
        m_outbox.keepUnread(*bytes);
    }
    if (read.wasArray || !read.ops.empty())
        setQueue(read.ops);
}

void OpHub::checkOutbox()
{
    m_outbox.check();
}

bool OpHub::persist()
{
    outboxPath();
    try {
        // The buffer is kept between writes: a fresh one of this size costs page faults and, when
        // handed back, stalls now and then.
        SyncOpStorage::encodeListInto(m_outboxBuffer, m_deferred, m_queue);
        m_outbox.write(QByteArray::fromRawData(m_outboxBuffer.data(), qsizetype(m_outboxBuffer.size())));
        if (m_outboxBuffer.capacity() > kKeptOutboxBuffer)
            std::string().swap(m_outboxBuffer);
        return true;
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::operationQueueWrite, error);
        qCCritical(Log::app()).noquote() << "OpHub outbox persist FAILED:" << QString::fromUtf8(error.what());
        return false;
    }
}

// --- queueing ---

void OpHub::enqueue(const SyncOp &op)
{
    SyncOp::Merge merge;
    bool changed = false;
    if (m_deferred.empty()) {
        // The usual case: the merge works on the queue itself, which is not copied.
        merge = SyncOp::coalesceInto(m_queue, op, m_inFlightHead);
        changed = merge.changed;
    } else {
        // The set-aside ops join the queue: the op in flight first, then them, then the rest.
        std::vector<SyncOp> joined;
        joined.reserve(m_deferred.size() + m_queue.size() + 1);
        if (m_inFlightHead && !m_queue.empty()) {
            joined.push_back(m_queue.front());
            joined.insert(joined.end(), m_deferred.begin(), m_deferred.end());
            joined.insert(joined.end(), m_queue.begin() + 1, m_queue.end());
        } else {
            joined.insert(joined.end(), m_deferred.begin(), m_deferred.end());
            joined.insert(joined.end(), m_queue.begin(), m_queue.end());
        }
        merge = SyncOp::coalesceInto(joined, op, m_inFlightHead);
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
    forgetDocuments(merge.forgetNoteID, merge.forgetTaskIDs);
}

void OpHub::startDrain()
{
    if (m_draining || m_liveInFlight != 0 || (m_deferred.empty() && m_queue.empty()))
        return;
    setQueue(allPending());
    m_deferred.clear();
    emit deferredChanged();
    afterListStore();
    setDraining(true);
    const std::int64_t generation = m_generation;
    if (!m_drainRunner) {
        // Nothing can send yet (no dispatcher installed): the ops stay queued for the next start.
        setDraining(false);
        return;
    }
    QTimer::singleShot(0, this, [hub = QPointer<OpHub>(this), generation, runner = m_drainRunner] {
        if (hub)
            runner(hub, generation);
    });
}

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
    return m_todayRebuilder ? m_todayRebuilder(rows, changed) : rows;
}

void OpHub::onNetworkReachable()
{
    if (!m_deferred.empty() || !m_queue.empty())
        startDrain();
    else if (m_env.flushDocuments)
        m_env.flushDocuments();
    if (m_env.resumeUploads)
        m_env.resumeUploads();
}

} // namespace ostrel

#include "moc_OpHub.cpp"
