// Past meetings page by page: full pages, the cursor of the oldest meeting, one entry per id, a
// next page that brings nothing, refreshes of as many pages as were held, the cached scope back
// at the next start (with unsent notes laid over), and scope changes that drop late answers.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"

#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <variant>

using namespace ostrel;

namespace {

// Meetings m<from> .. m<from+count-1>, each older than the one before.
QByteArray meetingsPage(int from, int count, const char *occurrence = nullptr)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        const int n = from + i;
        if (i)
            out += ',';
        // The number is padded to three digits, so 7 gives m007, and each step makes a meeting 60
        // seconds older. Ids and start times are therefore predictable, and tests can name them
        // without reading the page.
        out += QStringLiteral(R"({"id":"m%1","title":"Meeting %1","started_at":"%2"%3})")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(QDateTime::fromSecsSinceEpoch(1798000000 - n * 60, Qt::UTC).toString(Qt::ISODate))
                   .arg(occurrence ? QStringLiteral(R"(,"occurrence_id":"%1")").arg(QLatin1String(occurrence)) : QString())
                   .toUtf8();
    }
    return out + "]";
}

// Runs a store against a real cache in a temporary folder and a scripted service: each fetch
// records its cursor and occurrence, then takes the next entry of answers, a page or an error. The
// store comes last because make() hands it pointers to the members above; they must exist before
// it and outlive it. For the same reason a bed must not be copied or moved.
struct HistoryBed {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("cache"))};
    std::deque<std::variant<QByteArray, std::exception_ptr>> answers;
    std::vector<std::optional<MeetingHistoryStore::Cursor>> cursors;
    std::vector<std::optional<QString>> occurrences;
    bool overlayRename = false;
    std::unique_ptr<MeetingHistoryStore> store = make();

    std::unique_ptr<MeetingHistoryStore> make()
    {
        MeetingHistoryStore::Environment env;
        env.cache = &cache;
        env.fetch = [this](std::optional<MeetingHistoryStore::Cursor> cursor, std::optional<QString>,
                           std::optional<QString> occurrence) -> QCoro::Task<QByteArray> {
            // The captured pointer lives in the lambda object, which may go away with the store
            // while the fetch sleeps. This copy lives in the coroutine's own frame and stays valid
            // after the wait, as long as the bed exists.
            HistoryBed *self = this;
            self->cursors.push_back(cursor);
            self->occurrences.push_back(occurrence);
            // The pause suspends the fetch, which leaves a test time to join the request, change
            // the scope or destroy the store before the answer arrives.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            // With nothing scripted the service answers with an empty page, so an unexpected extra
            // request shows up in the counts of cursors instead of failing here.
            if (self->answers.empty())
                co_return QByteArray("[]");
            auto next = self->answers.front();
            self->answers.pop_front();
            if (auto *error = std::get_if<std::exception_ptr>(&next))
                std::rethrow_exception(*error);
            co_return std::get<QByteArray>(next);
        };
        // A title change of m000 waits in the save outbox.
        env.overlay = [this](const QByteArray &json) {
            // The flag is read at each call, not when the store is made, so a test can switch the
            // rename on between two stores.
            QByteArray out = json;
            return overlayRename ? out.replace("\"Meeting 000\"", "\"Renamed offline\"") : out;
        };
        // Each call gives a new store over the same cache folder, which is how the tests play a
        // restart of the program.
        return std::make_unique<MeetingHistoryStore>(std::move(env));
    }
    QStringList ids() const
    {
        QStringList out;
        for (const MeetingOut &m : store->meetings())
            out << m.id;
        return out;
    }
};

const QString kOwner = QStringLiteral("user-1");

} // namespace

TEST(MeetingHistoryStore, PagesOlderByTheOldestMeetingAndEndsAtAShortPage)
{
    HistoryBed b;
    b.store->show(kOwner, QStringLiteral("series-A"), std::nullopt);
    // A page of 100 counts as full, so hasMore() stays true after it; the 50 meetings read next
    // are fewer and end the list.
    b.answers = {meetingsPage(0, 100)};
    runTask(b.store->refresh());
    EXPECT_TRUE(b.store->hasMore());
    EXPECT_FALSE(b.cursors[0]);

    // m099 comes again on the next page; it stays at its first place.
    b.answers = {meetingsPage(99, 50)};
    runTask(b.store->loadMore());
    // Stops the test here if no second request was made, since the lines below index into the
    // list.
    ASSERT_EQ(b.cursors.size(), 2u);
    ASSERT_TRUE(b.cursors[1]);
    EXPECT_EQ(b.cursors[1]->second, QStringLiteral("m099"));
    // Meeting 99 starts at 1798000000 - 99 * 60 = 1797994060 seconds, which is this time in UTC.
    // The cursor pairs it with the id.
    EXPECT_EQ(b.cursors[1]->first, QStringLiteral("2026-12-23T02:47:40Z"));
    // 100 meetings held plus 50 read, less the repeated m099, make 149. The raw pages still count
    // both answers.
    EXPECT_EQ(b.store->meetings().size(), 149u);
    EXPECT_EQ(b.ids().indexOf(QStringLiteral("m099")), 99);
    EXPECT_FALSE(b.store->hasMore());
    EXPECT_FALSE(b.store->error());
    EXPECT_EQ(b.store->rawPages().size(), 2u);

    // Equal starts: the smaller id is the cursor.
    std::vector<MeetingOut> tie(2);
    tie[0].id = QStringLiteral("b");
    tie[1].id = QStringLiteral("a");
    tie[0].startedAtRaw = tie[1].startedAtRaw = QStringLiteral("2026-01-01T00:00:00Z");
    EXPECT_EQ(MeetingHistoryStore::cursor(tie)->second, QStringLiteral("a"));
}

TEST(MeetingHistoryStore, ANextPageThatBringsNothingNewIsAnErrorAndAnEmptyOneEndsTheList)
{
    HistoryBed b;
    b.store->show(kOwner, std::nullopt, std::nullopt);
    b.answers = {meetingsPage(0, 100)};
    runTask(b.store->refresh());

    // The same hundred meetings come again, so nothing new can be merged and the cursor would not
    // move. The store reports an error, does not keep the page and leaves hasMore() true, so that
    // another loadMore() can try again.
    b.answers = {meetingsPage(0, 100)};
    runTask(b.store->loadMore());
    ASSERT_TRUE(b.store->error());
    EXPECT_THROW(std::rethrow_exception(b.store->error()), URLError);
    EXPECT_TRUE(b.store->hasMore());
    EXPECT_EQ(b.store->meetings().size(), 100u);
    EXPECT_EQ(b.store->rawPages().size(), 1u);
    EXPECT_FALSE(b.store->isLoading());

    // An empty page is a proper end: it clears the earlier error, sets hasMore() to false and is
    // itself counted as the second raw page.
    b.answers = {QByteArray("[]")};
    runTask(b.store->loadMore());
    EXPECT_FALSE(b.store->error());
    EXPECT_FALSE(b.store->hasMore());
    EXPECT_EQ(b.store->rawPages().size(), 2u);
}

TEST(MeetingHistoryStore, ARefreshReadsAsManyPagesAgainAndAFailureKeepsTheList)
{
    HistoryBed b;
    b.store->show(kOwner, std::nullopt, std::nullopt);
    b.answers = {meetingsPage(0, 100)};
    runTask(b.store->refresh());
    b.answers = {meetingsPage(100, 100)};
    runTask(b.store->loadMore());
    b.answers = {meetingsPage(200, 100)};
    runTask(b.store->loadMore());
    ASSERT_EQ(b.store->rawPages().size(), 3u);

    // The second page is short now: the refresh stops there.
    b.cursors.clear();
    // Three pages were held, so up to three would be read again, but the page of 30 ends the run
    // after two requests: 100 + 30 = 130 meetings. The third answer stays in the queue unread.
    b.answers = {meetingsPage(0, 100), meetingsPage(100, 30), meetingsPage(130, 100)};
    runTask(b.store->refresh());
    EXPECT_EQ(b.cursors.size(), 2u);
    EXPECT_EQ(b.store->meetings().size(), 130u);
    EXPECT_EQ(b.store->rawPages().size(), 2u);
    EXPECT_FALSE(b.store->hasMore());

    // Assigning the queue also drops the page left over from the last refresh, so the next fetch
    // meets the timeout first. The 130 meetings shown must survive it.
    b.answers = {std::make_exception_ptr(URLError(URLError::timedOut))};
    runTask(b.store->refresh());
    EXPECT_TRUE(b.store->error());
    EXPECT_EQ(b.store->meetings().size(), 130u);
    EXPECT_FALSE(b.store->isLoading());
}

TEST(MeetingHistoryStore, TheCachedScopeComesBackAtTheNextStartWithUnsentNotesLaidOver)
{
    HistoryBed b;
    b.store->show(kOwner, QStringLiteral("series-A"), std::nullopt);
    b.answers = {meetingsPage(0, 100)};
    runTask(b.store->refresh());

    b.overlayRename = true;
    b.store = b.make();
    // No refresh follows, so the list, the raw page count and hasMore() checked below all come
    // from the cache.
    b.store->show(kOwner, QStringLiteral("series-A"), std::nullopt);
    ASSERT_EQ(b.store->meetings().size(), 100u);
    EXPECT_EQ(b.store->meetings()[0].title, QStringLiteral("Renamed offline"));
    EXPECT_TRUE(b.store->hasMore());
    EXPECT_EQ(b.store->rawPages().size(), 1u);

    // Without the merged list the pages themselves are merged (and shown as sent).
    b.cache.remove(ReadCache::Kind::meetings, QStringLiteral("history-user-1:series:series-A"));
    // The rename is still switched on here, yet the title comes back as the service sent it: the
    // overlay does not reach a list rebuilt from the raw pages.
    b.store = b.make();
    b.store->show(kOwner, QStringLiteral("series-A"), std::nullopt);
    ASSERT_EQ(b.store->meetings().size(), 100u);
    EXPECT_EQ(b.store->meetings()[0].title, QStringLiteral("Meeting 000"));

    // Another series, and a snapshot written for another owner, show nothing.
    b.store->show(kOwner, QStringLiteral("series-B"), std::nullopt);
    EXPECT_TRUE(b.store->meetings().empty());
    // The entry is filed under user-1 but names user-2 inside. The owner in the snapshot decides,
    // and a mismatch counts as nothing cached, not as an error.
    b.cache.write(MeetingHistoryStore::Snapshot{QStringLiteral("user-2"), {meetingsPage(0, 3)}}.encode(),
                  ReadCache::Kind::meetingHistory, QStringLiteral("user-1"));
    b.store->show(kOwner, std::nullopt, std::nullopt);
    EXPECT_TRUE(b.store->meetings().empty());
    EXPECT_FALSE(b.store->error());
}

TEST(MeetingHistoryStore, AScopeChangeDuringARefreshDropsItsAnswerSilently)
{
    HistoryBed b;
    b.store->show(kOwner, QStringLiteral("series-B"), std::nullopt);
    // This first refresh puts two meetings of series B into the cache, so that the later switch
    // back has something to show at once.
    b.answers = {meetingsPage(500, 2)};
    runTask(b.store->refresh());

    b.store->show(kOwner, QStringLiteral("series-A"), std::nullopt);
    b.answers = {meetingsPage(0, 5)};
    // The task starts running when it is called and stops at the pause in the fetch. The request
    // for series A is therefore under way before the scope changes.
    QCoro::Task<void> running = b.store->refresh();
    QCoro::Task<void> joined = b.store->refresh();
    EXPECT_TRUE(b.store->isLoading());
    b.store->show(kOwner, QStringLiteral("series-B"), std::nullopt);
    // Loading ends with the scope change itself, not when the old request returns.
    EXPECT_FALSE(b.store->isLoading());
    EXPECT_EQ(b.ids(), (QStringList{QStringLiteral("m500"), QStringLiteral("m501")}));
    // Lets the late answer of series A arrive. Its meetings m000 to m004 must not replace the two
    // of series B.
    runTask(std::move(running));
    runTask(std::move(joined));
    EXPECT_EQ(b.cursors.size(), 2u);   // the two refreshes of series A shared one request
    EXPECT_EQ(b.ids(), (QStringList{QStringLiteral("m500"), QStringLiteral("m501")}));
    EXPECT_FALSE(b.store->error());
    EXPECT_FALSE(b.store->isLoading());
}

TEST(MeetingHistoryStore, AnOccurrencePageHoldsOnlyThatOccurrence)
{
    HistoryBed b;
    UpcomingEvent event;
    event.occurrenceID = QUuid(QStringLiteral("{6f1c2a4e-0000-4000-8000-00000000abcd}"));
    event.identityResolution = QStringLiteral("resolved");
    b.store->showEvent(event, kOwner);
    ASSERT_EQ(b.store->occurrenceID(), QStringLiteral("6f1c2a4e-0000-4000-8000-00000000abcd"));

    // The service writes the id in capitals while the store holds it in lower case; the page is
    // still accepted, so the comparison must ignore case.
    b.answers = {meetingsPage(0, 2, "6F1C2A4E-0000-4000-8000-00000000ABCD")};
    runTask(b.store->refresh());
    EXPECT_EQ(b.store->meetings().size(), 2u);
    EXPECT_EQ(b.occurrences[0], QStringLiteral("6f1c2a4e-0000-4000-8000-00000000abcd"));

    // A meeting of another occurrence fails the page; what was shown stays.
    b.answers = {meetingsPage(0, 3, "00000000-0000-4000-8000-000000000001")};
    runTask(b.store->refresh());
    EXPECT_TRUE(b.store->error());
    EXPECT_EQ(b.store->meetings().size(), 2u);

    // An event that is only provisional clears the scope. Without an owner a refresh sends
    // nothing, so the count of requests stays at two.
    event.identityResolution = QStringLiteral("provisional");
    b.store->showEvent(event, kOwner);
    EXPECT_FALSE(b.store->owner());
    EXPECT_TRUE(b.store->meetings().empty());
    runTask(b.store->refresh());
    EXPECT_EQ(b.cursors.size(), 2u);
}

// A refresh that joined a running one ends with it, also when the store went away meanwhile (the
// section's reload waits on it).
TEST(MeetingHistoryStore, AJoinedRefreshEndsWithTheOneItJoinedEvenWhenTheStoreIsGone)
{
    HistoryBed b;
    b.store->show(kOwner, std::nullopt, std::nullopt);
    b.answers = {meetingsPage(0, 3)};
    int ended = 0;
    // The task is taken by value, which keeps it alive in this coroutine's frame until it ends.
    // The counter is captured by reference, so the lambda and ended must outlive the three
    // coroutines.
    const auto awaiting = [&ended](QCoro::Task<void> refresh) -> QCoro::Task<> {
        co_await refresh;
        ++ended;
    };
    QCoro::Task<> first = awaiting(b.store->refresh());
    QCoro::Task<> second = awaiting(b.store->refresh());
    QCoro::Task<> third = awaiting(b.store->refresh());
    // The one shared request is still in its pause when the store is destroyed, so the waiting
    // tasks must be finished without it.
    b.store.reset();
    QEventLoop loop;
    // At most 100 rounds of 5 ms, about half a second: a waiter that never ends makes the count
    // below fail instead of hanging the test.
    for (int i = 0; i < 100 && ended < 3; ++i) {
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(b.cursors.size(), 1u);
}
