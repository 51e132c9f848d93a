#include "OstrelKit/Calendar/CalendarEventDates.h"
#include "OstrelKit/Base/TimeZoneID.h"

#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QTimeZone>

#include <algorithm>

namespace ostrel {

GregorianCalendar CalendarEventDates::eventCalendar(const CalendarEventDraft &draft)
{
    if (isKnownTimeZoneID(draft.timeZone))
        return GregorianCalendar(draft.timeZone);
    return GregorianCalendar::current();
}

std::optional<Date> CalendarEventDates::parseDateOnly(const std::optional<QString> &text, const GregorianCalendar &calendar)
{
    if (!text)
        return std::nullopt;
    const QStringList pieces = text->split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString &piece = pieces[i];
        if (piece.size() > 4 || !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        numbers[i] = piece.toInt();
    }
    if (numbers[0] < 1 || numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1 || numbers[2] > 31)
        return std::nullopt;
    // The calendar refuses a day the month lacks, rather than rolling it into the next month.
    const std::optional<Date> day = calendar.date(numbers[0], numbers[1], numbers[2]);
    if (!day)
        return std::nullopt;
    return calendar.startOfDay(*day);
}

QString CalendarEventDates::dateOnlyString(Date date, const GregorianCalendar &calendar)
{
    return calendarDayText(date, calendar);
}

Date CalendarEventDates::startValue(const CalendarEventDraft &draft, Date now)
{
    if (draft.isAllDay)
        if (const auto day = parseDateOnly(draft.startDate, eventCalendar(draft)))
            return *day;
    return APIDate::parse(draft.startsAt).value_or(now);
}

Date CalendarEventDates::endValue(const CalendarEventDraft &draft, Date now)
{
    if (draft.isAllDay) {
        const GregorianCalendar calendar = eventCalendar(draft);
        if (const auto day = parseDateOnly(draft.endDate, calendar))
            return calendar.addingDays(*day, -1).value_or(*day);
    }
    if (const auto end = APIDate::parse(draft.endsAt))
        return *end;
    return startValue(draft, now).addingSeconds(kShortestKeptLength);
}

void CalendarEventDates::setStart(CalendarEventDraft &draft, Date start, Date now)
{
    if (draft.isAllDay) {
        const Date end = std::max(endValue(draft, now), start);
        draft.setAllDay(start, end, eventCalendar(draft));
        return;
    }
    const double length = endValue(draft, now).secondsSince(startValue(draft, now));
    draft.startsAt = utcSecondsText(start);
    if (!(endValue(draft, now) > start))
        draft.endsAt = utcSecondsText(start.addingSeconds(std::max(length, kShortestKeptLength)));
}

void CalendarEventDates::setEnd(CalendarEventDraft &draft, Date end, Date now)
{
    if (draft.isAllDay) {
        draft.setAllDay(startValue(draft, now), end, eventCalendar(draft));
        return;
    }
    draft.endsAt = utcSecondsText(end);
}

std::pair<int, int> CalendarEventDates::timeOfDay(Date date, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(date);
    return parts ? std::pair{parts->hour, parts->minute} : std::pair{0, 0};
}

} // namespace ostrel
