/*
 * Turns weekly working hours, kept as minutes of the day, into a concrete time interval for one
 * date, and stores them as JSON. interval checks the values with isValid, gets the day's bounds
 * and passes both minutes through date. fromJson checks only the shape of its input, so range
 * errors surface in isValid.
 */
#include "OstrelKit/Calendar/CalendarWorkingHours.h"

#include "OstrelKit/Calendar/WorkPlanning.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel {

bool CalendarWorkingHours::isValid() const
{
    for (std::int64_t d : weekdays) {
        if (d < 1 || d > 7)
            return false;
    }
    // Both ends lie on one day: 540 to 1020 passes, while 1320 to 360, over midnight, does not. An
    // empty weekday set also passes, and then interval finds no working day.
    return startMinute >= 0 && endMinute <= 1440 && startMinute < endMinute;
}

std::optional<Date> CalendarWorkingHours::date(std::int64_t minute, const DateInterval &day, const GregorianCalendar &calendar)
{
    if (minute == 1440)
        return day.end;
    if (minute < 0 || minute > 1440)
        return std::nullopt;
    // Works by clock time, not by adding minutes to the day's start, so 570 means 9:30 even on a
    // day when the clocks change.
    return calendar.dateOnDay(day.start, int(minute / 60), int(minute % 60), 0,
                              GregorianCalendar::Gap::PreservingSmallerComponents);
}

std::optional<DateInterval> CalendarWorkingHours::interval(Date on, const GregorianCalendar &calendar) const
{
    if (!isValid() || !weekdays.count(calendar.weekday(on)))
        return std::nullopt;
    const auto day = WorkPlanning::dayInterval(on, calendar);
    if (!day)
        return std::nullopt;
    const auto start = date(startMinute, *day, calendar);
    const auto end = date(endMinute, *day, calendar);
    // A clock change can close the interval. If 2:00 to 3:00 is skipped, minutes 150 and 210 both
    // land on 3:30, and the day has no working time.
    if (!start || !end || !(*start < *end) || *end > day->end)
        return std::nullopt;
    return DateInterval{*start, *end};
}

QByteArray CalendarWorkingHours::toJson() const
{
    nlohmann::ordered_json j;
    j["weekdays"] = nlohmann::ordered_json::array();
    for (std::int64_t d : weekdays)
        j["weekdays"].push_back(d);
    j["startMinute"] = startMinute;
    j["endMinute"] = endMinute;
    return QByteArray::fromStdString(j.dump());
}

std::optional<CalendarWorkingHours> CalendarWorkingHours::fromJson(const QByteArray &json)
{
    // With exceptions turned off, broken text gives a discarded value, which fails the object test
    // below.
    const auto j = nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    const auto weekdays = j.find("weekdays"), start = j.find("startMinute"), end = j.find("endMinute");
    if (weekdays == j.end() || start == j.end() || end == j.end() || !weekdays->is_array() || !start->is_number_integer()
        || !end->is_number_integer())
        return std::nullopt;
    CalendarWorkingHours hours;
    for (const auto &d : *weekdays) {
        if (!d.is_number_integer())
            return std::nullopt;
        hours.weekdays.insert(d.get<std::int64_t>());
    }
    hours.startMinute = start->get<std::int64_t>();
    hours.endMinute = end->get<std::int64_t>();
    return hours;
}

} // namespace ostrel
