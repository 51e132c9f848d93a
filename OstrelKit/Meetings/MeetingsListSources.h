#pragma once

// The calendar events the meetings list shows beside its meetings: the upcoming events of the
// list, and the occurrences of a series. Pure functions of the stores' contents, the clock and
// the list's search and filter, run on every read.

#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QString>

#include <vector>

namespace ostrel::MeetingsListSources {

// An empty search matches every event; otherwise the title holds it, whatever the letter case.
bool matchesSearch(const UpcomingEvent &event, const QString &search);

// The events that have not ended by now and match the search, in the given order; availability
// markers only while they are shown.
std::vector<UpcomingEvent> visibleUpcoming(const std::vector<UpcomingEvent> &events, Date now, const QString &search,
                                           bool showAvailabilityEvents);

// A calendar source whose events may stand for a series: switched on, available, and either on
// no connection or on an active one.
bool sourceCounts(const CalendarRangeReader::Source &source, const std::vector<CalendarRangeReader::Connection> &connections);

struct SeriesInput {
    std::vector<UpcomingEvent> collected;   // the upcoming side's occurrences, then the past side's
    bool localSeries = false;
    QString search;
    // The upcoming store has read its calendar sources at least once.
    bool sourcesLoaded = false;
    std::vector<CalendarRangeReader::Source> sources;
    std::vector<CalendarRangeReader::Connection> connections;
};

// A series' occurrences as the list shows them: for a service series only those of counting
// sources once the sources are known, then those that match the search, in order.
std::vector<UpcomingEvent> seriesEvents(const SeriesInput &in);

} // namespace ostrel::MeetingsListSources
