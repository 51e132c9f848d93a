#pragma once

// The events of one saved page of the service's calendar range feed ("items"), turned into the
// calendar's event model. The envelope of the same page (sources, connections, cursor) is read by
// CalendarRangeReader.

#include "Ostrel/Calendar/TaskCalendarEvent.h"

#include <QtCore/QByteArray>

#include <vector>

namespace ostrel::calendar {

// Throws JsonError for a page without "items", an item missing a required member, or a date the
// service's timestamp form does not read ("Invalid calendar date").
std::vector<TaskCalendarEvent> decodeCalendarRangeItems(const QByteArray &page, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
