#include "Ostrel/Meetings/UpcomingMeetingRows.h"

#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

QString rowsText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

QString rowTitleOf(const QString &title)
{
    return title.trimmed().isEmpty() ? rowsText("Untitled meeting") : title;
}


void addTimelineRows(std::vector<UpcomingMeetingRows::Row> &out, const std::vector<MeetingRecurringTimeline::Row> &rows, Date now,
             const GregorianCalendar &calendar)
{
    const QSet<QString> dayStarts = MeetingRecurringTimeline::dayStartRowIDs(rows, calendar);
    for (const MeetingRecurringTimeline::Row &row : rows) {
        if (dayStarts.contains(row.id())) {
            const QString day = UpcomingMeetingRows::dayHeader(row.start(), now, calendar);
            out.push_back({UpcomingMeetingRows::Row::Kind::header, QStringLiteral("day:") + row.id(), day, {}});
        }
        if (row.isEvent()) {
            const UpcomingEvent &e = row.event();
            QString detail = UpcomingMeetingRows::listTime(e.startsAt, e.isAllDay, calendar);
            if (const auto duration = UpcomingMeetingRows::listDuration(e.isAllDay ? std::nullopt
                                                                                   : std::optional<double>(e.endsAt.secondsSince(e.startsAt))))
                detail += QStringLiteral(" · ") + *duration;
            out.push_back({UpcomingMeetingRows::Row::Kind::event, row.id(), rowTitleOf(e.title), detail});
        } else {
            const MeetingOut &m = row.session();
            QString detail = UpcomingMeetingRows::listTime(m.startedAt, false, calendar);
            if (m.status.rawValue() == QLatin1String("live"))
                detail += QStringLiteral(" · ") + rowsText("Recording");
            out.push_back({UpcomingMeetingRows::Row::Kind::meeting, row.id(), rowTitleOf(m.title), detail});
        }
    }
}

} // namespace

QString UpcomingMeetingRows::timeRange(const UpcomingEvent &event, const GregorianCalendar &calendar)
{
    if (event.isAllDay)
        return rowsText("All-day");
    return calendar.format(event.startsAt, QStringLiteral("jmm")) + QStringLiteral(" – ") +
           calendar.format(event.endsAt, QStringLiteral("jmm"));
}

QString UpcomingMeetingRows::listTime(Date date, bool allDay, const GregorianCalendar &calendar)
{
    return allDay ? rowsText("All day") : calendar.format(date, QStringLiteral("jmm"));
}

std::optional<QString> UpcomingMeetingRows::listDuration(std::optional<double> seconds)
{
    if (!seconds || !(*seconds > 0))
        return std::nullopt;
    return MeetingDuration::text(*seconds);
}

QString UpcomingMeetingRows::dayHeader(Date date, Date now, const GregorianCalendar &calendar)
{
    const auto day = calendar.components(date);
    const auto today = calendar.components(now);
    const bool thisYear = day && today && day->year == today->year;
    return calendar.format(date, thisYear ? QStringLiteral("EEEMMMd") : QStringLiteral("yEEEMMMd"));
}

QString UpcomingMeetingRows::dayTitle(Date day, Date now, const GregorianCalendar &calendar)
{
    if (calendar.isSameDay(day, now))
        return rowsText("Today");
    if (const auto tomorrow = calendar.addingDays(now, 1); tomorrow && calendar.isSameDay(day, *tomorrow))
        return rowsText("Tomorrow");
    if (const auto yesterday = calendar.addingDays(now, -1); yesterday && calendar.isSameDay(day, *yesterday))
        return rowsText("Yesterday");
    return calendar.format(day, QStringLiteral("EEEEMMMMd"));
}

std::vector<UpcomingMeetingRows::Row> UpcomingMeetingRows::upcoming(const std::vector<UpcomingEvent> &events, Date now,
                                               const GregorianCalendar &calendar)
{
    std::vector<UpcomingMeetingRows::Row> out;
    std::optional<Date> day;
    for (const UpcomingEvent &e : events) {
        if (e.isAvailabilityMarker())
            continue;
        const Date start = calendar.startOfDay(std::max(e.startsAt, now));
        if (!day || *day != start) {
            day = start;
            const QString title = dayTitle(start, now, calendar);
            out.push_back({UpcomingMeetingRows::Row::Kind::header, title, title, {}});
        }
        QString detail = timeRange(e, calendar);
        if (e.location && !e.location->trimmed().isEmpty())
            detail += QStringLiteral(" · ") + e.location->trimmed();
        out.push_back({UpcomingMeetingRows::Row::Kind::event, QStringLiteral("event:") + e.id(), rowTitleOf(e.title), detail});
    }
    return out;
}

std::vector<UpcomingMeetingRows::Row> UpcomingMeetingRows::series(const MeetingRecurringTimeline &timeline, std::size_t upcomingShown,
                                             std::size_t pastShown, Date now, const GregorianCalendar &calendar,
                                             const SeriesStatus &status)
{
    using Kind = UpcomingMeetingRows::Row::Kind;
    const MeetingRecurringTimeline shown = timeline.limited(upcomingShown, pastShown);
    std::vector<UpcomingMeetingRows::Row> out;
    const auto header = [&](const char *key) { out.push_back({Kind::header, rowsText(key), rowsText(key), {}}); };
    // Loading, or the failure with its retry, or (for an empty section) the empty text.
    const auto state = [&](const char *section, bool empty, bool loading, bool failed, const char *none) {
        const QString name = QString::fromLatin1(section);
        if (loading)
            out.push_back({Kind::status, QStringLiteral("status:") + name, rowsText("Loading more meetings…"), {}});
        else if (failed || empty)
            out.push_back({Kind::status, QStringLiteral("status:") + name,
                           rowsText(failed ? "Couldn't load calendar meetings. Try again." : none), {}});
        if (failed)
            out.push_back({Kind::retry, QStringLiteral("retry:") + name, rowsText("Try again"), {}});
    };
    if (!shown.upcoming.empty() || status.known) {
        header("Upcoming");
        if (!shown.upcoming.empty() && (status.moreUpcoming || timeline.upcoming.size() > shown.upcoming.size()))
            out.push_back({Kind::more, QStringLiteral("more:upcoming"), rowsText("Show later meetings"), {}});
        if (status.known)
            state("upcoming", shown.upcoming.empty(), status.upcomingLoading, status.upcomingFailed, "No upcoming meetings");
        addTimelineRows(out, shown.upcoming, now, calendar);
    }
    if (!shown.inProgress.empty()) {
        header("Now");
        addTimelineRows(out, shown.inProgress, now, calendar);
    }
    if (!shown.past.empty() || status.known) {
        header("Past");
        addTimelineRows(out, shown.past, now, calendar);
        if (status.known)
            state("past", shown.past.empty(), status.pastLoading, status.pastFailed, "No past meetings");
        if (!shown.past.empty() && (status.morePast || timeline.past.size() > shown.past.size()))
            out.push_back({Kind::more, QStringLiteral("more:past"), rowsText("Show earlier meetings"), {}});
    }
    if (status.incomplete)
        out.push_back({Kind::status, QStringLiteral("status:incomplete"), rowsText("Some calendar dates haven’t synced yet."), {}});
    return out;
}

} // namespace ostrel
