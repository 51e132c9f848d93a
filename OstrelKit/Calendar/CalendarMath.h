#pragma once

// The arithmetic of the calendar views: days and weeks in a given calendar, grid geometry to
// minutes, and the side-by-side lanes of items that overlap within one day.

#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::CalendarMath {

inline constexpr int minutesPerDay = 1440;

struct Block {
    QString id;
    std::int64_t start = 0;   // first minute covered
    std::int64_t end = 1;     // minute at which it ends; always after start

    Block(QString id, std::int64_t start, std::int64_t end)
        : id(std::move(id)), start(start), end(end > start ? end : start + 1) {}
    friend bool operator==(const Block &, const Block &) = default;
};

struct Lane {
    int lane = 0;
    int laneCount = 1;
    friend bool operator==(const Lane &, const Lane &) = default;
};

Date startOfWeek(Date date, const GregorianCalendar &calendar);
std::vector<Date> weekDays(Date first, const GregorianCalendar &calendar);
Date addingWeeks(Date date, long weeks, const GregorianCalendar &calendar);
std::optional<int> dayIndex(Date date, Date weekStart, const GregorianCalendar &calendar);
int minuteOfDay(Date date, const GregorianCalendar &calendar);
bool isLastMinuteOfDay(Date date, const GregorianCalendar &calendar);
// The wall-clock minute on the date's day (absent: 23:59); a skipped time gives the next existing one.
Date dateOnDay(Date day, std::optional<int> minute, const GregorianCalendar &calendar);
int snappedMinute(double y, double hourHeight, int step);
int dayColumn(double x, double columnWidth);
QHash<QString, Lane> lanes(const std::vector<Block> &blocks);

} // namespace ostrel::CalendarMath
