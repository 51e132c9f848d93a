// The calendar model: gathering from its sources, load status, the desktop cache's freshness,
// the card closing with its period, the day flash and searched events.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace model_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct World {
    Date now = at(cal, 2026, 6, 10, 8);
    std::optional<QString> owner = QStringLiteral("scope");
    bool signedIn = true;
    std::optional<QString> account = QStringLiteral("acct");
    std::array<std::int64_t, 3> counters{1, 1, 1};
    std::int64_t sessionRevision = 1;
    QStringList watchedSetting{QStringLiteral("cal-a")};
    std::map<QString, std::int64_t> choices;
    std::function<void()> outboxMoved;

    TasksCalendarModel::Environment environment()
    {
        TasksCalendarModel::Environment env;
        env.now = [this] { return now; };
        env.calendar = [] { return cal; };
        env.owner = [this] { return owner; };
        env.signedIn = [this] { return signedIn; };
        env.accountID = [this] { return account; };
        env.serverURL = [] { return QStringLiteral("http://127.0.0.1:8443"); };
        env.demo = [] { return false; };
        env.desktopCalendarsEnabled = [] { return true; };
        env.watchedSettingIDs = [this] { return watchedSetting; };
        env.outboxCounters = [this] { return counters; };
        env.watchOutbox = [this](QObject *, std::function<void()> moved) { outboxMoved = std::move(moved); };
        env.workSessionRevision = [this] { return sessionRevision; };
        env.sourceChoices = [this](const std::optional<QString> &) { return choices; };
        env.allowsRefresh = [] { return true; };
        return env;
    }
};

struct Fixture : ::testing::Test {
    World world;
    FakeEventStore store;
    FakeCalendarService desktop;
    TasksCalendarModel model{world.environment()};

    void SetUp() override
    {
        desktop.watched = {QStringLiteral("cal-a")};
        model.setAnchorDate(at(cal, 2026, 6, 10, 12));   // week of Mon Jun 8
        model.setSources(&store, &desktop, nullptr);
    }
    QStringList eventIDs()
    {
        QStringList ids;
        for (const TaskCalendarEvent &e : model.periodEvents())
            ids << e.id;
        return ids;
    }
    static TaskCalendarEvent desktopEvent(QString id, Date start, Date end, QString calendarID = QStringLiteral("cal-a"))
    {
        TaskCalendarEvent e = event(std::move(id), start, end);
        e.macCalendarID = std::move(calendarID);
        return e;
    }
    static TaskCalendarEvent serverEvent(QString id, Date start, Date end, std::int64_t source = 7)
    {
        TaskCalendarEvent e = event(std::move(id), start, end);
        e.sourceID = source;
        e.serverID = 1;
        return e;
    }
};

TEST_F(Fixture, GathersDesktopServerAndSearchedEvents)
{
    desktop.desktopEvents = {desktopEvent("mac:1", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10))};
    store.stored = {serverEvent("s1", at(cal, 2026, 6, 9, 8), at(cal, 2026, 6, 9, 9))};
    model.requestRefresh(true);
    EXPECT_EQ(eventIDs(), QStringList({"s1", "mac:1"}));

    // A searched event shows before the stores have it; not twice, not outside the period, not
    // from an unwatched calendar, not for another account.
    const auto search = [&](TaskCalendarEvent e, std::optional<QString> owner = QStringLiteral("scope")) {
        model.setSearchSnapshot(CalendarSearchSelection{QUuid::createUuid(), std::move(e), std::move(owner)});
        return eventIDs();
    };
    EXPECT_EQ(search(serverEvent("found", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))), QStringList({"s1", "mac:1", "found"}));
    EXPECT_EQ(search(serverEvent("s1", at(cal, 2026, 6, 9, 8), at(cal, 2026, 6, 9, 9))), QStringList({"s1", "mac:1"}));
    EXPECT_EQ(search(serverEvent("next-week", at(cal, 2026, 6, 18, 9), at(cal, 2026, 6, 18, 10))), QStringList({"s1", "mac:1"}));
    EXPECT_EQ(search(desktopEvent("mac:x", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10), "cal-z")), QStringList({"s1", "mac:1"}));
    EXPECT_EQ(search(event("mac:y", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))), QStringList({"s1", "mac:1"}));
    EXPECT_EQ(search(serverEvent("other", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10)), QStringLiteral("someone-else")),
              QStringList({"s1", "mac:1"}));
    // A desktop event the fully covering cache no longer holds (deleted on the desktop) is not shown.
    EXPECT_EQ(search(desktopEvent("mac:gone", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))), QStringList({"s1", "mac:1"}));

    // Signed out: desktop events only, and never the searched one.
    world.signedIn = false;
    EXPECT_EQ(search(serverEvent("found", at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))), QStringList({"mac:1"}));
}

// Showing the page reloads the pending writes, the sessions and the events, each of which
// announces itself as the program's stores do: the widgets hear one change for all of it (each
// change rebuilds the grid over every task), and a change after it at once.
TEST(CalendarModelSources, ShowingThePageAnnouncesItsWholeReloadAsOneChange)
{
    struct AnnouncingStore : FakeEventStore {
        void refreshEventWrites(bool flush, bool force) override
        {
            FakeEventStore::refreshEventWrites(flush, force);
            Q_EMIT changed();
        }
    };
    struct AnnouncingPlanning : FakePlanning {
        void reload() override
        {
            FakePlanning::reload();
            Q_EMIT changed();
        }
    };
    World world;
    AnnouncingStore store;
    AnnouncingPlanning planning;
    TasksCalendarModel model(world.environment());
    model.setAnchorDate(at(cal, 2026, 6, 10, 12));
    model.setSources(&store, nullptr, &planning);
    model.setHostActive(false);
    const int writeRefreshes = store.writeRefreshes;
    const int reloads = planning.reloads;
    QSignalSpy changes(&model, &TasksCalendarModel::changed);
    model.setHostActive(true);
    EXPECT_GT(store.writeRefreshes, writeRefreshes);
    EXPECT_GT(planning.reloads, reloads);
    EXPECT_EQ(changes.count(), 1);
    Q_EMIT store.changed();
    EXPECT_EQ(changes.count(), 2);
    Q_EMIT planning.changed();
    EXPECT_EQ(changes.count(), 3);
    model.setHostActive(false);
    EXPECT_EQ(changes.count(), 4);
}

// The store polls pending writes only while the program is in use: going inactive tells it so,
// which stops a poll that runs; coming back asks again as active.
TEST(CalendarModelSources, WritePollingPausesWhileTheProgramIsInactive)
{
    World world;
    FakeEventStore store;
    TasksCalendarModel model(world.environment());
    model.setAnchorDate(at(cal, 2026, 6, 10, 12));
    model.setSources(&store, nullptr, nullptr);
    store.writeRefreshActive.clear();
    model.setAppActive(false);
    EXPECT_EQ(store.writeRefreshActive, std::vector<bool>{false});
    model.setAppActive(true);
    ASSERT_FALSE(store.writeRefreshActive.empty());
    EXPECT_TRUE(store.writeRefreshActive.back());
    store.writeRefreshActive.clear();
    model.setHostActive(false);
    EXPECT_EQ(store.writeRefreshActive, std::vector<bool>{false});
}

TEST(CalendarModelSources, ADesktopSourceAttachedLaterIsReadAtOnce)
{
    World world;
    TasksCalendarModel model(world.environment());
    model.setAnchorDate(at(cal, 2026, 6, 10, 12));   // a refresh with no desktop source yet
    FakeCalendarService desktop;
    desktop.watched = {QStringLiteral("cal-a")};
    desktop.desktopEvents = {Fixture::desktopEvent("mac:1", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10))};
    model.setSources(nullptr, &desktop, nullptr);
    ASSERT_EQ(model.periodEvents().size(), 1u);
    EXPECT_EQ(model.periodEvents()[0].id, QStringLiteral("mac:1"));
}

TEST_F(Fixture, MappedCalendarShowsOnceAndHiddenSourcesGo)
{
    world.choices = {{QStringLiteral("cal-a"), 7}};
    desktop.desktopEvents = {desktopEvent("mac:1", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10))};
    store.stored = {serverEvent("s1", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10))};
    model.requestRefresh(true);
    EXPECT_EQ(eventIDs(), QStringList({"mac:1"})) << "service copy not loaded for the span: the desktop's";
    store.covered = {7};
    store.revision = QUuid::createUuid();
    EXPECT_EQ(eventIDs(), QStringList({"s1"})) << "service copy loaded: the service's";

    store.covered.clear();
    store.revision = QUuid::createUuid();
    model.setPreferences(CalendarWorkspacePreferences{{QStringLiteral("mac:cal-a")}, true, true});
    EXPECT_TRUE(eventIDs().isEmpty());
    store.stored.push_back(serverEvent("s2", at(cal, 2026, 6, 9, 11), at(cal, 2026, 6, 9, 12), 8));
    store.stored.push_back(event("plain", at(cal, 2026, 6, 9, 13), at(cal, 2026, 6, 9, 14)));
    store.revision = QUuid::createUuid();
    model.setPreferences(CalendarWorkspacePreferences{{QStringLiteral("server:8")}, true, true});
    EXPECT_EQ(eventIDs(), QStringList({"mac:1", "plain"}));
}

TEST_F(Fixture, EqualInputsGatherOnceAndInactiveKeepsTheLastList)
{
    store.stored = {serverEvent("s1", at(cal, 2026, 6, 9, 8), at(cal, 2026, 6, 9, 9))};
    model.requestRefresh();
    model.periodEvents();
    const std::size_t gathered = model.gatherCount();
    model.periodEvents();
    model.overviewContent();
    model.overviewContent();
    EXPECT_EQ(model.gatherCount(), gathered);
    EXPECT_EQ(model.overviewBuildCount(), 1u);
    for (int counter = 0; counter < 3; ++counter) {
        ++world.counters[std::size_t(counter)];
        model.periodEvents();
        EXPECT_EQ(model.gatherCount(), gathered + std::size_t(counter) + 1) << "outbox counter " << counter;
    }

    model.setAppActive(false);
    store.stored.clear();
    store.revision = QUuid::createUuid();
    EXPECT_EQ(eventIDs(), QStringList({"s1"})) << "inactive: the last list of the same account";
    world.owner = QStringLiteral("another");
    EXPECT_TRUE(eventIDs().isEmpty()) << "never another account's";
}

// A queued, delivered or failed event write moves the outbox's event revision: the store takes
// the writes it left on disk and asks the service about them past its freshness, and the grid is
// drawn again, with no read of the calendar.
TEST_F(Fixture, AnEventWriteOfTheOutboxRedrawsAtOnce)
{
    ASSERT_TRUE(world.outboxMoved);
    QSignalSpy changed(&model, &TasksCalendarModel::changed);
    const int refreshes = store.writeRefreshes, loads = store.loads;
    ++world.counters[1];   // another kind of change
    world.outboxMoved();
    EXPECT_EQ(store.writeRefreshes, refreshes);
    EXPECT_EQ(changed.count(), 0);
    ++world.counters[2];
    world.outboxMoved();
    EXPECT_EQ(store.writeRefreshes, refreshes + 1);
    ASSERT_FALSE(store.writeRefreshForced.empty());
    EXPECT_TRUE(store.writeRefreshForced.back());
    EXPECT_TRUE(store.writeRefreshActive.back());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.loads, loads);
    model.setAppActive(false);
    const int paused = store.writeRefreshes;
    ++world.counters[2];
    world.outboxMoved();
    EXPECT_EQ(store.writeRefreshes, paused) << "not while in the background";
}

// The rounds of posted events a late call waits through.
void turnLoop()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

// A work session queued anywhere (the tasks page, a sheet) moves the outbox's session revision:
// the planning is read again while the calendar is in use, and only then, after the frame.
TEST(CalendarModelSources, AQueuedWorkSessionReloadsThePlanning)
{
    World world;
    FakeEventStore store;
    FakePlanning planning;
    TasksCalendarModel model(world.environment());
    model.setAnchorDate(at(cal, 2026, 6, 10, 12));
    model.setSources(&store, nullptr, &planning);
    ASSERT_TRUE(world.outboxMoved);
    int reloads = planning.reloads;
    ++world.counters[1];   // a note or a task, say: no session moved
    world.outboxMoved();
    EXPECT_EQ(planning.reloads, reloads);
    ++world.sessionRevision;
    world.outboxMoved();
    EXPECT_EQ(planning.reloads, reloads) << "not before the frame that shows the change";
    ++world.sessionRevision;
    world.outboxMoved();
    turnLoop();
    EXPECT_EQ(planning.reloads, reloads + 1) << "once for both revisions";
    world.outboxMoved();
    turnLoop();
    EXPECT_EQ(planning.reloads, reloads + 1) << "the same revision again";
    model.setAppActive(false);
    reloads = planning.reloads;
    ++world.sessionRevision;
    world.outboxMoved();
    turnLoop();
    EXPECT_EQ(planning.reloads, reloads) << "not while in the background";
    // Gone to the background before its turn: the queued read is dropped too.
    model.setAppActive(true);
    reloads = planning.reloads;
    ++world.sessionRevision;
    world.outboxMoved();
    model.setAppActive(false);
    turnLoop();
    EXPECT_EQ(planning.reloads, reloads);
}

// A change of the time zone moves the days' instants: the week's range changes, so whatever was
// under way for the old days ends (a card, a drag, a searched event outside the new range, the
// chosen event), the desktop cache is read again, and a refresh is asked for.
TEST(CalendarModelSources, ATimeZoneChangeEndsWhatWasUnderWayForTheOldDays)
{
    World world;
    GregorianCalendar current = cal;
    TasksCalendarModel::Environment env = world.environment();
    env.calendar = [&current] { return current; };
    FakeEventStore store;
    FakeCalendarService desktop;
    desktop.watched = {QStringLiteral("cal-a")};
    TasksCalendarModel model(env);
    model.setAnchorDate(at(cal, 2026, 6, 10, 12));
    model.setSources(&store, &desktop, nullptr);
    TasksCalendarModel::Callbacks callbacks;
    callbacks.onCreateTask = [](const QString &, Date) {};
    model.setCallbacks(callbacks);
    const double dayWidth = 100;
    model.gridClicked(54 + 3 * dayWidth + 10, 14.5 * 48 + 5, dayWidth);
    ASSERT_TRUE(model.creationDraft());
    const TaskOut due = task(QStringLiteral("t1"), at(cal, 2026, 6, 10, 9));
    model.setTasks({due});
    model.taskBlockDragChanged(due, 54 + 2 * dayWidth + 10, 11 * 48);
    ASSERT_TRUE(model.draggingTaskID());
    const DateInterval before = model.currentPeriod().range;
    const QUuid refresh = model.refreshID();
    const int reads = desktop.reads;

    current = GregorianCalendar(QStringLiteral("Pacific/Auckland"), 2, QStringLiteral("en_US"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.timeZoneChanged"));
    EXPECT_FALSE(model.currentPeriod().range == before);
    EXPECT_FALSE(model.creationDraft());
    EXPECT_FALSE(model.draggingTaskID());
    EXPECT_FALSE(model.dragTarget());
    EXPECT_GT(desktop.reads, reads);
    EXPECT_NE(model.refreshID(), refresh);
}

TEST_F(Fixture, LoadStatusPrecedenceAndStatusLine)
{
    const DateInterval week = model.currentPeriod().range;
    store.failedRange = week;
    EXPECT_EQ(model.loadErrorMessage(), QStringLiteral("Couldn\u2019t refresh connected calendars."));
    store.failedRange = DateInterval{week.end, week.end.addingSeconds(86400)};
    EXPECT_EQ(model.loadErrorMessage(), std::nullopt) << "a failure of another range";
    store.failedRange = week;
    store.loadingRange = week;
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.statusLine(), std::nullopt) << "no line while loading";
    store.loadingRange.reset();
    EXPECT_EQ(model.statusLine(), QStringLiteral("Couldn\u2019t refresh connected calendars."));
    for (Date window : CalendarEventCache::windows(week, cal))
        store.cachedWindows.insert(window.timeIntervalSinceReferenceDate());
    EXPECT_EQ(model.statusLine(), QStringLiteral("Showing saved data. Updates are unavailable."));
    model.setHostActive(false);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.loadErrorMessage(), std::nullopt);
    EXPECT_TRUE(statusSignature(model.loadStatusInputs()).isEmpty());
}

// When the connected calendars change, the search selection waiting to be revealed goes with
// the shown one; inside the tasks page the store starts again, the Calendar page keeps it.
TEST_F(Fixture, ChangedCalendarsDropTheSearchSelectionAndTheStoredReadsOutsideTheCalendarPage)
{
    store.currentScope = CalendarEventScope{QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("acct"), QStringLiteral("gregorian:UTC")};
    const TaskCalendarEvent hit = serverEvent(QStringLiteral("server:7:1"), at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10));
    model.setHostActive(false);
    model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), hit, QStringLiteral("scope")});
    const int resets = store.resets;
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.calendarsChanged"));
    EXPECT_GT(store.resets, resets);
    ASSERT_EQ(store.forgotten.size(), 1u);
    EXPECT_EQ(store.forgotten.front(), *store.currentScope);
    model.setHostActive(true);
    EXPECT_FALSE(model.hasSearchSnapshot()) << "a selection made before the change was revealed after it";

    // The desktop store opening after the start changed no calendar: the reads stay on disk.
    store.forgotten.clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.calendarsChanged"), nullptr,
                                             QVariantMap{{QString::fromLatin1(calendarsOpenedAtStartKey), true}});
    EXPECT_TRUE(store.forgotten.empty());

    model.setStandalone(true);
    const int standaloneResets = store.resets;
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.calendarsChanged"));
    EXPECT_EQ(store.resets, standaloneResets);
    EXPECT_TRUE(store.forgotten.empty());
}

// When access to the desktop's calendars changes, a searched event that can no longer be read
// leaves with its selection; one from the service stays.
TEST_F(Fixture, ASearchedDesktopEventLeavesWhenItsCalendarCanNoLongerBeRead)
{
    const TaskCalendarEvent desktopHit = desktopEvent(QStringLiteral("mac:e1:1.0"), at(cal, 2026, 6, 10, 9), at(cal, 2026, 6, 10, 10));
    model.selectEvent(desktopHit, at(cal, 2026, 6, 10));
    model.setSearchSnapshot(CalendarSearchSelection{QUuid::createUuid(), desktopHit, QStringLiteral("scope")});
    ASSERT_TRUE(model.hasSearchSnapshot());
    ASSERT_TRUE(model.selectedEventID());
    Q_EMIT desktop.authorizationChanged();
    EXPECT_TRUE(model.hasSearchSnapshot()) << "its calendar is still watched";

    desktop.watched.clear();
    Q_EMIT desktop.authorizationChanged();
    EXPECT_FALSE(model.hasSearchSnapshot());
    EXPECT_FALSE(model.selectedEventID());

    const TaskCalendarEvent serviceHit = serverEvent(QStringLiteral("server:7:1"), at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10));
    model.setSearchSnapshot(CalendarSearchSelection{QUuid::createUuid(), serviceHit, QStringLiteral("scope")});
    Q_EMIT desktop.authorizationChanged();
    EXPECT_TRUE(model.hasSearchSnapshot());
}

// The service reads of a refresh wait for a valid token; a token the current refresh cannot have
// says so, one that a later period or refresh outlived says nothing.
TEST_F(Fixture, ServiceReadsWaitForATokenAndOnlyTheCurrentRefreshReportsItsFailure)
{
    int asked = 0;
    int failFirst = 0;
    TasksCalendarModel::Environment env = world.environment();
    env.accessToken = [&]() -> QCoro::Task<QString> {
        const int call = ++asked;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (call <= failFirst)
            throw std::runtime_error("signed out at the service");
        co_return QStringLiteral("token");
    };
    TasksCalendarModel tokened(env);
    tokened.setAnchorDate(at(cal, 2026, 6, 10, 12));
    tokened.setSources(&store, &desktop, nullptr);
    const auto settle = [] { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(40))); };
    settle();

    const int loads = store.loads;
    tokened.requestRefresh();
    EXPECT_EQ(store.loads, loads) << "nothing is read before the token";
    settle();
    EXPECT_GT(store.loads, loads);
    EXPECT_EQ(tokened.loadErrorMessage(), std::nullopt);

    failFirst = asked + 1;
    const int beforeFailure = store.loads;
    tokened.requestRefresh();
    settle();
    EXPECT_EQ(store.loads, beforeFailure);
    EXPECT_EQ(tokened.loadErrorMessage(), QStringLiteral("Couldn\u2019t refresh connected calendars."));
    tokened.requestRefresh();
    EXPECT_EQ(tokened.loadErrorMessage(), std::nullopt) << "the next refresh clears it";
    settle();

    // A forced refresh overtaken while it waits for its token still reads past the freshness window.
    const int forced = store.forcedLoads;
    tokened.requestRefresh(true);
    tokened.requestRefresh();
    settle();
    EXPECT_EQ(store.forcedLoads, forced + 1) << "the overtaken refresh's force was lost";
    tokened.requestRefresh();
    settle();
    EXPECT_EQ(store.forcedLoads, forced + 1) << "a served force forces nothing more";

    // A forced refresh whose own token fails has spent its force, and so has one made signed out.
    failFirst = asked + 1;
    tokened.requestRefresh(true);
    settle();
    const int desktopReads = desktop.reads;
    tokened.requestRefresh();
    settle();
    EXPECT_EQ(desktop.reads, desktopReads) << "the failed refresh's force came back";
    EXPECT_EQ(store.forcedLoads, forced + 1);
    world.signedIn = false;
    tokened.requestRefresh(true);
    world.signedIn = true;
    const int signedOutReads = desktop.reads;
    tokened.requestRefresh();
    settle();
    EXPECT_EQ(desktop.reads, signedOutReads) << "the signed-out refresh's force came back";
    EXPECT_EQ(store.forcedLoads, forced + 1);

    // The failing refresh is overtaken by a move to the next week, whose token arrives.
    failFirst = asked + 1;
    tokened.requestRefresh();
    tokened.setAnchorDate(at(cal, 2026, 6, 17, 12));
    settle();
    EXPECT_EQ(tokened.loadErrorMessage(), std::nullopt);
}

TEST_F(Fixture, DesktopWindowsAreReadAgainOnlyWhenStale)
{
    model.requestRefresh();
    const int reads = desktop.reads;
    world.now = world.now.addingSeconds(120);
    model.requestRefresh();
    EXPECT_EQ(desktop.reads, reads) << "loaded two minutes ago: fresh";
    model.requestRefresh(true);
    EXPECT_GT(desktop.reads, reads) << "forced";

    // The clock set back: a load time ahead of now is no proof of freshness.
    const int beforeSetBack = desktop.reads;
    world.now = world.now.addingSeconds(-3600);
    model.requestRefresh();
    EXPECT_GT(desktop.reads, beforeSetBack);

    // A new watched set empties the cache before the next read.
    const int beforeSettings = desktop.reads;
    world.watchedSetting << QStringLiteral("cal-b");
    model.requestRefresh();
    EXPECT_GT(desktop.reads, beforeSettings);
}

// The grid's hover and card live in their own part; the model tells the canvas of a new slot and
// lets the panel's carried task hold the hover.
TEST_F(Fixture, TheHoveredSlotReachesTheCanvasAndACarriedTaskHoldsIt)
{
    QSignalSpy slotSpy(&model, &TasksCalendarModel::slotChanged);
    model.gridHoverMoved(54 + 2 * 100 + 50, 9.5 * 48, 100);
    EXPECT_EQ(model.hoverSlot(), (GridSlot{2, 570}));
    EXPECT_EQ(slotSpy.count(), 1);
    model.setTasks({task("t1", std::nullopt)});
    model.setLaneWidth(700);
    model.panelDragLeftGrid({QStringLiteral("t1"), QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("acct")});
    EXPECT_EQ(model.hoverSlot(), std::nullopt);
    model.gridHoverMoved(54 + 2 * 100 + 50, 11.5 * 48, 100);
    EXPECT_EQ(model.hoverSlot(), std::nullopt) << "the carried task holds the hover";
    model.panelDragEnded();
    model.gridHoverMoved(54 + 2 * 100 + 50, 11.5 * 48, 100);
    EXPECT_EQ(model.hoverSlot(), (GridSlot{2, 690}));
}

TEST_F(Fixture, PeriodChangeClosesTheCard)
{
    TasksCalendarModel::Callbacks callbacks;
    callbacks.onCreateTask = [](const QString &, Date) {};
    model.setCallbacks(callbacks);
    model.gridClicked(54 + 10, 9 * 48, 100);
    ASSERT_TRUE(model.creationDraft());
    model.shiftWeek(1);
    EXPECT_FALSE(model.creationDraft());
    EXPECT_EQ(model.currentPeriod().days.front(), at(cal, 2026, 6, 15));
}

// Beside the tasks the bar's buttons move by whole weeks from the shown period's start and its
// title is the range of the shown days, whatever the mode.
TEST_F(Fixture, TheHeaderMovesByWeeksAndTitlesTheShownDaysInEveryMode)
{
    struct Case {
        CalendarViewMode mode;
        const char *title;
        Date afterNext;
    };
    const Date anchor = at(cal, 2026, 12, 16, 12);
    const Case cases[] = {
        {CalendarViewMode::day, "Dec 16 \u2013 16, 2026", at(cal, 2026, 12, 23)},
        {CalendarViewMode::week, "Dec 14 \u2013 20, 2026", at(cal, 2026, 12, 21)},
    };
    for (const Case &c : cases) {
        model.setViewMode(c.mode);
        model.setAnchorDate(anchor);
        EXPECT_EQ(model.title(), QString::fromUtf8(c.title)) << int(c.mode);
        const Date start = model.currentPeriod().range.start;
        model.shiftWeek(1);
        EXPECT_EQ(model.anchorDate(), c.afterNext) << int(c.mode);
        model.shiftWeek(-1);
        EXPECT_EQ(model.anchorDate(), start) << int(c.mode);
    }
    // In the month overview the title still names the shown days and the step is still a week.
    model.setViewMode(CalendarViewMode::month);
    model.setAnchorDate(anchor);
    const std::vector<Date> days = model.currentPeriod().days;
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(model.title(), periodRangeTitle(days, cal));
    const Date start = model.currentPeriod().range.start;
    model.shiftWeek(1);
    EXPECT_EQ(model.anchorDate(), *cal.addingDays(start, 7));
}

TEST_F(Fixture, TheRequestedDayFlashesOnTheCalendarPageAndFades)
{
    CalendarDayHighlight &flash = model.dayHighlight();
    flash.setTiming(80, 40);
    model.setStandalone(true);
    model.setViewMode(CalendarViewMode::week);
    model.setHostActive(true);
    model.setAppActive(true);
    EXPECT_EQ(flash.opacity(), 1) << "shown at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.isFading(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 2000));

    // A second move while the first flash holds starts the hold again.
    model.setAnchorDate(at(cal, 2026, 6, 17, 12));
    QTest::qWait(50);
    model.setAnchorDate(at(cal, 2026, 6, 24, 12));
    QTest::qWait(50);
    EXPECT_EQ(flash.opacity(), 1) << "the first move's hold no longer counts";
    // The same day at another time of day is the same request: nothing restarts.
    QSignalSpy changes(&flash, &CalendarDayHighlight::opacityChanged);
    model.setAnchorDate(at(cal, 2026, 6, 24, 15));
    EXPECT_EQ(changes.count(), 0);

    // Day and year mode, the tasks page, or the program in the background: off at once.
    model.setViewMode(CalendarViewMode::day);
    EXPECT_EQ(flash.opacity(), 0);
    model.setViewMode(CalendarViewMode::month);
    EXPECT_EQ(flash.opacity(), 1);
    model.setAppActive(false);
    EXPECT_EQ(flash.opacity(), 0);
    model.setAppActive(true);
    model.setStandalone(false);
    EXPECT_EQ(flash.opacity(), 0);

    // With reduced motion the flash ends after its hold in one step.
    model.setStandalone(true);
    flash.reduceMotion = [] { return true; };
    QSignalSpy steps(&flash, &CalendarDayHighlight::opacityChanged);
    model.requestDayHighlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0; }, 2000));
    EXPECT_EQ(steps.count(), 1) << "from full straight to none";
}

TEST_F(Fixture, ASearchedEventIsShownInItsPeriodAndScrolledTo)
{
    struct Case {
        const char *name;
        bool standalone;
        int hour, minute;
        bool allDay;
        std::optional<double> offset;
    };
    const Case cases[] = {
        {"beside the tasks at 14:10", false, 14, 10, false, 48 * 13},
        {"on the Calendar page at 14:10", true, 14, 10, false, 64 * 13},
        {"at 00:30, never above the top", false, 0, 30, false, 0},
        {"all day: no scroll", false, 0, 0, true, std::nullopt},
    };
    for (const Case &c : cases) {
        TasksCalendarModel m{world.environment()};
        m.setSources(&store, &desktop, nullptr);
        m.setStandalone(c.standalone);
        m.setViewMode(CalendarViewMode::week);
        std::vector<CalendarViewMode> asked;
        TasksCalendarModel::Callbacks callbacks;
        callbacks.onChangeViewMode = [&](CalendarViewMode mode) {
            asked.push_back(mode);
            m.setViewMode(mode);
        };
        m.setCallbacks(callbacks);
        const Date start = at(cal, 2026, 7, 2, c.hour, c.minute);
        const TaskCalendarEvent e = serverEvent(QStringLiteral("server:7:1"), start, start.addingSeconds(c.allDay ? 86400 : 1800));
        TaskCalendarEvent picked = e;
        picked.isAllDay = c.allDay;
        m.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), picked, QStringLiteral("scope")});
        EXPECT_TRUE(cal.isSameDay(m.anchorDate(), start)) << c.name;
        EXPECT_EQ(asked, c.standalone ? std::vector<CalendarViewMode>{CalendarViewMode::day} : std::vector<CalendarViewMode>{}) << c.name;
        EXPECT_TRUE(m.hasSearchSnapshot()) << c.name << ": shown before the stores read it";
        EXPECT_TRUE(m.searchSelection()) << c.name << ": cleared only after the yield";
        QTest::qWait(0);
        EXPECT_FALSE(m.searchSelection()) << c.name;
        ASSERT_EQ(m.gridScrollRequest().has_value(), c.offset.has_value()) << c.name;
        if (c.offset) {
            EXPECT_EQ(m.gridScrollRequest()->offset, *c.offset) << c.name;
        }
    }
}

// A searched event deleted on the service stays shown until the store says it is gone, asked
// since the moment it was revealed; then it and its open details close.
TEST_F(Fixture, ASearchedEventTheStoreConfirmsGoneLeavesWithItsDetails)
{
    const Date start = at(cal, 2026, 7, 2, 9);
    const TaskCalendarEvent e = serverEvent(QStringLiteral("server:7:1"), start, start.addingSeconds(1800));
    model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), e, QStringLiteral("scope")});
    QTest::qWait(0);
    ASSERT_TRUE(model.hasSearchSnapshot());
    const Date revealedAt = world.now;
    world.now = world.now.addingSeconds(120);

    Q_EMIT store.changed();
    EXPECT_TRUE(model.hasSearchSnapshot()) << "not confirmed gone yet";
    ASSERT_FALSE(store.goneAskedSince.empty());
    EXPECT_EQ(store.goneAskedSince.back(), revealedAt);

    store.gone.insert(e.id);
    Q_EMIT store.changed();
    EXPECT_FALSE(model.hasSearchSnapshot());
    EXPECT_FALSE(model.selectedEventID());
}

TEST_F(Fixture, ASearchedEventOfAnotherAccountGoesAndWhatCannotBeShownIsDropped)
{
    const Date anchor = model.anchorDate();
    const Date start = at(cal, 2026, 7, 2, 9);
    const TaskCalendarEvent e = serverEvent(QStringLiteral("server:7:1"), start, start.addingSeconds(1800));
    // Picked under another account: dropped unshown, so its account coming back shows nothing.
    world.owner = QStringLiteral("other");
    model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), e, QStringLiteral("scope")});
    EXPECT_EQ(model.anchorDate(), anchor);
    EXPECT_FALSE(model.searchSelection());
    world.owner = QStringLiteral("scope");
    model.authChanged();
    EXPECT_FALSE(model.searchSelection());
    EXPECT_FALSE(model.hasSearchSnapshot());
    EXPECT_EQ(model.anchorDate(), anchor);
    // So does a sign-out after it was shown.
    model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), e, QStringLiteral("scope")});
    EXPECT_TRUE(cal.isSameDay(model.anchorDate(), start));
    world.owner = std::nullopt;
    model.authChanged();
    EXPECT_FALSE(model.searchSelection());
    EXPECT_FALSE(model.hasSearchSnapshot());
    EXPECT_FALSE(model.selectedEventID());
    world.owner = QStringLiteral("scope");

    // Waiting while the program is in the background, then shown.
    model.setAnchorDate(anchor);
    model.setAppActive(false);
    model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), e, QStringLiteral("scope")});
    EXPECT_EQ(model.anchorDate(), anchor);
    model.setAppActive(true);
    EXPECT_TRUE(cal.isSameDay(model.anchorDate(), start));
    QTest::qWait(0);

    // A desktop event of an unwatched calendar, or a desktop id without its calendar: dropped.
    model.setAnchorDate(anchor);
    for (TaskCalendarEvent hidden : {desktopEvent(QStringLiteral("mac:x"), start, start.addingSeconds(600), QStringLiteral("cal-b")),
                                     serverEvent(QStringLiteral("mac:y"), start, start.addingSeconds(600))}) {
        model.setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), hidden, QStringLiteral("scope")});
        EXPECT_FALSE(model.searchSelection()) << hidden.id.toStdString();
        EXPECT_EQ(model.anchorDate(), anchor) << hidden.id.toStdString();
    }
}

} // namespace model_test
