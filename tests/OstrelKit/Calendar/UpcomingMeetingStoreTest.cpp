// The upcoming-meetings store: the seven-day window and the merge with the desktop's events, the
// page loop with its guards (repeated cursor, a page without "items"), the per-account and
// per-server snapshots, late answers of an earlier owner, the selection and the status rules.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <deque>
#include <variant>

using namespace ostrel;
using Store = UpcomingMeetingStore;
using State = UpcomingCalendarState;

namespace {

// The transport failure that the store reports as being offline, as opposed to an answer it cannot
// use, which it reports as failed.
TransferError unreachable()
{
    return TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
}

// The fixed clock of these tests. Offsets are seconds from it, so 604800 is seven days ahead (7 *
// 86400).
const Date kStoreNow = Date::fromUnixSeconds(1'800'000'000);

// Builds one service item whose key is "cache:1:" and the cache ID, as long as extra adds no
// occurrence. The extra text must bring its own leading comma, because it is placed directly after
// the last member.
QByteArray browseItem(int cacheID, double startOffset, double length = 1800, const char *extra = "")
{
    // The first arg call fills every %1. The dates and the extra text then go in together through
    // one call, so a percent sign inside one of them is not taken for another placeholder.
    return QStringLiteral(R"({"id":%1,"source_id":1,"uid":"u%1","title":"Meeting %1","starts_at":"%2","ends_at":"%3"%4})")
        .arg(cacheID)
        .arg(UpcomingEvent::wireDate(kStoreNow.addingSeconds(startOffset)), UpcomingEvent::wireDate(kStoreNow.addingSeconds(startOffset + length)),
             QString::fromLatin1(extra))
        .toUtf8();
}

// Builds a page whose single source is enabled, available and synced at the test's present moment,
// so that a successful load of it gives the status ready unless a test says otherwise.
QByteArray browsePage(std::vector<QByteArray> items, const char *cursor = nullptr, const char *more = "")
{
    QByteArray body = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i)
        body += (i ? "," : "") + items[i];
    body += R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok",)"
            R"("last_synced_at":")" + UpcomingEvent::wireDate(kStoreNow).toUtf8() + R"("}],"connections":[])";
    // Without a cursor the member is left out altogether, which is how a page says that it is the
    // last one.
    if (cursor)
        body += QByteArray(R"(,"next_cursor":")") + cursor + "\"";
    return body + more + "}";
}

// Everything one store needs, with the network replaced by a queue of answers. Member order
// matters: the cache is built on the folder, and the store comes last because its callbacks read
// the members above it. Destruction runs the other way round, so the store goes before what it
// refers to.
struct StoreBed {
    test::TempFolder folder;
    ReadCache cache{folder.path()};
    QString server = QStringLiteral("https://one.example");
    Date now = kStoreNow;
    std::vector<UpcomingEvent> local;
    // Each fetch takes the next answer: a body, or an error to throw.
    std::deque<std::variant<QByteArray, std::exception_ptr>> answers;
    // One entry for each request, empty for a first page, so the size tells how many requests the
    // store made.
    std::vector<std::optional<QString>> cursors;
    // Runs while the store waits for an answer, which lets a test change the owner in the middle
    // of a load.
    std::function<void()> duringFetch;
    std::unique_ptr<Store> store = make();

    // Can be called again for a second store on the same cache folder, which is how the tests
    // imitate a restart of the program.
    std::unique_ptr<Store> make()
    {
        return std::make_unique<Store>(
            cache, [this] { return server; }, [this] { return now; }, [this] { return local; }, Store::Events(),
            [this](Date, Date, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
                // Recorded before anything can throw, so failed requests are counted too.
                cursors.push_back(cursor);
                // The exchange empties the hook before calling it, so it runs once and cannot call
                // itself through a nested fetch.
                if (duringFetch)
                    std::exchange(duringFetch, {})();
                // An exhausted queue acts as an unreachable server. A request that a test did not
                // expect therefore shows up as an offline failure.
                if (answers.empty())
                    throw unreachable();
                // Copied out first, because pop_front destroys the element at the front.
                auto next = answers.front();
                answers.pop_front();
                if (auto *error = std::get_if<std::exception_ptr>(&next))
                    std::rethrow_exception(*error);
                // This makes the lambda a coroutine, so the exceptions thrown above are kept in
                // the task and reach the store when it awaits the result.
                co_return std::get<QByteArray>(next);
            });
    }
    // Goes through events(), the list as shown, and not through remoteEvents(), so it also covers
    // what the store does to the service's events on the way out.
    std::vector<QString> ids()
    {
        std::vector<QString> out;
        for (const UpcomingEvent &e : store->events())
            out.push_back(e.id());
        return out;
    }
};

std::exception_ptr offline() { return std::make_exception_ptr(unreachable()); }

} // namespace

TEST(UpcomingMeetingStore, WindowAndMergeOrder)
{
    std::vector<UpcomingEvent> events;
    // With source 12 and no occurrence, the key is "cache:12:" and the cache ID unless a desktop
    // ID is given, which takes precedence.
    const auto make = [&](std::optional<QString> local, std::int64_t cache, double start, double end) {
        UpcomingEvent e;
        e.localEventID = local;
        e.cacheID = cache;
        e.sourceID = 12;
        e.startsAt = kStoreNow.addingSeconds(start);
        e.endsAt = kStoreNow.addingSeconds(end);
        return e;
    };
    events.push_back(make(std::nullopt, 1, 10, 0));             // ends exactly now: out
    events.push_back(make(std::nullopt, 2, 604800, 604900));    // starts at the horizon: out
    events.push_back(make(std::nullopt, 3, -86400, 3600));      // started yesterday, still on
    events.push_back(make(std::nullopt, 4, 60, 120));
    events.push_back(make(std::nullopt, 4, 600, 700));          // same key: the first wins
    // Its end lies in the future, so the end alone would let it in. distantPast is what a missing
    // start decodes to, and an event without a date has no place in the window.
    UpcomingEvent undated = make(std::nullopt, 5, 0, 100);
    undated.startsAt = Date::distantPast();
    events.push_back(undated);
    // Two of six remain, ordered by start: the one from yesterday, then key 4. The start checked
    // below, 60 and not 600, tells which of the two events with key 4 was kept.
    const auto windowed = Store::windowedEvents(events, kStoreNow);
    ASSERT_EQ(windowed.size(), 2u);
    EXPECT_EQ(windowed[0].id(), QStringLiteral("cache:12:3"));
    EXPECT_EQ(windowed[1].startsAt, kStoreNow.addingSeconds(60));

    // Equal starts order by key: a cache key before a desktop key; a service event wins a key.
    UpcomingEvent desktop = make(QStringLiteral("A"), 7, 90, 100);
    desktop.cacheID.reset();
    UpcomingEvent remote = make(std::nullopt, 7, 90, 100);
    // A copy without a desktop ID, so it has the same key as the service event. Only its title
    // differs, and the empty title expected below shows that the service's copy won.
    UpcomingEvent sameKeyLocal = remote;
    sameKeyLocal.title = QStringLiteral("local copy");
    const auto merged = Store::mergedEvents({remote}, {desktop, sameKeyLocal});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].id(), QStringLiteral("cache:12:7"));
    EXPECT_TRUE(merged[0].title.isEmpty());
    EXPECT_TRUE(merged[1].id().startsWith(QStringLiteral("mac:A:")));
}

TEST(UpcomingMeetingStore, LocalSeriesTitlesAndOrder)
{
    const auto make = [](const char *key, const char *title, double start) {
        UpcomingEvent e;
        e.localSeriesKey = QString::fromLatin1(key);
        e.title = QString::fromLatin1(title);
        e.startsAt = kStoreNow.addingSeconds(start);
        e.endsAt = e.startsAt.addingSeconds(600);
        return e;
    };
    // Events are grouped by series key. Series "b" is named by its coming event at 3600; "a" has
    // only past ones, so -100000 wins over -200000. Case is ignored in the order: by plain
    // character codes "Item 10" would come first and "item 2" last.
    const auto series = Store::localSeries({make("b", "Item 10 old", -90000), make("b", "Item 10", 3600),
                                            make("a", "Item 2 older", -200000), make("a", "Item 2", -100000),
                                            make("c", "item 2", -100000)},
                                           kStoreNow);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].title, QStringLiteral("Item 2"));   // the latest past one names an ended series
    EXPECT_EQ(series[1].title, QStringLiteral("item 2"));
    EXPECT_EQ(series[2].title, QStringLiteral("Item 10"));  // digit runs by value; the next one names it
}

TEST(UpcomingMeetingStore, LoadsPagesUpToTheHeldCountAndFailsOnRepeatedCursor)
{
    StoreBed bed;
    bed.store->setOwner(QStringLiteral("ada"));
    bed.answers = {browsePage({browseItem(1, 600)}, "c1")};
    runTask(bed.store->load());
    EXPECT_EQ(bed.cursors.size(), 1u);   // the first load reads one page
    EXPECT_EQ(bed.store->nextCursor(), QStringLiteral("c1"));
    EXPECT_EQ(bed.store->status(), State::ready);

    // The second page repeats event 1, as can happen when the service's list shifts between
    // requests. Keys keep it from being listed twice.
    bed.answers = {browsePage({browseItem(1, 600), browseItem(2, 900)}, "c2")};
    runTask(bed.store->loadMore());
    EXPECT_EQ(bed.cursors.back(), QStringLiteral("c1"));
    EXPECT_EQ(bed.store->remoteEvents().size(), 2u);   // the held copy of 1 stays
    bed.answers = {browsePage({browseItem(3, 1200)}, "c3")};
    runTask(bed.store->loadMore());
    EXPECT_EQ(bed.store->rawPages().size(), 3u);

    bed.cursors.clear();
    // Four pages are queued but three are held, so the fourth is not asked for although "x3"
    // offers more. A reload restores the depth the user had reached and leaves the rest to
    // loadMore.
    bed.answers = {browsePage({browseItem(1, 600)}, "x1"), browsePage({browseItem(2, 900)}, "x2"), browsePage({browseItem(3, 1200)}, "x3"), browsePage({}, nullptr)};
    runTask(bed.store->load());
    EXPECT_EQ(bed.cursors.size(), 3u);   // as many pages as were held
    EXPECT_EQ(bed.store->nextCursor(), QStringLiteral("x3"));

    // A service that hands a cursor out twice fails the load; what was held stays.
    const auto before = bed.ids();
    // Three pages are held, so this load goes on past the first. The page requested with "r" names
    // "r" again, and following it would repeat the same request without end.
    bed.answers = {browsePage({browseItem(9, 60)}, "r"), browsePage({browseItem(10, 60)}, "r")};
    runTask(bed.store->load());
    // The server did answer, so this is a failure and not being offline. Neither 9 nor 10 shows
    // up: the new pages replace the held ones only once the whole load has succeeded.
    EXPECT_TRUE(bed.store->failed());
    EXPECT_FALSE(bed.store->offline());
    EXPECT_EQ(bed.ids(), before);
    EXPECT_EQ(bed.store->status(), State::failed);
}

TEST(UpcomingMeetingStore, BadPagesKeepDataAndSnapshot)
{
    StoreBed bed;
    bed.store->setOwner(QStringLiteral("ada"));
    bed.answers = {browsePage({browseItem(1, 600)}, "c1")};
    runTask(bed.store->load());
    // Taken after the good load, to show that no bad page adds or removes a cache file. The names
    // say nothing about the contents; those are checked by restoring a fresh store.
    const QStringList files = QDir(bed.folder.path()).entryList(QDir::Files);

    // With more set, the body answers loadMore, otherwise a full load. The self cursor case
    // returns the "c1" it was asked with, so the next request would be the same one again.
    struct Case {
        const char *name;
        QByteArray body;
        bool more;
    };
    // Continuations first: a failed load marks the list stale, and a stale list is not continued.
    const Case cases[] = {
        {"items not a list", R"({"items":{},"sources":[],"connections":[]})", true},
        {"self cursor", browsePage({browseItem(5, 60)}, "c1"), true},
        {"no items", R"({"sources":[],"connections":[]})", false},
        {"no sources", R"({"items":[],"connections":[]})", false},
    };
    for (const Case &c : cases) {
        // Exactly one more request must follow. A store that declined to ask at all would keep its
        // data as well, and the checks below would pass without a bad page having been read.
        const std::size_t asked = bed.cursors.size();
        bed.answers = {c.body};
        runTask(c.more ? bed.store->loadMore() : bed.store->load());
        EXPECT_EQ(bed.cursors.size(), asked + 1) << c.name;
        EXPECT_TRUE(bed.store->failed()) << c.name;
        EXPECT_EQ(bed.ids(), std::vector<QString>{QStringLiteral("cache:1:1")}) << c.name;
        EXPECT_FALSE(bed.store->isLoading()) << c.name;
    }
    EXPECT_EQ(QDir(bed.folder.path()).entryList(QDir::Files), files);
    // The snapshot still holds the good page: a fresh store restores it.
    auto again = bed.make();
    // Setting the owner is what reads the snapshot; no request is made.
    again->setOwner(QStringLiteral("ada"));
    EXPECT_EQ(again->remoteEvents().size(), 1u);
    // Restored data may be out of date, so it counts as stale until a load confirms it.
    EXPECT_TRUE(again->isStale());
    EXPECT_EQ(again->status(), State::stale);

    // A failed load while offline after a success: data stays, shown as offline.
    bed.answers = {offline()};
    // The earlier failures left the store as failed. This one is a lost connection with events
    // still held, which has a status of its own so that the list can stay visible.
    runTask(bed.store->load());
    EXPECT_EQ(bed.store->status(), State::offlineWithData);
    EXPECT_TRUE(bed.store->isStale());
}

TEST(UpcomingMeetingStore, OwnersAndServersAreIsolated)
{
    StoreBed bed;
    bed.store->setOwner(QStringLiteral("ada"));
    bed.answers = {browsePage({browseItem(1, 600)})};
    runTask(bed.store->load());
    // The epoch marks one stretch of ownership. It must not change when the same owner is set
    // again, since that would look like a new session to work already under way.
    const QUuid epoch = bed.store->epoch();
    bed.store->setOwner(QStringLiteral("ada"));
    EXPECT_EQ(bed.store->epoch(), epoch);   // same owner, same server: nothing happens

    // An owner change in flight drops the late answer and keeps the new owner's state.
    bed.answers = {browsePage({browseItem(2, 600)})};
    // The hook switches to "bob" while the request made for "ada" is still waiting, so the answer
    // with event 2 arrives for an owner who has gone.
    bed.duringFetch = [&] { bed.store->setOwner(QStringLiteral("bob")); };
    runTask(bed.store->load());
    // The late answer must neither fill the new owner's list nor mark it as loaded, and the
    // loading flag must not be left on.
    EXPECT_TRUE(bed.store->remoteEvents().empty());
    EXPECT_FALSE(bed.store->isLoading());
    EXPECT_FALSE(bed.store->hasLoaded());

    // The same owner on another server has its own snapshot.
    bed.server = QStringLiteral("https://two.example");
    EXPECT_TRUE(bed.store->events().empty());   // the server changed under the owner
    bed.store->setOwner(QStringLiteral("ada"));
    EXPECT_FALSE(bed.store->hasLoaded());
    bed.server = QStringLiteral("https://one.example");
    bed.store->setOwner(QStringLiteral("ada"));
    // Back on the first server, the owner's snapshot is restored without a request; the visit to
    // the other server did not disturb it.
    EXPECT_EQ(bed.store->remoteEvents().size(), 1u);
    bed.store->setOwner(std::nullopt);
    bed.local = {UpcomingEvent()};
    EXPECT_TRUE(bed.store->events().empty());

    // Keys of the snapshots: fixed bytes of [server, owner] with "/" escaped.
    EXPECT_EQ(Store::selectionCacheKey(QStringLiteral("https://one.example"), QStringLiteral("ada")).left(13),
              QStringLiteral("selection-v1-"));
    // The raw string keeps the backslash, so the hash covers exactly ["a\/b","c"]. Another
    // escaping or spacing would give other keys, and snapshots already stored would no longer be
    // found. The JSON array also keeps the parts distinct: "a" with "bc" differs from "ab" with
    // "c".
    EXPECT_EQ(Store::browserCacheKey(QStringLiteral("a/b"), QStringLiteral("c")),
              QStringLiteral("browser-v2-") +
                  QString::fromLatin1(QCryptographicHash::hash(R"(["a\/b","c"])", QCryptographicHash::Sha256).toHex()));
}

TEST(UpcomingMeetingStore, SnapshotWithACorruptSecondPageRestoresNothing)
{
    StoreBed bed;
    bed.store->setOwner(QStringLiteral("ada"));
    bed.answers = {browsePage({browseItem(1, 600)}, "c1")};
    runTask(bed.store->load());
    bed.answers = {browsePage({browseItem(2, 900)})};
    runTask(bed.store->loadMore());
    const QString key = Store::browserCacheKey(bed.server, QStringLiteral("ada"));
    // Damages the stored snapshot in place: pages are kept as Base64, and the second becomes valid
    // Base64 of a lone brace, which is not valid JSON. The first page stays intact.
    bed.cache.updateJSON(ReadCache::Kind::calendarBrowser, key, [](nlohmann::ordered_json &json) {
        json["pages"][1] = QByteArray("{").toBase64().toStdString();
        return true;
    });
    auto again = bed.make();
    again->setOwner(QStringLiteral("ada"));
    // The good first page is not used either. A snapshot is restored whole or not at all, so the
    // store never shows part of a list as if it were the list.
    EXPECT_FALSE(again->hasLoaded());
    EXPECT_TRUE(again->remoteEvents().empty());
}

TEST(UpcomingMeetingStore, SelectionKeepsResolvedOccurrencesAndRefreshes)
{
    StoreBed bed;
    // Starts with a comma because browseItem places it after the last member.
    const char *resolved = R"(,"occurrence_id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","identity_resolution":"resolved")";
    const JsonDocument doc(browseItem(1, 600, 1800, resolved));
    UpcomingEvent chosen = UpcomingEvent::decode(doc.root());
    // Refused, since a selection is stored for an account and there is none yet.
    EXPECT_FALSE(bed.store->retainSelection(chosen));   // no owner
    bed.store->setOwner(QStringLiteral("ada"));
    // Differs from the accepted event only in its resolution, so the refusal cannot have another
    // cause. An occurrence that is not settled could still change its identity.
    UpcomingEvent provisional = chosen;
    provisional.identityResolution = QStringLiteral("provisional");
    EXPECT_FALSE(bed.store->retainSelection(provisional));
    EXPECT_TRUE(bed.store->retainSelection(chosen));
    EXPECT_EQ(bed.store->event(chosen.id()), chosen);   // found though in no list
    EXPECT_EQ(bed.store->event(QStringLiteral("nothing")), std::nullopt);

    // The service's current form replaces it; a window without it marks it stale.
    const char *renamed = R"(,"occurrence_id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","identity_resolution":"resolved","location":"Room 2")";
    // The occurrence ID now comes in upper case, yet it matches because keys are written in upper
    // case. The event is second on the page, so the refresh has to search and not take the first
    // item.
    bed.answers = {browsePage({browseItem(2, 600), browseItem(1, 600, 1800, renamed)})};
    runTask(bed.store->refreshSelection(chosen.id()));
    EXPECT_EQ(bed.store->retainedSelection()->location, QStringLiteral("Room 2"));
    EXPECT_FALSE(bed.store->selectionIsStale());
    bed.answers = {browsePage({browseItem(2, 600)})};
    // A missing event does not clear the selection: the user keeps what was open, marked as stale.
    runTask(bed.store->refreshSelection(chosen.id()));
    EXPECT_TRUE(bed.store->selectionIsStale());
    EXPECT_TRUE(bed.store->retainedSelection());

    // A restart restores it, stale until confirmed; another account does not see it.
    auto again = bed.make();
    again->setOwner(QStringLiteral("ada"));
    ASSERT_TRUE(again->retainedSelection());
    EXPECT_EQ(again->retainedSelection()->location, QStringLiteral("Room 2"));
    EXPECT_TRUE(again->selectionIsStale());
    again->setOwner(QStringLiteral("bob"));
    EXPECT_FALSE(again->retainedSelection());
}

TEST(UpcomingMeetingStore, StatusRules)
{
    // Each row varies only the sources and connections; the clock and the one event stay the same.
    struct Case {
        const char *name;
        QByteArray extra;   // replaces sources and connections
        State expected;
    };
    // One event in every body, so the status cannot come from an empty list.
    const auto body = [](const QByteArray &sourcesAndConnections) {
        return QByteArray(R"({"items":[)") + browseItem(1, 600) + "]," + sourcesAndConnections + "}";
    };
    // The limit is inclusive: a sync exactly 3600 seconds ago is still fresh, one second more is
    // stale.
    const QByteArray synced = UpcomingEvent::wireDate(kStoreNow.addingSeconds(-3600)).toUtf8();
    const QByteArray old = UpcomingEvent::wireDate(kStoreNow.addingSeconds(-3601)).toUtf8();
    // An empty syncedAt leaves the member out, which means never synced and gives syncing, not
    // stale.
    const auto source = [](const char *enabled, const char *availability, const char *state, const QByteArray &syncedAt) {
        return QByteArray(R"({"id":1,"name":"W","enabled":)") + enabled + R"(,"availability":")" + availability +
               R"(","sync_state":")" + state + "\"" + (syncedAt.isEmpty() ? QByteArray() : R"(,"last_synced_at":")" + syncedAt + "\"") + "}";
    };
    // The rows also fix what outranks what. A disabled source with an error does not count, and a
    // connection that needs new consent wins over an inactive one even when listed after it.
    // Sources that exist but are all disabled give unselected; no sources and no connections give
    // disconnected.
    const Case cases[] = {
        {"ready", R"("sources":[)" + source("true", "available", "ok", synced) + R"(],"connections":[])", State::ready},
        {"synced over an hour ago", R"("sources":[)" + source("true", "available", "ok", old) + R"(],"connections":[])", State::stale},
        {"never synced", R"("sources":[)" + source("true", "available", "ok", {}) + R"(],"connections":[])", State::syncing},
        {"disabled error ignored", R"("sources":[)" + source("false", "available", "error", synced) + "," +
                                        source("true", "available", "ok", synced) + R"(],"connections":[])", State::ready},
        {"none enabled", R"("sources":[)" + source("false", "available", "ok", synced) + R"(],"connections":[])", State::unselected},
        {"error source", R"("sources":[)" + source("true", "available", "error", synced) + R"(],"connections":[])", State::partial},
        {"reconsent beats inactive", R"("sources":[],"connections":[{"id":1,"status":"inactive","discovery_state":"done"},)"
                                     R"({"id":2,"status":"needs_reconsent","discovery_state":"done"}])", State::reconnect},
        {"inactive", R"("sources":[],"connections":[{"id":1,"status":"inactive","discovery_state":"done"}])", State::disconnected},
        {"discovery pending", R"("sources":[],"connections":[{"id":1,"status":"active","discovery_state":"pending"}])", State::syncing},
        {"nothing at all", R"("sources":[],"connections":[])", State::disconnected},
    };
    // A new bed for each row, so no held page or snapshot from the row before can affect the
    // status.
    for (const Case &c : cases) {
        StoreBed bed;
        bed.store->setOwner(QStringLiteral("ada"));
        EXPECT_EQ(bed.store->status(), State::checking);
        bed.answers = {body(c.extra)};
        runTask(bed.store->load());
        EXPECT_EQ(bed.store->status(), c.expected) << c.name;
    }
    // No answer is queued, so the fetch fails as unreachable. With nothing held the status is
    // plain offline, and there is nothing that could be stale.
    StoreBed never;
    never.store->setOwner(QStringLiteral("ada"));
    runTask(never.store->load());   // offline before anything loaded
    EXPECT_EQ(never.store->status(), State::offline);
    EXPECT_FALSE(never.store->isStale());
}
