#include "OstrelKit/Calendar/CalendarEventDates.h"
#include "OstrelKit/Base/TimeZoneID.h"

#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QTimeZone>

#include <algorithm>
#include <vector>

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
    // Pieces that are not whole numbers are passed over; exactly three numbers must remain.
    std::vector<int> numbers;
    for (const QString &piece : text->split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        const QStringView digits = piece.startsWith(QLatin1Char('+')) ? QStringView(piece).sliced(1) : QStringView(piece);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const int number = digits.toInt(&ok);
        if (ok)
            numbers.push_back(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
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
