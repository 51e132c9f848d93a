/*
 * Holds the signed-in account's work sessions for the calendar and its tasks, and keeps them in
 * step with a store, a cache and a planning service reached through m_deps. reload() works from
 * local data: it resets on a change of account, restores the cached capability, has project()
 * rebuild the session lists when the store's revision moved, and filters the visible sessions.
 * load() goes further, asking for the capability and loading stale windows before it reloads. Any
 * wait may be overtaken, so the coroutines compare owner and request tokens or revisions after it
 * before they touch state.
 */
#include "Ostrel/CalendarBoard/Planning/WorkSessionPlanningModel.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ostrel::calendar {

namespace {

const QString kRefreshFailed = Strings::App::couldntRefreshYourPlanTry();

// Sessions that only touch the interval do not count: one ending at 09:00 is outside an interval
// that starts at 09:00.
bool overlapsStrictly(const WorkSessionOut &session, const DateInterval &interval)
{
    return session.startsAt < interval.end && session.endsAt > interval.start;
}

} // namespace

// The returned functions hold references to the store, the cache and the client, so all three must
// outlive the model that uses them.
WorkSessionPlanningModel::Dependencies WorkSessionPlanningModel::storeDependencies(WorkSessionStore &store, ReadCache &cache,
                                                                                   const ServerClient &client)
{
    Dependencies deps;
    deps.scope = [] { return WorkSessionScope::current(); };
    deps.capability = [&client]() -> QCoro::Task<Capability> {
        const ServerClient::PlanningCapability answer = co_await client.workPlanningCapability();
        co_return Capability{answer.supported, answer.enabled};
    };
    deps.readSessions = [&store] { return store.sessions(std::optional<QString>(), true); };
    deps.readSessionsOffThread = [&store](WorkSessionStore::Revision revision) { return store.sessionsOffThread(std::move(revision)); };
    deps.readRevision = [&store] { return store.revision(); };
    deps.syncState = [&store](const QString &id) { return store.syncState(id); };
    deps.isFresh = [&store](const DateInterval &window, double maxAge) { return store.isRangeFresh(window, maxAge); };
    deps.loadWindow = [&store](DateInterval window, bool force) -> QCoro::Task<void> { co_await store.load(window, force); };
    deps.readCapability = [&cache](const QString &owner) { return cache.data(ReadCache::Kind::workPlanningCapability, owner); };
    deps.writeCapability = [&cache](const QByteArray &bytes, const QString &owner) {
        try {
            cache.write(bytes, ReadCache::Kind::workPlanningCapability, owner);
        } catch (const std::exception &) {
            // The values in memory are already set; the next start asks the service again.
        }
    };
    return deps;
}

WorkSessionPlanningModel::WorkSessionPlanningModel(Dependencies dependencies, QObject *parent)
    : CalendarPlanningModel(parent), m_deps(std::move(dependencies))
{
    const GregorianCalendar calendar = m_deps.calendar();
    const Date now = m_deps.now();
    // Starts on the current week. If the calendar cannot give one, the range is the empty interval
    // at `now`, which by the strict overlap test still matches a session running at that moment.
    if (const auto week = calendar.weekInterval(now))
        m_range = DateInterval{week->first, week->second};
    else
        m_range = DateInterval{now, now};
    m_owner = m_deps.scope();
}

bool WorkSessionPlanningModel::ownerIsCurrent() const
{
    // Having no owner never counts as current, even when the scope is empty as well. The getters
    // below rely on this to hide one account's sessions between an account switch and the reset
    // that follows in reload().
    return m_owner && m_owner == m_deps.scope();
}

std::vector<WorkSessionOut> WorkSessionPlanningModel::taskSessions() const
{
    return ownerIsCurrent() ? m_cachedTaskSessions : std::vector<WorkSessionOut>{};
}

std::vector<WorkSessionOut> WorkSessionPlanningModel::sessionsForTask(const QString &taskID) const
{
    if (!ownerIsCurrent())
        return {};
    const auto found = m_sessionsByTask.find(taskID);
    return found == m_sessionsByTask.end() ? std::vector<WorkSessionOut>{} : found->second;
}

std::optional<WorkSessionOut> WorkSessionPlanningModel::nextPlannedSession(const QString &taskID, Date date) const
{
    if (!ownerIsCurrent())
        return std::nullopt;
    const auto found = m_sessionsByTask.find(taskID);
    return found == m_sessionsByTask.end() ? std::nullopt : calendar::nextPlannedSession(taskID, found->second, date);
}

std::optional<ostrel::WorkSessionSyncState> WorkSessionPlanningModel::storeSyncState(const QString &sessionID) const
{
    if (!ownerIsCurrent())
        return std::nullopt;
    // While the store stands at the projected revision the map is complete, so a missing id means
    // there is no state. Once the store has moved on, it is asked directly.
    if (m_projectedRevision && m_projectedRevision == m_deps.readRevision()) {
        const auto found = m_sessionStates.find(sessionID);
        return found == m_sessionStates.end() ? std::nullopt : std::optional(found->second);
    }
    return m_deps.syncState(sessionID);
}

std::optional<WorkSessionSyncState> WorkSessionPlanningModel::sessionState(const QString &sessionID) const
{
    const auto state = storeSyncState(sessionID);
    if (!state)
        return std::nullopt;
    using K = ostrel::WorkSessionSyncState::Kind;
    switch (state->kind) {
    case K::failed:
        // A conflict is told apart from other failures here, although the store reports both as
        // the same kind.
        return state->reason == WorkSessionFailure::Reason::conflict ? WorkSessionSyncState::conflict : WorkSessionSyncState::failed;
    case K::localOnly:
        return WorkSessionSyncState::localOnly;
    case K::pending:
        return WorkSessionSyncState::pending;
    case K::synced:
        return WorkSessionSyncState::synced;
    }
    return std::nullopt;
}

std::vector<TaskCalendarEvent> WorkSessionPlanningModel::eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events) const
{
    return calendar::eventsExcludingPlannedSessionCopies(std::move(events), taskSessions());
}

void WorkSessionPlanningModel::emitIfChanged(bool changed)
{
    if (changed)
        Q_EMIT CalendarPlanningModel::changed();
}

void WorkSessionPlanningModel::setRange(const DateInterval &range)
{
    if (m_range == range)
        return;
    // Only records the range and signals. m_sessions is filtered for it by the next reload(), and
    // its windows are fetched by load().
    m_range = range;
    Q_EMIT CalendarPlanningModel::changed();
}

void WorkSessionPlanningModel::reset()
{
    const bool wasEmpty = m_sessions.empty() && !m_error && !m_canSchedule && !m_isLoading && m_cachedTaskSessions.empty();
    m_owner = m_deps.scope();
    // A new id makes a load under way stale: its checks fail and finishLoad() ignores its token,
    // which is why m_isLoading is cleared here. The new capability id does the same for a
    // capability read.
    m_requestID = QUuid::createUuid();
    m_sessions.clear();
    m_cachedTaskSessions.clear();
    m_sessionsByTask.clear();
    m_error.reset();
    m_sessionStates.clear();
    m_projectedRevision.reset();
    m_readingRevision.reset();
    m_capabilityRequestID = QUuid::createUuid();
    m_canSchedule = false;
    m_supported = false;
    m_capabilityReadAt.reset();
    m_isLoading = false;
    // Lets the next reload() read the cached capability of the new owner.
    m_restoredCapability = false;
    emitIfChanged(!wasEmpty);
}

void WorkSessionPlanningModel::reload()
{
    reload(false);
}

// `changed` carries in a change the caller has already made, so that it and whatever is found here
// go out in one signal at the end.
void WorkSessionPlanningModel::reload(bool changed)
{
    if (m_owner != m_deps.scope())
        reset();
    if (!m_owner) {
        emitIfChanged(changed);
        return;
    }
    if (!m_restoredCapability) {
        if (const auto bytes = m_deps.readCapability(*m_owner)) {
            // Parsing reports bad input as a discarded value instead of throwing. Every member
            // must be a boolean, because value() below throws on another type; a missing key reads
            // as false.
            const auto json = nlohmann::json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
            bool wellFormed = !json.is_discarded() && json.is_object();
            if (wellFormed)
                for (const auto &item : json.items())
                    wellFormed = wellFormed && item.value().is_boolean();
            if (wellFormed) {
                const bool enabled = json.value("enabled", false);
                const bool supported = json.value("supported", false);
                changed = changed || enabled != m_canSchedule;
                m_canSchedule = enabled;
                m_supported = supported;
            }
        }
        // Set even when nothing usable was cached, so the cache is consulted once per owner and
        // cannot later overwrite the service's answer.
        m_restoredCapability = true;
    }
    const GregorianCalendar calendar = m_deps.calendar();
    const std::optional<DateInterval> today = WorkPlanning::dayInterval(m_deps.now(), calendar);
    const std::optional<WorkSessionStore::Revision> revision = m_deps.readRevision();
    // Without a revision there is nothing to compare, so the sessions are read and projected on
    // each call. With one, an unchanged store costs no read.
    if (!revision || revision != m_projectedRevision) {
        // Thousands of cached sessions are read off the window's thread; what was read before
        // stands until they land.
        if (revision && m_deps.readSessionsOffThread)
            readOffThread(*revision);
        else
            changed = project(m_deps.readSessions(), revision) || changed;
    }
    std::vector<WorkSessionOut> visible;
    // Today is kept along with the range: with next week shown, a session this afternoon is still
    // in the list. Sessions with no length or a negative one are dropped.
    for (const WorkSessionOut &session : m_cachedTaskSessions)
        if (session.endsAt > session.startsAt && (overlapsStrictly(session, m_range) || (today && overlapsStrictly(session, *today))))
            visible.push_back(session);
    if (!(visible == m_sessions)) {
        m_sessions = std::move(visible);
        changed = true;
    }
    emitIfChanged(changed);
}

// Replaces the list, the per-task groups and the sync states together, so they always describe the
// same revision. Returns whether the list or the states differ and leaves the signal to the
// caller.
bool WorkSessionPlanningModel::project(std::vector<WorkSessionOut> list, const std::optional<WorkSessionStore::Revision> &revision)
{
    // A read of an older revision still under way is moot now.
    m_readingRevision.reset();
    // Sorted before grouping, so each task's group comes out in the same order, by start and then
    // by id.
    std::stable_sort(list.begin(), list.end(), [](const WorkSessionOut &a, const WorkSessionOut &b) {
        return a.startsAt != b.startsAt ? a.startsAt < b.startsAt : a.id < b.id;
    });
    std::map<QString, std::vector<WorkSessionOut>> byTask;
    std::map<QString, ostrel::WorkSessionSyncState> states;
    for (const WorkSessionOut &session : list) {
        byTask[session.taskID].push_back(session);
        if (const auto state = m_deps.syncState(session.id))
            states.emplace(session.id, *state);
    }
    const bool changed = !(list == m_cachedTaskSessions) || states != m_sessionStates;
    m_cachedTaskSessions = std::move(list);
    m_sessionsByTask = std::move(byTask);
    m_sessionStates = std::move(states);
    m_projectedRevision = revision;
    return changed;
}

void WorkSessionPlanningModel::readOffThread(const WorkSessionStore::Revision &revision)
{
    // Several reloads can arrive while one read is under way; for the same revision they share it.
    if (m_readingRevision == revision)
        return;
    m_readingRevision = revision;
    // Captures nothing and takes everything as parameters: those are kept in the coroutine's
    // frame, whereas captures would go with the lambda object when this method returns.
    const auto land = [](QPointer<WorkSessionPlanningModel> self, WorkSessionStore::Revision revision,
                         QCoro::Task<std::optional<std::vector<WorkSessionOut>>> read) -> QCoro::Task<void> {
        std::optional<std::vector<WorkSessionOut>> list = co_await std::move(read);
        // Overtaken: a reset, another account, a newer read or one made at once.
        if (!self || self->m_readingRevision != revision || self->m_owner != revision.owner)
            co_return;
        if (!list || self->m_deps.readRevision() != revision) {
            // Cleared first, or the reload below would take this finished read for one still under
            // way and start no other.
            self->m_readingRevision.reset();
            // Not read although the store still stands there: read at once rather than again.
            if (self->m_deps.readRevision() == revision) {
                self->reload(self->project(self->m_deps.readSessions(), revision));
                co_return;
            }
            // The store moved on while it was read: read what it holds now.
            self->reload();
            co_return;
        }
        // The shown sessions follow from the new projection; one change for both.
        self->reload(self->project(std::move(*list), revision));
    };
    land(QPointer<WorkSessionPlanningModel>(this), revision, m_deps.readSessionsOffThread(revision));
}

QCoro::Task<void> WorkSessionPlanningModel::refreshCapability(bool force)
{
    // Brings the owner up to date first, so a change of account has already reset the state when
    // the token is drawn.
    reload();
    if (!m_owner)
        co_return;
    if (!force && m_capabilityReadAt) {
        // A reading from the future (the clock was set back) counts as fresh too.
        if (m_deps.now().secondsSince(*m_capabilityReadAt) < kCapabilityFreshFor)
            co_return;
    }
    const QUuid token = QUuid::createUuid();
    m_capabilityRequestID = token;
    const std::optional<QString> owner = m_owner;
    QPointer<WorkSessionPlanningModel> self(this);
    const Capability answer = co_await m_deps.capability();
    // Only the latest request for the same account may write its answer. An older one ends as
    // cancelled, which load() recognises and retries.
    if (!self || m_owner != owner || m_deps.scope() != owner || m_capabilityRequestID != token)
        throw CancelledError();
    const bool changed = m_canSchedule != answer.enabled || m_supported != answer.supported;
    m_supported = answer.supported;
    m_canSchedule = answer.enabled;
    // Stamped only after an answer, so a failed read does not count as fresh and the next call
    // asks again.
    m_capabilityReadAt = m_deps.now();
    nlohmann::ordered_json entry{{"supported", m_supported}, {"enabled", m_canSchedule}};
    m_deps.writeCapability(QByteArray::fromStdString(entry.dump()), *owner);
    emitIfChanged(changed);
}

void WorkSessionPlanningModel::refreshCapabilityInBackground(bool force)
{
    [](QPointer<WorkSessionPlanningModel> self, bool force) -> QCoro::Task<> {
        try {
            co_await self->refreshCapability(force);
        } catch (...) {
            // A failed or superseded read leaves the last answer standing.
        }
    }(QPointer<WorkSessionPlanningModel>(this), force);
}

void WorkSessionPlanningModel::finishLoad(const QUuid &token)
{
    // A newer load has replaced the token and now owns m_isLoading, so an older one ending must
    // not clear it.
    if (m_requestID != token || !m_isLoading)
        return;
    m_isLoading = false;
    Q_EMIT CalendarPlanningModel::changed();
}

void WorkSessionPlanningModel::failLoad(const QUuid &token, const std::optional<QString> &owner, std::exception_ptr error)
{
    // The error is shown only if this load is still the latest one for the same account and was
    // not merely cancelled. The loading state is ended in either case, subject to the token.
    if (m_owner == owner && m_deps.scope() == owner && m_requestID == token && !FriendlyError::isCancellation(error)) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            qCWarning(Log::app()).noquote() << "work plan not refreshed:" << FriendlyError::localizedDescription(e);
        } catch (...) {
            qCWarning(Log::app()) << "work plan not refreshed";
        }
        // A second failure in a row leaves the same message standing and needs no signal.
        const bool changed = m_error != kRefreshFailed;
        m_error = kRefreshFailed;
        reload();
        emitIfChanged(changed);
    }
    finishLoad(token);
}

QCoro::Task<void> WorkSessionPlanningModel::load(bool force)
{
    reload();
    if (!m_owner || m_deps.scope() != m_owner)
        co_return;
    const QUuid token = QUuid::createUuid();
    const DateInterval range = m_range;
    const std::optional<QString> owner = m_owner;
    m_requestID = token;
    // A load that overtakes another finds the flag already set and sends no second signal.
    if (!m_isLoading) {
        m_isLoading = true;
        Q_EMIT CalendarPlanningModel::changed();
    }
    QPointer<WorkSessionPlanningModel> self(this);
    const auto current = [&] { return self && m_owner == owner && m_deps.scope() == owner && m_requestID == token; };

    std::exception_ptr failure;
    // Another capability read (the page asks on its own when a task's detail opens) overtakes
    // this one's answer: the load asks again rather than giving up the sessions it was started for.
    for (int attempt = 0; attempt < 3; ++attempt) {
        failure = nullptr;
        try {
            co_await refreshCapability(force);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Only a cancelled capability read is retried, and only while this load is the current
        // one. If the read that overtook it has landed by then, an unforced retry finds that
        // answer fresh and returns without asking.
        if (!failure || !current() || !FriendlyError::isCancellation(failure))
            break;
    }
    if (failure) {
        failLoad(token, owner, failure);
        co_return;
    }
    if (!current()) {
        finishLoad(token);
        co_return;
    }
    // Without support no window is loaded. An earlier error is cleared, since the service did
    // answer.
    if (!m_supported) {
        const bool hadError = m_error.has_value();
        m_error.reset();
        emitIfChanged(hadError);
        finishLoad(token);
        co_return;
    }
    const GregorianCalendar calendar = m_deps.calendar();
    std::vector<DateInterval> windows = CalendarEventCache::windowIntervals(range, calendar);
    // Today's windows are added because reload() shows today's sessions whatever the range is.
    // Windows both share are loaded once.
    if (const auto today = WorkPlanning::dayInterval(m_deps.now(), calendar))
        for (const DateInterval &window : CalendarEventCache::windowIntervals(*today, calendar))
            if (std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
    for (const DateInterval &window : windows) {
        if (!force && m_deps.isFresh(window, kWindowFreshFor))
            continue;
        // Gives the event loop a turn before each window. The model may be destroyed meanwhile,
        // hence the check of `self` before any member is used.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        try {
            co_await m_deps.loadWindow(window, force);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The first window that fails ends the load; windows loaded before it stay in the store,
        // and failLoad() reloads from there.
        if (failure) {
            failLoad(token, owner, failure);
            co_return;
        }
        if (!current()) {
            finishLoad(token);
            co_return;
        }
    }
    const bool hadError = m_error.has_value();
    m_error.reset();
    emitIfChanged(hadError);
    // Picks up what the windows brought into the store. When that read runs off the thread, the
    // sessions can arrive in a later signal, after the loading state has ended.
    reload();
    finishLoad(token);
}

QCoro::Task<> WorkSessionPlanningModel::loadSessions(bool force)
{
    return load(force);
}

} // namespace ostrel::calendar

#include "moc_WorkSessionPlanningModel.cpp"
