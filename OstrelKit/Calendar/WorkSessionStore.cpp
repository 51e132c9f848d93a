/*
 * Serves the signed-in account's work sessions from cached files with queued changes laid over
 * them, and refreshes a time range through m_read. While the outbox is empty, reads share one
 * decoded map, m_snapshot, which counts only for the Revision it was built for; otherwise they go
 * through m_fold. load() answers from the cache if a stored range record is fresh enough, else it
 * runs fetch(), which passes the decoded answer to storeFetched() for writing. State can change
 * while a coroutine is suspended, so scope, hub generation and revisions are noted beforehand and
 * compared afterwards.
 */
#include "OstrelKit/Calendar/WorkSessionStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QSet>

#include <algorithm>
#include <set>

namespace ostrel {

using Json = nlohmann::ordered_json;
using Failure = WorkSessionStoreFailure;
using Sessions = std::vector<WorkSessionOut>;

namespace {

// Orders by start time and breaks ties by id, so sessions that begin together keep the same order
// from one read to the next.
void sortSessions(Sessions &sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const WorkSessionOut &a, const WorkSessionOut &b) {
        return a.startsAt != b.startsAt ? a.startsAt < b.startsAt : a.id < b.id;
    });
}

bool keepsState(const WorkSessionOut &session, bool allStates)
{
    return allStates || session.state.rawValue() == QLatin1String("planned");
}

// Tests overlap, not containment, and touching ends do not count. For a range from 9:00 to 10:00,
// a session from 8:30 to 9:30 lies in it; one that ends at 9:00 or starts at 10:00 does not. A
// session whose end is not after its start lies in no range.
bool liesIn(const WorkSessionOut &session, const DateInterval &range)
{
    return session.endsAt > session.startsAt && session.startsAt < range.end && session.endsAt > range.start;
}

} // namespace

// --- records ---

QByteArray WorkSessionStore::RangeSnapshot::encode() const
{
    Json ids_ = Json::array();
    for (const QString &id : ids)
        ids_.push_back(id.toStdString());
    // The key names and the unit, seconds since the reference date, must match what decode() reads
    // back, or stored records stop counting as fresh.
    const Json object{{"scope", scope.toStdString()},
                      {"start", start.timeIntervalSinceReferenceDate()},
                      {"end", end.timeIntervalSinceReferenceDate()},
                      {"fetchedAt", fetchedAt.timeIntervalSinceReferenceDate()},
                      {"ids", ids_}};
    return QByteArray::fromStdString(object.dump());
}

std::optional<WorkSessionStore::RangeSnapshot> WorkSessionStore::RangeSnapshot::decode(const QByteArray &bytes)
{
    // The final false turns parse exceptions off. Damaged bytes then give a discarded value, which
    // is not an object, so they end as nullopt.
    const Json object = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    // Indexing a const JSON object with a missing key is undefined, hence the contains() test. A
    // missing member becomes null and fails the type checks below.
    const auto member = [&](const char *key) { return object.contains(key) ? object[key] : Json(); };
    const Json scope = member("scope"), start = member("start"), end = member("end"), fetchedAt = member("fetchedAt"),
               ids = member("ids");
    if (!scope.is_string() || !start.is_number() || !end.is_number() || !fetchedAt.is_number() || !ids.is_array())
        return std::nullopt;
    RangeSnapshot snapshot{QString::fromStdString(scope.get<std::string>()), Date(start.get<double>()), Date(end.get<double>()),
                           Date(fetchedAt.get<double>()), {}};
    for (const Json &id : ids) {
        // One id that is not text rejects the whole record instead of yielding a shorter list.
        if (!id.is_string())
            return std::nullopt;
        snapshot.ids << QString::fromStdString(id.get<std::string>());
    }
    return snapshot;
}

// --- queries ---

WorkSessionStore::WorkSessionStore(OpHub &hub, OpDispatchHost &host, std::function<std::optional<QString>()> scope,
                                   RangeReader read, std::function<Date()> now)
    : m_hub(hub), m_host(host), m_fold(host), m_scope(std::move(scope)), m_read(std::move(read)), m_now(std::move(now))
{
    // Hands over m_now, since the parameter was moved from above; the fold and the freshness
    // checks thus share one clock.
    m_fold.setNow(m_now);
}

WorkSessionStore::~WorkSessionStore() = default;

// A stamp for the state in which sessions equal their files. There is none when signed out,
// without a read cache or while changes wait in the outbox, and callers must then use the fold. A
// change in any of the four parts makes an earlier snapshot stale.
std::optional<WorkSessionStore::Revision> WorkSessionStore::revision() const
{
    const std::optional<QString> scope = m_scope();
    ReadCache *cache = m_hub.readCache();
    if (!scope || !cache || !m_fold.isOutboxEmpty())
        return std::nullopt;
    return Revision{*scope, m_hub.generation(), m_hub.workSessionRevision(), cache->revision(ReadCache::Kind::workSession)};
}

QStringList WorkSessionStore::cachedSessionIDs(const QString &scope) const
{
    QStringList ids;
    // Record ids are the scope, a dash and the session id. For scope "ab", the record "ab-17"
    // gives "17", and records of other scopes are skipped.
    const QString prefix = scope + QLatin1Char('-');
    for (const QString &id : m_host.cacheIDs(CacheKind::workSession)) {
        if (id.startsWith(prefix))
            ids << id.mid(prefix.size());
    }
    return ids;
}

// Expects the current revision, as it decodes whatever the files hold now and files the result
// under the stamp given. The returned reference points into m_snapshot and lasts until that is
// reset or replaced, so callers copy what they keep.
const std::map<QString, WorkSessionOut> &WorkSessionStore::sessionsByID(const Revision &revision)
{
    if (m_snapshot && m_snapshot->first == revision)
        return m_snapshot->second;
    std::map<QString, WorkSessionOut> byID;
    for (const QString &id : cachedSessionIDs(revision.owner)) {
        if (auto session = m_fold.workSession(revision.owner, id, true))
            byID.emplace(session->id, std::move(*session));   // a second file naming the same session is passed over
    }
    m_snapshot.emplace(revision, std::move(byID));
    return m_snapshot->second;
}

std::optional<WorkSessionOut> WorkSessionStore::session(const QString &id)
{
    const std::optional<QString> scope = m_scope();
    // Signed out, the decoded sessions of the previous account are released as well as withheld.
    if (!scope) {
        m_snapshot.reset();
        return std::nullopt;
    }
    if (const auto current = revision()) {
        const auto &byID = sessionsByID(*current);
        const auto it = byID.find(id);
        return it == byID.end() ? std::nullopt : std::optional<WorkSessionOut>(it->second);
    }
    // Without a revision the snapshot can't be matched to anything, so it is dropped and this one
    // session is folded afresh.
    m_snapshot.reset();
    return m_fold.workSession(*scope, id, true);
}

Sessions WorkSessionStore::sessions(const std::optional<QString> &taskID, bool allStates)
{
    const std::optional<QString> scope = m_scope();
    if (!scope) {
        m_snapshot.reset();
        return {};
    }
    Sessions candidates;
    if (const auto current = revision()) {
        for (const auto &[id, session] : sessionsByID(*current))
            candidates.push_back(session);
    } else {
        m_snapshot.reset();
        // Sessions created offline have no file yet, only their queued create.
        for (const QString &id : m_fold.workSessionIDs(*scope)) {
            if (auto session = m_fold.workSession(*scope, id, true))
                candidates.push_back(std::move(*session));
        }
    }
    Sessions result;
    for (WorkSessionOut &session : candidates) {
        // Filtering happens after the fold, so a queued change of state already decides whether
        // the session is listed.
        if ((!taskID || session.taskID == *taskID) && keepsState(session, allStates))
            result.push_back(std::move(session));
    }
    sortSessions(result);
    return result;
}

// Fills m_snapshot without decoding on the calling thread, then returns the sessions in every
// state. nullopt means that the given revision did not hold at the start or no longer held after
// the wait; nothing is kept in that case.
QCoro::Task<std::optional<Sessions>> WorkSessionStore::sessionsOffThread(Revision at)
{
    ReadCache *cache = m_hub.readCache();
    if (!cache || revision() != at)
        co_return std::nullopt;
    if (!(m_snapshot && m_snapshot->first == at)) {
        // With nothing in the outbox a session is its file as the fold reads it, so a reader of
        // its own over the same folder decodes them without the hub.
        const QString directory = cache->directory();
        const QString prefix = at.owner + QLatin1Char('-');
        // Held in the coroutine frame, so it can still be asked after the wait whether the store
        // exists.
        const std::weak_ptr<bool> alive = m_alive;
        // Captures copies of two strings and not the store, because it runs on another thread.
        auto readAll = [directory, prefix] {
            const ReadCache files(directory);
            std::map<QString, WorkSessionOut> read;
            for (const QString &id : files.ids(ReadCache::Kind::workSession)) {
                if (!id.startsWith(prefix))
                    continue;
                const std::optional<QByteArray> bytes = files.data(ReadCache::Kind::workSession, id);
                if (auto session = bytes ? WorkSessionRecords::decodeValid(*bytes, id.mid(prefix.size()), std::nullopt) : std::nullopt)
                    read.emplace(session->id, std::move(*session));   // a second file naming the same session is passed over
            }
            return read;
        };
        std::map<QString, WorkSessionOut> byID = co_await offThread(std::move(readAll));
        // The order matters: revision() reads members, so it may run only once the store is known
        // to be alive. A changed revision means the files may have been read partly before and
        // partly after a write.
        if (alive.expired() || revision() != at)
            co_return std::nullopt;
        // The fold reads no session for another account than the host's, as here.
        if (m_host.sessionScope() != at.owner)
            byID.clear();
        m_snapshot.emplace(at, std::move(byID));
    }
    // Nothing suspends between the revision check and this call, so it finds the snapshot just
    // stored.
    co_return sessions(std::nullopt, true);
}

Sessions WorkSessionStore::sessions(const DateInterval &in, bool allStates)
{
    Sessions result;
    for (WorkSessionOut &session : sessions(std::nullopt, allStates)) {
        if (liesIn(session, in))
            result.push_back(std::move(session));
    }
    return result;
}

// Looks for the strongest statement first: a recorded failure of any queued change, then a waiting
// change, then a waiting completion change of the task. A queued edit of a session with a cached
// file is pending; a queued create without one is localOnly. Unknown ids give nullopt.
std::optional<WorkSessionSyncState> WorkSessionStore::syncState(const QString &id)
{
    using State = WorkSessionSyncState;
    if (const auto current = revision())
        return sessionsByID(*current).count(id) ? std::optional<State>(State{}) : std::nullopt;
    const std::optional<QString> scope = m_scope();
    if (!scope)
        return std::nullopt;
    const auto found = session(id);
    if (!found)
        return std::nullopt;
    bool pending = false;
    for (const auto &mutation : m_fold.pendingSessionMutations(*scope)) {
        if (mutation.id != id)
            continue;
        pending = true;
        if (const auto failure = WorkSessionRecords::failure(m_host, mutation))
            return State{State::Kind::failed, failure->reason};
    }
    if (pending) {
        const bool stored = m_host.cacheData(CacheKind::workSession, WorkSessionRecords::recordID(*scope, id)).has_value();
        return State{stored ? State::Kind::pending : State::Kind::localOnly, std::nullopt};
    }
    // Completing or reopening the task changes its sessions on the service.
    return State{m_fold.hasPendingCompletionChange(found->taskID) ? State::Kind::pending : State::Kind::synced, std::nullopt};
}

// --- range loading ---

bool WorkSessionStore::isRangeFresh(const DateInterval &range, double maxAge) const
{
    const std::optional<QString> scope = m_scope();
    if (!scope)
        return false;
    for (const QString &id : m_host.cacheIDs(CacheKind::workSessionRange)) {
        const auto bytes = m_host.cacheData(CacheKind::workSessionRange, id);
        const auto snapshot = bytes ? RangeSnapshot::decode(*bytes) : std::nullopt;
        // A record for a wider range also proves a narrower one fresh, but several records that
        // cover the range only together do not.
        if (!snapshot || snapshot->scope != *scope || snapshot->start > range.start || snapshot->end < range.end)
            continue;
        // With a maxAge of 60, a record fetched at second 100 is fresh at 159 and stale at 160. A
        // negative age, from a clock set back, also counts as stale.
        const double age = m_now().secondsSince(snapshot->fetchedAt);
        if (age >= 0 && age < maxAge)
            return true;
    }
    return false;
}

void WorkSessionStore::dropRangeSnapshots(const QString &scope)
{
    for (const QString &id : m_host.cacheIDs(CacheKind::workSessionRange)) {
        const auto bytes = m_host.cacheData(CacheKind::workSessionRange, id);
        const auto snapshot = bytes ? RangeSnapshot::decode(*bytes) : std::nullopt;
        // Records of other scopes and records that do not decode are left in place; session files
        // are not touched.
        if (snapshot && snapshot->scope == scope)
            m_host.cacheRemove(CacheKind::workSessionRange, id);
    }
}

QCoro::Task<Sessions> WorkSessionStore::load(DateInterval range, bool force)
{
    const double duration = range.duration();
    // Written as a negation so that a NaN duration is refused too. A range of exactly
    // kLongestRange is allowed.
    if (!(duration > 0) || duration > kLongestRange)
        throw Failure(Failure::Kind::invalidSession);
    const std::optional<QString> scope = m_scope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    if (!force && isRangeFresh(range, kFreshFor))
        co_return sessions(range, false);

    const QString key = WorkSessionScope::rangeKey(*scope, range.start.unixSeconds(), range.end.unixSeconds());
    // Loads of the same scope and range find the same flight here. The local shared_ptr taken
    // below keeps it alive even if the map entry is erased during the wait.
    std::shared_ptr<SingleFlight<Sessions>> &slot = m_inFlight[key];
    if (!slot)
        slot = std::make_shared<SingleFlight<Sessions>>();
    const std::shared_ptr<SingleFlight<Sessions>> flight = slot;
    const QString owner = *scope;
    const std::int64_t generation = m_hub.generation();
    // Noted before the request starts, so that storeFetched() can tell whether sessions changed
    // while it was under way.
    const std::int64_t operations = m_hub.workSessionRevision();
    auto forget = [this, key, flight] {
        const auto it = m_inFlight.find(key);
        // Several waiters may get here, and a later load may have put a new flight under this key.
        // The entry goes only if it is still this flight and idle.
        if (it != m_inFlight.end() && it->second == flight && !flight->isRunning())
            m_inFlight.erase(it);
    };
    Sessions result;
    try {
        // Named before the await: GCC 12 destroys a closure made inside a co_await expression
        // twice, and this one owns a copy of the account's scope text.
        auto read = [=, this] { return fetch(range, owner, generation, operations); };
        result = co_await flight->run(std::move(read));
    } catch (...) {
        forget();
        throw;
    }
    forget();
    co_return result;
}

QCoro::Task<Sessions> WorkSessionStore::fetch(DateInterval range, QString scope, std::int64_t generation,
                                              std::int64_t operations)
{
    std::optional<Sessions> kept;
    // Set once the store is found to be destroyed, so that the catch block below leaves its
    // members alone.
    bool gone = false;
    try {
        const QByteArray bytes = co_await m_read(range);
        if (m_scope() != scope || m_hub.generation() != generation)
            throw Failure(Failure::Kind::scopeChanged);
        Fetched fetched;
        if (ReadCache *cache = m_hub.readCache()) {
            const std::weak_ptr<bool> alive = m_alive;
            // Thousands of sessions after a sign-in: the range's stored sessions (those the answer
            // no longer holds go), the answer decoded and the stored copies it is compared with are
            // all read away from the window.
            const ReadCache::Revision before = cache->revision(ReadCache::Kind::workSession);
            auto read = [bytes, scope, directory = cache->directory()] {
                Fetched out;
                out.sessions = ServerClient::decodeWorkSessions(bytes);
                // An engaged but empty map says that the files were looked up and none was found.
                // Left unset, it makes storeFetched() read each copy through the host.
                out.stored.emplace();
                for (const WorkSessionOut &session : out.sessions) {
                    QByteArray file;
                    const QString recordID = WorkSessionRecords::recordID(scope, session.id);
                    if (readWholeFile(ReadCache::pathIn(directory, ReadCache::Kind::workSession, recordID), file))
                        out.stored->emplace(recordID, std::move(file));
                }
                return out;
            };
            fetched = co_await offThread(std::move(read));
            if ((gone = alive.expired()))
                throw CancelledError();
            if (const std::optional<Revision> current = revision(); current && !(m_snapshot && m_snapshot->first == *current)) {
                const Revision at = *current;
                // The result is ignored on purpose: the call fills m_snapshot, so that the search
                // for dropped sessions in storeFetched() need not decode the files on this thread.
                co_await sessionsOffThread(at);
                if ((gone = alive.expired()))
                    throw CancelledError();
            }
            // The account or generation may also have changed during the off-thread work, so the
            // check is repeated right before writing. Without it, the answer for one account could
            // be stored after a switch to another.
            if (m_scope() != scope || m_hub.generation() != generation)
                throw Failure(Failure::Kind::scopeChanged);
            // A copy written meanwhile is read again here.
            if (cache != m_hub.readCache() || cache->revision(ReadCache::Kind::workSession) != before)
                fetched.stored.reset();
        } else {
            fetched.sessions = ServerClient::decodeWorkSessions(bytes);
        }
        kept = storeFetched(fetched, range, scope, operations);
    } catch (...) {
        // Only the proof of freshness goes; the cached sessions stay readable.
        if (!gone && m_scope() == scope && m_hub.generation() == generation)
            dropRangeSnapshots(scope);
        throw;
    }
    // Set only when storeFetched() gave way to local changes and wrote nothing; its sessions are
    // then the result.
    if (kept)
        co_return std::move(*kept);
    // The answer is written: the range's sessions are read back off the main thread (thousands
    // after a sign-in), at once only when changes wait in the outbox.
    if (const std::optional<Revision> current = revision()) {
        if (std::optional<Sessions> all = co_await sessionsOffThread(*current)) {
            Sessions result;
            // Applies the same two filters as sessions(range, false) and keeps the sorted order.
            for (WorkSessionOut &session : *all)
                if (keepsState(session, false) && liesIn(session, range))
                    result.push_back(std::move(session));
            co_return result;
        }
    }
    co_return sessions(range, false);
}

// Returns sessions when local changes overtook the request and nothing was written, and nullopt
// once the answer is stored. The whole answer is checked before the first write, so one bad
// session leaves the cache as it was.
std::optional<Sessions> WorkSessionStore::storeFetched(const Fetched &answer, const DateInterval &range, const QString &scope,
                                                       std::int64_t operations)
{
    const Sessions &fetched = answer.sessions;
    QStringList ids;
    // Thousands of sessions after a sign-in: a list searched for each would be quadratic.
    QSet<QString> seen;
    for (const WorkSessionOut &session : fetched) {
        WorkSessionRecords::validate(session, std::nullopt, std::nullopt);
        // A repeated id or a session outside the requested range discredits the entire answer.
        if (seen.contains(session.id) || !liesIn(session, range))
            throw Failure(Failure::Kind::invalidSession);
        seen.insert(session.id);
        ids << session.id;
    }
    // Local changes made during the request win over the older answer.
    if (m_hub.workSessionRevision() != operations)
        return sessions(range, false);

    // The cached sessions of the range the answer no longer holds, found before it is written:
    // the writes leave them as they are, and a read after them would decode every file again.
    std::set<QString> changing;
    // Sessions with queued changes are spared from removal: one created offline, or moved into
    // this range locally, is naturally absent from the answer.
    for (const auto &mutation : m_fold.pendingSessionMutations(scope))
        changing.insert(mutation.id);
    QStringList dropped;
    for (const WorkSessionOut &session : sessions(range, true)) {
        if (!seen.contains(session.id) && !changing.count(session.id))
            dropped << session.id;
    }
    for (const WorkSessionOut &session : fetched) {
        const QString recordID = WorkSessionRecords::recordID(scope, session.id);
        std::optional<QByteArray> cached;
        if (!answer.stored)
            cached = m_host.cacheData(CacheKind::workSession, recordID);
        else if (const auto it = answer.stored->find(recordID); it != answer.stored->end())
            cached = it->second;
        const auto current = cached ? WorkSessionRecords::decodeValid(*cached, std::nullopt, std::nullopt) : std::nullopt;
        // A newer cached copy stays: version 5 is not replaced by version 4. Equal versions are
        // overwritten, and a copy that does not decode never blocks the write.
        if (current && current->version > session.version)
            continue;
        // Copies of what the service holds, read again if lost: a flush each (thousands after a
        // sign-in) held the window for seconds. Each is still replaced whole or not at all.
        m_host.cacheReplace(session.cacheJsonData(), CacheKind::workSession, recordID, WriteDurability::deferred);
    }
    for (const QString &id : dropped)
        m_host.cacheRemove(CacheKind::workSession, WorkSessionRecords::recordID(scope, id));
    const RangeSnapshot snapshot{scope, range.start, range.end, m_now(), ids};
    // Written after the sessions, so the range is not recorded as fresh before its contents have
    // been handed to the cache.
    m_host.cacheReplace(snapshot.encode(), CacheKind::workSessionRange,
                        WorkSessionScope::rangeKey(scope, range.start.unixSeconds(), range.end.unixSeconds()));
    // Moves the revision on, so a snapshot decoded before these writes no longer matches and the
    // next read builds a new one.
    m_hub.bumpWorkSessionRevision();
    return std::nullopt;
}

} // namespace ostrel
