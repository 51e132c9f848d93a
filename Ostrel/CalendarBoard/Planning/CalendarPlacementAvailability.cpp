/*
 * Loads the events around a planned timing and works out what that timing collides with. load()
 * publishes the request, an empty snapshot and the loading flag, then awaits the fetch and
 * publishes its result only while its generation is still the current one. A later load() or
 * reset() changes that generation, which is what makes the older result stale. replaceSnapshot()
 * swaps the events between loads and leaves the request and the generation alone. The free
 * functions hold no state and judge only what is passed to them.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::calendar {

namespace {

bool isPlannedSession(const WorkSessionOut &session)
{
    return session.state.rawValue() == QLatin1String("planned");
}

// Sorts first, so the same names in another order give the same text: b, a becomes ["a", "b"], and
// an empty list becomes [].
QString listDescription(QStringList items)
{
    std::sort(items.begin(), items.end());
    QStringList quoted;
    quoted.reserve(items.size());
    for (const QString &item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

void CalendarPlacementAvailability::setRequest(std::optional<Request> request)
{
    if (m_request == request)
        return;
    m_request = std::move(request);
    Q_EMIT requestChanged();
}

void CalendarPlacementAvailability::setSnapshot(Snapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void CalendarPlacementAvailability::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QCoro::Task<void> CalendarPlacementAvailability::load(Request request, Fetch fetch, CancellationToken cancel)
{
    const QUuid generation = QUuid::createUuid();
    m_generation = generation;
    // Copied out before the request is moved from on the next line, since the fetch still needs
    // it.
    const DateInterval range = request.range;
    setRequest(std::move(request));
    setSnapshot({});
    setLoading(true);
    QPointer<CalendarPlacementAvailability> self(this);
    std::optional<FetchResult> result;
    try {
        result = co_await fetch(range);
    } catch (...) {
        result.reset();
    }
    // The pointer is tested first because the object may be gone after the await, and the
    // generation is one of its members. An overtaken load must leave the loading flag alone, as it
    // now tells of the newer load or the reset.
    if (!self || cancel.isCancelled() || m_generation != generation)
        co_return;
    if (result)
        setSnapshot({std::move(result->first), result->second});
    else
        setSnapshot({});
    // Cleared last, so isReady() turns true only once the snapshot is in place.
    setLoading(false);
}

bool CalendarPlacementAvailability::replaceSnapshot(const Request &request, Snapshot snapshot)
{
    if (m_loading || m_request != request)
        return false;
    if (m_snapshot.complete == snapshot.complete && m_snapshot.events == snapshot.events)
        return false;
    setSnapshot(std::move(snapshot));
    return true;
}

void CalendarPlacementAvailability::reset()
{
    m_generation = QUuid::createUuid();
    setRequest(std::nullopt);
    setSnapshot({});
    setLoading(false);
}

std::optional<CalendarPlacementAvailability::Request>
CalendarPlacementAvailability::requestFor(const QString &owner, Date startsAt, Date endsAt, const GregorianCalendar &calendar,
                                          const QUuid &refreshToken, std::int64_t eventRevision,
                                          const QStringList &watchedCalendars, const QStringList &hiddenSources)
{
    const Date first = calendar.startOfDay(startsAt);
    // Ending at midnight does not pull in the next day: 22:00 to 00:00 steps back to 23:59:59.999,
    // so the range covers one day. A zero-length timing at midnight would step back into the day
    // before; the maximum with the start prevents that.
    const Date lastDay = calendar.startOfDay(std::max(startsAt, endsAt.addingSeconds(-0.001)));
    const std::optional<Date> end = calendar.addingDays(lastDay, 1);
    if (!end)
        return std::nullopt;
    const QString revision = refreshToken.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char(':')
                             + QString::number(eventRevision) + QLatin1Char(':') + listDescription(watchedCalendars)
                             + QLatin1Char(':') + listDescription(hiddenSources);
    return Request{owner, DateInterval{first, *end}, revision};
}

std::set<QString> placementConflicts(const std::optional<TaskOut> &task, const WorkSessionDraft &timing,
                                     const std::vector<WorkSessionOut> &sessions, const std::optional<QString> &excluded)
{
    std::set<QString> codes;
    if (task && task->deferUntil && timing.startsAt < *task->deferUntil)
        codes.insert(kConflictBeforeTaskStart);
    if (task && task->dueAt && timing.endsAt > *task->dueAt)
        codes.insert(kConflictAfterTaskDeadline);
    for (const WorkSessionOut &session : sessions) {
        if ((excluded && session.id == *excluded) || !isPlannedSession(session))
            continue;
        // Both tests are strict: a session from 10:00 to 11:00 does not collide with a timing from
        // 9:00 to 10:00, but does with one ending at 10:01. One hit is enough, as the set holds
        // the code once.
        if (session.startsAt < timing.endsAt && session.endsAt > timing.startsAt) {
            codes.insert(kConflictSessionOverlap);
            break;
        }
    }
    return codes;
}

std::vector<TaskCalendarEvent> overlappingEvents(const WorkSessionDraft &timing, const std::vector<TaskCalendarEvent> &events)
{
    std::vector<TaskCalendarEvent> result;
    for (const TaskCalendarEvent &event : events)
        if (event.availability != CalendarDayPlan::Availability::free && event.startDate < timing.endsAt
            && event.endDate > timing.startsAt)
            result.push_back(event);
    return result;
}

std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events,
                                                                   const std::vector<WorkSessionOut> &sessions)
{
    QSet<QString> copies;
    for (const WorkSessionOut &session : sessions) {
        if (!isPlannedSession(session) || !session.providerMirror)
            continue;
        const QString blockState = session.calendarBlock ? session.calendarBlock->state : QString();
        // Copies in these three states are not collected, so their events stay in the list and can
        // still collide.
        if (blockState == QLatin1String("conflict") || blockState == QLatin1String("detached")
            || blockState == QLatin1String("abandoned"))
            continue;
        copies.insert(session.providerMirror->occurrenceID.toLower());
    }
    if (copies.isEmpty())
        return events;
    std::erase_if(events, [&](const TaskCalendarEvent &event) {
        // Both sides are compared in lower case without braces. An event with no resolved
        // occurrence cannot be matched and is kept.
        const std::optional<QUuid> occurrence = event.resolvedOccurrence();
        return occurrence && copies.contains(occurrence->toString(QUuid::WithoutBraces).toLower());
    });
    return events;
}

} // namespace ostrel::calendar

#include "moc_CalendarPlacementAvailability.cpp"
