#include "OstrelKit/Saves/SaveHub.h"

#include "OstrelKit/Base/JsonRows.h"

#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCacheRows.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QUuid>

#include <QCoro/QCoroTimer>

namespace ostrel {

namespace {

constexpr int kSweepIntervalMs = 30'000;
constexpr int kWaitPollMs = 40;

// The service stamps every change later than the one before: a read that left before a change
// and lands after its answer carries an earlier stamp. Versions that are no instant have no order.
bool isOlderVersion(const QString &version, const QString &than)
{
    const std::optional<Date> read = APIDate::parse(version);
    const std::optional<Date> held = read ? APIDate::parse(than) : std::nullopt;
    return held && read->unixMicroseconds() < held->unixMicroseconds();
}

} // namespace

QString SaveHub::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::note: return QStringLiteral("note");
    case Kind::meetingNotes: return QStringLiteral("meetingNotes");
    case Kind::meetingPersonalNotes: return QStringLiteral("meetingPersonalNotes");
    case Kind::taskDetail: return QStringLiteral("taskDetail");
    case Kind::preparation: return QStringLiteral("preparation");
    }
    return {};
}

std::optional<SaveHub::Kind> SaveHub::kindFromRawValue(const QString &raw)
{
    for (Kind kind : {Kind::note, Kind::meetingNotes, Kind::meetingPersonalNotes, Kind::taskDetail, Kind::preparation}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

SaveHub::SaveHub(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)),
      m_outbox(m_env.directory + QStringLiteral("/pending-saves.json"), FailureOperation::saveQueueRead,
               FailureOperation::saveQueueWrite),
      m_basesWriter(basesPath(), 0600, WriteDurability::deferred, [](const std::exception &error) {
          FailureScope::shared().report(FailureOperation::saveQueueWrite, error);
          qCCritical(Log::app()).noquote() << "SaveHub bases persist FAILED:" << QString::fromUtf8(error.what());
      })
{
    // A quit right after a read keeps its versions.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_basesWriter.finish(); });
    restore();
    for (const auto &[key, body] : m_queued)
        m_deferred.insert(key);
    m_heldAfterFailure = !m_deferred.empty();
    QTimer::singleShot(0, this, [this] {
        std::vector<Key> restored(m_deferred.begin(), m_deferred.end());
        for (const Key &key : restored)
            flush(key.kind, key.id);
    });
    if (m_env.sweep) {
        m_sweepTimer.setInterval(std::chrono::milliseconds(kSweepIntervalMs));
        connect(&m_sweepTimer, &ContinuousTimer::timeout, this, [this] { flushAll(); });
        m_sweepTimer.start();
    }
}

SaveHub::~SaveHub() = default;

SaveHub &SaveHub::shared()
{
    static SaveHub *hub = [] {
        Environment env;
        env.directory = Paths::supportFolder();
        env.opHub = [] { return &OpHub::shared(); };
        env.readCache = [] { return &ReadCache::shared(); };
        // Conflicted copies are made through the service; without it none could ever be made.
        env.transport = []() -> const SyncTransport * {
            static const ServerClient client;
            return &client;
        };
        env.notify = [](const QString &title, const QString &body) { OpHub::postNotice(title, body); };
        env.retryDelay = [](int attempt) { return std::chrono::milliseconds(2000 * attempt); };
        env.sweep = true;
        env.secrets.save = [](const QString &value, const QString &account) {
            return Keychain::save(value, Keychain::appService(), account);
        };
        env.secrets.read = [](const QString &account) { return Keychain::read(Keychain::appService(), account); };
        env.secrets.remove = [](const QString &account) { Keychain::remove(Keychain::appService(), account); };
        env.defaults = &UserDefaults::standard();
        return new SaveHub(std::move(env));
    }();
    return *hub;
}

void SaveHub::notify(const QString &title, const QString &body) const
{
    if (m_env.notify)
        m_env.notify(title, body);
}

// --- saving and reading ---

bool SaveHub::save(const QString &body, Kind kind, const QString &id, std::optional<bool> sensitive, Writer writer)
{
    if (id.isEmpty())
        return false;
    const Key key{kind, id};
    const auto previousQueued = m_queued.count(key) ? std::optional(m_queued.at(key)) : std::nullopt;
    const auto previousNewest = m_newest.count(key) ? std::optional(m_newest.at(key)) : std::nullopt;
    if (sensitive == true) {
        m_sensitive.insert(key);
    } else if (sensitive == false) {
        if (m_sensitive.erase(key) > 0) {
            deleteSecret(key);
            m_keychainHeld.erase(key);
        }
    }
    m_newest[key] = body;
    m_queued[key] = body;
    if (!persistOutbox()) {
        if (previousQueued)
            m_queued[key] = *previousQueued;
        else
            m_queued.erase(key);
        if (previousNewest)
            m_newest[key] = *previousNewest;
        else
            m_newest.erase(key);
        return false;
    }
    m_writers[key] = std::move(writer);
    if (ReadCache *cache = readCache()) {
        switch (kind) {
        // The body is durable in the outbox already (persistOutbox above).
        case Kind::taskDetail:
            ReadCacheRows::patchTaskRows(*cache, id, body, WriteDurability::deferred);
            break;
        case Kind::meetingNotes:
            ReadCacheRows::patchMeetingRows(*cache, id, body, WriteDurability::deferred);
            break;
        case Kind::note:
            if (!m_sensitive.count(key))
                ReadCacheRows::patchNoteRows(*cache, id, NoteTitle::from(body), NoteSnippet::from(body),
                                             MediaAttachments::hasAttachments(body), WriteDurability::deferred);
            break;
        default:
            break;
        }
    }
    emit stateChanged();
    flush(kind, id);
    return true;
}

std::optional<QString> SaveHub::pendingContent(Kind kind, const QString &id) const
{
    const Key key{kind, id};
    if (const auto it = m_queued.find(key); it != m_queued.end())
        return it->second;
    if (const auto it = m_inFlight.find(key); it != m_inFlight.end())
        return it->second;
    return std::nullopt;
}

std::optional<QString> SaveHub::newestContent(Kind kind, const QString &id) const
{
    const auto it = m_newest.find({kind, id});
    return it == m_newest.end() ? std::nullopt : std::optional(it->second);
}

std::map<SaveHub::Key, QString> SaveHub::pendingBodies() const
{
    std::map<Key, QString> bodies = m_inFlight;
    for (const auto &[key, body] : m_queued)
        bodies[key] = body;
    return bodies;
}

QByteArray SaveHub::overlayPending(const QByteArray &json, Kind kind) const
{
    std::vector<std::pair<QString, QString>> bodies;
    for (const auto &[key, body] : pendingBodies()) {
        if (key.kind == kind && !m_sensitive.count(key))
            bodies.emplace_back(key.id, body);
    }
    if (bodies.empty())
        return json;
    // Each pending body edits its row alone: the list is scanned, not parsed and written whole
    // (a list read while a note is being typed into carries that note's pending body).
    QByteArray text = json;
    for (const auto &[id, body] : bodies) {
        const RowEdit edited = editFirstRow(text, id.toStdString(), [&, &body = body](nlohmann::ordered_json &row) {
            const auto locked = row.find("locked");
            if (kind == Kind::note && locked != row.end() && locked->is_boolean() && locked->get<bool>())
                return false;
            switch (kind) {
            case Kind::note:
                row["title"] = NoteTitle::from(body).toStdString();
                row["snippet"] = NoteSnippet::from(body).toStdString();
                row["has_attachments"] = MediaAttachments::hasAttachments(body);
                break;
            case Kind::meetingNotes:
            case Kind::meetingPersonalNotes:
                row["has_attachments"] = MediaAttachments::hasAttachments(body);
                break;
            case Kind::taskDetail:
                row["detail_md"] = body.toStdString();
                break;
            case Kind::preparation:
                row["body_md"] = body.toStdString();
                row["has_content"] = containsNonWhitespace(body);
                break;
            }
            return true;
        });
        if (edited.outcome == RowEdit::Outcome::notRows)
            return json;
        if (edited.outcome == RowEdit::Outcome::changed)
            text = edited.text;
    }
    return text;
}

bool SaveHub::replaceReference(Kind kind, const QString &id, const QString &from, const QString &to)
{
    const Key key{kind, id};
    std::optional<QString> body = pendingContent(kind, id);
    if (!body)
        body = newestContent(kind, id);
    if (!body) {
        if (ReadCache *cache = readCache())
            body = ReadCacheRows::cachedContent(*cache, kind, id);
    }
    if (!body)
        return false;
    // The open editor already took the upload's reference (it hears of every upload) and saved
    // it: there is nothing left to rewrite, and the upload is done.
    if (!body->contains(from))
        return !to.isEmpty() && body->contains(to);
    const auto writer = m_writers.count(key) ? m_writers.at(key) : builtInWriter(kind, id);
    QString replaced = *body;
    replaced.replace(from, to);
    return save(replaced, kind, id, std::nullopt, writer);
}

// --- pending state ---

QSet<QString> SaveHub::pendingIDs(Kind kind) const
{
    QSet<QString> ids;
    for (const auto *map : {&m_queued, &m_inFlight}) {
        for (const auto &[key, body] : *map) {
            if (key.kind == kind)
                ids.insert(key.id);
        }
    }
    return ids;
}

int SaveHub::deferredCount(Kind kind) const
{
    return int(deferredIDs(kind).size());
}

QSet<QString> SaveHub::deferredIDs(Kind kind) const
{
    QSet<QString> ids;
    for (const Key &key : m_deferred) {
        if (key.kind == kind)
            ids.insert(key.id);
    }
    return ids;
}

std::optional<QString> SaveHub::conflictCopyID(Kind kind, const QString &id) const
{
    const auto it = m_conflictCopyIDs.find({kind, id});
    return it == m_conflictCopyIDs.end() ? std::nullopt : std::optional(it->second);
}

// --- starting sends ---

void SaveHub::flush(Kind kind, const QString &id)
{
    const Key key{kind, id};
    if (m_draining.count(key) || m_resolving.count(key))
        return;
    if (OpHub *ops = opHub(); ops && ops->hasPendingCreate(kind, id) && m_queued.count(key)) {
        m_deferred.insert(key);
        emit stateChanged();
        return;
    }
    m_draining.insert(key);
    const std::int64_t generation = m_generation;
    QTimer::singleShot(0, this, [hub = QPointer<SaveHub>(this), key, generation] {
        if (hub)
            hub->drain(key, generation);
    });
}

void SaveHub::flushIfQueued(Kind kind, const QString &id)
{
    if (m_queued.count({kind, id}))
        flush(kind, id);
}

void SaveHub::flushAll()
{
    std::vector<Key> keys;
    for (const auto &[key, body] : m_queued) {
        if (!m_draining.count(key))
            keys.push_back(key);
    }
    for (const Key &key : keys)
        flush(key.kind, key.id);
}

QCoro::Task<> SaveHub::waitForSave(Kind kind, QString id, int timeoutMs)
{
    if (id.isEmpty())
        co_return;
    QPointer<SaveHub> self(this);
    const Key key{kind, id};
    QDeadlineTimer deadline(timeoutMs);
    while (self && (self->m_queued.count(key) || self->m_inFlight.count(key)) && !deadline.hasExpired()) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(kWaitPollMs);
        co_await timer;
    }
}

// --- base versions ---

std::optional<QString> SaveHub::baseVersion(Kind kind, const QString &id) const
{
    const auto it = m_baseVersions.find({kind, id});
    return it == m_baseVersions.end() ? std::nullopt : std::optional(it->second);
}

bool SaveHub::adoptBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id)
{
    const Key key{kind, id};
    if (!version || id.isEmpty())
        return false;
    // The version already held is the common answer (every read of a large list hands them all
    // again): one lookup settles it before the outbox is asked.
    auto held = m_baseVersions.find(key);
    if (held != m_baseVersions.end() && held->second == *version) {
        // Equal texts read again (from the bases file at start, then from each list read) are
        // held once: the row's copies are taken, so the held ones can go.
        if (!held->second.isSharedWith(*version))
            held->second = *version;
        if (!held->first.id.isSharedWith(id)) {
            auto node = m_baseVersions.extract(held);
            node.key().id = id;
            m_baseVersions.insert(std::move(node));
        }
        return false;
    }
    if (held != m_baseVersions.end() && isOlderVersion(*version, held->second))
        return false;
    if (m_queued.count(key) || m_inFlight.count(key))
        return false;
    if (OpHub *ops = opHub(); ops && ops->hasPendingCreate(kind, id))
        return false;
    if (held != m_baseVersions.end())
        held->second = *version;
    else
        m_baseVersions.emplace(key, *version);
    return true;
}

void SaveHub::setBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id)
{
    if (adoptBaseVersion(version, kind, id))
        persistBases();
}

void SaveHub::adoptBaseVersions(const std::vector<std::pair<QString, std::optional<QString>>> &versions, Kind kind)
{
    bool changed = false;
    for (const auto &[id, version] : versions)
        changed = adoptBaseVersion(version, kind, id) || changed;
    if (changed)
        persistBases();
}

void SaveHub::replaceBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id)
{
    if (!version || id.isEmpty())
        return;
    const Key key{kind, id};
    m_baseVersions[key] = *version;
    if (m_queued.count(key))
        persistOutbox();
    persistBases();
}

// --- dropping state ---

void SaveHub::forget(Kind kind, const QString &id)
{
    const Key key{kind, id};
    m_queued.erase(key);
    m_inFlight.erase(key);
    m_newest.erase(key);
    m_writers.erase(key);
    if (m_baseVersions.erase(key) > 0)
        persistBases();
    m_conflictCopyIDs.erase(key);
    m_deferred.erase(key);
    const bool wasSensitive = m_sensitive.erase(key) > 0;
    if (wasSensitive || m_keychainHeld.count(key)) {
        deleteSecret(key);
        m_keychainHeld.erase(key);
    }
    persistOutbox();
    emit stateChanged();
}

void SaveHub::reset()
{
    ++m_generation;
    m_queued.clear();
    m_inFlight.clear();
    m_writers.clear();
    m_draining.clear();
    m_newest.clear();
    m_deferred.clear();
    m_heldAfterFailure = false;
    m_sensitive.clear();
    m_keychainHeld.clear();
    m_baseVersions.clear();
    m_conflictCopyIDs.clear();
    m_resolving.clear();
    m_unrecovered.clear();
    // The account's files are wiped next: no versions of it may be written after that.
    m_basesWriter.drop();
    emit stateChanged();
}

void SaveHub::finishResolving(Kind kind, const QString &id, std::int64_t generation)
{
    if (generation == m_generation)
        m_resolving.erase({kind, id});
}

} // namespace ostrel

#include "moc_SaveHub.cpp"
