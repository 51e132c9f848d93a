#include "OstrelKit/Meetings/MeetingsListSources.h"

#include <algorithm>
#include <set>

namespace ostrel::MeetingsListSources {

bool matchesSearch(const UpcomingEvent &event, const QString &search)
{
    return search.isEmpty() || event.title.contains(search, Qt::CaseInsensitive);
}

std::vector<UpcomingEvent> visibleUpcoming(const std::vector<UpcomingEvent> &events, Date now, const QString &search,
                                           bool showAvailabilityEvents)
{
    std::vector<UpcomingEvent> out;
    for (const UpcomingEvent &event : events) {
        // The store's list is read on a schedule: an event that ended since then is gone.
        if (!(now < event.endsAt) || !matchesSearch(event, search))
            continue;
        if (showAvailabilityEvents || !event.isAvailabilityMarker())
            out.push_back(event);
    }
    return out;
}

bool sourceCounts(const CalendarRangeReader::Source &source, const std::vector<CalendarRangeReader::Connection> &connections)
{
    if (!source.enabled || source.availability != QLatin1String("available"))
        return false;
    if (!source.connectionID)
        return true;
    return std::any_of(connections.begin(), connections.end(), [&](const CalendarRangeReader::Connection &connection) {
        return connection.id == *source.connectionID && connection.status == QLatin1String("active");
    });
}

std::vector<UpcomingEvent> seriesEvents(const SeriesInput &in)
{
    std::set<std::int64_t> counting;
    for (const CalendarRangeReader::Source &source : in.sources)
        if (sourceCounts(source, in.connections))
            counting.insert(source.id);
    std::vector<UpcomingEvent> out;
    for (const UpcomingEvent &event : in.collected) {
        // Before the sources are known every occurrence stands; after, only a counting source's.
        if (!in.localSeries && in.sourcesLoaded && (!event.sourceID || !counting.count(*event.sourceID)))
            continue;
        if (matchesSearch(event, in.search))
            out.push_back(event);
    }
    return out;
}

} // namespace ostrel::MeetingsListSources
