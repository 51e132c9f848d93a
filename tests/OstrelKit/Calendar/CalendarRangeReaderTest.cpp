// The calendar range reader: the window rule, the cursor loop and its guards, which sources can be
// relied on for a window, and the per-account store of complete reads.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Models/APIDate.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ostrel;
using Reader = CalendarRangeReader;

namespace {

// Dereferences the parse result unchecked, so only valid date texts may be passed.
Date at(const char *text) { return *APIDate::parse(QString::fromLatin1(text)); }

// The cursor is pasted in as raw JSON, so the caller supplies the quotes: "null" gives a JSON
// null, while a null pointer leaves the next_cursor key out altogether. Passing another extra lets
// a test drop one of the required lists.
QByteArray page(const char *cursor, const char *extra = R"("sources":[],"connections":[])")
{
    return QByteArray("{") + extra + (cursor ? QByteArray(R"(,"next_cursor":)") + cursor : QByteArray()) + "}";
}

// The error code the read ends with, 0 when it returns, -1 for any other error; and the fetches.
std::pair<int, int> readWith(std::vector<QByteArray> pages, Date start, Date end)
{
    int fetches = 0;
    // Hands out the prepared pages in order and ignores the window and cursor it is asked for.
    // Asking for more pages than were prepared makes at() throw, so a loop that fails to stop
    // shows up as a wrong outcome instead of running on.
    auto fetch = [&](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> {
        co_return pages.at(std::size_t(fetches++));
    };
    try {
        // The task runs to its end here, so the locals that fetch holds by reference outlive it.
        // The page callback drops its input, since just the outcome and the fetch count matter.
        runTask(Reader::readPages(start, end, fetch, [](const QByteArray &) {}));
        return {0, fetches};
    } catch (const URLError &e) {
        // The code is passed on so that a row can tell a refused window from a refused cursor.
        return {int(e.code()), fetches};
    } catch (const std::exception &) {
        return {-1, fetches};
    }
}

} // namespace

TEST(CalendarRangeReader, PagingStopsAtTheLastPageAndRefusesBadCursorsAndWindows)
{
    const Date start = at("2030-03-01T00:00:00Z");
    struct Case {
        const char *name;
        std::vector<QByteArray> pages;
        Date end;
        std::pair<int, int> outcome;
    };
    // The longest window is 31 * 86400 = 2678400 seconds, and one second more is refused. Both bad
    // windows expect 0 fetches, so the window is checked before anything is requested. In "A, B,
    // A" the third page names a cursor already seen, which ends the read after 3 fetches. A page
    // without connections fails with an error other than URLError.
    const Case cases[] = {
        {"no cursor: one page", {page(nullptr)}, start.addingSeconds(3600), {0, 1}},
        {"null cursor: one page", {page("null")}, start.addingSeconds(3600), {0, 1}},
        {"exactly 31 days", {page(R"("a")"), page(nullptr)}, start.addingSeconds(2678400), {0, 2}},
        {"31 days and a second", {page(nullptr)}, start.addingSeconds(2678401), {URLError::badURL, 0}},
        {"no length", {page(nullptr)}, start, {URLError::badURL, 0}},
        {"empty cursor", {page(R"("")")}, start.addingSeconds(3600), {URLError::cannotParseResponse, 1}},
        {"A, B, A", {page(R"("A")"), page(R"("B")"), page(R"("A")")}, start.addingSeconds(3600), {URLError::cannotParseResponse, 3}},
        {"no connections", {page(nullptr, R"("sources":[])")}, start.addingSeconds(3600), {-1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWith(c.pages, start, c.end), c.outcome);
    }
}

TEST(CalendarRangeReader, OnlyEnabledAvailableSourcesOfActiveConnectionsCount)
{
    const QByteArray body = R"({"connections":[{"id":1,"status":"active","discovery_state":"done"},
                                               {"id":2,"status":"revoked","discovery_state":"done"}],
      "sources":[
        {"id":10,"name":"own","enabled":true,"availability":"available","sync_state":"ok",
         "coverage_start":"2030-03-01T00:00:00Z","coverage_end":"2030-03-08T00:00:00Z"},
        {"id":11,"name":"active","enabled":true,"availability":"available","sync_state":"ok","connection_id":1,
         "coverage_start":"2030-03-01T00:00:00.000000Z","coverage_end":"2030-03-07T23:59:59Z"},
        {"id":12,"name":"revoked","enabled":true,"availability":"available","sync_state":"ok","connection_id":2},
        {"id":13,"name":"unlisted","enabled":true,"availability":"available","sync_state":"ok","connection_id":3},
        {"id":14,"name":"off","enabled":false,"availability":"available","sync_state":"ok"},
        {"id":15,"name":"bad date","enabled":true,"availability":"available","sync_state":"ok",
         "coverage_start":"soon","coverage_end":"2030-03-08T00:00:00Z"}]})";
    const Reader::Envelope envelope = Reader::Envelope::decode(body);
    // Source 10 names no connection and still counts. 12 drops out because connection 2 is
    // revoked, 13 because connection 3 is not listed, and 14 because it is switched off. The
    // unreadable coverage date of 15 neither breaks decoding nor makes it unreadable; it only
    // keeps 15 out of the covered set below.
    EXPECT_EQ(Reader::readableSourceIDs(envelope), (QSet<std::int64_t>{10, 11, 15}));
    // Coverage bounds are inclusive; one second short of the window's end does not cover it.
    EXPECT_EQ(Reader::coveredSourceIDs(envelope, {at("2030-03-01T00:00:00Z"), at("2030-03-08T00:00:00Z")}),
              QSet<std::int64_t>{10});
}

TEST(CalendarRangeReader, StoreKeepsTheNewest64ReadsPerAccountOneForEachWindow)
{
    test::TempFolder folder;
    // The folder is declared first so that it is destroyed after the cache that lives in it.
    ReadCache cache(folder.file(QStringLiteral("cache")));
    const Reader::Scope scope{QStringLiteral("https://api.test"), QStringLiteral("u1")};
    const Reader::Scope slashed{QStringLiteral("https://api.test/"), QStringLiteral("u1")};
    // The server text goes into the key as it stands: a trailing slash makes a different account
    // with its own store.
    EXPECT_NE(Reader::cacheKey(scope), Reader::cacheKey(slashed));
    EXPECT_TRUE(Reader::snapshots(scope, cache).empty());

    const Date base = at("2030-03-01T00:00:00Z");
    // Window n starts n hours after the base and lasts 60 seconds, so no two values of n give the
    // same window.
    const auto window = [&](int n) { return DateInterval{base.addingSeconds(n * 3600), base.addingSeconds(n * 3600 + 60)}; };
    // A later read of a window already stored replaces it, whatever its time.
    Reader::store({scope, window(0), base.addingSeconds(500), {"old"}}, cache);
    // The length is passed because the literal starts with a zero byte and would otherwise give an
    // empty array. The bytes are not valid UTF-8 either, so pages must be stored as raw bytes, not
    // as text.
    Reader::store({scope, window(0), base.addingSeconds(100), {QByteArray("\x00\xff", 2)}}, cache);
    auto stored = Reader::snapshots(scope, cache);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].pages, std::vector<QByteArray>{QByteArray("\x00\xff", 2)});
    EXPECT_EQ(stored[0].window, window(0));

    // Window 0 now has read time 100 and these have 101 to 164, which makes 65 windows for 64
    // places, and window 0 goes. Had its first read at 500 been kept, it would be the newest
    // instead.
    for (int n = 1; n <= 64; ++n)
        Reader::store({scope, window(n), base.addingSeconds(100 + n), {}}, cache);
    stored = Reader::snapshots(scope, cache);
    ASSERT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.front().window, window(64));   // newest first
    EXPECT_EQ(stored.back().window, window(1));      // the oldest one went
    EXPECT_TRUE(Reader::snapshots(slashed, cache).empty());

    Reader::clear(scope, cache);
    EXPECT_TRUE(Reader::snapshots(scope, cache).empty());
}
