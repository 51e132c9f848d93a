// The calendar events beside the meetings list: the upcoming ones (ended, searched, markers) and a
// series' occurrences (counting calendar sources, search).

#include "OstrelKit/Meetings/MeetingsListSources.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::MeetingsListSources;

namespace {

const Date kListNow = Date::fromUnixSeconds(1'800'000'000);

UpcomingEvent listEvent(std::int64_t id, const char *title, double start, double end, std::optional<std::int64_t> source = 1)
{
    UpcomingEvent e;
    e.cacheID = id;
    e.sourceID = source;
    e.title = QString::fromUtf8(title);
    e.startsAt = kListNow.addingSeconds(start);
    e.endsAt = kListNow.addingSeconds(end);
    return e;
}

std::vector<std::int64_t> listedIDs(const std::vector<UpcomingEvent> &events)
{
    std::vector<std::int64_t> out;
    for (const auto &e : events)
        out.push_back(e.cacheID.value_or(-1));
    return out;
}

CalendarRangeReader::Source listSource(std::int64_t id, bool enabled, const char *availability, std::optional<std::int64_t> connection = std::nullopt)
{
    CalendarRangeReader::Source s;
    s.id = id;
    s.enabled = enabled;
    s.availability = QString::fromLatin1(availability);
    s.connectionID = connection;
    return s;
}

} // namespace

TEST(MeetingsListSources, UpcomingDropsEndedEventsFollowsSearchAndMarkers)
{
    UpcomingEvent allDay = listEvent(5, "Offsite", 3600, 90'000);
    allDay.isAllDay = true;
    const std::vector<UpcomingEvent> events{
        listEvent(1, "Design review", 600, 4200),
        listEvent(2, "Standup", -1800, 0),          // ended at now
        listEvent(3, "WFH", 0, 28'800),
        listEvent(4, "Budget REVIEW", -600, 1200),  // running
        allDay,
    };
    struct Case {
        const char *search;
        bool markers;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {"", false, {1, 4}},
        {"", true, {1, 3, 4, 5}},
        {"review", false, {1, 4}},
        {"REVIEW", false, {1, 4}},
        {"design", false, {1}},
        {"stand", true, {}},
        {"off", true, {5}},
        {"off", false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listedIDs(visibleUpcoming(events, kListNow, QString::fromLatin1(c.search), c.markers)), c.expected)
            << c.search << " markers " << c.markers;
}

TEST(MeetingsListSources, SourceCountsOnlyWhenOnAvailableAndActive)
{
    const std::vector<CalendarRangeReader::Connection> connections{{7, QStringLiteral("active"), {}},
                                                                   {8, QStringLiteral("expired"), {}}};
    EXPECT_TRUE(sourceCounts(listSource(1, true, "available"), connections));
    EXPECT_TRUE(sourceCounts(listSource(1, true, "available", 7), connections));
    EXPECT_FALSE(sourceCounts(listSource(1, false, "available"), connections));
    EXPECT_FALSE(sourceCounts(listSource(1, true, "unavailable"), connections));
    EXPECT_FALSE(sourceCounts(listSource(1, true, "available", 8), connections));
    EXPECT_FALSE(sourceCounts(listSource(1, true, "available", 9), connections));
}

TEST(MeetingsListSources, SeriesKeepsCountingSourcesOnceKnownAndFollowsSearch)
{
    SeriesInput in;
    in.collected = {listEvent(1, "Weekly sync", 3600, 7200, 1), listEvent(2, "Weekly sync", -7200, -3600, 2),
                    listEvent(3, "Weekly sync (moved)", 90'000, 93'600, std::nullopt)};
    in.sources = {listSource(1, true, "available"), listSource(2, false, "available")};

    // Before the calendar sources are read every occurrence stands.
    EXPECT_EQ(listedIDs(seriesEvents(in)), (std::vector<std::int64_t>{1, 2, 3}));
    in.sourcesLoaded = true;
    EXPECT_EQ(listedIDs(seriesEvents(in)), (std::vector<std::int64_t>{1}));
    in.search = QStringLiteral("moved");
    EXPECT_TRUE(seriesEvents(in).empty());

    // The desktop's own series is not tied to the service's calendar sources.
    in.localSeries = true;
    EXPECT_EQ(listedIDs(seriesEvents(in)), (std::vector<std::int64_t>{3}));
    in.search.clear();
    EXPECT_EQ(listedIDs(seriesEvents(in)), (std::vector<std::int64_t>{1, 2, 3}));

    // No counting source at all: nothing of a service series.
    in.localSeries = false;
    in.sources = {listSource(1, true, "unavailable")};
    EXPECT_TRUE(seriesEvents(in).empty());
}
