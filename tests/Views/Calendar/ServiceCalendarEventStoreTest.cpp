#include "CalendarFakes.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TableTranslator.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <map>
#include <string_view>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;
using Json = nlohmann::ordered_json;

namespace {

QString iso(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date.unixSeconds() * 1000), Qt::UTC).toString(Qt::ISODateWithMs);
}

Json item(std::int64_t id, Date start, Date end, std::int64_t source = 1)
{
    return Json{{"id", id},
                {"uid", "u" + std::to_string(id)},
                {"title", "Event " + std::to_string(id)},
                {"source_id", source},
                {"source_name", "Work"},
                {"source_kind", "google"},
                {"starts_at", iso(start).toStdString()},
                {"ends_at", iso(end).toStdString()},
                {"is_all_day", false},
                {"availability", "busy"}};
}

// One service page: its items, one synced source covering everything, and the cursor.
QByteArray page(const std::vector<Json> &items, std::optional<std::string> cursor = std::nullopt, const char *syncedAt = "2025-01-15T12:00:00Z")
{
    Json list = Json::array();
    for (const Json &i : items)
        list.push_back(i);
    Json source{{"id", 1},           {"name", "Work"},        {"enabled", true},
                {"availability", "available"}, {"sync_state", "ok"}, {"last_synced_at", syncedAt},
                {"coverage_start", "2000-01-01T00:00:00Z"}, {"coverage_end", "2100-01-01T00:00:00Z"}};
    Json body{{"items", list}, {"sources", Json::array({source})}, {"connections", Json::array()}};
    body["next_cursor"] = cursor ? Json(*cursor) : Json();
    return QByteArray::fromStdString(body.dump());
}

class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

struct Bed {
    ostrel::test::TempFolder folder;
    ReadCache disk{folder.file(QStringLiteral("read-cache"))};
    GregorianCalendar cal{QStringLiteral("Europe/Berlin")};
    Date now = at(cal, 2025, 1, 15, 12);
    CalendarEventScope scope{QStringLiteral("https://ostrel.test"), QStringLiteral("acct"), QStringLiteral("gregorian:Europe/Berlin")};
    // The events the service holds, and what each read returns instead.
    std::vector<Json> served;
    std::map<std::int64_t, int> failOnRead;   // read number -> fail
    std::vector<DateInterval> reads;
    int pagesAsked = 0;
    Gate *gate = nullptr;
    std::unique_ptr<ServiceCalendarEventStore> store;

    Bed()
    {
        ServiceCalendarEventStore::Environment env;
        env.now = [this] { return now; };
        env.calendar = [this] { return cal; };
        env.fetchPage = [this](Date start, Date end, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
            ++pagesAsked;
            if (gate)
                co_await qCoro(gate, &Gate::opened);
            if (!cursor)
                reads.push_back({start, end});
            if (failOnRead.count(std::int64_t(reads.size())))
                throw URLError(URLError::timedOut);
            std::vector<Json> inRange;
            for (const Json &i : served)
                inRange.push_back(i);
            // Two pages: the second carries the events.
            co_return cursor ? page(inRange) : page({}, "next");
        };
        store = std::make_unique<ServiceCalendarEventStore>(disk, env);
    }
    std::vector<QString> shown(const DateInterval &range) const
    {
        std::vector<QString> ids;
        for (const TaskCalendarEvent &e : store->events(range, scope))
            ids.push_back(e.id);
        return ids;
    }
};

} // namespace

TEST(ServiceCalendarEventStoreTest, ReadsEachStaleWindowOnceAndStopsAtAFailure)
{
    Bed bed;
    const Date monday = at(bed.cal, 2025, 1, 20);   // inside one window (16 January to 13 February)
    bed.served = {item(1, monday.addingSeconds(3600), monday.addingSeconds(7200))};
    const DateInterval week{monday, monday.addingSeconds(7 * 86400)};
    bed.store->setScope(bed.scope);
    QCoro::waitFor(bed.store->loadRange(week, bed.scope, false));
    ASSERT_EQ(bed.reads.size(), 1u);
    // The read is widened by a day on each side of the window.
    const DateInterval window = CalendarEventCache::windowIntervals(week, bed.cal).front();
    EXPECT_EQ(bed.reads[0].start, window.start.addingSeconds(-86400));
    EXPECT_EQ(bed.reads[0].end, window.end.addingSeconds(86400));
    EXPECT_EQ(bed.shown(week), std::vector<QString>{QStringLiteral("server:1:1")});
    EXPECT_TRUE(bed.store->isFresh(week));
    EXPECT_TRUE(bed.store->isSettled(week));
    EXPECT_EQ(bed.store->coveredSources(week, bed.scope, bed.cal), QSet<std::int64_t>{1});

    // Fresh below 300 seconds, stale at 300, and stale when the clock went back.
    for (const auto &[offset, reads] : std::vector<std::pair<double, std::size_t>>{{299, 1}, {300, 2}, {-600, 3}}) {
        bed.now = at(bed.cal, 2025, 1, 15, 12).addingSeconds(offset);
        if (offset == -600)
            bed.now = bed.now.addingSeconds(300);   // loaded at +300: the clock now reads before it
        QCoro::waitFor(bed.store->loadRange(week, bed.scope, false));
        EXPECT_EQ(bed.reads.size(), reads) << offset;
    }

    // Three windows, the second read fails: the third is not read, the second is failed.
    bed.reads.clear();
    const DateInterval quarter{window.start, window.start.addingSeconds(3 * 28 * 86400.0 - 86400)};
    bed.failOnRead = {{2, 1}};
    QCoro::waitFor(bed.store->loadRange(quarter, bed.scope, true));
    EXPECT_EQ(bed.reads.size(), 2u);
    const auto windows = CalendarEventCache::windowIntervals(quarter, bed.cal);
    EXPECT_TRUE(bed.store->hasFailed(windows[1]));
    EXPECT_FALSE(bed.store->hasFailed(windows[0]));
    EXPECT_FALSE(bed.store->isLoading(quarter));
    EXPECT_TRUE(bed.store->coveredSources(quarter, bed.scope, bed.cal).isEmpty());
    EXPECT_FALSE(bed.store->isSettled(quarter));
    // Touching a failed window at its boundary is no overlap.
    EXPECT_FALSE(bed.store->hasFailed({windows[1].start.addingSeconds(-3600), windows[1].start}));
}

TEST(ServiceCalendarEventStoreTest, OverlappingLoadsShareOneReadPerWindow)
{
    Bed bed;
    Gate gate;
    bed.gate = &gate;
    const Date day = at(bed.cal, 2025, 1, 15);
    const DateInterval range{day, day.addingSeconds(86400)};
    bed.store->setScope(bed.scope);
    // Resumes the read waiting for its next page.
    const auto openGate = [&] {
        Q_EMIT gate.opened();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    bed.store->load(range, bed.scope, false);
    bed.store->load(range, bed.scope, false);
    EXPECT_TRUE(bed.store->isLoading(range));
    openGate();   // first page of the one read
    openGate();   // its second page
    EXPECT_EQ(bed.reads.size(), 1u);
    EXPECT_FALSE(bed.store->isLoading(range));
    EXPECT_TRUE(bed.store->isFresh(range));

    // A reset while a read runs drops its result and stops the read before its second page.
    bed.store->load(range, bed.scope, true);
    const int asked = bed.pagesAsked;
    bed.store->reset();
    openGate();
    openGate();
    EXPECT_EQ(bed.pagesAsked, asked) << "no page of the old scope is asked for after the reset";
    EXPECT_FALSE(bed.store->scope());
    EXPECT_FALSE(bed.store->cacheHolds(CalendarEventCache::windows(range, bed.cal).front()));
    EXPECT_FALSE(bed.store->hasFailed(range));
}

// A caller that gives up (the calendar moved to another period) stops its load before the next
// window; the window already being read finishes and is kept.
TEST(ServiceCalendarEventStoreTest, ACancelledLoadReadsNoFurtherWindow)
{
    Bed bed;
    Gate gate;
    bed.gate = &gate;
    const auto openGate = [&] {
        Q_EMIT gate.opened();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const DateInterval first = CalendarEventCache::windowIntervals({at(bed.cal, 2025, 1, 20), at(bed.cal, 2025, 1, 21)}, bed.cal).front();
    const DateInterval quarter{first.start, first.start.addingSeconds(3 * 28 * 86400.0 - 86400)};
    const auto windows = CalendarEventCache::windowIntervals(quarter, bed.cal);
    ASSERT_EQ(windows.size(), 3u);
    bed.store->setScope(bed.scope);
    CancellationSource caller;
    bed.store->load(quarter, bed.scope, false, caller.token());
    ASSERT_TRUE(bed.store->isLoading(windows[0]));
    caller.cancel();
    openGate();   // the first window's two pages
    openGate();
    for (int i = 0; i < 4; ++i)
        openGate();   // nothing else is waiting for pages
    EXPECT_EQ(bed.reads.size(), 1u);
    EXPECT_TRUE(bed.store->isFresh(windows[0])) << "the running read is kept";
    EXPECT_FALSE(bed.store->isLoading(quarter));
    EXPECT_FALSE(bed.store->hasFailed(quarter));
    EXPECT_FALSE(bed.store->cacheHolds(windows[1].start));
}

// A load waiting for a window that another load reads: settles that arrive together while the
// window is still being read wake it once, it waits on, and it ends with the read.
TEST(ServiceCalendarEventStoreTest, AWaitingLoadSurvivesSettlesThatArriveTogether)
{
    Bed bed;
    Gate gate;
    bed.gate = &gate;
    const Date day = at(bed.cal, 2025, 1, 15);
    const DateInterval range{day, day.addingSeconds(86400)};
    bed.store->setScope(bed.scope);
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    bed.store->load(range, bed.scope, false);
    bool waitedDone = false;
    [](ServiceCalendarEventStore *store, DateInterval range, CalendarEventScope scope, bool *done) -> QCoro::Task<> {
        co_await store->loadRange(range, scope, false);
        *done = true;
    }(bed.store.get(), range, bed.scope, &waitedDone);
    Q_EMIT bed.store->windowSettled();
    Q_EMIT bed.store->windowSettled();
    settle();
    EXPECT_FALSE(waitedDone) << "the window is still being read";
    EXPECT_TRUE(bed.store->isLoading(range));
    Q_EMIT gate.opened();
    settle();
    Q_EMIT gate.opened();
    settle();
    EXPECT_TRUE(waitedDone);
    EXPECT_EQ(bed.reads.size(), 1u);
    EXPECT_TRUE(bed.store->isFresh(range));
}

TEST(ServiceCalendarEventStoreTest, SavedReadsShowAtOnceAfterARestart)
{
    Bed bed;
    const Date day = at(bed.cal, 2025, 1, 15);
    const DateInterval range{day, day.addingSeconds(86400)};
    bed.served = {item(7, day.addingSeconds(9 * 3600), day.addingSeconds(10 * 3600))};
    bed.store->setScope(bed.scope);
    QCoro::waitFor(bed.store->loadRange(range, bed.scope, false));

    // A new store over the same disk: the window is back without a read, with its load time.
    ServiceCalendarEventStore::Environment env;
    env.now = [&] { return bed.now; };
    env.calendar = [&] { return bed.cal; };
    env.fetchPage = [](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> {
        throw URLError(URLError::timedOut);
        co_return QByteArray();
    };
    ServiceCalendarEventStore restarted(bed.disk, env);
    const QUuid before = restarted.projectionRevision();
    restarted.setScope(bed.scope);
    EXPECT_NE(restarted.projectionRevision(), before);
    std::vector<QString> ids;
    for (const TaskCalendarEvent &e : restarted.events(range, bed.scope))
        ids.push_back(e.id);
    EXPECT_EQ(ids, std::vector<QString>{QStringLiteral("server:1:7")});
    EXPECT_TRUE(restarted.isFresh(range));
    // The same scope again changes nothing; another calendar key is another scope.
    const QUuid settled = restarted.projectionRevision();
    restarted.setScope(bed.scope);
    EXPECT_EQ(restarted.projectionRevision(), settled);
    CalendarEventScope other = bed.scope;
    other.calendar = QStringLiteral("gregorian:UTC");
    EXPECT_TRUE(restarted.events(range, other).empty());

    // Offline: the read fails, the saved events stay.
    bed.now = bed.now.addingSeconds(900);
    QCoro::waitFor(restarted.loadRange(range, bed.scope, false));
    EXPECT_TRUE(restarted.hasFailed(range));
    EXPECT_EQ(restarted.events(range, bed.scope).size(), 1u);
}

// A change of the connected calendars forgets what was read for the account, so switching back to
// its scope restores nothing a removed calendar left behind.
TEST(ServiceCalendarEventStoreTest, ForgottenReadsAreNotRestoredWithTheScope)
{
    Bed bed;
    const Date day = at(bed.cal, 2025, 1, 15);
    const DateInterval range{day, day.addingSeconds(86400)};
    bed.served = {item(7, day.addingSeconds(9 * 3600), day.addingSeconds(10 * 3600))};
    bed.store->setScope(bed.scope);
    QCoro::waitFor(bed.store->loadRange(range, bed.scope, false));
    ASSERT_EQ(bed.store->events(range, bed.scope).size(), 1u);

    bed.store->forgetStoredRanges(bed.scope);
    bed.store->reset();
    bed.store->setScope(bed.scope);
    EXPECT_TRUE(bed.store->events(range, bed.scope).empty());
    EXPECT_FALSE(bed.store->isFresh(range));
}

TEST(ServiceCalendarEventStoreTest, RestoreSkipsUnreadableAndIncompleteSaves)
{
    Bed bed;
    const Date day = at(bed.cal, 2025, 1, 20);
    const DateInterval range{day, day.addingSeconds(86400)};
    const auto windows = CalendarEventCache::windowIntervals({day, day.addingSeconds(40 * 86400.0)}, bed.cal);
    ASSERT_EQ(windows.size(), 2u);
    const CalendarRangeReader::Scope disk{bed.scope.server, bed.scope.account};
    const Json early = item(1, day.addingSeconds(3600), day.addingSeconds(7200));
    const Json late = item(2, day.addingSeconds(3600), day.addingSeconds(7200));
    CalendarRangeReader::store({disk, windows[0], bed.now, {page({late})}}, bed.disk);
    Json broken = item(3, windows[1].start.addingSeconds(3600), windows[1].start.addingSeconds(7200));
    broken["starts_at"] = "soon";
    CalendarRangeReader::store({disk, windows[1], bed.now, {page({broken})}}, bed.disk);
    bed.store->setScope(bed.scope);
    EXPECT_EQ(bed.shown(range), std::vector<QString>{QStringLiteral("server:1:2")});
    EXPECT_FALSE(bed.store->cacheHolds(windows[1].start)) << "an undecodable save is skipped";

    ServiceCalendarEventStore::Environment env;
    env.calendar = [&] { return bed.cal; };
    ostrel::test::TempFolder other;
    ReadCache otherDisk{other.file(QStringLiteral("read-cache"))};
    CalendarRangeReader::store({disk, windows[0], bed.now, {page({early}, "more")}}, otherDisk);
    ServiceCalendarEventStore incomplete(otherDisk, env);
    incomplete.setScope(bed.scope);
    EXPECT_FALSE(incomplete.cacheHolds(windows[0].start)) << "a read that stopped before its last page";
}

TEST(ServiceCalendarEventStoreTest, SourceStateDecidesWhatShowsAndWhatIsGone)
{
    Bed bed;
    const Date day = at(bed.cal, 2025, 1, 15);
    const DateInterval range{day, day.addingSeconds(86400)};
    const Date seen = bed.now.addingSeconds(-60);
    bed.served = {item(1, day.addingSeconds(3600), day.addingSeconds(3600)), item(2, day.addingSeconds(7200), day.addingSeconds(9000))};
    bed.store->setScope(bed.scope);
    QCoro::waitFor(bed.store->loadRange(range, bed.scope, false));
    EXPECT_FALSE(bed.store->needsSourceRefresh());

    // A zero-length event is still held and not gone; a vanished one is confirmed gone.
    TaskCalendarEvent vanished = event(QStringLiteral("server:1:9"), day.addingSeconds(3600), day.addingSeconds(3600));
    vanished.sourceID = 1;
    EXPECT_TRUE(bed.store->confirmsRemoval(vanished, seen, {}));
    EXPECT_FALSE(bed.store->confirmsRemoval(vanished, bed.now, {})) << "read before it was last seen";
    const auto alsoShown = [&](const std::vector<TaskCalendarEvent> &, const DateInterval &) { return std::vector{vanished}; };
    EXPECT_FALSE(bed.store->confirmsRemoval(vanished, seen, alsoShown));

    // Synced 1,800 seconds ago is recent enough; 1,801 is not.
    bed.now = at(bed.cal, 2025, 1, 15, 13).addingSeconds(1800);   // the page says 12:00 UTC, 13:00 in Berlin
    EXPECT_FALSE(bed.store->needsSourceRefresh());
    bed.now = bed.now.addingSeconds(1);
    EXPECT_TRUE(bed.store->needsSourceRefresh());

    // The source switched off: its events disappear at once and count as gone.
    CalendarRangeReader::Envelope envelope = *bed.store->sourceEnvelope();
    envelope.sources[0].enabled = false;
    bed.store->setSourceEnvelope(envelope);
    EXPECT_TRUE(bed.shown(range).empty());
    TaskCalendarEvent held = event(QStringLiteral("server:1:2"), day.addingSeconds(7200), day.addingSeconds(9000));
    held.sourceID = 1;
    EXPECT_TRUE(bed.store->confirmsRemoval(held, seen, {}));
    EXPECT_FALSE(bed.store->needsSourceRefresh()) << "disabled sources are not waited for";
}

TEST(ServiceCalendarEventStoreTest, StatusLineNamesTheWorstSourceState)
{
    using Source = CalendarRangeReader::Source;
    using Connection = CalendarRangeReader::Connection;
    const auto source = [](bool enabled, QString sync, std::optional<QString> synced = QStringLiteral("2025-01-15T11:00:00Z"),
                           QString availability = QStringLiteral("available")) {
        Source s;
        s.id = 1;
        s.enabled = enabled;
        s.syncState = std::move(sync);
        s.lastSyncedAt = std::move(synced);
        s.availability = std::move(availability);
        return s;
    };
    const auto connection = [](QString status, QString discovery = QStringLiteral("done")) {
        return Connection{1, std::move(status), std::move(discovery)};
    };
    const QString reconsent = QStringLiteral("Sign in again in Calendar settings to resume calendar updates.");
    const QString failed = QStringLiteral("Some calendars couldn't update. Review their status in Calendar settings.");
    const QString updating = QStringLiteral("Calendar updates are in progress\u2026");
    struct Case {
        std::vector<Source> sources;
        std::vector<Connection> connections;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        // A reconsent listed after another inactive connection still wins.
        {{source(true, "ok")}, {connection("revoked"), connection("needs_reconsent")}, reconsent},
        {{source(true, "ok")}, {connection("revoked")}, QStringLiteral("A calendar account is disconnected.")},
        {{source(true, "error")}, {connection("active")}, failed},
        {{source(true, "ok", std::nullopt, "unavailable")}, {}, failed},
        {{source(true, "ok")}, {connection("active", "error")}, failed},
        {{source(false, "error")}, {}, QStringLiteral("No calendars are selected. Choose calendars in Calendar settings.")},
        {{source(true, "pending")}, {}, updating},
        {{source(true, "ok", std::nullopt)}, {}, updating},
        {{source(true, "ok")}, {connection("active", "pending")}, updating},
        {{}, {connection("active")}, std::nullopt},
        {{source(true, "ok")}, {connection("active")}, std::nullopt},
    };
    Bed bed;
    EXPECT_EQ(bed.store->statusMessage(), std::nullopt) << "no envelope yet";
    for (const Case &c : cases) {
        CalendarRangeReader::Envelope envelope;
        envelope.sources = c.sources;
        envelope.connections = c.connections;
        bed.store->setSourceEnvelope(envelope);
        EXPECT_EQ(bed.store->statusMessage(), c.expected) << c.expected.value_or(QStringLiteral("(none)")).toStdString();
    }
}

// The status lines reach the person through the catalogue. The texts are looked up once per
// process: the case runs in a fresh child with the translation installed first.
TEST(ServiceCalendarEventStore, ItsStatusLinesComeThroughTheCatalogue)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = ostrel::test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ServiceCalendarEventStore.ItsStatusLinesComeThroughTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    const QString updating = QStringLiteral("Kalender werden aktualisiert\u2026");
    const QString failed = QStringLiteral("Einige Kalender wurden nicht aktualisiert.");
    const test::TableTranslator translator({{"Calendar updates are in progress\u2026", updating},
                                            {"Some calendars couldn't update. Review their status in Calendar settings.", failed}});
    Bed bed;
    CalendarRangeReader::Source source;
    source.id = 1;
    source.enabled = true;
    source.availability = QStringLiteral("available");
    for (const auto &[sync, expected] : {std::pair{QStringLiteral("pending"), updating}, std::pair{QStringLiteral("error"), failed}}) {
        source.syncState = sync;
        CalendarRangeReader::Envelope envelope;
        envelope.sources = {source};
        bed.store->setSourceEnvelope(envelope);
        EXPECT_EQ(bed.store->statusMessage(), expected) << sync.toStdString();
    }
}

namespace {

CalendarEventWrite write(const char *operation, const char *state, std::int64_t version = 1, std::optional<bool> projecting = std::nullopt)
{
    CalendarEventWrite w;
    w.id = 1;
    w.operationID = QString::fromLatin1(operation);
    w.sourceID = 1;
    w.objectID = QStringLiteral("7F1C2E3A-1111-4222-8333-944455556666");
    w.state = QString::fromLatin1(state);
    w.version = version;
    w.projectionPending = projecting;
    w.request = "{}";
    return w;
}

std::vector<QString> states(const std::vector<CalendarEventWrite> &writes)
{
    std::vector<QString> result;
    for (const CalendarEventWrite &w : writes)
        result.push_back(w.operationID + QLatin1Char('=') + w.state);
    return result;
}

// The sources' accounts are read at most once per 300 seconds of the store's clock, one read at a
// time; a read that lands after the scope changed (another account signed in) labels nothing.
TEST(ServiceCalendarEventStoreTest, SourceAccountsAreFreshForAWhileReadOnceAndKeptToTheirScope)
{
    Bed bed;
    int reads = 0;
    Gate gate;
    bool held = false;
    QString provider = QStringLiteral("google");
    const auto reader = [&]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        ++reads;
        const QString answer = provider;
        if (held)
            co_await qCoro(&gate, &Gate::opened);
        CalendarSourceOut linked;
        linked.id = 7;
        linked.connection = CalendarConnectionRef{QStringLiteral("a@example.com"), 1, OAuthProvider(answer), ConnectionState(QStringLiteral("active"))};
        CalendarSourceOut plain;
        plain.id = 8;
        co_return std::vector<CalendarSourceOut>{linked, plain};
    };
    const auto refresh = [&](bool force) { QCoro::waitFor(bed.store->refreshSourceAccounts(force, reader)); };

    refresh(false);
    EXPECT_EQ(reads, 0) << "no scope, no read";
    bed.store->setScope(bed.scope);
    refresh(false);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(bed.store->sourceProviders(), (QHash<std::int64_t, QString>{{7, QStringLiteral("google")}}));
    bed.now = bed.now.addingSeconds(299);
    refresh(false);
    EXPECT_EQ(reads, 1) << "fresh for 300 seconds";
    refresh(true);
    EXPECT_EQ(reads, 2) << "unless forced";
    bed.now = bed.now.addingSeconds(301);
    refresh(false);
    EXPECT_EQ(reads, 3);

    // A call while a read runs starts none and waits for the running read, which brings the
    // answer: it does not end early with the labels not read yet.
    held = true;
    provider = QStringLiteral("caldav");
    auto first = bed.store->refreshSourceAccounts(true, reader);
    auto second = bed.store->refreshSourceAccounts(true, reader);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 4);
    EXPECT_FALSE(second.isReady()) << "the second call ended before the read it relies on";
    QTimer::singleShot(0, &gate, &Gate::opened);
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(bed.store->sourceProviders(), (QHash<std::int64_t, QString>{{7, QStringLiteral("caldav")}}));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(reads, 4);
    provider = QStringLiteral("google");

    // Another account's scope arrives while the old one's read is out: its answer is dropped.
    auto late = bed.store->refreshSourceAccounts(true, reader);
    provider = QStringLiteral("msgraph");
    CalendarEventScope other = bed.scope;
    other.account = QStringLiteral("someone-else");
    bed.store->setScope(other);
    EXPECT_TRUE(bed.store->sourceAccounts().isEmpty());
    QTimer::singleShot(0, &gate, &Gate::opened);
    QCoro::waitFor(std::move(late));
    EXPECT_TRUE(bed.store->sourceAccounts().isEmpty()) << "the old account's read labelled the new one's calendars";
    held = false;
    refresh(false);
    EXPECT_EQ(bed.store->sourceProviders(), (QHash<std::int64_t, QString>{{7, QStringLiteral("msgraph")}}));
}

struct WritesBed : Bed {
    std::optional<QString> owner = QStringLiteral("scope-a");
    std::vector<std::vector<CalendarEventWrite>> answers;   // one per read; the last repeats
    int writeReads = 0;
    std::function<void()> duringRead;
    std::vector<double> waits;
    std::vector<server::EventMutation> queued;   // the outbox's event writes
    int settled = 0;
    ScopedObserver observer{NotificationCenter::defaultCenter(), QStringLiteral("ostrel.calendarEventsChanged"),
                                  [this](const Notification &) { ++settled; }};

    WritesBed()
    {
        ServiceCalendarEventStore::Environment env;
        env.now = [this] { return now; };
        env.calendar = [this] { return cal; };
        env.owner = [this] { return owner; };
        env.readWrites = [this]() -> QCoro::Task<std::vector<CalendarEventWrite>> {
            const std::size_t index = std::min<std::size_t>(std::size_t(writeReads++), answers.size() - 1);
            if (duringRead)
                std::exchange(duringRead, nullptr)();
            co_return answers[index];
        };
        env.wait = [this](double seconds) -> QCoro::Task<> {
            waits.push_back(seconds);
            co_return;
        };
        env.queuedWrites = [this] { return queued; };
        store = std::make_unique<ServiceCalendarEventStore>(disk, env);
    }
    void saveList(const std::vector<CalendarEventWrite> &list)
    {
        disk.write(CalendarEventWrite::encodeList(list), ReadCache::Kind::calendarEventWrite, QStringLiteral("list:") + *owner);
    }
};

} // namespace

TEST(ServiceCalendarEventStoreTest, PendingWritesArePolledWithBackOffUntilTheySettle)
{
    WritesBed bed;
    bed.saveList({write("op1", "pending")});
    // Pending for nine reads, then synced but not yet in the reads, then done.
    for (int i = 0; i < 9; ++i)
        bed.answers.push_back({write("op1", "pending")});
    bed.answers.push_back({write("op1", "synced", 2, true)});
    bed.answers.push_back({write("op1", "synced", 3, false)});
    bed.store->refreshEventWrites(true, false);
    const std::vector<double> expected{3, 4.8, 7.68, 12.288, 19.6608, 31.45728, 50.331648, 60, 60, 60};
    ASSERT_EQ(bed.waits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(bed.waits[i], expected[i], 1e-9) << i;
    EXPECT_EQ(bed.settled, 2) << "synced while projecting, then projected: one notice each";
    EXPECT_EQ(states(bed.store->currentEventWrites()), std::vector<QString>{QStringLiteral("op1=synced")});
    EXPECT_FALSE(bed.store->isRefreshingWrites());

    // Settled and read 299 seconds ago: nothing; at 300: one read.
    const int reads = bed.writeReads;
    bed.now = bed.now.addingSeconds(299);
    bed.store->refreshEventWrites(true, false);
    EXPECT_EQ(bed.writeReads, reads);
    bed.now = bed.now.addingSeconds(1);
    bed.store->refreshEventWrites(true, false);
    EXPECT_EQ(bed.writeReads, reads + 1);
    EXPECT_EQ(bed.settled, 2);
}

// The pages of a window and the service's account of each event write are copies of what the
// service holds, read again if lost: replaced whole, without waiting for the disk on the window's
// thread each time.
TEST(ServiceCalendarEventStoreTest, WhatTheServiceHoldsIsStoredWithoutAFlush)
{
    int flushes = 0;
    AtomicFileFaults::set([&](const char *step, const QString &) {
        flushes += std::string_view(step) == "flush";
        return false;
    });
    {
        Bed bed;
        const Date day = at(bed.cal, 2025, 1, 15);
        const DateInterval range{day, day.addingSeconds(86400)};
        bed.served = {item(7, day.addingSeconds(9 * 3600), day.addingSeconds(10 * 3600))};
        bed.store->setScope(bed.scope);
        QCoro::waitFor(bed.store->loadRange(range, bed.scope, false));
        EXPECT_FALSE(bed.disk.ids(ReadCache::Kind::calendarRange).isEmpty());
    }
    EXPECT_EQ(flushes, 0) << "a window's pages";
    flushes = 0;
    {
        WritesBed bed;
        AtomicFileFaults::clear();
        bed.saveList({write("op1", "pending")});
        AtomicFileFaults::set([&](const char *step, const QString &) {
            flushes += std::string_view(step) == "flush";
            return false;
        });
        bed.answers = {{write("op1", "pending")}, {write("op1", "synced", 2, false)}};
        bed.store->refreshEventWrites(true, false);
        EXPECT_EQ(bed.writeReads, 2);
        EXPECT_EQ(states(bed.store->currentEventWrites()), std::vector<QString>{QStringLiteral("op1=synced")});
        EXPECT_TRUE(bed.disk.data(ReadCache::Kind::calendarEventWrite, QStringLiteral("scope-aop1")));
    }
    AtomicFileFaults::clear();
    EXPECT_EQ(flushes, 0) << "the polled event writes";
}

TEST(ServiceCalendarEventStoreTest, MergeKeepsLocalWritesAndDropsOnesTheServiceFinished)
{
    WritesBed bed;
    // A failed write starts a read but does not keep polling.
    bed.saveList({write("gone", "pending"), write("failing", "failed")});
    bed.answers = {{write("failing", "failed")}};
    bed.store->refreshEventWrites(true, false);
    EXPECT_EQ(bed.writeReads, 1);
    EXPECT_TRUE(bed.waits.empty());
    // "gone" was known unchanged when the read began and the service no longer lists it.
    EXPECT_EQ(states(bed.store->currentEventWrites()), std::vector<QString>{QStringLiteral("failing=failed")});

    // A write queued while a read runs (on disk, not in the before-list nor the answer) stays.
    bed.answers = {{write("failing", "failed")}};
    bed.duringRead = [&] { bed.saveList({write("failing", "failed"), write("fresh", "failed")}); };
    bed.now = bed.now.addingSeconds(400);
    bed.store->refreshEventWrites(true, true);
    EXPECT_EQ(states(bed.store->currentEventWrites()), (std::vector<QString>{QStringLiteral("failing=failed"), QStringLiteral("fresh=failed")}));

    // Another account signed in: none of the first account's writes show.
    bed.owner = QStringLiteral("scope-b");
    EXPECT_TRUE(bed.store->currentEventWrites().empty());
    // Inactive: nothing read, the list kept.
    bed.store->refreshEventWrites(false, true);
    EXPECT_EQ(bed.writeReads, 2);
    bed.owner = QStringLiteral("scope-a");
    EXPECT_EQ(bed.store->currentEventWrites().size(), 2u);
}

#include "ServiceCalendarEventStoreTest.moc"

TEST(ServiceCalendarEventStoreTest, QueuedEventWritesShowOverTheEventsAtOnce)
{
    WritesBed bed;
    const QByteArray request = R"({"operation_id":"q1","source_id":1,"action":"update","fields":{"title":"Planning",)"
                               R"("starts_at":"2025-01-21T08:00:00Z","ends_at":"2025-01-21T09:00:00Z","time_zone":"UTC",)"
                               R"("is_all_day":false,"location":"","description":"","guests":[],"availability":"free",)"
                               R"("visibility":"private","conference":"keep"}})";
    bed.queued = {server::EventMutation{QStringLiteral("scope-a"), QStringLiteral("q1"), request}};
    const Date monday = at(bed.cal, 2025, 1, 20);
    const DateInterval week{monday, monday.addingSeconds(7 * 86400)};
    const std::vector<TaskCalendarEvent> shown = bed.store->projectPendingWrites({}, week);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, QStringLiteral("event-write:q1"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Planning"));
    bed.queued.clear();
    EXPECT_TRUE(bed.store->projectPendingWrites({}, week).empty());
}

// A series cancelled from one occurrence stays shown while the cancellation waits (as its sheet
// says), and leaves the grid as soon as the service has carried it out, before the windows read
// earlier are read again; one that fails never took anything off.
TEST(ServiceCalendarEventStoreTest, ACancelledSeriesLeavesOnceTheServiceHasCarriedItOut)
{
    WritesBed bed;
    const QUuid series = QUuid::fromString(QStringLiteral("5b1c2e3a-1111-4222-8333-944455556666"));
    const Date monday = at(bed.cal, 2025, 1, 20);
    const DateInterval week{monday, monday.addingSeconds(7 * 86400)};
    const auto occurrence = [&](const char *id, std::int64_t serverID, std::int64_t source, std::optional<QUuid> ofSeries, int day) {
        TaskCalendarEvent e = event(QString::fromLatin1(id), monday.addingSeconds(day * 86400 + 9 * 3600), monday.addingSeconds(day * 86400 + 10 * 3600));
        e.sourceID = source;
        e.serverID = serverID;
        if (ofSeries)
            e.meetingIdentity = CalendarMeetingIdentity{QUuid::createUuid(), ofSeries, CalendarMeetingIdentity::Resolution::resolved};
        return e;
    };
    // Two occurrences of the series, an event of its own, and one of another calendar that
    // happens to name the same series.
    const std::vector<TaskCalendarEvent> events{occurrence("first", 10, 1, series, 0), occurrence("second", 11, 1, series, 1),
                                                occurrence("single", 12, 1, std::nullopt, 2), occurrence("elsewhere", 13, 2, series, 3)};
    const auto shown = [&] {
        QStringList ids;
        for (const TaskCalendarEvent &e : bed.store->projectPendingWrites(events, week))
            ids << e.id;
        ids.sort();
        return ids;
    };
    const QStringList all{"elsewhere", "first", "second", "single"};
    const QStringList afterSeries{"elsewhere", "single"};
    const QByteArray cancelSeries = R"({"action":"cancel","event_id":11,"notify_guests":true,"operation_id":"c1","scope":"series",)"
                                    R"("series_id":"5b1c2e3a-1111-4222-8333-944455556666","source_id":1})";

    bed.queued = {server::EventMutation{QStringLiteral("scope-a"), QStringLiteral("c1"), cancelSeries}};
    EXPECT_EQ(shown(), all) << "still in the outbox";

    // Delivered: the service's record of it, as the outbox left it on disk, decides (the service
    // is out of reach here, so the disk copy is what the store holds).
    bed.queued.clear();
    const auto unreachable = [] { throw URLError(URLError::timedOut); };
    for (const auto &[state, expected] : std::vector<std::pair<const char *, QStringList>>{
             {"pending", all}, {"cancel_pending", all}, {"paused", all}, {"failed", all}, {"conflict", all},
             {"deleted", afterSeries}, {"synced", afterSeries}}) {
        CalendarEventWrite record = write("c1", state);
        record.request = cancelSeries;
        bed.saveList({record});
        bed.duringRead = unreachable;
        bed.store->refreshEventWrites(true, true);
        EXPECT_EQ(shown(), expected) << state;
    }

    // One event cancelled alone takes only itself off; a finished edit changes nothing.
    CalendarEventWrite single = write("c2", "deleted");
    single.request = R"({"action":"cancel","event_id":12,"operation_id":"c2","scope":"single","source_id":1})";
    CalendarEventWrite edited = write("e1", "synced");
    edited.request = R"({"action":"update","event_id":10,"operation_id":"e1","source_id":1,"fields":{}})";
    bed.saveList({single, edited});
    bed.duringRead = unreachable;
    bed.store->refreshEventWrites(true, true);
    EXPECT_EQ(shown(), (QStringList{"elsewhere", "first", "second"}));
}
