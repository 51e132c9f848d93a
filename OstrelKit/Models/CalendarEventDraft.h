#pragma once

// The editable fields of one event on a connected calendar, in the form the service accepts, and
// the rules that decide whether a draft may be sent.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <optional>
#include <vector>

namespace ostrel {

class GregorianCalendar;

struct CalendarEventDraft {
    QString title;
    QString startsAt;
    QString endsAt;
    QString timeZone;
    bool isAllDay = false;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    QString location;
    QString description;
    std::vector<QString> guests;
    QString availability = QStringLiteral("busy");
    QString visibility = QStringLiteral("private");
    QString conference = QStringLiteral("keep");

    static CalendarEventDraft defaultDraft(const QString &title, Date start, std::optional<Date> end, const QString &timeZone);
    bool isValid() const;
    // Turns the draft into an all-day one covering the days of `start` to `end` in `calendar`
    // (an end before the start covers the start's day only); unchanged when the calendar cannot
    // step a day.
    void setAllDay(Date start, Date end, const GregorianCalendar &calendar);

    // Members in the service's order; the two dates only when present.
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument when a required member is missing or mistyped.
    static CalendarEventDraft fromJson(const nlohmann::ordered_json &object);

    friend bool operator==(const CalendarEventDraft &, const CalendarEventDraft &) = default;
};

bool isValidGuestAddress(const QString &text);
// "yyyy-mm-dd" of the instant's day in the calendar.
QString calendarDayText(Date date, const GregorianCalendar &calendar);
// Whole seconds in UTC ending in "Z" ("2024-05-01T22:00:00Z"): all-day bounds and range bounds.
QString utcSecondsText(Date date);

} // namespace ostrel
