/*
 * Drives CalendarPageState, and the TaskCalendarPageModel built on it, through a fixed Berlin
 * calendar, a settable clock and storage in a temporary directory. The first groups call the state
 * directly and check which presentations open or close together, what reaches the defaults and the
 * cache, and how an account change is handled. The later groups put the page model over the same
 * state and feed it coroutine reads whose answers, failures and timing hang on local variables.
 * The closures look at those variables when they are called, so assigning a scope, a time or a
 * flag between two calls changes the world the code sees. Coroutine results need the Qt event
 * loop, so a test either runs a task to its end or pumps events until a condition holds.
 */
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventDraftStore.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A named zone keeps the expected times independent of the machine's own. The dates used here fall
// between 10 and 14 March 2026, before Berlin's clocks change on the 29th, so adding seconds moves
// the wall clock by the same amount and a day is 86400 seconds.
const GregorianCalendar kStateBerlin(QStringLiteral("Europe/Berlin"));

// The calendar's result is dereferenced without a check, so the arguments must form a date and
// time that exist in Berlin.
Date berlinAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    return *kStateBerlin.date(year, month, day, hour, minute, second);
}

// The title repeats the id, and a task without a parent is a root. Tests build hierarchies by
// passing another task's id as the parent.
TaskOut pageTask(const QString &id, bool done = false, std::optional<QString> parent = std::nullopt)
{
    TaskOut t;
    t.id = id;
    t.title = id;
    t.done = done;
    t.parentID = std::move(parent);
    return t;
}

// The session id is derived from the task, so "b" gives "b-session" and two sessions made for one
// task would share an id. Tests that need a session to be ignored pass another state than
// "planned".
WorkSessionOut pageSession(const QString &taskID, Date start, Date end, const QString &state = QStringLiteral("planned"))
{
    WorkSessionOut s;
    s.id = taskID + QStringLiteral("-session");
    s.taskID = taskID;
    s.startsAt = start;
    s.endsAt = end;
    s.timeZone = QStringLiteral("Europe/Berlin");
    s.state = WorkSessionState(state);
    return s;
}

// Member order matters. The defaults and the cache take their paths from the directory, so it has
// to be built first; the state holds plain pointers to both and is declared last, so it is
// destroyed before them. The environment's closures capture the bed's address, which is why a bed
// has to stay where it was made.
struct StateBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    ReadCache cache{dir.filePath(QStringLiteral("cache"))};
    // The signed-in account as server and user joined by a bar. Resetting it plays a signed-out
    // user, and assigning another value plays a switch of account.
    std::optional<QString> scope = QStringLiteral("http://127.0.0.1|user-1");
    // 14:07 lies between two quarter hours, so a default start is visibly rounded, here to 14:15.
    Date now = berlinAt(2026, 3, 10, 14, 7);
    int settingsOpened = 0;
    std::unique_ptr<CalendarPageState> state;

    StateBed()
    {
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [this] { return scope; };
        environment.now = [this] { return now; };
        environment.calendar = [] { return kStateBerlin; };
        environment.cache = &cache;
        environment.openCalendarSettings = [this] { ++settingsOpened; };
        state = std::make_unique<CalendarPageState>(std::move(environment));
    }
};

TEST(CalendarPageState, FirstLaunchDefaultsAndStoredChoices)
{
    StateBed f;
    EXPECT_FALSE(f.state->panelPreferred());
    EXPECT_TRUE(f.state->sourcesSidebarVisible());
    // Nothing has been written to the defaults yet, so this is the fallback width.
    EXPECT_EQ(f.state->drawerWidth(), 420);
    // The width is stored after the state was built and after a first read, so the next call has
    // to look at the defaults again instead of keeping 420.
    f.defaults.set(QStringLiteral("calendarDrawerWidth"), 512.0);
    EXPECT_EQ(f.state->drawerWidth(), 512);
    QSignalSpy drags(f.state.get(), &CalendarPageState::dragReset);
    // One toggle both stores the choice and emits dragReset, since a drag begun over the old
    // layout would no longer match the new one.
    f.state->toggleTaskPanel();
    EXPECT_TRUE(f.defaults.boolValue(QStringLiteral("calendarPlanTasksVisible")).value_or(false));
    EXPECT_EQ(drags.count(), 1);
    // Help hides the drawer without touching the preference, so the drawer can return when help
    // closes.
    f.state->setHelpPresented(true);
    EXPECT_FALSE(f.state->drawerShown());
    EXPECT_TRUE(f.state->panelPreferred());
}

// On the current day the start is the later of 9:00 and now rounded up to a quarter hour: 8:00
// gives 9:00, 14:07 gives 14:15, and 14:15 stays. The result must leave half an hour before
// midnight, so 23:30 is kept while 23:45 moves to 9:00 the next day. For a later day the clock
// plays no part and the start is 9:00.
TEST(CalendarPageState, DefaultPlacementStart)
{
    // The anchor picks the day and its hour is not used: noon here yields starts from 9:00 to
    // 23:30, and 18:00 on the 14th still yields 9:00.
    const Date today = berlinAt(2026, 3, 10, 12, 0);
    const struct {
        const char *name;
        Date anchor;
        Date now;
        Date expected;
    } cases[] = {
        {"before nine", today, berlinAt(2026, 3, 10, 8, 0), berlinAt(2026, 3, 10, 9, 0)},
        {"next quarter", today, berlinAt(2026, 3, 10, 14, 7), berlinAt(2026, 3, 10, 14, 15)},
        {"on a quarter", today, berlinAt(2026, 3, 10, 14, 15), berlinAt(2026, 3, 10, 14, 15)},
        {"ends with the day", today, berlinAt(2026, 3, 10, 23, 30), berlinAt(2026, 3, 10, 23, 30)},
        {"past the day", today, berlinAt(2026, 3, 10, 23, 45), berlinAt(2026, 3, 11, 9, 0)},
        {"future day", berlinAt(2026, 3, 14, 18, 0), berlinAt(2026, 3, 10, 14, 7), berlinAt(2026, 3, 14, 9, 0)},
    };
    // The row's name is streamed into the failure message, as the compared dates alone would not
    // tell which rule broke.
    for (const auto &c : cases)
        EXPECT_EQ(CalendarPageState::defaultPlacementStart(c.anchor, c.now, kStateBerlin), c.expected) << c.name;
}

TEST(CalendarPageState, PlanTaskDraftsFromTheNextSessionOrTheDefaultStart)
{
    StateBed f;
    // The default start depends on the anchor's day, so the anchor is put on the bed's current day
    // before planning.
    f.state->setAnchorDate(f.now);
    const std::vector<TaskOut> tasks{pageTask(QStringLiteral("a")), pageTask(QStringLiteral("b")), pageTask(QStringLiteral("done"), true)};
    const Date tomorrow10 = berlinAt(2026, 3, 11, 10, 0);
    // The two lengths cover the normal and the smallest case: 45 minutes for "b", and 30 seconds
    // for "c", which is less than one whole minute.
    const std::vector<WorkSessionOut> sessions{pageSession(QStringLiteral("b"), tomorrow10, tomorrow10.addingSeconds(45 * 60)),
                                               pageSession(QStringLiteral("c"), tomorrow10, tomorrow10.addingSeconds(30))};

    // "a" has no session, so the placement falls back to 30 minutes from the default start, and an
    // empty sessionEdit marks it as a new session and not a move of an existing one.
    ASSERT_TRUE(f.state->planTask(QStringLiteral("a"), tasks, sessions, true));
    EXPECT_EQ(f.state->placement()->start, berlinAt(2026, 3, 10, 14, 15));
    EXPECT_EQ(f.state->placement()->minutes, 30);
    EXPECT_FALSE(f.state->placement()->sessionEdit);
    EXPECT_TRUE(f.state->panelPreferred());

    // "b" has a planned session, so the placement takes over its start and its 45 minutes. The
    // sessionEdit also carries the account scope, which ties the edit to the user it was begun
    // under.
    ASSERT_TRUE(f.state->planTask(QStringLiteral("b"), tasks, sessions, true));
    EXPECT_EQ(f.state->placement()->start, tomorrow10);
    EXPECT_EQ(f.state->placement()->minutes, 45);
    ASSERT_TRUE(f.state->placement()->sessionEdit);
    EXPECT_EQ(f.state->placement()->sessionEdit->scope, *f.scope);

    // "c" has a session but no task in the first list, so a copy with the task added is needed
    // before it can be planned.
    std::vector<TaskOut> withC = tasks;
    withC.push_back(pageTask(QStringLiteral("c")));
    ASSERT_TRUE(f.state->planTask(QStringLiteral("c"), withC, sessions, true));
    // 30 seconds come out as 1 minute and not 0, which would be a placement without length.
    EXPECT_EQ(f.state->placement()->minutes, 1);

    // Nothing changes for a done task, without scheduling or signed out.
    const auto before = f.state->placement()->taskID;
    // The last accepted placement is the one for "c". The three refusals differ in one condition
    // apiece, and comparing the task id afterwards shows that a refused call leaves the earlier
    // placement in place.
    EXPECT_FALSE(f.state->planTask(QStringLiteral("done"), tasks, sessions, true));
    EXPECT_FALSE(f.state->planTask(QStringLiteral("a"), tasks, sessions, false));
    f.scope.reset();
    EXPECT_FALSE(f.state->planTask(QStringLiteral("a"), tasks, sessions, true));
    EXPECT_EQ(f.state->placement()->taskID, before);
}

// Escape works from the top down: the placement goes first, then the task detail, then the day
// review and last the drawer. One press must not reach through to the next layer, or a user
// cancelling a placement would also lose the open detail.
TEST(CalendarPageState, EscapeClosesOneThingPerPress)
{
    StateBed f;
    f.state->setAnchorDate(f.now);
    // The layers are stacked in the reverse of the order in which Escape removes them. Planning
    // the task also turns the drawer on, which is the fourth layer.
    f.state->showDaySummary(f.now);
    f.state->openTaskInDrawer(QStringLiteral("a"));
    ASSERT_TRUE(f.state->planTask(QStringLiteral("a"), {pageTask(QStringLiteral("a"))}, {}, true));
    EXPECT_EQ(f.state->selectedTaskID(), QStringLiteral("a"));   // the open detail keeps its task

    // The spy is created after the setup, so resets emitted while the layers were opened do not
    // enter the count of four.
    QSignalSpy drags(f.state.get(), &CalendarPageState::dragReset);
    f.state->handleEscape();
    EXPECT_FALSE(f.state->placement());
    EXPECT_TRUE(f.state->detailPresented());
    f.state->handleEscape();
    EXPECT_FALSE(f.state->detailPresented());
    EXPECT_TRUE(f.state->reviewDate());
    f.state->handleEscape();
    EXPECT_FALSE(f.state->reviewDate());
    EXPECT_TRUE(f.state->panelPreferred());
    f.state->handleEscape();
    EXPECT_FALSE(f.state->panelPreferred());
    EXPECT_EQ(drags.count(), 4);
}

// A searched event shown on its day closes everything over the calendar at once, and keeps the
// capture's time for nothing.
TEST(CalendarPageState, ASearchedEventClosesWhatStandsOverTheCalendar)
{
    StateBed f;
    f.state->setAnchorDate(f.now);
    f.state->showDaySummary(f.now);
    f.state->openTaskInDrawer(QStringLiteral("a"));
    ASSERT_TRUE(f.state->planTask(QStringLiteral("a"), {pageTask(QStringLiteral("a"))}, {}, true));
    f.state->setCapturePresented(true);
    // The layers have to be open at this point; otherwise the checks that they are closed would
    // pass for things that were not shown in the first place.
    ASSERT_TRUE(f.state->panelPreferred() && f.state->detailPresented() && f.state->reviewDate() && f.state->capturePresented());

    QSignalSpy drags(f.state.get(), &CalendarPageState::dragReset);
    f.state->searchedEventRevealed();
    EXPECT_FALSE(f.state->placement());
    EXPECT_FALSE(f.state->capturePresented());
    EXPECT_FALSE(f.state->reviewDate());
    EXPECT_FALSE(f.state->detailPresented());
    EXPECT_FALSE(f.state->selectedTaskID());
    EXPECT_FALSE(f.state->panelPreferred());
    EXPECT_FALSE(f.defaults.boolValue(QStringLiteral("calendarPlanTasksVisible")).value_or(false)) << "the drawer's choice is stored";
    // Closing the whole stack is one change for a drag in progress, so a single signal is
    // expected, unlike Escape with one signal per press.
    EXPECT_EQ(drags.count(), 1);
}

TEST(CalendarPageState, AddTaskLeavesAMeetingScopeAndAsksForANewTask)
{
    StateBed f;
    // A list counts as a meeting scope through its system key and not its id or name. List 8 has
    // no such key, and list 99 is missing from the lists, which also gives false.
    TaskListOut meetings;
    meetings.id = 7;
    meetings.systemKey = QStringLiteral("from_meetings");
    TaskListOut work;
    work.id = 8;
    const std::vector<TaskListOut> lists{meetings, work};

    f.state->setTaskScope({calendar::CalendarTaskScope::List{7}});
    EXPECT_TRUE(f.state->isMeetingScope(lists));
    f.state->setTaskScope({calendar::CalendarTaskScope::List{8}});
    EXPECT_FALSE(f.state->isMeetingScope(lists));
    f.state->setTaskScope({calendar::CalendarTaskScope::List{99}});
    EXPECT_FALSE(f.state->isMeetingScope(lists));
    // The series scope is the starting point for addTask, which has to replace it with the default
    // scope.
    f.state->setTaskScope({calendar::CalendarTaskScope::Series{QStringLiteral("5A1B7E4C-1111-4222-8333-944445555666")}});

    f.state->showDaySummary(f.now);
    // An old capture date and an open day review are set up so that addTask has something to
    // clear. A leftover date would put the new task at a time the user did not choose for it.
    f.state->setCaptureDate(f.now);
    const QUuid request = f.state->newTaskRequest();
    f.state->addTask(lists);
    EXPECT_EQ(f.state->taskScope(), calendar::CalendarTaskScope{});
    EXPECT_TRUE(f.state->capturePresented());
    EXPECT_TRUE(f.state->quickAddFocusRequest());
    EXPECT_FALSE(f.state->reviewDate());
    EXPECT_FALSE(f.state->captureDate());
    EXPECT_TRUE(f.state->panelPreferred());
    // The request id has to change, because code that compares it with the last one it saw has no
    // other sign of a new request.
    EXPECT_NE(f.state->newTaskRequest(), request);
}

TEST(CalendarPageState, CompletionCandidatesShareTheTasksState)
{
    // A done parent with one done and one open child: the parent and the done child reopen.
    const std::vector<TaskOut> tasks{pageTask(QStringLiteral("p"), true), pageTask(QStringLiteral("c1"), true, QStringLiteral("p")),
                                     pageTask(QStringLiteral("c2"), false, QStringLiteral("p")),
                                     pageTask(QStringLiteral("g"), true, QStringLiteral("c2"))};
    // The walk collects the task and its descendants with the same done state, but does not stop
    // at one that differs. "c2" is open and left out, yet its done child "g" is still reached and
    // included.
    EXPECT_EQ(CalendarPageState::completionCandidates(tasks[0], tasks), (QStringList{"p", "c1", "g"}));
    // Starting from the open "c2", its done child "g" does not match, so the task stands alone.
    EXPECT_EQ(CalendarPageState::completionCandidates(tasks[2], tasks), (QStringList{"c2"}));
    // A task that is not in the list gives an empty result; even its own id is not returned.
    EXPECT_TRUE(CalendarPageState::completionCandidates(pageTask(QStringLiteral("gone")), tasks).isEmpty());
}

TEST(CalendarPageState, CaptureConflicts)
{
    // The capture runs from 10:00 to 10:30 in most checks below. The planned session from 10:20 to
    // 10:50 overlaps its last ten minutes.
    const Date ten = berlinAt(2026, 3, 10, 10, 0);
    const std::vector<WorkSessionOut> planned{pageSession(QStringLiteral("x"), ten.addingSeconds(20 * 60), ten.addingSeconds(50 * 60))};
    // This session covers the same half hour as the capture, so the overlap is complete and its
    // cancelled state is the sole reason for it not to count.
    const std::vector<WorkSessionOut> cancelled{pageSession(QStringLiteral("x"), ten, ten.addingSeconds(1800), QStringLiteral("cancelled"))};
    // Used as the task's deadline. It lies before the capture begins, so the capture is too late
    // as a whole.
    const Date nineToday = berlinAt(2026, 3, 10, 9, 0);
    // Defaults to a busy event with fixed times, so a call spells out just what makes its event
    // special.
    const auto event = [](Date start, Date end, bool allDay = false,
                          CalendarDayPlan::Availability availability = CalendarDayPlan::Availability::busy) {
        calendar::TaskCalendarEvent e;
        e.id = QStringLiteral("e");
        e.startDate = start;
        e.endDate = end;
        e.isAllDay = allDay;
        e.availability = availability;
        return e;
    };
    // The meeting runs from 10:25 to 11:00. A 20-minute capture ends at 10:20 and clears it, while
    // a 30-minute one ends at 10:30 and overlaps by five minutes.
    const std::vector<calendar::TaskCalendarEvent> meeting{event(ten.addingSeconds(1500), ten.addingSeconds(3600))};
    using Set = QSet<QString>;
    // Without a capture time there is nothing to compare, so the result is empty although a
    // session, a deadline and a meeting are passed.
    EXPECT_EQ(CalendarPageState::captureConflicts(std::nullopt, 30, planned, nineToday, meeting), Set{});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, planned, std::nullopt, {}), Set{"session_overlap"});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, cancelled, std::nullopt, {}), Set{});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, {}, nineToday, {}), Set{"after_task_deadline"});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 20, {}, std::nullopt, meeting), Set{});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, {}, std::nullopt, meeting), Set{"calendar_overlap"});
    // Busy all-day events count as a placement counts them; an event marked free never does.
    const Date dayStart = berlinAt(2026, 3, 10, 0, 0);
    const std::vector<calendar::TaskCalendarEvent> allDay{event(dayStart, dayStart.addingSeconds(86400), true)};
    // Both events cover the capture completely, from 9:00 to 12:00 and for the whole day, so their
    // availability is what keeps them out of the result.
    const std::vector<calendar::TaskCalendarEvent> freeTime{
        event(ten.addingSeconds(-3600), ten.addingSeconds(7200), false, CalendarDayPlan::Availability::free),
        event(dayStart, dayStart.addingSeconds(86400), true, CalendarDayPlan::Availability::free)};
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, {}, std::nullopt, allDay), Set{"calendar_overlap"});
    EXPECT_EQ(CalendarPageState::captureConflicts(ten, 30, {}, std::nullopt, freeTime), Set{});
    // Accepted, the session carries the session conflicts only: a busy event is no override.
    const WorkSessionDraft accepted =
        CalendarPageState::captureSession(ten, 30, QStringLiteral("Europe/Berlin"), Set{"session_overlap", "calendar_overlap"});
    EXPECT_EQ(accepted.conflictOverrides, (std::set<QString>{QStringLiteral("session_overlap")}));
    EXPECT_EQ(accepted.endsAt, ten.addingSeconds(1800));
    EXPECT_EQ(accepted.timeZone, QStringLiteral("Europe/Berlin"));
    // With a calendar overlap alone the override set ends up empty, so the accepted conflict is
    // not passed on with the session.
    EXPECT_TRUE(CalendarPageState::captureSession(ten, 30, QString(), Set{"calendar_overlap"}).conflictOverrides.empty());

    // An acceptance holds for one exact time and length. Changing the minutes drops it, and so
    // does moving the start to 10:15, because the conflicts the user agreed to may no longer be
    // the ones that apply.
    StateBed f;
    f.state->setCaptureDate(ten);
    f.state->setCaptureAccepted(true);
    f.state->setCaptureMinutes(45);
    EXPECT_FALSE(f.state->captureAccepted());
    f.state->setCaptureAccepted(true);
    f.state->setCaptureDate(ten.addingSeconds(900));
    EXPECT_FALSE(f.state->captureAccepted());
}

TEST(CalendarPageState, ComposerActionsBelongToTheirComposerAndAccount)
{
    StateBed f;
    // The stored draft's key is derived from the account scope. The tests write and look up the
    // entry directly under this key, so they can see whether a draft survives without going
    // through the composer.
    const QString entry = calendar::CalendarEventDraftStore::entryID(*f.scope);
    // The content does not matter here, as the checks ask whether the entry exists and do not
    // decode it.
    const auto storeDraft = [&] { f.cache.write(QByteArray("{}"), ReadCache::Kind::calendarBrowser, entry); };
    const auto draftStored = [&] { return f.cache.data(ReadCache::Kind::calendarBrowser, entry).has_value(); };

    // The anchor is two days after the bed's current time, so a new event without a date of its
    // own starts at 9:00 on the 12th and the anchor's 16:00 is ignored.
    f.state->setAnchorDate(berlinAt(2026, 3, 12, 16, 0));
    f.state->beginNewEvent(std::nullopt);
    const QUuid first = f.state->composerID();
    EXPECT_TRUE(f.state->composerPresented());
    EXPECT_EQ(f.state->draftOwner(), f.scope);
    // The expected value goes through defaultDraft as well, so whatever it does to a start applies
    // to both sides of the comparison.
    EXPECT_EQ(f.state->newEventDraft().startsAt, CalendarEventDraft::defaultDraft({}, berlinAt(2026, 3, 12, 9, 0), std::nullopt, {}).startsAt);

    // Opening again gives the composer a new id. A late action carrying the first id then belongs
    // to a composer that is gone and must not close the current one.
    f.state->openEventComposer(f.now);
    const QUuid second = f.state->composerID();
    EXPECT_NE(first, second);
    f.state->discardEventComposer(f.scope, first);
    EXPECT_TRUE(f.state->composerPresented());

    storeDraft();
    // Closing keeps the stored draft, so the user can come back to it. It needs the composer's id
    // but no owner.
    f.state->closeEventComposer(second);
    EXPECT_FALSE(f.state->composerPresented());
    EXPECT_TRUE(draftStored());

    f.state->openEventComposer(f.now);
    storeDraft();
    // Once the event is queued its draft has served its purpose and is deleted, yet the composer
    // stays open. Closing and queuing are thus separate steps for the caller.
    f.state->eventComposerQueued(f.scope, f.state->composerID());
    EXPECT_FALSE(draftStored());
    EXPECT_TRUE(f.state->composerPresented());

    // An action of a composer opened under another account is ignored.
    const std::optional<QString> oldOwner = f.state->draftOwner();
    // Just the scope changes here and accountChanged is not called, so the ownership check has to
    // work without that reset. The composer id is current in both calls, which leaves the owner as
    // the one difference between the ignored and the accepted discard.
    f.scope = QStringLiteral("http://127.0.0.1|user-2");
    f.state->discardEventComposer(oldOwner, f.state->composerID());
    EXPECT_TRUE(f.state->composerPresented());
    f.state->discardEventComposer(f.scope, f.state->composerID());
    EXPECT_FALSE(f.state->composerPresented());

    // No new event while a task is being placed.
    ASSERT_TRUE(f.state->planTask(QStringLiteral("a"), {pageTask(QStringLiteral("a"))}, {}, true));
    const QUuid beforePlacement = f.state->composerID();
    // An unchanged composer id shows that the request was dropped entirely, not that a composer
    // was opened and then hidden.
    f.state->beginNewEvent(f.now);
    EXPECT_EQ(f.state->composerID(), beforePlacement);
    EXPECT_FALSE(f.state->composerPresented());
}

TEST(CalendarPageState, CompactSidebarPopover)
{
    StateBed f;
    // The request is remembered even while it has no effect. What is shown combines it with three
    // conditions: no room for the sidebar inline, an active app and no help on screen.
    f.state->setCompactCalendarSidebarPresented(true);
    EXPECT_FALSE(f.state->compactCalendarSidebarPresented());   // the sidebar fits inline
    f.state->setCanInline(false);
    EXPECT_TRUE(f.state->compactCalendarSidebarPresented());
    // An inactive app hides the popover but leaves the stored request alone, so it reappears by
    // itself when the app is active again. Help behaves the same way below.
    f.state->setAppActive(false);
    EXPECT_FALSE(f.state->compactCalendarSidebarPresented());
    EXPECT_TRUE(f.state->compactPresentedValue());
    f.state->setAppActive(true);
    f.state->setHelpPresented(true);
    EXPECT_FALSE(f.state->compactCalendarSidebarPresented());
    f.state->setHelpPresented(false);
    EXPECT_TRUE(f.state->compactCalendarSidebarPresented());
    // Room again closes the overlay for good: narrowing the window later does not bring it back.
    f.state->setCanInline(true);
    // Unlike the other conditions, gaining room clears the stored request itself, which is why the
    // next loss of room shows nothing.
    EXPECT_FALSE(f.state->compactPresentedValue());
    f.state->setCanInline(false);
    EXPECT_FALSE(f.state->compactCalendarSidebarPresented());

    QSignalSpy highlights(f.state.get(), &CalendarPageState::dayHighlightRequested);
    // The request is exposed both as an id that changes with each call and as a signal. Asking
    // twice for the same day must still count as two requests, so the selected date could not
    // serve as the marker.
    const QUuid before = f.state->dayHighlightRequest();
    f.state->highlightSelectedDay();
    const QUuid once = f.state->dayHighlightRequest();
    f.state->highlightSelectedDay();
    EXPECT_NE(before, once);
    EXPECT_NE(once, f.state->dayHighlightRequest());
    EXPECT_EQ(highlights.count(), 2);
    f.state->openCalendarSettings();
    EXPECT_EQ(f.settingsOpened, 1);
}

TEST(CalendarPageState, FollowUpContextOpensFollowsAndSurvivesARestart)
{
    const QString series = QStringLiteral("5A1B7E4C-1111-4222-8333-944445555666");
    StateBed f;
    calendar::CalendarFollowUpContext context;
    context.seriesID = series;
    context.title = QStringLiteral("Weekly sync");
    context.scope = *f.scope;
    context.taskID = QStringLiteral("t1");

    // This context is valid except for its scope, which names another user than the signed-in one,
    // so opening it must be refused.
    calendar::CalendarFollowUpContext other = context;
    other.scope = QStringLiteral("http://127.0.0.1|user-9");
    EXPECT_FALSE(f.state->openFollowUp(other));
    calendar::CalendarFollowUpContext notUUID = context;
    // The second value is the valid id wrapped in braces. QUuid parses that form too, so a check
    // that merely tries to parse the id would let it through; the plain form is required.
    for (const QString &id : {QStringLiteral("series-1"), QStringLiteral("{") + series + QStringLiteral("}")}) {
        notUUID.seriesID = id;
        EXPECT_FALSE(f.state->openFollowUp(notUUID)) << id.toStdString();
    }
    // The refused attempts must leave no context behind, or the successful call that follows would
    // prove nothing.
    EXPECT_FALSE(f.state->followUpContext());

    // One call sets the series scope, selects the task, opens its detail and turns the drawer on.
    // It also stores the context in the cache under the account, which the later loads rely on.
    ASSERT_TRUE(f.state->openFollowUp(context));
    EXPECT_EQ(f.state->taskScope(), (calendar::CalendarTaskScope{calendar::CalendarTaskScope::Series{series}}));
    EXPECT_TRUE(f.state->detailPresented());
    EXPECT_EQ(f.state->selectedTaskID(), QStringLiteral("t1"));
    EXPECT_TRUE(f.state->panelPreferred());

    // Closing the detail stores the context without a task; reopening stores the task again.
    f.state->setDetailPresented(false);
    EXPECT_FALSE(calendar::CalendarFollowUpContext::load(f.scope, f.cache)->taskID);
    // The selected task outlives the closed detail in memory, which is what allows "t1" to be
    // written back when the detail opens again.
    f.state->setDetailPresented(true);
    EXPECT_EQ(calendar::CalendarFollowUpContext::load(f.scope, f.cache)->taskID, QStringLiteral("t1"));

    {
        StateBed restarted;
        restarted.dir.remove();
        // A restart is played by a second state over the first bed's defaults and cache. It begins
        // without a context in memory, so the title and the task it shows can come from the cache
        // alone.
        CalendarPageState::Environment environment;
        environment.defaults = &f.defaults;
        environment.scope = [&] { return f.scope; };
        environment.cache = &f.cache;
        CalendarPageState again(std::move(environment));
        ASSERT_TRUE(again.restoreFollowUp());
        EXPECT_EQ(again.followUpContext()->title, QStringLiteral("Weekly sync"));
        EXPECT_EQ(again.selectedTaskID(), QStringLiteral("t1"));
        EXPECT_FALSE(again.restoreFollowUp());   // one is open already
    }

    // Another scope than a series ends it, and the next start restores none.
    f.state->setTaskScope({calendar::CalendarTaskScope::Today{}});
    EXPECT_FALSE(f.state->followUpContext());
    // The cache entry has to go as well as the context in memory; if it stayed, the next start
    // would bring back a follow-up the user had left.
    EXPECT_FALSE(calendar::CalendarFollowUpContext::load(f.scope, f.cache));
}

// The note under the day review, first match wins.
TEST(CalendarPageState, ReviewCoverageNote)
{
    using Sources = CalendarPageState::ReviewSources;
    const QString status = QStringLiteral("Calendar access is limited.");
    const QString empty;
    // The status line as text (null for none) and the flags in the order the sources declare them.
    const struct {
        const char *what;
        const QString *storeStatus;
        bool rangeFailed, planningFailed, needsSourceRefresh, rangeFresh;
        QString expected;
        // Placed last with a default, so rows that do not concern the token can leave it out.
        bool tokenMissing = false;
    } cases[] = {
        {"the store's status line wins", &status, true, true, true, false, status},
        {"the status line wins over a missing token", &status, false, false, false, true, status, true},
        {"a missing token", nullptr, false, false, false, true, Strings::App::calendarDataMayBeIncomplete(), true},
        {"an empty status line is none", &empty, false, false, false, true, Strings::App::basedOnSyncedCalendarsAnd()},
        {"a failed range read", nullptr, true, false, true, false, Strings::App::calendarDataMayBeIncomplete()},
        {"a failed session load", nullptr, false, true, false, true, Strings::App::calendarDataMayBeIncomplete()},
        {"sources to refresh", nullptr, false, false, true, true, Strings::App::usingCachedCalendarDataAvailability()},
        {"a stale range", nullptr, false, false, false, false, Strings::App::usingCachedCalendarDataAvailability()},
        {"fresh and complete", nullptr, false, false, false, true, Strings::App::basedOnSyncedCalendarsAnd()},
    };
    // After the status line, a missing token or a failed range or session load gives the
    // "incomplete" note, then sources to refresh or a stale range give the "cached" note, and what
    // remains is the "synced" one. The failed range row also has stale data and sources to
    // refresh, so it shows that a failure outranks staleness.
    for (const auto &c : cases) {
        Sources sources;
        // The optional is set just for rows with a status pointer, so "no status" reaches the
        // function as an empty optional.
        if (c.storeStatus)
            sources.storeStatus = *c.storeStatus;
        sources.rangeFailed = c.rangeFailed;
        sources.planningFailed = c.planningFailed;
        sources.needsSourceRefresh = c.needsSourceRefresh;
        sources.rangeFresh = c.rangeFresh;
        sources.tokenMissing = c.tokenMissing;
        EXPECT_EQ(CalendarPageState::reviewCoverage(sources), c.expected) << c.what;
    }
}

// The sidebar's colours from the review's events: the first event of a source wins, an event
// without a source or colour gives none, and a source no event shows (hidden) has none.
TEST(CalendarPageState, SourceColorsFromTheReviewsEvents)
{
    const auto event = [](std::optional<std::int64_t> source, std::optional<std::uint32_t> color) {
        calendar::TaskCalendarEvent e;
        e.sourceID = source;
        e.color = color;
        return e;
    };
    // An event without a colour does not use up its source's turn: source 7 starts with one and
    // still gets 0xFFABCDEF from the later event. Source 42 keeps 0xFF112233, as the second colour
    // comes too late.
    const QHash<std::int64_t, std::uint32_t> colors = CalendarPageState::sourceColors(
        {event(7, std::nullopt), event(42, 0xFF112233u), event(42, 0xFF445566u), event(std::nullopt, 0xFF000000u), event(7, 0xFFABCDEFu)});
    EXPECT_EQ(colors, (QHash<std::int64_t, std::uint32_t>{{42, 0xFF112233u}, {7, 0xFFABCDEFu}}));
    EXPECT_TRUE(CalendarPageState::sourceColors({}).isEmpty());
}

TEST(CalendarPageState, LoadKeyAndAccountReset)
{
    StateBed f;
    // With the drawer off and the third argument false there is nothing to load, and the key is a
    // constant. A constant stays the same however the view or the range changes, so it does not
    // ask for a new load.
    EXPECT_EQ(f.state->calendarLoadKey(QStringLiteral("week"), QStringLiteral("r"), false, {}), QStringLiteral("inactive"));
    f.state->setPanelPreferred(true);
    f.state->setBoardVisible(false);
    // The ids are passed as b, a and appear as [a,b], so the order they come in cannot change the
    // key and cause a needless load. The part between the view and "r" is not checked here.
    const QString key = f.state->calendarLoadKey(QStringLiteral("week"), QStringLiteral("r"), true, {"b", "a"});
    EXPECT_TRUE(key.startsWith(QStringLiteral("false:true:true:") + *f.scope + QStringLiteral(":week:"))) << key.toStdString();
    EXPECT_TRUE(key.endsWith(QStringLiteral(":r:true:[a,b]"))) << key.toStdString();
    // An inactive app outranks the drawer: the preference is still on, and the key is "inactive"
    // all the same.
    f.state->setAppActive(false);
    EXPECT_EQ(f.state->calendarLoadKey(QStringLiteral("week"), QStringLiteral("r"), true, {}), QStringLiteral("inactive"));

    f.state->setAppActive(true);
    // The composer, scope, capture and detail are opened under the first user so that the reset
    // has something to clear.
    f.state->openEventComposer(f.now);
    f.state->setTaskScope({calendar::CalendarTaskScope::Today{}});
    f.state->setCapturePresented(true);
    f.state->setCaptureDate(f.now);
    f.state->openTaskInDrawer(QStringLiteral("a"));
    // The scope is switched before accountChanged is called, because the state asks its
    // environment for the current account and makes that the new draft owner.
    f.scope = QStringLiteral("http://127.0.0.1|user-2");
    f.state->accountChanged();
    EXPECT_FALSE(f.state->composerPresented());
    EXPECT_EQ(f.state->draftOwner(), f.scope);
    EXPECT_EQ(f.state->taskScope(), calendar::CalendarTaskScope{});
    EXPECT_FALSE(f.state->capturePresented());
    EXPECT_FALSE(f.state->captureDate());
    EXPECT_FALSE(f.state->detailPresented());
    EXPECT_FALSE(f.state->selectedTaskID());
}

} // namespace
} // namespace ostrel

#include "Ostrel/Calendar/TaskCalendarPageModel.h"
#include "Ostrel/Tasks/TasksPageModel.h"

namespace ostrel {
namespace {

TEST(CalendarPageState, ReadDemandOnTheCalendarPage)
{
    StateBed f;
    // The Tasks section serves as the contrast: it asks for all three kinds of reads, whereas the
    // Calendar page's demand follows what is on screen.
    TasksPageModel tasksSection({}, &f.defaults);
    EXPECT_EQ(tasksSection.readDemand(), (TaskWorkspaceReadDemand{true, true, true}));

    // Captured by reference, so the loop can change the answer of a page model that is already
    // built.
    bool workspaceShowsTasks = false;
    TaskCalendarPageModel page({}, f.state.get(), [&] { return workspaceShowsTasks; });
    EXPECT_EQ(page.selection()->kind, TasksPageModel::ListSelection::Kind::calendar);
    const struct {
        bool drawer, help, active, shows;
        TaskWorkspaceReadDemand expected;
    } cases[] = {
        {false, false, true, false, {false, false, false}},
        {false, false, true, true, {true, false, false}},
        {true, false, true, false, {true, true, false}},
        {true, true, true, false, {false, false, false}},   // help covers the drawer
        {true, false, false, true, {false, false, false}},  // inactive: nothing at all
    };
    // Visible tasks raise the first flag, and a visible drawer raises the first two. The third
    // stays false for the rows listed here. The state and the page are shared between rows, so a
    // row sets all four inputs and inherits nothing from the one before.
    for (const auto &c : cases) {
        f.state->setPanelPreferred(c.drawer);
        f.state->setHelpPresented(c.help);
        page.setAppActive(c.active);
        workspaceShowsTasks = c.shows;
        EXPECT_EQ(page.readDemand(), c.expected) << c.drawer << c.help << c.active << c.shows;
    }
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// Pumps the event loop in slices of up to 5 ms until the condition holds or two seconds have
// passed. The condition is tested before the first slice, so one that already holds returns at
// once, and again at the end, so one that came true in the last slice still counts. A timeout
// returns false.
bool waitForPageState(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Comparing sets ignores the order of the rows and also hides duplicates: rows a1, q1, a1 would
// equal {a1, q1}.
QSet<QString> pageTaskIDs(const std::vector<TaskOut> &tasks)
{
    QSet<QString> ids;
    for (const TaskOut &task : tasks)
        ids.insert(task.id);
    return ids;
}

// A series' follow-ups opened on the Calendar page: its action items are read for the signed-in
// user, merged into the page's rows with the tasks still queued for its meetings, and named to the
// task panel; a read that fails keeps its error for the panel's "Try again"; another scope empties
// the store.
TEST(CalendarPageState, FollowUpsOfASeriesReachThePageRows)
{
    const QString series = QStringLiteral("5A1B7E4C-1111-4222-8333-944445555666");
    StateBed f;
    // The answer, the offline switch and the user are locals captured by reference, so the test
    // can change what the next read returns without rebuilding the page.
    QByteArray answer = R"([{"id":"a1","title":"Send the deck","meeting_id":"m1"}])";
    bool offline = false;
    std::vector<std::pair<QString, QString>> reads;   // owner's series reads
    std::optional<QString> userID = QStringLiteral("user-1");
    TasksPageModel::Workspace workspace;
    workspace.owner = [&] { return f.scope; };
    workspace.accountUserID = [&] { return userID; };
    // The queued task is handed out just for meeting "m1", and that id comes from the service's
    // answer for "a1". Seeing "q1" among the rows therefore proves that the meeting ids of the
    // items read were passed on to this lookup.
    workspace.queuedMeetingTasks = [](const QSet<QString> &meetings) {
        std::vector<TaskOut> queued;
        if (meetings.contains(QStringLiteral("m1")))
            queued.push_back(pageTask(QStringLiteral("q1")));
        return queued;
    };
    MeetingSeriesStore::Environment seriesEnv;
    seriesEnv.server = [] { return QStringLiteral("http://127.0.0.1"); };
    seriesEnv.cache = &f.cache;
    // The parameters are taken by value because a coroutine keeps copies in its frame, while a
    // reference could dangle after a suspension. The read is recorded before the offline check, so
    // a failed attempt is counted too, and the exception reaches whoever awaits the task.
    seriesEnv.fetch = [&](QString id, std::optional<QString>) -> QCoro::Task<QByteArray> {
        reads.emplace_back(userID.value_or(QString()), id);
        if (offline)
            throw ServerError::connectivity(nullptr);
        co_return answer;
    };
    workspace.followUpSeries = seriesEnv;
    TaskCalendarPageModel page(std::move(workspace), f.state.get(), [] { return false; });
    page.setShown(true);
    ASSERT_TRUE(page.reads().followUpStore());
    // Showing the page creates the store, but without a context there is no series to read and it
    // starts empty.
    EXPECT_TRUE(page.reads().followUpTaskIDs().isEmpty());

    calendar::CalendarFollowUpContext context;
    context.seriesID = series;
    context.title = QStringLiteral("Weekly sync");
    context.scope = *f.scope;
    ASSERT_TRUE(f.state->openFollowUp(context));
    // Opening the follow-up returns before its items are there, so the rows are awaited through
    // the event loop.
    ASSERT_TRUE(waitForPageState([&] { return pageTaskIDs(page.tasks()).contains(QStringLiteral("a1")); }));
    // Comparing the whole list also rules out a second read of the same series while the follow-up
    // opens.
    EXPECT_EQ(reads, (std::vector<std::pair<QString, QString>>{{QStringLiteral("user-1"), series}}));
    EXPECT_EQ(page.reads().followUpTaskIDs(), (QSet<QString>{QStringLiteral("a1"), QStringLiteral("q1")}));
    EXPECT_TRUE(pageTaskIDs(page.tasks()).contains(QStringLiteral("q1")));

    // A failed read keeps its error; a retry that succeeds clears it and merges again.
    offline = true;
    runTask(page.reads().refreshFollowUps());
    EXPECT_TRUE(page.reads().followUpStore()->error());
    EXPECT_TRUE(pageTaskIDs(page.tasks()).contains(QStringLiteral("a1"))) << "the cached items stay";
    offline = false;
    // "a2" has no meeting id. Such an item must still be listed, although there is no queued task
    // to look up for it.
    answer = R"([{"id":"a1","title":"Send the deck","meeting_id":"m1"},{"id":"a2","title":"Book room"}])";
    runTask(page.reads().refreshFollowUps());
    EXPECT_FALSE(page.reads().followUpStore()->error());
    EXPECT_TRUE(page.reads().followUpTaskIDs().contains(QStringLiteral("a2")));

    // Another scope ends the follow-up and empties the store.
    f.state->setTaskScope({calendar::CalendarTaskScope::Today{}});
    ASSERT_TRUE(waitForPageState([&] { return page.reads().followUpTaskIDs().isEmpty(); }));
    EXPECT_FALSE(page.reads().followUpStore()->series());
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// Suspends the awaiting coroutine without blocking the thread. The timer lives in the coroutine's
// frame and fires through the event loop, so the wait ends only while someone is pumping events.
QCoro::Task<> pause(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await timer;
}

// The board's cached tasks come from a decoding the page awaits (off the window's thread in the
// program): the page returns from being shown before they are there, shows them when they come,
// and a decoding that ends after a later read showed the service's answer leaves that answer.
TEST(CalendarPageState, CachedBoardTasksArriveLaterAndNeverOverTheServicesAnswer)
{
    StateBed f;
    bool firstHeld = true;
    int cachedReads = 0;
    TasksPageModel::Workspace workspace;
    workspace.owner = [&] { return f.scope; };
    // The synchronous way to the cached rows is wired to fail the test, so a fallback to it cannot
    // go unnoticed.
    workspace.cachedRows = [](const QString &) -> std::optional<std::vector<TaskOut>> {
        ADD_FAILURE() << "the Calendar page decoded its cached rows on the window's thread";
        return std::nullopt;
    };
    workspace.cachedRowsOffThread = [&](QString) -> QCoro::Task<std::optional<std::vector<TaskOut>>> {
        // The call's number is kept in a local, so the first decoding goes on waiting after a
        // second one has raised the shared counter. Testing the counter itself in the loop would
        // release the first as soon as the second began.
        const int call = ++cachedReads;
        while (call == 1 && firstHeld)
            co_await pause(5);
        co_return std::optional(std::vector<TaskOut>{pageTask(QStringLiteral("cached"))});
    };
    bool serviceAnswers = false;
    // Held until the test lets the service answer, which gives the cached rows time to be seen on
    // their own first.
    workspace.fetchRows = [&](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
        while (!serviceAnswers)
            co_await pause(5);
        co_return std::vector<TaskOut>{pageTask(QStringLiteral("fresh"))};
    };
    TaskCalendarPageModel page(std::move(workspace), f.state.get(), [] { return true; });
    // The first decoding is still held when this returns, so an empty list afterwards shows that
    // the page did not wait for it.
    page.setShown(true);
    EXPECT_TRUE(page.tasks().empty()) << "shown before the cached rows were decoded";
    ASSERT_EQ(cachedReads, 1);

    // A second read decodes at once and shows the cache, then the service's answer.
    page.reads().readRows(true);
    ASSERT_TRUE(waitForPageState([&] { return pageTaskIDs(page.tasks()) == QSet<QString>{QStringLiteral("cached")}; }));
    serviceAnswers = true;
    ASSERT_TRUE(waitForPageState([&] { return pageTaskIDs(page.tasks()) == QSet<QString>{QStringLiteral("fresh")}; }));

    // The first decoding ends now: its older copy does not replace what the service said, not
    // even until the service answers that read too.
    bool cachedShownAgain = false;
    // Listening to the change signal catches cached rows that appear for a moment and are replaced
    // again; a look at the final rows alone would miss them.
    QObject::connect(&page, &TaskCalendarPageModel::changed, &page,
                     [&] { cachedShownAgain = cachedShownAgain || pageTaskIDs(page.tasks()).contains(QStringLiteral("cached")); });
    firstHeld = false;
    const int reads = cachedReads;
    QElapsedTimer clock;
    clock.start();
    // The test waits for something not to happen, so there is no condition to stop on and the full
    // 150 ms are spent. The held decoding looks at its flag every 5 ms, which leaves it ample time
    // to finish.
    while (clock.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(cachedReads, reads);
    EXPECT_FALSE(cachedShownAgain);
    EXPECT_EQ(pageTaskIDs(page.tasks()), QSet<QString>{QStringLiteral("fresh")});
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// The Calendar page skips a row or list read that would repeat one made under 30 seconds ago for
// the same account, outbox and cache; a forced read, a queued change, the time passing or a
// failed read read again. The Tasks section reads on every trigger.
TEST(CalendarPageState, ARepeatedReadWithinThirtySecondsIsSkippedOnTheCalendarPage)
{
    StateBed f;
    int rowReads = 0;
    int listReads = 0;
    std::int64_t operations = 1;
    bool fails = false;
    // A factory, because a workspace is moved into its owner: the page and the Tasks section get
    // one apiece, and both count into the same variables.
    const auto workspace = [&] {
        TasksPageModel::Workspace w;
        w.owner = [&] { return f.scope; };
        w.now = [&] { return f.now; };
        w.outboxGeneration = [] { return std::int64_t(1); };
        w.mutationRevision = [&] { return operations; };
        w.fetchRows = [&](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
            // Counted before the failure is thrown, so a read that fails still shows in the total.
            ++rowReads;
            if (fails)
                throw ServerError::http(500, {});
            co_return std::vector<TaskOut>{pageTask(QStringLiteral("t1"))};
        };
        w.fetchLists = [&]() -> QCoro::Task<std::vector<TaskListOut>> {
            ++listReads;
            TaskListOut inbox;
            inbox.id = 1;
            inbox.name = QStringLiteral("Inbox");
            co_return std::vector<TaskListOut>{inbox};
        };
        return w;
    };
    f.state->setPanelPreferred(true);
    TaskCalendarPageModel page(workspace(), f.state.get(), [] { return true; });
    page.setShown(true);
    // Showing the page makes one read of the rows and one of the lists. Both are recorded at the
    // bed's current time, from which the 30 seconds are measured.
    ASSERT_TRUE(waitForPageState([&] { return rowReads == 1 && listReads == 1 && !page.tasks().empty(); }));

    runTask(page.reads().readLists(false));
    EXPECT_EQ(listReads, 1) << "the lists were read again at once";
    runTask(page.reads().readLists(true));
    EXPECT_EQ(listReads, 2);
    // Exactly 30 seconds is no longer "under 30", so the unforced read goes through.
    f.now = f.now.addingSeconds(30);
    runTask(page.reads().readLists(false));
    EXPECT_EQ(listReads, 3);
    runTask(page.reads().readRows(false));   // the rows' read of 30 seconds ago is stale too
    ASSERT_EQ(rowReads, 2);
    // The counter returns to 1 to stand for the read just made, whose record is still fresh. The
    // totals in the table continue from there.
    rowReads = 1;

    // The steps run in order and build on one another, and the last number is a running total. The
    // forced read raises it to 2 and starts a new 30 seconds; the queued change makes that record
    // useless at once, giving 3; 30 seconds later comes 4. The failed read is the fifth and leaves
    // nothing fresh behind, so the next unforced one is made as the sixth, and its success lets
    // the last step be skipped.
    const struct {
        const char *what;
        std::function<void()> before;
        bool force;
        int rowReadsAfter;
    } steps[] = {
        {"the same read at once", [] {}, false, 1},
        {"29 seconds later", [&] { f.now = f.now.addingSeconds(29); }, false, 1},
        {"forced", [] {}, true, 2},
        {"a queued change", [&] { ++operations; }, false, 3},
        {"30 seconds after the last", [&] { f.now = f.now.addingSeconds(30); }, false, 4},
        {"a failed forced read", [&] { fails = true; }, true, 5},
        {"after a failure", [&] { fails = false; }, false, 6},
        {"after the read that followed it", [] {}, false, 6},
    };
    for (const auto &step : steps) {
        // Adds the step's name to a failure, since the checks of the whole table share one line.
        SCOPED_TRACE(step.what);
        step.before();
        runTask(page.reads().readRows(step.force));
        EXPECT_EQ(rowReads, step.rowReadsAfter);
    }

    // The Tasks section has no freshness record.
    rowReads = 0;
    // Two unforced reads at the same clock time both go through here, where the Calendar page
    // would have skipped the second.
    TasksPageModel section(workspace(), &f.defaults);
    runTask(section.reads().readRows(false));
    runTask(section.reads().readRows(false));
    EXPECT_EQ(rowReads, 2);
}

} // namespace
} // namespace ostrel
