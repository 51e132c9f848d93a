#pragma once

// Which calendar occurrences a series timeline's section shows: timed events that overlap the
// window and have ended (past) or not yet ended (upcoming), one per identity, ordered by start
// and cut to a limit.

#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QStringView>

#include <cstddef>
#include <optional>
#include <vector>

namespace ostrel {

enum class MeetingTimelineSection { upcoming, past };

QString meetingTimelineSectionText(MeetingTimelineSection section);
std::optional<MeetingTimelineSection> meetingTimelineSectionFromText(QStringView text);

// Six calendar months back to now (past), or now to three months ahead (upcoming).
DateInterval timelineDefaultWindow(Date now, MeetingTimelineSection section,
                                   const GregorianCalendar &calendar = GregorianCalendar::current());

// Whether `a` goes before `b`: soonest first (upcoming) or latest first (past); equal starts by
// identity text.
bool timelineOrder(const UpcomingEvent &a, const UpcomingEvent &b, MeetingTimelineSection section);

// No limit: 20 past or 5 upcoming. No window: timelineDefaultWindow.
std::vector<UpcomingEvent> timelineEvents(const std::vector<UpcomingEvent> &events, Date now, std::optional<std::size_t> limit,
                                          std::optional<DateInterval> window, MeetingTimelineSection section,
                                          const GregorianCalendar &calendar = GregorianCalendar::current());

} // namespace ostrel
