/*
 * Selects and orders the calendar events of one timeline section, without keeping any state.
 * timelineEvents filters by window and by the present, keeps one event per identity, then sorts
 * and cuts to a limit; timelineOrder gives the same order for a single pair.
 */
#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include <QtCore/QHash>

#include <algorithm>

namespace ostrel {

QString meetingTimelineSectionText(MeetingTimelineSection section)
{
    return section == MeetingTimelineSection::upcoming ? QStringLiteral("upcoming") : QStringLiteral("past");
}

std::optional<MeetingTimelineSection> meetingTimelineSectionFromText(QStringView text)
{
    if (text == u"upcoming")
        return MeetingTimelineSection::upcoming;
    if (text == u"past")
        return MeetingTimelineSection::past;
    return std::nullopt;
}

DateInterval timelineDefaultWindow(Date now, MeetingTimelineSection section, const GregorianCalendar &calendar)
{
    // If month arithmetic yields no date, fixed spans stand in: 180 days back or 90 days ahead.
    if (section == MeetingTimelineSection::past)
        return DateInterval{calendar.addingMonths(now, -6).value_or(now.addingSeconds(-15'552'000)), now};
    return DateInterval{now, calendar.addingMonths(now, 3).value_or(now.addingSeconds(7'776'000))};
}

namespace {

// Code-point order over UTF-16: units past the surrogates sort below them.
bool codePointLess(const QString &a, const QString &b)
{
    // Moves surrogates above the rest of the 16-bit range: 0xFF5E becomes 0xF75E and the lead
    // surrogate 0xD83D becomes 0xF83D, so a character beyond U+FFFF sorts last, as its code point
    // requires.
    const auto fix = [](char16_t u) { return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return fix(x) < fix(y);
    }
    return a.size() < b.size();
}

} // namespace

bool timelineOrder(const UpcomingEvent &a, const UpcomingEvent &b, MeetingTimelineSection section)
{
    // Equal starts fall back to ascending id in both sections, which keeps the order stable
    // between loads.
    if (a.startsAt == b.startsAt)
        return codePointLess(a.id(), b.id());
    return section == MeetingTimelineSection::past ? a.startsAt > b.startsAt : a.startsAt < b.startsAt;
}

std::vector<UpcomingEvent> timelineEvents(const std::vector<UpcomingEvent> &events, Date now, std::optional<std::size_t> limit,
                                          std::optional<DateInterval> window, MeetingTimelineSection section,
                                          const GregorianCalendar &calendar)
{
    const bool past = section == MeetingTimelineSection::past;
    const DateInterval span = window ? *window : timelineDefaultWindow(now, section, calendar);
    // The last kept event of each identity wins.
    QHash<QString, std::size_t> slot;
    std::vector<UpcomingEvent> kept;
    for (const UpcomingEvent &event : events) {
        // Overlap is enough, but touching is not: an event ending exactly at the window's start is
        // dropped.
        if (event.isAllDay || !(event.endsAt > span.start) || !(event.startsAt < span.end))
            continue;
        // The end decides the section. At 10:00 a meeting from 9:30 to 10:30 is still upcoming,
        // while one that ended at 10:00 is past.
        if (past ? !(event.endsAt <= now) : !(event.endsAt > now))
            continue;
        const QString id = event.id();
        const auto found = slot.constFind(id);
        if (found != slot.cend()) {
            kept[*found] = event;
        } else {
            slot.insert(id, kept.size());
            kept.push_back(event);
        }
    }
    // Sorting pairs of id and index leaves the events in place and reads each id just once; the
    // comparator looks up starts in kept, so events may be moved out only after the sort.
    std::vector<std::pair<QString, std::size_t>> order;
    order.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        order.emplace_back(kept[i].id(), i);
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        const Date sa = kept[a.second].startsAt;
        const Date sb = kept[b.second].startsAt;
        if (sa != sb)
            return past ? sa > sb : sa < sb;
        return codePointLess(a.first, b.first);
    });
    // Without a limit, 20 past or 5 upcoming events are returned; a limit of zero gives none.
    const std::size_t count = std::min(order.size(), limit.value_or(past ? 20 : 5));
    std::vector<UpcomingEvent> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(std::move(kept[order[i].second]));
    return result;
}

} // namespace ostrel
