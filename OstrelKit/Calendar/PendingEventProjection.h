#pragma once

// Calendar writes not yet applied by the provider, laid over the events of a visible interval so
// that a created, moved or edited event shows at once: the writes the service recorded and not
// finished, then the calendar operations still in the local outbox. A cancellation (of one event,
// or from an occurrence of its whole series) takes its events off once the service has carried
// it out, before the calendar's windows are read again. Replies and changes of a series' fields
// are not shown this way.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Server/SyncPayloads.h"

#include <vector>

namespace ostrel::calendar {

std::vector<TaskCalendarEvent> projectPendingEventWrites(const std::vector<CalendarEventWrite> &writes,
                                                         const std::vector<server::EventMutation> &ops,
                                                         std::vector<TaskCalendarEvent> events, const DateInterval &interval,
                                                         const GregorianCalendar &calendar = GregorianCalendar::current());

// The draft's start (end false) or end: an all-day draft's "yyyy-mm-dd" day at local midnight,
// else its timestamp text.
std::optional<Date> projectedDate(const CalendarEventDraft &draft, bool end, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
