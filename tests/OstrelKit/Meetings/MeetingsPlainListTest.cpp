#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Meetings/TranscriptSearch.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::MeetingsPlainList;

namespace {

const GregorianCalendar kUTC(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));

Date at(int year, int month, int day, int hour, int minute = 0)
{
    return *kUTC.date(year, month, day, hour, minute);
}

MeetingOut meeting(const char *id, Date start, const char *title = "M", const char *status = "complete")
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.title = QString::fromLatin1(title);
    m.startedAt = start;
    m.status = MeetingStatus(QString::fromLatin1(status));
    return m;
}

QStringList meetingRows(const Result &r)
{
    QStringList out;
    for (const Row &row : r.rows) {
        if (row.kind == Row::Kind::meeting)
            out << row.id + (row.dayStart ? QStringLiteral("|") : QString());
    }
    return out;
}

Input base()
{
    Input in;
    in.now = at(2026, 12, 18, 12);
    in.hasLoadedMeetings = true;
    // Load order, as the service answered.
    in.meetings = {meeting("a", at(2026, 12, 17, 15), "beta"), meeting("b", at(2026, 12, 17, 9), "Alpha"),
                   meeting("c", at(2026, 12, 18, 8), "gamma"), meeting("live", at(2026, 12, 18, 11), "live", "live"),
                   meeting("future", at(2026, 12, 18, 13)), meeting("d", at(2026, 12, 16, 10), "delta")};
    in.meetings[0].seriesID = QStringLiteral("5D5B1D1A-0000-4000-8000-00000000000A");
    in.meetings[1].seriesID = QStringLiteral("not-a-uuid");
    return in;
}

} // namespace

TEST(MeetingsPlainListTest, OrderDayStartsAndCollections)
{
    struct Case {
        const char *what;
        std::function<void(Input &)> set;
        QStringList rows;
        bool dayGrouped;
    };
    const Case cases[] = {
        // Newest day first, earlier first within a day; live and future meetings left out.
        {"newest", [](Input &) {}, {"meeting:c|", "meeting:b|", "meeting:a", "meeting:d|"}, true},
        {"oldest", [](Input &in) { in.sortRaw = QStringLiteral("oldest"); },
         {"meeting:d|", "meeting:b|", "meeting:a", "meeting:c|"}, true},
        {"unknown sort reads as newest", [](Input &in) { in.sortRaw = QStringLiteral("Newest"); },
         {"meeting:c|", "meeting:b|", "meeting:a", "meeting:d|"}, true},
        {"title, no headers", [](Input &in) { in.sortRaw = QStringLiteral("title"); },
         {"meeting:b", "meeting:a", "meeting:d", "meeting:c"}, false},
        {"search keeps load order", [](Input &in) { in.searchText = QStringLiteral("x"); in.sortRaw = QStringLiteral("oldest"); },
         {"meeting:a", "meeting:b", "meeting:c", "meeting:d"}, false},
        {"series by parsed UUID", [](Input &in) {
             in.collection = Collection::series;
             in.seriesID = QStringLiteral("5d5b1d1a-0000-4000-8000-00000000000a");
         }, {"meeting:a|"}, true},
        {"series id that does not parse", [](Input &in) { in.collection = Collection::series; in.seriesID = QStringLiteral("not-a-uuid"); },
         {}, true},
        {"upcoming lists no meetings", [](Input &in) { in.collection = Collection::upcoming; }, {}, true},
        {"the archive lists every past meeting", [](Input &in) { in.collection = Collection::upcoming; in.showingArchived = true; },
         {"meeting:c|", "meeting:b|", "meeting:a", "meeting:d|"}, true},
        {"local series: linked ones, live too", [](Input &in) {
             in.collection = Collection::localSeries;
             in.localSeriesMeetingIDs = {QStringLiteral("live"), QStringLiteral("d")};
         }, {"meeting:live|", "meeting:d|"}, true},
    };
    for (const Case &c : cases) {
        Input in = base();
        c.set(in);
        const Result r = build(in, kUTC);
        EXPECT_EQ(meetingRows(r), c.rows) << c.what;
        EXPECT_EQ(r.dayGrouped, c.dayGrouped) << c.what;
    }
}

TEST(MeetingsPlainListTest, EventsRecoveryLoadMoreAndRowOrder)
{
    Input in = base();
    for (int i = 0; i < 25; ++i)
        in.events.push_back({QStringLiteral("e%1").arg(i), QStringLiteral("Event"), at(2026, 12, 19 + i / 10, 9 + i % 10),
                             at(2026, 12, 19 + i / 10, 10 + i % 10), false, i == 0});
    in.recoveryJobs = {{QStringLiteral("job1"), std::nullopt, false, at(2026, 12, 18, 7)}};
    in.canLoadMore = true;

    Result r = build(in, kUTC);
    // 24 kept (the availability-only one dropped), 20 shown, the load-more row for the rest.
    EXPECT_EQ(r.keptEvents.size(), 24u);
    EXPECT_EQ(r.shownEvents, 20u);
    ASSERT_GE(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0].kind, Row::Kind::recoveryHeader);
    EXPECT_EQ(r.rows[1].id, QStringLiteral("recovery:job1"));
    EXPECT_EQ(r.rows[2].id, QStringLiteral("event:e1"));
    EXPECT_TRUE(r.rows[2].dayStart);
    EXPECT_FALSE(r.rows[3].dayStart);
    const auto loadMoreUpcoming = std::find_if(r.rows.begin(), r.rows.end(), [](const Row &row) { return row.kind == Row::Kind::loadMoreUpcoming; });
    ASSERT_NE(loadMoreUpcoming, r.rows.end());
    EXPECT_EQ(loadMoreUpcoming[-1].id, QStringLiteral("event:e20"));
    EXPECT_EQ(r.rows.back().kind, Row::Kind::loadMore);
    // Every kept event is in the row order and the keyboard items; recovery only in the row order.
    EXPECT_EQ(r.rowOrder.size(), 1u + 24u + 4u);
    EXPECT_EQ(r.rowOrder.front(), QStringLiteral("recovery:job1"));
    EXPECT_EQ(r.keyboardItems.size(), 24u + 4u);
    EXPECT_EQ(r.keyboardItems.back(), QStringLiteral("d"));

    in.upcomingLimit = 35;
    in.showAvailabilityEvents = true;
    r = build(in, kUTC);
    EXPECT_EQ(r.shownEvents, 25u);
    EXPECT_TRUE(std::none_of(r.rows.begin(), r.rows.end(), [](const Row &row) { return row.kind == Row::Kind::loadMoreUpcoming; }));
    in.upcomingHasNextPage = true;
    r = build(in, kUTC);
    EXPECT_TRUE(std::any_of(r.rows.begin(), r.rows.end(), [](const Row &row) { return row.kind == Row::Kind::loadMoreUpcoming; }));

    // A search: no recovery, no "Load more"; the archive: no events at all.
    in.searchText = QStringLiteral("x");
    r = build(in, kUTC);
    EXPECT_NE(r.rows.front().kind, Row::Kind::recoveryHeader);
    EXPECT_NE(r.rows.back().kind, Row::Kind::loadMore);
    in.searchText.clear();
    in.showingArchived = true;
    r = build(in, kUTC);
    EXPECT_TRUE(r.keptEvents.empty());
    EXPECT_TRUE(r.keyboardItems.size() == 4u && r.rows.back().kind != Row::Kind::loadMore);
}

TEST(MeetingsPlainListTest, EmptyStates)
{
    struct Case {
        const char *what;
        std::function<void(Input &)> set;
        const char *title;
        const char *action;
    };
    const Case cases[] = {
        {"error wins", [](Input &in) { in.loadError = QStringLiteral("x"); in.hasLoadedMeetings = false; }, "Couldn't load your meetings", "reload"},
        {"first load", [](Input &in) { in.hasLoadedMeetings = false; in.searchText = QStringLiteral("x"); }, "Loading meetings…", ""},
        {"search", [](Input &in) { in.searchText = QStringLiteral("x"); in.showingArchived = true; }, "No matching meetings", "clearSearch"},
        {"archive", [](Input &in) { in.showingArchived = true; }, "No archived meetings", ""},
        {"upcoming, meetings only", [](Input &in) { in.collection = Collection::upcoming; }, "No upcoming meetings", "showAllEvents"},
        {"upcoming, all events", [](Input &in) { in.collection = Collection::upcoming; in.showAvailabilityEvents = true; },
         "No upcoming meetings", ""},
        {"nothing yet", [](Input &) {}, "No meetings yet", ""},
    };
    for (const Case &c : cases) {
        Input in;
        in.hasLoadedMeetings = true;
        c.set(in);
        const Result r = build(in, kUTC);
        ASSERT_TRUE(r.empty) << c.what;
        EXPECT_EQ(r.empty->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(r.empty->action, QString::fromLatin1(c.action)) << c.what;
    }
    // An availability-only event alone: hidden, so the empty state shows.
    Input in;
    in.hasLoadedMeetings = true;
    in.events.push_back({QStringLiteral("wfh"), QStringLiteral("WFH"), at(2026, 12, 19, 0), at(2026, 12, 20, 0), true, true});
    EXPECT_TRUE(build(in, kUTC).empty);
    in.showAvailabilityEvents = true;
    EXPECT_FALSE(build(in, kUTC).empty);
}

TEST(MeetingsPlainListTest, RowDetailsLine)
{
    const Date now = at(2026, 12, 18, 12);
    struct Case {
        const char *what;
        std::function<void(MeetingOut &)> set;
        MeetingRowDetails expected;
    };
    const auto started = at(2026, 3, 4, 15, 5);
    const QString thisYear = QStringLiteral("Mar 4, 3:05\u202FPM");
    const Case cases[] = {
        {"nothing", [](MeetingOut &) {}, {thisYear, false, false, std::nullopt, std::nullopt}},
        {"enhanced without notes flag", [](MeetingOut &m) { m.enhanced = true; m.hasNotes = false; }, {thisYear, true, false, {}, {}}},
        {"own preview", [](MeetingOut &m) { m.personalPreview = QStringLiteral("mine"); }, {thisYear, true, false, {}, {}}},
        {"transcript, hit", [](MeetingOut &m) { m.hasTranscript = true; m.matchAt = QStringLiteral("12:04"); },
         {thisYear, false, true, QStringLiteral("12:04"), {}}},
        {"59 s", [&](MeetingOut &m) { m.endedAt = started.addingSeconds(59); }, {thisYear, false, false, {}, QStringLiteral("<1m")}},
        {"59.5 s", [&](MeetingOut &m) { m.endedAt = started.addingSeconds(59.5); }, {thisYear, false, false, {}, QStringLiteral("1m")}},
        {"1 h 59 s", [&](MeetingOut &m) { m.endedAt = started.addingSeconds(3659); }, {thisYear, false, false, {}, QStringLiteral("1h")}},
        {"1 h 1 m", [&](MeetingOut &m) { m.endedAt = started.addingSeconds(3660); }, {thisYear, false, false, {}, QStringLiteral("1h 1m")}},
        {"earlier year", [&](MeetingOut &m) { m.startedAt = at(2025, 3, 4, 15, 5); },
         {QStringLiteral("Mar 4, 2025, 3:05\u202FPM"), false, false, {}, {}}},
    };
    for (const Case &c : cases) {
        MeetingOut m = meeting("m", started);
        c.set(m);
        const MeetingRowDetails d = MeetingRowDetails::of(m, now, kUTC);
        EXPECT_EQ(d, c.expected) << c.what << ": " << d.date.toStdString() << " " << d.duration.value_or("-").toStdString();
    }
}

TEST(MeetingsPlainListTest, TranscriptSearchMatchesTextOrSpeaker)
{
    const TranscriptSearch search(QStringLiteral("**Ana** [0:01]: Straße und Budget\n\n**Bo** [0:02]: nothing"));
    EXPECT_EQ(search.matching(QStringLiteral("  ")), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(search.matching(QStringLiteral("budget")), (std::vector<std::size_t>{0}));
    EXPECT_EQ(search.matching(QStringLiteral("bo")), (std::vector<std::size_t>{1}));
}
