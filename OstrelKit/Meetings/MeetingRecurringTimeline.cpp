/*
 * Sorts a series' events and recorded sessions into upcoming, running and past rows relative to
 * one given time. The constructor first collects which occurrences a session already stands for,
 * then puts the remaining events and the sessions into index lists, and only at the end sorts
 * these and copies the full values into rows. The other functions work on finished rows or plain
 * lists: they cut a timeline down, name its initial row, and order or mark entries by calendar
 * day.
 */
#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"

#include "OstrelKit/Calendar/CalendarMeetingIdentity.h"

#include <algorithm>
#include <optional>

namespace ostrel {

namespace {

bool isLive(const MeetingOut &meeting)
{
    return meeting.status.rawValue() == QLatin1String("live");
}

// Sorts small keys and then moves the items once. The flag turns only the order of the days:
// within a day earlier starts come first either way, and equal starts keep their input order
// through position. With ascending false, Monday 10:00, Monday 15:00 and Tuesday 09:00 come out as
// Tuesday 09:00, Monday 10:00, Monday 15:00.
template <typename T, typename Start>
std::vector<T> byDay(std::vector<T> items, bool ascending, const GregorianCalendar &calendar, Start start)
{
    struct Keyed {
        Date start;
        Date day;
        std::size_t position;
    };
    std::vector<Keyed> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Date s = start(items[i]);
        keys.push_back({s, calendar.startOfDay(s), i});
    }
    std::sort(keys.begin(), keys.end(), [&](const Keyed &a, const Keyed &b) {
        if (a.day != b.day)
            return ascending ? a.day < b.day : a.day > b.day;
        if (a.start != b.start)
            return a.start < b.start;
        return a.position < b.position;
    });
    std::vector<T> out;
    out.reserve(items.size());
    for (const Keyed &k : keys)
        out.push_back(std::move(items[k.position]));
    return out;
}

} // namespace

Date MeetingRecurringTimeline::Row::start() const
{
    return isEvent() ? event().startsAt : session().startedAt;
}

QString MeetingRecurringTimeline::Row::id() const
{
    return isEvent() ? QStringLiteral("event:") + event().id() : QStringLiteral("meeting:") + session().id;
}

MeetingRecurringTimeline::MeetingRecurringTimeline(const Key &key)
{
    // Compared as UUIDs: the same occurrence whatever the letter case of either side.
    QSet<QUuid> captured;
    // Text that is not a UUID gives a null one and is left out, so it cannot match an event.
    for (const MeetingOut &session : key.sessions)
        if (session.occurrenceID)
            if (const QUuid uuid(*session.occurrenceID); !uuid.isNull())
                captured.insert(uuid);
    // Links are looked up from the sessions in the key, so a link whose meeting is not among them
    // hides no event.
    QSet<QString> linked;
    if (!key.links.empty())
        for (const MeetingOut &session : key.sessions)
            if (const auto it = key.links.find(session.id); it != key.links.end())
                linked.insert(it->second);

    // Rows are picked and ordered first, then made once in their final place.
    struct Pick {
        Date start;
        bool isEvent;
        std::size_t index;
    };
    std::vector<Pick> coming, running, over;
    coming.reserve(key.events.size());
    over.reserve(key.events.size() + key.sessions.size());
    for (std::size_t i = 0; i < key.events.size(); ++i) {
        const UpcomingEvent &event = key.events[i];
        if (!linked.isEmpty() && linked.contains(event.id()))
            continue;
        const std::optional<QUuid> occurrence =
            CalendarMeetingIdentity::fromService(event.occurrenceID, event.seriesID, event.identityResolution).resolvedOccurrenceID();
        if (occurrence && captured.contains(*occurrence))
            continue;
        const Pick pick{event.startsAt, true, i};
        // A start equal to now counts as running, an end equal to now as over. At 10:00, an event
        // from 10:00 to 11:00 is running and one from 09:00 to 10:00 is over.
        if (event.startsAt > key.now)
            coming.push_back(pick);
        if (event.startsAt <= key.now && event.endsAt > key.now)
            running.push_back(pick);
        if (event.endsAt <= key.now)
            over.push_back(pick);
    }
    for (std::size_t i = 0; i < key.sessions.size(); ++i) {
        // A recorded meeting is never dropped: one that is not live but starts after `now` (the
        // minute clock lags, clocks differ) is listed with the past ones.
        const Pick pick{key.sessions[i].startedAt, false, i};
        (isLive(key.sessions[i]) ? running : over).push_back(pick);
    }
    const auto idOf = [&](const Pick &p) {
        return p.isEvent ? QStringLiteral("event:") + key.events[p.index].id()
                         : QStringLiteral("meeting:") + key.sessions[p.index].id;
    };
    const auto place = [&](std::vector<Pick> &picks, std::vector<Row> &rows) {
        // Later start first; equal starts by id, made only for rows that share a start.
        std::sort(picks.begin(), picks.end(), [&](const Pick &a, const Pick &b) {
            if (a.start != b.start)
                return a.start > b.start;
            // std::sort does not keep the order of equal elements, so without the id, rows sharing
            // a start could change places between two builds of the same timeline.
            return idOf(a) < idOf(b);
        });
        rows.reserve(picks.size());
        for (const Pick &p : picks) {
            if (p.isEvent)
                rows.push_back(Row{key.events[p.index]});
            else
                rows.push_back(Row{key.sessions[p.index]});
        }
    };
    place(coming, upcoming);
    place(running, inProgress);
    place(over, past);
}

MeetingRecurringTimeline MeetingRecurringTimeline::limited(std::size_t upcomingCount, std::size_t pastCount) const
{
    MeetingRecurringTimeline out;
    // The nearest occurrences are at the back of upcoming, so the cut is made at the front: of 8
    // rows with a count of 5, indexes 3 to 7 stay. The minimum keeps the iterators in range when
    // fewer rows exist. Running rows are not limited.
    const std::size_t u = std::min(upcomingCount, upcoming.size());
    out.upcoming.assign(upcoming.end() - std::ptrdiff_t(u), upcoming.end());
    out.inProgress = inProgress;
    out.past.assign(past.begin(), past.begin() + std::ptrdiff_t(std::min(pastCount, past.size())));
    return out;
}

// The next occurrence, last in its list, is preferred to a running one, and a running one to the
// most recent past row. An empty timeline gives none.
std::optional<QString> MeetingRecurringTimeline::initialRowID() const
{
    if (!upcoming.empty())
        return upcoming.back().id();
    if (!inProgress.empty())
        return inProgress.front().id();
    if (!past.empty())
        return past.front().id();
    return std::nullopt;
}

std::vector<MeetingRecurringTimeline::Row> MeetingRecurringTimeline::rowsByDay(std::vector<Row> rows, bool ascending,
                                                                              const GregorianCalendar &calendar)
{
    return byDay(std::move(rows), ascending, calendar, [](const Row &row) { return row.start(); });
}

std::vector<MeetingOut> MeetingRecurringTimeline::sessionsByDay(std::vector<MeetingOut> sessions, bool ascending,
                                                                const GregorianCalendar &calendar)
{
    return byDay(std::move(sessions), ascending, calendar, [](const MeetingOut &m) { return m.startedAt; });
}

// Compares a row only with the one before it, so the rows must already be grouped by day, as
// rowsByDay leaves them; a day that came back later in the list would be marked again.
QSet<QString> MeetingRecurringTimeline::dayStartRowIDs(const std::vector<Row> &rows, const GregorianCalendar &calendar)
{
    QSet<QString> out;
    std::optional<Date> previous;
    for (const Row &row : rows) {
        const Date day = calendar.startOfDay(row.start());
        if (!previous || *previous != day)
            out.insert(row.id());
        previous = day;
    }
    return out;
}

// Events that share an id are kept together in their input order instead of replacing one another.
QHash<QString, std::vector<UpcomingEvent>> MeetingRecurringTimeline::indexUpcomingEventsByID(
    const std::vector<UpcomingEvent> &events)
{
    QHash<QString, std::vector<UpcomingEvent>> out;
    for (const UpcomingEvent &event : events)
        out[event.id()].push_back(event);
    return out;
}

} // namespace ostrel
