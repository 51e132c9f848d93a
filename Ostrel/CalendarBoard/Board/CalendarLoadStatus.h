#pragma once

// Whether the shown period is loading, which failure to show, and a signature of the status whose
// change the day review follows. Neutral while the calendar is not active.

#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QStringList>

namespace ostrel::calendar {

struct LoadStatusInputs {
    bool active = false;
    DateInterval range;
    const CalendarEventStore *store = nullptr;
    const CalendarPlanningModel *planning = nullptr;
    std::optional<QString> sessionLoadError;
};

bool isLoading(const LoadStatusInputs &in);
std::optional<QString> loadErrorMessage(const LoadStatusInputs &in);
QStringList statusSignature(const LoadStatusInputs &in);

// The Calendar page's status line: none while loading or without a failure; the saved-data text
// when the store's cache holds every window of the period, else the failure itself.
std::optional<QString> calendarStatusLine(const LoadStatusInputs &in, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
