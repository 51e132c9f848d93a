// A series' occurrences for one timeline section: chunked reads away from the present until
// enough are known, "more" that widens the window and stops at its chunk cap, pages that leave a
// source uncovered, the snapshot on disk and the desktop series' memory, and scope changes that
// drop a load in flight.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Meetings/MeetingSeriesCalendarStore.h"

#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QUuid kCalSeries(QStringLiteral("{5e000000-0000-4000-8000-000000000001}"));
const QUuid kCalOther(QStringLiteral("{5e000000-0000-4000-8000-000000000002}"));
constexpr double kCalWeek = 604800;
constexpr double kCalDay = 86400;
const Date kCalNow(788'000'000);   // a Friday in December 2025

// Pads n + 500 to the twelve digits of the last UUID group, so 1 gives ...000000000501. Decimal
// digits are valid hex, and the same n gives the same occurrence, which the duplicate check relies
// on.
QString calOccurrence(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n + 500, 12, 10, QLatin1Char('0')); }

// The tests fill this with braces by position (n, start, series), so the order of the fields must
// stay. The defaults describe an occurrence that the store accepts.
struct CalOccurrence {
    int n = 0;
    Date start;
    QUuid series = kCalSeries;
    QString resolution = QStringLiteral("resolved");
    std::int64_t source = 1;
    bool allDay = false;
};

// All occurrences share one uid, so the occurrence id is what tells them apart. Each lasts 30
// minutes.
QByteArray calEventJson(const CalOccurrence &o)
{
    return QStringLiteral(R"({"uid":"weekly","title":"Weekly %1","starts_at":"%2","ends_at":"%3","occurrence_id":"%4",)"
                          R"("series_id":"%5","source_id":%6,"identity_resolution":"%7","is_all_day":%8})")
        .arg(o.n)
        .arg(UpcomingEvent::wireDate(o.start), UpcomingEvent::wireDate(o.start.addingSeconds(1800)), calOccurrence(o.n),
             o.series.toString(QUuid::WithoutBraces), QString::number(o.source), o.resolution,
             o.allDay ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// Builds one page as the service sends it. Source 1 is readable, source 2 is disabled, and source
// 3 is enabled but hangs on a revoked connection. Without a cursor the page has no "next_cursor"
// and is the last of its chunk.
QByteArray calBrowsePage(const std::vector<QByteArray> &items, bool covered = true, const char *cursor = nullptr)
{
    QByteArray out = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    out += R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok",)";
    // The uncovered variant starts its coverage on 1 December 2025, a few weeks before the tests'
    // now, so a past load that reads back for months runs beyond it.
    out += covered ? R"("coverage_start":"2000-01-01T00:00:00Z","coverage_end":"2100-01-01T00:00:00Z"},)"
                   : R"("coverage_start":"2025-12-01T00:00:00Z","coverage_end":"2100-01-01T00:00:00Z"},)";
    out += R"({"id":2,"name":"Off","enabled":false,"availability":"available","sync_state":"ok"},)";
    out += R"({"id":3,"name":"Gone","enabled":true,"availability":"available","sync_state":"ok","connection_id":9}],)";
    out += R"("connections":[{"id":9,"status":"revoked","discovery_state":"done"}])";
    if (cursor)
        out += R"(,"next_cursor":")" + QByteArray(cursor) + "\"";
    return out + "}";
}

struct SeriesBed {
    // The folder must be declared before the cache, whose path is taken from it when the members
    // are initialised in this order.
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("cache"))};
    std::vector<CalOccurrence> series;          // what the service holds
    // One entry per page request, not per chunk: a chunk read in two pages adds the same range
    // twice.
    std::vector<DateInterval> reads;
    Date now = kCalNow;
    QString account = QStringLiteral("user-1");
    bool covered = true;
    bool failing = false;
    bool slow = false;

    // Weekly at the same hour from `weeksBack` weeks ago to `weeksAhead` ahead.
    void weekly(int weeksBack, int weeksAhead)
    {
        // Week 0 started an hour before now and ended half an hour before it, so it belongs to the
        // past. It is numbered 100, the week before it 99 and the next week 101.
        for (int w = -weeksBack; w <= weeksAhead; ++w)
            series.push_back({w + 100, kCalNow.addingSeconds(w * kCalWeek - 3600)});
    }

    // Stores made from the same bed share its cache, which is how a restart is simulated. The
    // second constructor argument is the number of occurrences shown at first: 20 for the past, 5
    // otherwise.
    std::unique_ptr<MeetingSeriesCalendarStore> make(MeetingTimelineSection section)
    {
        auto store = std::make_unique<MeetingSeriesCalendarStore>(section, section == MeetingTimelineSection::past ? 20 : 5);
        store->setCache(&cache);
        store->setNow([this] { return now; });
        store->setServer([] { return QStringLiteral("https://ostrel.example"); });
        store->setCalendar(GregorianCalendar(QStringLiteral("UTC")));
        store->setFetch([this](Date start, Date end, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
            // The captures live in the lambda object, not in the coroutine's frame. The local copy
            // of the pointer stays valid after a suspension even if the store has replaced its
            // fetch function by then.
            SeriesBed *self = this;
            // Recorded before the wait and before the failure, so dropped and failed requests
            // count as well.
            self->reads.push_back({start, end});
            if (self->slow)
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (self->failing)
                throw URLError(URLError::timedOut);
            std::vector<QByteArray> first, second;
            for (const CalOccurrence &o : self->series)
                if (o.start >= start && o.start < end)
                    (first.size() <= second.size() ? first : second).push_back(calEventJson(o));
            // Each chunk comes in two pages.
            co_return cursor ? calBrowsePage(second, self->covered) : calBrowsePage(first, self->covered, "p2");
        });
        return store;
    }
};

QStringList calTitles(const std::vector<UpcomingEvent> &events)
{
    QStringList out;
    for (const UpcomingEvent &e : events)
        out << e.title;
    return out;
}

} // namespace

// Counts the chunks needed for a full section, then opens a second store on the same cache to see
// that the result survives.
TEST(MeetingSeriesCalendarStore, APastLoadReadsBackUntilTheSectionIsFullAndComesBackFromDisk)
{
    SeriesBed b;
    b.weekly(40, 10);
    auto store = b.make(MeetingTimelineSection::past);
    store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    EXPECT_FALSE(store->hasLoaded());
    runTask(store->load(false));
    // 20 weekly occurrences lie within five 30-day chunks; each chunk is two pages.
    EXPECT_EQ(b.reads.size(), 10u);
    for (const DateInterval &range : b.reads)
        EXPECT_LE(range.duration(), MeetingSeriesCalendarStore::kChunk);
    const std::vector<UpcomingEvent> shown = store->events(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.front().title, QStringLiteral("Weekly 100"));   // newest first; it ended 30 minutes ago
    EXPECT_EQ(shown.back().title, QStringLiteral("Weekly 81"));
    // The cursor stands at the far end of what was read, even though the last occurrence shown
    // lies 133 days back and not 150.
    EXPECT_EQ(store->readCursor(), kCalNow.addingSeconds(-5 * MeetingSeriesCalendarStore::kChunk));
    EXPECT_FALSE(store->failed());
    EXPECT_FALSE(store->loading());

    // Under a minute later nothing is read again.
    b.now = kCalNow.addingSeconds(30);
    runTask(store->load(false));
    EXPECT_EQ(b.reads.size(), 10u);
    // The caller names the scope it is asking for; another account, or none, gets an empty list
    // although the store holds events.
    EXPECT_TRUE(store->events(QStringLiteral("user-2"), kCalSeries, std::nullopt).empty());
    EXPECT_TRUE(store->events(std::nullopt, kCalSeries, std::nullopt).empty());

    auto restarted = b.make(MeetingTimelineSection::past);
    // Setting the scope is enough to restore the snapshot. No load runs on this store, so the ten
    // pages and the cursor below come from disk.
    restarted->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    EXPECT_TRUE(restarted->hasLoaded());
    EXPECT_EQ(calTitles(restarted->visibleEvents()), calTitles(shown));
    EXPECT_EQ(restarted->readCursor(), store->readCursor());
    EXPECT_EQ(restarted->loadedPages().size(), 10u);
    // The series id stands in the key in upper case and without braces, whatever the spelling it
    // was set with.
    EXPECT_TRUE(restarted->cacheKey().endsWith(QStringLiteral("-5E000000-0000-4000-8000-000000000001")));
    EXPECT_TRUE(restarted->cacheKey().startsWith(QStringLiteral("series-section-v6-past-")));
}

// Uses sparse series that cannot fill a section, so the limits on reading, not the number of
// occurrences, end each load.
TEST(MeetingSeriesCalendarStore, MoreWidensTheWindowAndStopsAtItsChunkCap)
{
    SeriesBed b;
    // Three occurrences in the last six months, one more seven months back.
    b.series = {{1, kCalNow.addingSeconds(-10 * kCalDay)}, {2, kCalNow.addingSeconds(-40 * kCalDay)}, {3, kCalNow.addingSeconds(-100 * kCalDay)},
                {4, kCalNow.addingSeconds(-200 * kCalDay)}};
    auto past = b.make(MeetingTimelineSection::past);
    past->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    runTask(past->load(false));
    EXPECT_EQ(calTitles(past->visibleEvents()), (QStringList{QStringLiteral("Weekly 1"), QStringLiteral("Weekly 2"), QStringLiteral("Weekly 3")}));
    const DateInterval window = *past->loadedWindow();
    // Three occurrences are fewer than 20, so the load went on until the cursor reached the edge
    // of the window.
    EXPECT_EQ(past->readCursor(), window.start);

    // Cleared so that the count below covers the "more" load alone.
    b.reads.clear();
    runTask(past->load(true));
    // Asking for more raises the limit from 20 to 35, although the section was not full before.
    EXPECT_EQ(past->countLimit(), 35u);
    // The fourth occurrence, 200 days back, lay outside the first window and appears once the
    // window has grown by 180 days.
    EXPECT_EQ(past->visibleEvents().size(), 4u);
    // Six chunks, each widening the window by 30 days once the cursor stands at its edge.
    EXPECT_EQ(b.reads.size(), 12u);
    EXPECT_EQ(past->loadedWindow()->start, window.start.addingSeconds(-6 * MeetingSeriesCalendarStore::kChunk));
    EXPECT_EQ(past->readCursor(), past->loadedWindow()->start);

    SeriesBed ahead;
    ahead.series = {{1, kCalNow.addingSeconds(5 * kCalDay)}};
    auto upcoming = ahead.make(MeetingTimelineSection::upcoming);
    upcoming->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    // Here "more" is the very first load. It stops after three chunks, where the past section went
    // on for six.
    runTask(upcoming->load(true));
    EXPECT_EQ(ahead.reads.size(), 6u);   // three chunks of two pages
    EXPECT_EQ(upcoming->readCursor(), kCalNow.addingSeconds(3 * MeetingSeriesCalendarStore::kChunk));
    runTask(upcoming->load(true));
    EXPECT_EQ(ahead.reads.size(), 12u);
    // Index 6 is the first page of the fourth chunk: the second call goes on from the cursor at 90
    // days instead of starting again at now.
    EXPECT_EQ(ahead.reads[6].start, kCalNow.addingSeconds(3 * MeetingSeriesCalendarStore::kChunk));
}

// Incomplete and failed are separate states: the first describes a result that was read, the
// second a load that brought none.
TEST(MeetingSeriesCalendarStore, AnUncoveredSourceMarksTheResultIncompleteAndAFailureKeepsIt)
{
    SeriesBed b;
    b.weekly(10, 0);
    b.covered = false;
    auto store = b.make(MeetingTimelineSection::past);
    store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    runTask(store->load(false));
    // Incomplete does not mean empty: the occurrences that did arrive are still shown.
    EXPECT_TRUE(store->incomplete());
    const QStringList shown = calTitles(store->visibleEvents());
    EXPECT_FALSE(shown.isEmpty());

    b.failing = true;
    // Two minutes on, the earlier result is no longer fresh, so this load really asks the service
    // and meets the failure.
    b.now = kCalNow.addingSeconds(120);
    runTask(store->load(false));
    EXPECT_TRUE(store->failed());
    EXPECT_EQ(calTitles(store->visibleEvents()), shown);
    EXPECT_FALSE(store->loading());

    // After a failure the next load runs at once.
    b.failing = false;
    b.covered = true;
    const std::size_t before = b.reads.size();
    // The clock has not moved since the failed load, so the reads added here show that a failure
    // does not count as a fresh result. The successful load also clears both flags.
    runTask(store->load(false));
    EXPECT_GT(b.reads.size(), before);
    EXPECT_FALSE(store->failed());
    EXPECT_FALSE(store->incomplete());
}

// The load is stopped in the middle by moving the store to another series while the first page is
// still on its way.
TEST(MeetingSeriesCalendarStore, AScopeChangeDropsThePageInFlight)
{
    SeriesBed b;
    b.weekly(10, 0);
    b.slow = true;
    auto store = b.make(MeetingTimelineSection::past);
    store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    // The task runs at once up to its first wait, so the store is already loading before anything
    // drives the event loop.
    QCoro::Task<void> running = store->load(false);
    EXPECT_TRUE(store->loading());
    store->setScope(QStringLiteral("user-1"), kCalOther, std::nullopt);
    // The change of scope ends the loading state itself; it does not wait for the old task.
    EXPECT_FALSE(store->loading());
    runTask(std::move(running));
    // The old task notices the change when its page arrives and does not ask for the second page.
    EXPECT_EQ(b.reads.size(), 1u);
    EXPECT_FALSE(store->hasLoaded());
    EXPECT_FALSE(store->failed());
    EXPECT_TRUE(store->storedEvents().empty());
    // The key by now names the new series, so this proves that the old series' page was not stored
    // under it.
    EXPECT_FALSE(b.cache.data(ReadCache::Kind::calendarBrowser, store->cacheKey()));
}

// Cancelling ends a load but keeps the scope, unlike a change of series, so the same store must be
// able to load again straight away.
TEST(MeetingSeriesCalendarStore, ACancelledLoadEndsSilentlyAndTheNextLoadRuns)
{
    SeriesBed b;
    b.weekly(10, 0);
    b.slow = true;
    auto store = b.make(MeetingTimelineSection::past);
    store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    CancellationSource loads;
    QCoro::Task<void> running = store->load(false, loads.token());
    EXPECT_TRUE(store->loading());
    loads.cancel();
    runTask(std::move(running));
    // The page in flight is dropped: nothing published or cached, and no failure shown.
    EXPECT_EQ(b.reads.size(), 1u);
    EXPECT_FALSE(store->loading());
    EXPECT_FALSE(store->hasLoaded());
    EXPECT_FALSE(store->failed());
    EXPECT_FALSE(b.cache.data(ReadCache::Kind::calendarBrowser, store->cacheKey()));
    // Already cancelled: nothing is read.
    runTask(store->load(false, loads.token()));
    // The token stays cancelled for good, and a load that receives it gives up before its first
    // request.
    EXPECT_EQ(b.reads.size(), 1u);
    b.slow = false;
    runTask(store->load(false));
    EXPECT_TRUE(store->hasLoaded());
    EXPECT_FALSE(store->storedEvents().empty());

    // The next context's load starts while the cancelled one still waits for its page; the late
    // end of the cancelled one does not end the new load.
    // (Another series: the first one's result is on disk and still fresh.)
    auto again = b.make(MeetingTimelineSection::past);
    // The bed's occurrences all belong to the other series, so the load below finds nothing to
    // show.
    again->setScope(QStringLiteral("user-1"), kCalOther, std::nullopt);
    b.slow = true;
    CancellationSource first;
    QCoro::Task<void> cancelled = again->load(false, first.token());
    first.cancel();
    // Started while the cancelled load is still suspended. The store has to accept it at once;
    // were the cancelled load still counted as running, this one would be turned away.
    QCoro::Task<void> next = again->load(false);
    EXPECT_TRUE(again->loading());
    runTask(std::move(cancelled));
    // The cancelled task has finished here, yet the loading state belongs to the newer load and
    // must remain.
    EXPECT_TRUE(again->loading());
    runTask(std::move(next));
    EXPECT_FALSE(again->loading());
    // A load that completes without a single match still counts as loaded.
    EXPECT_TRUE(again->hasLoaded());
}

// Feeds pages straight to the decoder, without a load. The scope must be set first, because the
// decoder compares each occurrence with the current series.
TEST(MeetingSeriesCalendarStore, OnlyResolvedTimedOccurrencesOfReadableSourcesCount)
{
    SeriesBed b;
    auto store = b.make(MeetingTimelineSection::past);
    store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
    // Shared by the five rejected occurrences and by number 7, which is kept, so the start time
    // cannot be the reason for a rejection.
    const Date at = kCalNow.addingSeconds(-kCalDay);
    CalOccurrence conflict{1, at};
    conflict.resolution = QStringLiteral("conflict");
    CalOccurrence other{2, at, kCalOther};
    CalOccurrence disabled{3, at};
    disabled.source = 2;
    CalOccurrence revoked{4, at};
    revoked.source = 3;
    CalOccurrence allDay{5, at};
    allDay.allDay = true;
    CalOccurrence kept{6, at.addingSeconds(-kCalWeek)};
    // The copy keeps n and with it the occurrence id, so the second page repeats an occurrence of
    // the first under a new title.
    CalOccurrence renamed = kept;
    const QByteArray first = calBrowsePage({calEventJson(conflict), calEventJson(other), calEventJson(disabled), calEventJson(revoked),
                                         calEventJson(allDay), calEventJson(kept), calEventJson({7, at})});
    QByteArray second = calBrowsePage({calEventJson(renamed)});
    second.replace("Weekly 6", "Weekly 6 moved");
    // The repeated occurrence comes out once, with the title from the later page.
    EXPECT_EQ(calTitles(store->decodePages({first, second})), (QStringList{QStringLiteral("Weekly 6 moved"), QStringLiteral("Weekly 7")}));
    // One page without "items" rejects the whole set, including the good page before it.
    EXPECT_ANY_THROW(store->decodePages({first, QByteArray(R"({"events":[]})")}));
}

// The events come from a local reader and not from the service. The callbacks refer to the test's
// own variables, which are declared before the store and therefore outlive it.
TEST(MeetingSeriesCalendarStore, ADesktopSeriesIsRememberedInMemoryOnlyForItsAccount)
{
    SeriesBed b;
    std::optional<QString> selection = QStringLiteral("cals-1");
    bool available = true;
    int localReads = 0;
    const auto local = [&] {
        MeetingSeriesCalendarStore::LocalReader reader;
        reader.read = [&](Date start, Date end) {
            ++localReads;
            std::vector<UpcomingEvent> out;
            // One event a day going back 30 days, odd numbers in cal:A and even ones in cal:B, 15
            // each. The reader returns both, so picking out the series is left to the store.
            for (int w = 0; w < 30; ++w) {
                UpcomingEvent e;
                // The same id for every event: the store must tell occurrences apart by more than
                // this id, or the 15 would collapse into one.
                e.localEventID = QStringLiteral("evt");
                e.localSeriesKey = w % 2 ? QStringLiteral("cal:A") : QStringLiteral("cal:B");
                e.title = QStringLiteral("Local %1").arg(w);
                e.startsAt = kCalNow.addingSeconds(-(w + 1) * kCalDay);
                e.endsAt = e.startsAt.addingSeconds(1800);
                if (e.startsAt >= start && e.startsAt < end)
                    out.push_back(e);
            }
            return out;
        };
        reader.available = [&] { return available; };
        reader.scope = [&] { return selection; };
        return reader;
    };
    auto store = b.make(MeetingTimelineSection::past);
    store->setLocal(local());
    store->setScope(QStringLiteral("user-1"), std::nullopt, QStringLiteral("cal:A"));
    // The key ends with the series key followed directly by the choice of calendars, so either one
    // changes it.
    EXPECT_TRUE(store->cacheKey().endsWith(QStringLiteral("-cal:Acals-1")));
    runTask(store->load(false));
    EXPECT_EQ(store->visibleEvents().size(), 15u);
    // Local 0 is more recent but belongs to cal:B; the newest event of cal:A is number 1, two days
    // back.
    EXPECT_EQ(store->visibleEvents().front().title, QStringLiteral("Local 1"));
    EXPECT_TRUE(b.reads.empty());
    EXPECT_FALSE(b.cache.data(ReadCache::Kind::calendarBrowser, store->cacheKey()));

    store->setScope(QStringLiteral("user-1"), std::nullopt, QStringLiteral("cal:B"));
    EXPECT_FALSE(store->hasLoaded());
    // Taken after the switch to cal:B, so the comparison below covers just the return to cal:A.
    const int reads = localReads;
    store->setScope(QStringLiteral("user-1"), std::nullopt, QStringLiteral("cal:A"));
    EXPECT_TRUE(store->hasLoaded());
    EXPECT_EQ(store->visibleEvents().size(), 15u);
    EXPECT_EQ(localReads, reads);

    // Another choice of calendars is another scope; calendars out of reach show nothing.
    selection = QStringLiteral("cals-2");
    // The selection is asked for again at each check, so the store notices the new choice before
    // anyone sets the scope.
    EXPECT_FALSE(store->isCurrent());
    store->setScope(QStringLiteral("user-1"), std::nullopt, QStringLiteral("cal:A"));
    EXPECT_FALSE(store->hasLoaded());
    available = false;
    EXPECT_TRUE(store->visibleEvents().empty());
    available = true;

    selection = QStringLiteral("cals-1");
    // The selection is back to the one that was remembered, so the change of account alone must
    // clear the memory.
    store->setScope(QStringLiteral("user-2"), std::nullopt, QStringLiteral("cal:A"));
    EXPECT_TRUE(store->memory().isEmpty());
    EXPECT_FALSE(store->hasLoaded());
}

// Pages the reader must refuse: a cursor handed out twice, and a page without "items". Each
// fails the load; what was shown and what the disk holds stay.
TEST(MeetingSeriesCalendarStore, ARefusedPageFailsTheLoadAndKeepsWhatWasShownAndCached)
{
    // The first page hands out the cursor "p2" again whatever is asked, so a reader that simply
    // followed it would not reach a last page. Each bad page gets its own bed and starts from a
    // good load.
    for (const QByteArray &bad : {calBrowsePage({}, true, "p2"), QByteArray(R"({"events":[],"sources":[],"connections":[]})")}) {
        SeriesBed b;
        b.weekly(10, 0);
        auto store = b.make(MeetingTimelineSection::past);
        store->setScope(QStringLiteral("user-1"), kCalSeries, std::nullopt);
        runTask(store->load(false));
        const QStringList shown = calTitles(store->visibleEvents());
        ASSERT_FALSE(shown.isEmpty());
        const std::optional<QByteArray> cached = b.cache.data(ReadCache::Kind::calendarBrowser, store->cacheKey());
        ASSERT_TRUE(cached);

        // Replaces the service under a store that already shows a result, so there is something to
        // lose when the page is refused.
        store->setFetch([bad](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return bad; });
        // Beyond the minute in which the first result counts as fresh; otherwise the bad page
        // would not be requested.
        b.now = kCalNow.addingSeconds(120);
        runTask(store->load(false));
        EXPECT_TRUE(store->failed());
        EXPECT_FALSE(store->loading());
        EXPECT_EQ(calTitles(store->visibleEvents()), shown);
        // Compared byte for byte: a refused page must not even cause the snapshot to be written
        // anew.
        EXPECT_EQ(b.cache.data(ReadCache::Kind::calendarBrowser, store->cacheKey()), cached);
    }
}
