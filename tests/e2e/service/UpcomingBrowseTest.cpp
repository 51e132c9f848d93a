// The week's calendar on the stand-in, read the way the upcoming-meetings store reads it: a
// seeded weekly series (six months back, three ahead) comes back in the seven-day window with
// its occurrence and series identities and the series' title, page by page; another account's
// week is empty.

#include "ServiceCalls.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/TempFolder.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingSeriesCalendarStore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Builds the fetch callback that the stores in both tests page through, bound to one account's
// token. The token is copied into the callback, but the service is held by reference and the
// counter by pointer, so both have to outlive the store that keeps the callback. The body is a
// coroutine that reads those captures, so the callback object itself must also stay alive while a
// fetch is running.
UpcomingMeetingStore::Fetch fetchAs(StandInService &service, QString token, int *pages)
{
    return [&service, token, pages](Date start, Date end, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("start"), UpcomingEvent::wireDate(start));
        query.addQueryItem(QStringLiteral("end"), UpcomingEvent::wireDate(end));
        // With no cursor the parameter is left out altogether instead of being sent empty.
        if (cursor)
            query.addQueryItem(QStringLiteral("cursor"), *cursor);
        const Call reply = call(service.baseUrl(), "GET",
                                QStringLiteral("/api/calendar/browse?") + query.toString(QUrl::FullyEncoded), token);
        // Counted before the status is looked at, so a refused request still shows in the page
        // counts the tests compare.
        ++*pages;
        // The exception travels through the returned task to whoever awaits it, so a bad status
        // reaches the store as a failed fetch and not as an empty page.
        if (reply.status != 200)
            throw std::runtime_error("browse failed");
        co_return reply.body;
    };
}

} // namespace

TEST(UpcomingBrowse, SeededSeriesInTheWeekForItsAccountOnly)
{
    StandInService service;
    ASSERT_TRUE(service.isRunning());
    // Both accounts live on the same service, so the empty week expected for the second one at the
    // end cannot come from a service with nothing in it.
    const StandInAccount a = StandInAccount::signUp(service, QStringLiteral("a@example.com"));
    const StandInAccount b = StandInAccount::signUp(service, QStringLiteral("b@example.com"));
    ASSERT_FALSE(a.accessToken.isEmpty());
    ASSERT_FALSE(b.accessToken.isEmpty());

    // 39 weekly occurrences from 26 weeks back, at the current minute plus 30 minutes.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-26 * 7).addSecs(1800);
    // Counting from 0, occurrence 26 starts 30 minutes from now and is the one expected in the
    // window. Occurrence 25 started almost a week ago, and occurrence 27 starts in seven days and
    // 30 minutes, just past the end. The last, 38, is twelve weeks ahead.
    const QJsonObject seed{{"owner", a.userID}, {"title", "Weekly planning"},
                           {"first_start", first.toString(Qt::ISODate)}, {"count", 39}, {"every_days", 7}};
    const ControlReply seeded = service.request("POST", QStringLiteral("/__test__/calendar/recurring"),
                                                QJsonDocument(seed).toJson(QJsonDocument::Compact));
    ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    const QString seriesID = QJsonDocument::fromJson(seeded.body).object().value(QLatin1String("series_id")).toString();
    // The first of these starts in one hour, so occurrences 0 to 6 start between one hour and six
    // days and one hour from now. Occurrence 7 would start at seven days and one hour, outside the
    // window, which leaves the seven counted below.
    const QJsonObject busy{{"owner", a.userID}, {"title", "Standup"},
                           {"first_start", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)},
                           {"count", 150}, {"every_days", 1}, {"duration_minutes", 15}};
    // Daily for 150 days: seven fall in the window, the rest must stay out of the page.
    ASSERT_EQ(service.request("POST", QStringLiteral("/__test__/calendar/recurring"),
                              QJsonDocument(busy).toJson(QJsonDocument::Compact)).status, 200);

    TempFolder folder;
    // Both stores in this test read through this one cache, so an answer kept for the first
    // account and handed to the second would show up in the last checks.
    ReadCache cache(folder.path());
    int pagesA = 0;
    UpcomingMeetingStore store(cache, [] { return QStringLiteral("stand-in"); }, [] { return Date::now(); }, {}, {},
                               fetchAs(service, a.accessToken, &pagesA));
    store.setOwner(a.userID);
    runTask(store.load());
    ASSERT_FALSE(store.failed());
    // Both seeded meetings are series; the page names each once, with its title.
    ASSERT_EQ(store.series().size(), 2u);
    const auto weeklySeries = std::find_if(store.series().begin(), store.series().end(),
                                           [](const auto &series) { return series.title == QLatin1String("Weekly planning"); });
    ASSERT_NE(weeklySeries, store.series().end());
    // Compared as a QUuid and not as text, so braces or letter case in the service's spelling of
    // the id make no difference.
    EXPECT_EQ(weeklySeries->id, QUuid(seriesID));
    int weekly = 0, daily = 0;
    for (const UpcomingEvent &e : store.events()) {
        // The bound is on the end, so a meeting already under way would still belong. The clock is
        // read again here, later than during the load; the nearest seeded meeting starts half an
        // hour out, so that delay does not matter, and on the next line it only widens the limit.
        EXPECT_GT(e.endsAt, Date::now());
        EXPECT_LT(e.startsAt, Date::now().addingSeconds(UpcomingMeetingStore::kWindow));
        ASSERT_TRUE(e.occurrenceID);
        EXPECT_EQ(e.identityResolution, QStringLiteral("resolved"));
        (e.title == QLatin1String("Weekly planning") ? weekly : daily)++;
    }
    EXPECT_EQ(weekly, 1);
    EXPECT_EQ(daily, 7);
    // All eight events came in one reply; following a cursor would have raised this to two.
    EXPECT_EQ(pagesA, 1);

    int pagesB = 0;
    UpcomingMeetingStore other(cache, [] { return QStringLiteral("stand-in"); }, [] { return Date::now(); }, {}, {},
                               fetchAs(service, b.accessToken, &pagesB));
    other.setOwner(b.userID);
    runTask(other.load());
    EXPECT_FALSE(other.failed());
    EXPECT_TRUE(other.events().empty());
    EXPECT_TRUE(other.series().empty());
    // One request proves that the empty week was the service's answer to this account's token, not
    // something taken from the cache the first store had filled.
    EXPECT_EQ(pagesB, 1);
}

// A series' timeline sections read from the stand-in the way the series stores read it: chunks
// of 30 days away from the present, twenty past occurrences newest first, the next five soonest
// first, fifteen more on request; another account reading the same series finds nothing.
TEST(UpcomingBrowse, SeriesSectionsReadTheSeededSeriesInChunks)
{
    StandInService service;
    ASSERT_TRUE(service.isRunning());
    const StandInAccount a = StandInAccount::signUp(service, QStringLiteral("a@example.com"));
    const StandInAccount b = StandInAccount::signUp(service, QStringLiteral("b@example.com"));
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-26 * 7).addSecs(1800);
    // Of the 40 occurrences, 0 to 25 have started and 26 starts in 30 minutes, which gives 26 for
    // the past section and 14 for the upcoming one.
    const QJsonObject seed{{"owner", a.userID}, {"title", "Weekly planning"}, {"first_start", first.toString(Qt::ISODate)},
                           {"count", 40}, {"every_days", 7}, {"source_name", "Work"}};
    const ControlReply seeded = service.request("POST", QStringLiteral("/__test__/calendar/recurring"),
                                                QJsonDocument(seed).toJson(QJsonDocument::Compact));
    ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    const QUuid series(QJsonDocument::fromJson(seeded.body).object().value(QLatin1String("series_id")).toString());

    TempFolder folder;
    ReadCache cache(folder.path());
    int pages = 0;
    // Makes a store for one side of the present as one account sees it. Cache, server, fetch and
    // scope are all set before it is returned, so a caller has only to load it. The page counter
    // is shared by every store made here.
    const auto section = [&](MeetingTimelineSection side, const StandInAccount &account) {
        auto store = std::make_unique<MeetingSeriesCalendarStore>(side, side == MeetingTimelineSection::past ? 20 : 5);
        store->setCache(&cache);
        store->setServer([] { return QStringLiteral("stand-in"); });
        store->setFetch(fetchAs(service, account.accessToken, &pages));
        store->setScope(account.userID, series, std::nullopt);
        return store;
    };
    auto past = section(MeetingTimelineSection::past, a);
    runTask(past->load(false));
    ASSERT_FALSE(past->failed());
    EXPECT_FALSE(past->incomplete());
    std::vector<UpcomingEvent> shown = past->visibleEvents();
    ASSERT_EQ(shown.size(), 20u);
    // Neighbours are compared strictly, so an occurrence returned twice, for instance by two
    // adjoining chunks, would fail as well as a wrong order.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i - 1].startsAt, shown[i].startsAt);
    EXPECT_LE(shown.front().endsAt, Date::now());
    // The twentieth newest past occurrence started about 140 days ago, and 140 / 30 rounds up to
    // 5. No other store has loaded yet, so the count belongs to this one.
    EXPECT_GE(pages, 5);   // 20 weeks back is five chunks
    runTask(past->load(true));
    EXPECT_GT(past->visibleEvents().size(), 20u);
    // Fifteen more would make 35, but the series has just 26 past occurrences, so the list ends
    // there.
    EXPECT_LE(past->visibleEvents().size(), 26u);

    auto upcoming = section(MeetingTimelineSection::upcoming, a);
    runTask(upcoming->load(false));
    shown = upcoming->visibleEvents();
    ASSERT_EQ(shown.size(), 5u);
    // The first should be the occurrence 30 minutes ahead; a week is a loose limit that still
    // fails if the nearest one was skipped.
    EXPECT_LT(shown.front().startsAt, Date::now().addingSeconds(7 * 86400));
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1].startsAt, shown[i].startsAt);
    for (const UpcomingEvent &e : shown)
        EXPECT_EQ(e.seriesID, series);

    auto stranger = section(MeetingTimelineSection::past, b);
    // The scope names the first account's series while the token is the second's. The expected
    // result is an empty section without an error.
    runTask(stranger->load(false));
    EXPECT_FALSE(stranger->failed());
    EXPECT_TRUE(stranger->visibleEvents().empty());
}
