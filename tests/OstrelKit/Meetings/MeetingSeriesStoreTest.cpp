// The series' action items: cached list first, every page with unsent changes laid over, one
// entry per id, a service that does not advance, and scope changes that make a load stale.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"

#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <deque>

using namespace ostrel;

namespace {

// Tasks t<from> up to t<from + count - 1> as a bare array. It carries no cursor, so the reader has
// to continue from the last id it received.
QByteArray tasksPage(int from, int count, const char *meeting = "m1")
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"t%1","title":"Task %1","meeting_id":"%2"})").arg(from + i).arg(QLatin1String(meeting)).toUtf8();
    }
    return out + "]";
}

// The store is declared last because its initialiser calls environment(), which takes the address
// of the cache. The callbacks also keep a pointer to the bed, so the bed must not be copied or
// moved.
struct SeriesTasksBed {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("cache"))};
    std::deque<QByteArray> pages;
    std::vector<std::optional<QString>> cursors;
    MeetingSeriesStore store{environment()};

    MeetingSeriesStore::Environment environment()
    {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [this](QString, std::optional<QString> after) -> QCoro::Task<QByteArray> {
            // Copied into the coroutine's frame, because the lambda's captures are not kept there
            // across the wait below.
            SeriesTasksBed *self = this;
            self->cursors.push_back(after);
            // The wait makes every fetch suspend, which lets a test change the scope while a
            // refresh is running. The cursor is recorded before it, the page taken from the queue
            // after it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            if (self->pages.empty())
                co_return QByteArray("[]");
            QByteArray next = self->pages.front();
            self->pages.pop_front();
            co_return next;
        };
        // An unsent rename of t1 waits in the outbox.
        env.overlay = [](const QByteArray &json, const QString &) {
            QByteArray out = json;
            return out.replace("\"Task 1\"", "\"Renamed offline\"");
        };
        return env;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const TaskOut &t : store.tasks())
            out << t.id;
        return out;
    }
};

} // namespace

// A full page of 500 means there may be more; the short second page ends the reading, so there are
// exactly two requests.
TEST(MeetingSeriesStore, PagesByFiveHundredOnceEachWithPendingChanges)
{
    SeriesTasksBed b;
    b.store.setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    // The first page runs from t0 to t499, the second from t499 to t501: 503 entries with 502
    // different ids.
    b.pages = {tasksPage(0, 500), tasksPage(499, 3)};   // t499 comes twice
    runTask(b.store.refresh());
    ASSERT_EQ(b.cursors.size(), 2u);
    EXPECT_FALSE(b.cursors[0]);
    // The second request continues after the last id of the first page.
    EXPECT_EQ(b.cursors[1], QStringLiteral("t499"));
    ASSERT_EQ(b.store.tasks().size(), 502u);
    // The repeated task keeps the place of its first appearance.
    EXPECT_EQ(b.ids().indexOf(QStringLiteral("t499")), 499);
    EXPECT_EQ(b.ids().count(QStringLiteral("t499")), 1);
    EXPECT_EQ(b.store.tasks()[1].title, QStringLiteral("Renamed offline"));
    EXPECT_EQ(b.store.meetingIDs(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_FALSE(b.store.error());
    EXPECT_FALSE(b.store.isLoading());

    // The next start shows the cached list, still with the pending rename.
    MeetingSeriesStore again(b.environment());
    again.setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    EXPECT_EQ(again.tasks().size(), 502u);
    EXPECT_EQ(again.tasks()[1].title, QStringLiteral("Renamed offline"));
    MeetingSeriesStore other(b.environment());
    other.setScope(QStringLiteral("user-2"), QStringLiteral("series-A"));
    EXPECT_TRUE(other.tasks().empty()) << "another account sees nothing of the first";
}

// A refresh replaces the list as a whole or not at all, so the first page of a failed run must not
// show.
TEST(MeetingSeriesStore, AServiceThatDoesNotAdvanceFailsAndKeepsWhatWasShown)
{
    SeriesTasksBed b;
    b.store.setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    b.pages = {tasksPage(0, 2)};
    runTask(b.store.refresh());
    // Copied before the failing runs, to be compared with the disk afterwards.
    const QByteArray cached = *b.cache.data(ReadCache::Kind::tasks, b.store.cacheKey());

    // Both full pages hold t0 to t499, so continuing after t499 brings nothing new. The store has
    // to treat this as a bad answer, since asking on would repeat the same page.
    b.pages = {tasksPage(0, 500), tasksPage(0, 500)};
    runTask(b.store.refresh());
    ASSERT_TRUE(b.store.error());
    try {
        std::rethrow_exception(b.store.error());
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), URLError::badServerResponse);
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_EQ(b.store.tasks().size(), 2u);
    EXPECT_EQ(*b.cache.data(ReadCache::Kind::tasks, b.store.cacheKey()), cached);

    // Valid JSON of the wrong shape: an object where a list is expected fails the refresh as well.
    b.pages = {QByteArray("{\"not\":\"a list\"}")};
    runTask(b.store.refresh());
    EXPECT_TRUE(b.store.error());
    EXPECT_EQ(b.store.tasks().size(), 2u);
}

// The epoch marks the scope, and a refresh belongs to the scope in which it started.
TEST(MeetingSeriesStore, ScopeChangesMakeALoadStale)
{
    SeriesTasksBed b;
    b.store.setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    const QUuid epoch = b.store.epoch();
    b.store.setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    EXPECT_EQ(b.store.epoch(), epoch) << "the same scope changes nothing";

    // One page is enough: the second refresh finds the first one running and returns without a
    // request.
    b.pages = {tasksPage(0, 3, "old")};
    auto running = b.store.refresh();
    EXPECT_TRUE(b.store.isLoading());
    auto second = b.store.refresh();
    b.store.setScope(QStringLiteral("user-1"), QStringLiteral("series-B"));
    // The new scope is free to load at once, even though the old refresh is still waiting for its
    // page.
    EXPECT_FALSE(b.store.isLoading());
    // Both tasks are run to the end, so the late page really arrives under the new scope before
    // the checks.
    runTask(std::move(running));
    runTask(std::move(second));
    EXPECT_EQ(b.cursors.size(), 1u) << "a refresh while one runs sends nothing";
    EXPECT_TRUE(b.store.tasks().empty()) << "the old series never shows";
    EXPECT_FALSE(b.store.isLoading());

    b.store.reset();
    // After a reset there is no scope to load for, so the refresh ends without a request and the
    // count stays at one.
    runTask(b.store.refresh());
    EXPECT_EQ(b.cursors.size(), 1u);
    EXPECT_FALSE(b.store.isLoading());
}
