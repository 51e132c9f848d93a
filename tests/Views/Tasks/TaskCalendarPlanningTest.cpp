// The tasks page's work-session commands against a session store of plain maps: drops and
// placements that create or move a session, the conflicts and events that open the placement bar
// instead, the guarded moves and removals with their notices and undos, and the bar's submit.

#include "../Calendar/CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPlacementAvailability.h"
#include "OstrelKit/Strings/Strings.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace task_calendar_planning_test {

// Both fixtures and the column test share this one UTC calendar, so a day is 24 hours long and no
// clock change can shift an expected time. Plain second arithmetic, such as `addingSeconds(1800)`,
// therefore agrees with the hour and minute values.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
// Servers are compared as text. One drop test appends a single "/" to this value and expects the
// drop to be refused.
const QString kServer = QStringLiteral("http://127.0.0.1:9");

// Year 2026 and month 6 are fixed, so t(10, 10, 45) is the 10th at 10:45. The stubbed clock stands
// at t(8, 8), which puts the days used in the tests after "now".
Date t(int day, int hour, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);
}

// The `stored` map is the truth here: reads come from it and writes change it, while
// `planning.all` is a list rebuilt from it by `sync()`. The service callbacks capture the fixture
// and look at its fields when called, so a test can change `mode`, `scope` or `tasks` after SetUp
// and the next command sees the new value.
struct PlanningFixture : ::testing::Test {
    FakePlanning planning;
    std::vector<TaskOut> tasks{task(QStringLiteral("write"), std::nullopt)};
    std::vector<TaskCalendarEvent> events;
    std::map<QString, WorkSessionOut> stored;
    std::map<QString, ostrel::WorkSessionSyncState> syncStates;
    // Holds only creations that went through, because the create stub throws before it records
    // anything. The draft kept here is also where the tests see the conflict codes sent with a new
    // session.
    std::vector<std::pair<QString, WorkSessionDraft>> created;
    // One entry per call of the timing write. Cancelling and restoring go through `writeState` and
    // leave no entry, so an empty list means no session was moved, not that none was changed.
    std::vector<std::pair<QString, WorkSessionDraft>> moved;
    std::vector<TaskCalendarPlanning::Notice> notices;
    CalendarViewMode mode = CalendarViewMode::week;
    std::optional<QString> scope = QStringLiteral("scope");
    bool createFails = false;
    // As the last member it is destroyed first, while `planning` and the fields its callbacks use
    // still exist. Keep it below them.
    std::unique_ptr<TaskCalendarPlanning> commands;

    void SetUp() override
    {
        TaskCalendarPlanning::Services s;
        s.planning = &planning;
        s.editing.scope = [this] { return scope; };
        // Returns a copy of the stored record, or nothing for an unknown id. The guarded edits
        // learn from this copy whether the record has changed since the page saw it.
        s.editing.read = [this](const QString &id) -> std::optional<WorkSessionOut> {
            const auto found = stored.find(id);
            return found == stored.end() ? std::nullopt : std::optional(found->second);
        };
        s.editing.state = [this](const QString &id) -> std::optional<ostrel::WorkSessionSyncState> {
            const auto found = syncStates.find(id);
            return found == syncStates.end() ? std::nullopt : std::optional(found->second);
        };
        // Stands in for a timing write: the old override codes are replaced, not added to, and the
        // version goes up by one. That increment is what makes an intent built on the earlier
        // record stale, as the repeated move in a later test shows. An id that is not stored makes
        // `at` throw.
        s.editing.write = [this](const QString &id, const WorkSessionDraft &draft) {
            moved.emplace_back(id, draft);
            WorkSessionOut &session = stored.at(id);
            session.startsAt = draft.startsAt;
            session.endsAt = draft.endsAt;
            session.timeZone = draft.timeZone;
            session.conflictOverrides.assign(draft.conflictOverrides.begin(), draft.conflictOverrides.end());
            ++session.version;
            sync();
            return session;
        };
        // Cancelling keeps the record and changes its state; `false` is the restore and sets it
        // back to planned. An edit without a `cancelled` value leaves the state alone, yet the
        // version still rises.
        s.editing.writeState = [this](const QString &id, const WorkSessionEdit &edit) {
            WorkSessionOut &session = stored.at(id);
            if (edit.cancelled)
                session.state = WorkSessionState(*edit.cancelled ? QStringLiteral("cancelled") : QStringLiteral("planned"));
            ++session.version;
            sync();
            return session;
        };
        s.create = [this](const QString &taskID, const WorkSessionDraft &timing, const QString &clientID) {
            // The throw comes before any bookkeeping, so after a failed create both `created` and
            // `stored` are as they were, and a test can tell a failure from a write.
            if (createFails)
                throw std::runtime_error("outbox is not writable");
            created.emplace_back(taskID, timing);
            WorkSessionOut made = session(clientID, taskID, timing.startsAt, timing.endsAt);
            made.timeZone = timing.timeZone;
            stored[made.id] = made;
            sync();
            return made;
        };
        s.tasks = [this] { return tasks; };
        s.events = [this] { return events; };
        // The view mode decides what a drop does: in a week it writes at once when nothing is in
        // the way, in a month it opens the bar.
        s.mode = [this] { return mode; };
        s.serverURL = [] { return kServer; };
        s.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        s.calendar = [] { return cal; };
        s.now = [] { return t(8, 8); };
        s.notify = [this](TaskCalendarPlanning::Notice notice) { notices.push_back(std::move(notice)); };
        commands = std::make_unique<TaskCalendarPlanning>(std::move(s));
    }

    // Rebuilds the whole list, in id order because the map is sorted. The stubs call it after each
    // write; a test that edits `stored` directly has to call it itself if the planning list is to
    // show the change.
    void sync()
    {
        planning.all.clear();
        for (const auto &[id, session] : stored)
            planning.all.push_back(session);
    }

    // Puts in a session of the task "write". Using an id again replaces the whole record,
    // including its state and version, so a test can plan "s1" repeatedly and start afresh.
    WorkSessionOut plan(const QString &id, Date start, Date end)
    {
        WorkSessionOut s = session(id, QStringLiteral("write"), start, end);
        s.timeZone = QStringLiteral("UTC");
        stored[id] = s;
        sync();
        return s;
    }

    // The defaults match the stubbed server and account, so a test overrides just the part that
    // should make the drop foreign.
    CalendarTaskTransfer transfer(QString server = kServer, QString account = QStringLiteral("acct")) const
    {
        return CalendarTaskTransfer{QStringLiteral("write"), std::move(server), std::move(account)};
    }
};

TEST_F(PlanningFixture, WeekDropSchedulesThirtyMinutesAndItsUndoRemovesWithoutAnotherUndo)
{
    // The task has no session yet, so the drop creates one with the default half hour: dropped at
    // 10:00, it ends at 10:30.
    ASSERT_TRUE(commands->dropTaskOnCalendar(transfer(), t(10, 10)));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].second.startsAt, t(10, 10));
    EXPECT_EQ(created[0].second.endsAt, t(10, 10, 30));
    EXPECT_TRUE(created[0].second.conflictOverrides.empty());
    EXPECT_FALSE(commands->placement());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, Strings::App::taskScheduled());
    ASSERT_TRUE(notices[0].undo);

    ASSERT_EQ(stored.size(), 1u);
    // The undo of a creation is a removal, so the record stays in the map as cancelled. Its own
    // notice carries no undo, which ends the chain after one step.
    notices[0].undo();
    const WorkSessionOut &removed = stored.begin()->second;
    EXPECT_EQ(removed.state.rawValue(), QStringLiteral("cancelled"));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].text, Strings::App::timeRemovedFromCalendar());
    EXPECT_FALSE(notices[1].undo);
}

TEST_F(PlanningFixture, DroppingATaskWithASessionMovesItKeepingItsLengthAndUndoPutsItBack)
{
    plan(QStringLiteral("s1"), t(10, 10), t(10, 10, 45));
    // With a planned session present the same drop becomes a move. The length comes from the
    // session, not the default: 10:00 to 10:45 is 45 minutes, so a drop at 14:00 ends at 14:45.
    ASSERT_TRUE(commands->dropTaskOnCalendar(transfer(), t(10, 14)));
    EXPECT_TRUE(created.empty());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].second.startsAt, t(10, 14));
    EXPECT_EQ(moved[0].second.endsAt, t(10, 14, 45));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, Strings::App::timeUpdated());
    ASSERT_TRUE(notices[0].undo);

    // The undo is itself a timing write with the old start and end. It reports the same text as
    // the move, but offers no further undo.
    notices[0].undo();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(10, 10));
    EXPECT_EQ(stored.at(QStringLiteral("s1")).endsAt, t(10, 10, 45));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].text, Strings::App::timeUpdated());
    EXPECT_FALSE(notices[1].undo);
}

TEST_F(PlanningFixture, AMonthDropOpensTheBarWithTheSessionLengthAndWritesNothing)
{
    mode = CalendarViewMode::month;
    // No session exists at this point, so the bar starts with the default 30 minutes and has no
    // `sessionEdit`; submitting it would create instead of move.
    ASSERT_TRUE(commands->dropTaskOnCalendar(transfer(), t(12, 9)));
    ASSERT_TRUE(commands->placement());
    EXPECT_EQ(commands->placement()->minutes, 30);
    EXPECT_FALSE(commands->placement()->sessionEdit);

    // 59 minutes 54 seconds is offered as 59; a zero-length session as 1.
    for (const auto &[seconds, minutes] : std::vector<std::pair<double, int>>{{3594, 59}, {0, 1}}) {
        // Minutes are rounded down and then kept at 1 or more: 3594 / 60 is 59.9 and gives 59,
        // while 0 is raised to 1. Planning "s1" again replaces the previous pass's session. The
        // placement's start is the drop at 9:00 on the 12th, not the session's old 10:00.
        plan(QStringLiteral("s1"), t(10, 10), t(10, 10).addingSeconds(seconds));
        ASSERT_TRUE(commands->dropTaskOnCalendar(transfer(), t(12, 9)));
        ASSERT_TRUE(commands->placement());
        EXPECT_EQ(commands->placement()->minutes, minutes);
        ASSERT_TRUE(commands->placement()->sessionEdit);
        EXPECT_EQ(commands->placement()->start, t(12, 9));
    }
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(PlanningFixture, DropsFromElsewhereOfDoneTasksOrWithoutPlanningAreRefused)
{
    // Each refusal is tried alone: a flag is put back before the next one is changed, so a passing
    // check can't be explained by an earlier condition that still holds.
    EXPECT_FALSE(commands->dropTaskOnCalendar(transfer(kServer + QStringLiteral("/")), t(10, 10)));
    EXPECT_FALSE(commands->dropTaskOnCalendar(transfer(kServer, QStringLiteral("other")), t(10, 10)));
    EXPECT_FALSE(commands->dropTaskOnCalendar(CalendarTaskTransfer{QStringLiteral("gone"), kServer, QStringLiteral("acct")}, t(10, 10)));
    planning.schedulable = false;
    EXPECT_FALSE(commands->dropTaskOnCalendar(transfer(), t(10, 10)));
    planning.schedulable = true;
    tasks[0].done = true;
    EXPECT_FALSE(commands->dropTaskOnCalendar(transfer(), t(10, 10)));
    // Without a scope even the month path is refused, although it would write nothing and just
    // open the bar.
    mode = CalendarViewMode::month;
    tasks[0].done = false;
    scope.reset();
    EXPECT_FALSE(commands->dropTaskOnCalendar(transfer(), t(10, 10)));
    EXPECT_TRUE(created.empty());
    EXPECT_FALSE(commands->placement());
}

TEST_F(PlanningFixture, ConflictsAndEventsOpenTheBarAndAnAcceptedSubmitWritesTheCodes)
{
    tasks[0].dueAt = t(10, 11);
    // 10:45 plus 30 minutes ends at 11:15, a quarter of an hour past the 11:00 deadline. The last
    // argument says whether conflicts are already accepted; with `false` the bar opens and nothing
    // is created.
    commands->placeTask(QStringLiteral("write"), t(10, 10, 45), 30, false);
    EXPECT_TRUE(created.empty());
    ASSERT_TRUE(commands->placement());
    CalendarPlacementDraft draft = *commands->placement();
    draft.acceptedConflicts = true;
    // The submit checks again with the availability it is handed. With no events and a true flag,
    // the deadline is the one conflict left, and accepting it sends exactly that code.
    commands->submitPlacement(draft, TaskCalendarPlanning::Availability{{}, true});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].second.conflictOverrides, std::set<QString>{kConflictAfterTaskDeadline});
    EXPECT_FALSE(commands->placement());

    // Only a calendar event in the way: the bar opens; accepted, no code is sent.
    tasks[0].dueAt.reset();
    // A second task is needed because "write" now has a session, and placing it again would be a
    // move. "read" has none, so its placement counts in `created`.
    tasks.push_back(task(QStringLiteral("read"), std::nullopt));
    events = {event(QStringLiteral("standup"), t(11, 9, 15), t(11, 9, 45))};
    // The block runs from 9:00 and the event from 9:15, so they overlap. Override codes exist for
    // sessions and deadlines; a calendar event needs the user's consent but adds no code, which is
    // why the accepted call below sends an empty set.
    commands->placeTask(QStringLiteral("read"), t(11, 9), std::nullopt, false);
    ASSERT_TRUE(commands->placement());
    EXPECT_EQ(created.size(), 1u);
    commands->placeTask(QStringLiteral("read"), t(11, 9), std::nullopt, true);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_TRUE(created[1].second.conflictOverrides.empty());

    // Ending exactly where a planned session starts is no overlap.
    tasks.push_back(task(QStringLiteral("call"), std::nullopt));
    events.clear();
    // 8:30 plus 30 minutes ends at 9:00, the very start of the session just made for "read". Ends
    // are exclusive, so touching blocks don't conflict and this one is written without the bar.
    commands->placeTask(QStringLiteral("call"), t(11, 8, 30), 30, false);
    EXPECT_EQ(created.size(), 3u);
    EXPECT_FALSE(commands->placement());
}

TEST_F(PlanningFixture, AFailedWriteKeepsTheBarOpenMarkedFailedWithoutANotice)
{
    createFails = true;
    // Nothing is in the way here, so the write is tried directly and the create stub throws. The
    // command catches that and opens the bar with the same start, so the user's choice isn't lost.
    commands->placeTask(QStringLiteral("write"), t(10, 10), std::nullopt, false);
    ASSERT_TRUE(commands->placement());
    EXPECT_TRUE(commands->placement()->failed);
    EXPECT_EQ(commands->placement()->start, t(10, 10));
    EXPECT_TRUE(notices.empty());
}

TEST_F(PlanningFixture, MovesOntoSessionsOrChangedElsewhereAreNotSent)
{
    // `mine` is a snapshot taken before any write. The intent built from it keeps that version as
    // its baseline, and the rest of the test depends on it growing old.
    const WorkSessionOut mine = plan(QStringLiteral("s1"), t(10, 10), t(10, 11));
    WorkSessionOut other = session(QStringLiteral("s2"), QStringLiteral("read"), t(10, 14), t(10, 15));
    stored[other.id] = other;
    sync();

    // Onto another planned session: the bar asks; accepted there, the code goes with the move.
    const CalendarSessionEditIntent onto{mine, WorkSessionDraft{t(10, 14, 30), t(10, 15, 30), QStringLiteral("UTC"), {}},
                                         QStringLiteral("scope")};
    commands->applySessionEdit(onto, {}, true, false);
    EXPECT_TRUE(moved.empty());
    ASSERT_TRUE(commands->placement());
    ASSERT_TRUE(commands->placement()->sessionEdit);
    CalendarPlacementDraft draft = *commands->placement();
    draft.acceptedConflicts = true;
    commands->submitPlacement(draft, TaskCalendarPlanning::Availability{{}, true});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].second.conflictOverrides, std::set<QString>{kConflictSessionOverlap});
    EXPECT_EQ(notices.back().text, Strings::App::timeUpdated());

    // The page saw the old record: the move is refused and said so.
    commands->applySessionEdit(onto, {}, true, false);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_FALSE(commands->placement());
    EXPECT_EQ(notices.back().text, Strings::App::thisTimeChangedElsewhereOpen());
    EXPECT_EQ(notices.back().symbol, QStringLiteral("clock"));

    // Dropped where it already is: nothing sent, no notice.
    const std::size_t shown = notices.size();
    // A fresh copy is read so that the version matches. The refusal for a changed record is then
    // ruled out, and the unchanged times alone explain why nothing is sent.
    const WorkSessionOut now = stored.at(QStringLiteral("s1"));
    commands->applySessionEdit(CalendarSessionEditIntent{now, WorkSessionDraft{now.startsAt, now.endsAt, now.timeZone, {}}, QStringLiteral("scope")},
                               {}, true, false);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(notices.size(), shown);
}

TEST_F(PlanningFixture, RemovalsAndRestoresRefusedWithTheirOwnNotices)
{
    plan(QStringLiteral("s1"), t(10, 10), t(10, 11));
    // A session whose last sync failed can't be removed: the command answers with a notice and
    // leaves the state planned. Clearing the map below makes the state lookup return nothing, and
    // the same call then succeeds.
    syncStates[QStringLiteral("s1")] = ostrel::WorkSessionSyncState{ostrel::WorkSessionSyncState::Kind::failed, std::nullopt};
    commands->removeWorkSession(QStringLiteral("s1"), true);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, Strings::App::couldntSaveThisChangeKeep());
    EXPECT_EQ(notices[0].symbol, QStringLiteral("clock"));
    EXPECT_EQ(stored.at(QStringLiteral("s1")).state.rawValue(), QStringLiteral("planned"));

    syncStates.clear();
    commands->removeWorkSession(QStringLiteral("s1"), true);
    ASSERT_EQ(notices.size(), 2u);
    ASSERT_TRUE(notices[1].undo);
    // Edited elsewhere after the removal: the restore is refused.
    ++stored.at(QStringLiteral("s1")).version;
    notices[1].undo();
    EXPECT_EQ(notices.back().text, Strings::App::thisTimeCouldntBeRestored());
    EXPECT_EQ(stored.at(QStringLiteral("s1")).state.rawValue(), QStringLiteral("cancelled"));

    // The counterpart without an outside edit. The removal itself raised the version, and the
    // restore still works, so the undo tolerates its own change and objects just to later ones.
    plan(QStringLiteral("s3"), t(12, 10), t(12, 11));
    commands->removeWorkSession(QStringLiteral("s3"), true);
    notices.back().undo();
    EXPECT_EQ(notices.back().text, Strings::App::timeRestored());
    EXPECT_EQ(stored.at(QStringLiteral("s3")).state.rawValue(), QStringLiteral("planned"));
}

TEST_F(PlanningFixture, SubmitWaitsForItsAvailabilityAndAClosedBarStaysClosed)
{
    commands->placeTask(QStringLiteral("write"), t(10, 10), std::nullopt, false);
    // The event arrives after the first placement has been written, so only the second call meets
    // it: 10:00 to 10:15 lies inside the block.
    events = {event(QStringLiteral("standup"), t(10, 10), t(10, 10, 15))};
    commands->placeTask(QStringLiteral("write"), t(10, 10), std::nullopt, false);
    ASSERT_EQ(created.size(), 1u);   // the first made a session; the second moves it, over the event
    ASSERT_TRUE(commands->placement());
    // A copy is taken because cancelling clears the placement, and the last step needs a draft to
    // write after that.
    const CalendarPlacementDraft draft = *commands->placement();

    // No availability means the events aren't known yet; a false flag means they are known only in
    // part. In both cases the submit writes nothing and leaves the bar open, since an unseen event
    // could still conflict.
    commands->submitPlacement(draft, std::nullopt);
    commands->submitPlacement(draft, TaskCalendarPlanning::Availability{{}, false});
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(commands->placement());

    commands->cancelPlacement();
    // A draft edit that arrives late from a closing bar must not bring the placement back, so
    // writing a draft has no effect once the placement is gone.
    commands->writePlacementDraft(draft);
    EXPECT_FALSE(commands->placement());
}

// The bar over the calendar beside the list follows the placement: it opens on a conflict, its
// acceptance and submit write the session with the code, and its cancel closes it.
TEST(TaskCalendarColumn, TheBarOverTheCalendarFollowsThePlacement)
{
    TasksCalendarModel::Environment env;
    env.now = [] { return t(8, 8); };
    env.calendar = [] { return cal; };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [] { return true; };
    env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
    env.serverURL = [] { return kServer; };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return false; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return false; };
    env.eventEditingEnabled = [] { return false; };
    calendar::TasksCalendarPane pane(env, {});
    pane.model().setAnchorDate(t(10, 12));
    // The deadline lives in the pane's own task list. No task callback is set on the services
    // below, so the conflict found later comes from this task.
    TaskOut write = task(QStringLiteral("write"), t(10, 11));
    pane.setTasks({write});
    pane.resize(900, 700);
    // A child widget counts as visible only when its ancestors are shown, and the waits below test
    // `isVisible()` on the bar.
    pane.show();

    FakePlanning planning;
    std::vector<WorkSessionDraft> created;
    TaskCalendarPlanning::Services services;
    services.editing.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    // The new session is returned but not put into `planning`. The task thus stays without a
    // session, and later placements in this test are again creations that meet the same deadline.
    services.create = [&](const QString &taskID, const WorkSessionDraft &timing, const QString &clientID) {
        created.push_back(timing);
        return session(clientID, taskID, timing.startsAt, timing.endsAt);
    };
    services.mode = [] { return CalendarViewMode::week; };
    services.serverURL = [] { return kServer; };
    services.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
    services.calendar = [] { return cal; };
    services.now = [] { return t(8, 8); };
    std::vector<QString> notices;
    TaskCalendarColumn::Page page;
    page.notify = [&](TaskCalendarPlanning::Notice notice) { notices.push_back(notice.text); };
    // The planning store and the page's notices go in as separate arguments; the services given
    // here leave both unset.
    auto *column = new TaskCalendarColumn(&pane, &planning, std::move(services), std::move(page));

    // Ends past the deadline: the bar opens instead of writing.
    column->commands().placeTask(QStringLiteral("write"), t(10, 10, 45), 30, false);
    // The placement exists as soon as the command returns, but the bar widget follows through the
    // event loop, so the test spins it for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() && column->bar()->isVisible(); }, 2000));
    EXPECT_TRUE(created.empty());
    auto *accept = column->bar()->findChild<QCheckBox *>(QStringLiteral("calendar.placement.accept"));
    auto *submit = column->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.submit"));
    ASSERT_TRUE(accept && submit);
    EXPECT_FALSE(submit->isEnabled());
    // A checkbox reacts to clicks on its indicator and label, not on the empty space of a
    // stretched widget. The click therefore lands 4 pixels from the left edge, at half height.
    QTest::mouseClick(accept, Qt::LeftButton, {}, QPoint(4, accept->height() / 2));
    ASSERT_TRUE(column->commands().placement());
    EXPECT_TRUE(column->commands().placement()->acceptedConflicts) << "the bar's edits reach the placement";
    ASSERT_TRUE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].conflictOverrides, std::set<QString>{kConflictAfterTaskDeadline});
    EXPECT_EQ(notices, std::vector<QString>{Strings::App::taskScheduled()});
    EXPECT_FALSE(column->commands().placement());
    // The placement is cleared at once by the submit, while the bar may go later; hence the direct
    // check above and a wait here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));

    column->commands().placeTask(QStringLiteral("write"), t(10, 10, 45), 30, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() && column->bar()->isVisible(); }, 2000));
    // The calendar's own re-read (its minute timer) neither loads the placement's days again nor
    // holds up its submit; the bar's refresh loads them under its own token and reads the calendar
    // again too.
    const auto loadedFor = [&] {
        const auto &request = column->placementAvailability().availability().request();
        return request ? request->revision : QString();
    };
    // The revision begins with the refresh token as upper-case text without braces, so the token
    // is formatted the same way before prefixes are compared.
    const auto placementToken = [&] { return column->placementAvailability().refreshToken().toString(QUuid::WithoutBraces).toUpper(); };
    const QString first = loadedFor();
    ASSERT_TRUE(first.startsWith(placementToken())) << first.toStdString();
    // The availability has to be there before the calendar refreshes; otherwise the later check
    // that a submit isn't held up would prove nothing.
    ASSERT_TRUE(column->availability(*column->commands().placement()));
    const QUuid calendarToken = pane.model().refreshID();
    pane.model().requestRefresh();
    ASSERT_NE(pane.model().refreshID(), calendarToken);
    EXPECT_EQ(loadedFor(), first) << "the calendar's refresh is not the placement's";
    EXPECT_FALSE(column->placementAvailability().availability().loading());
    EXPECT_TRUE(column->availability(*column->commands().placement())) << "a submit is not held up";
    const QUuid beforeRetry = pane.model().refreshID();
    auto *retry = column->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.retry"));
    ASSERT_TRUE(retry);
    // The refresh gives the placement a new token and so a new revision. Both effects are checked
    // right after the click without a wait, because they happen inside it.
    retry->click();
    EXPECT_NE(loadedFor(), first);
    EXPECT_TRUE(loadedFor().startsWith(placementToken())) << loadedFor().toStdString();
    EXPECT_NE(pane.model().refreshID(), beforeRetry) << "the calendar reads again with it";
    QTest::mouseClick(column->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.cancel")), Qt::LeftButton);
    EXPECT_FALSE(column->commands().placement());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));
    EXPECT_EQ(created.size(), 1u);

    // Another account signs in: the open placement closes.
    column->commands().placeTask(QStringLiteral("write"), t(10, 10, 45), 30, false);
    ASSERT_TRUE(column->commands().placement());
    // The next line checks the placement without running the event loop, so the column has to
    // close it while the notification is being posted.
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"), nullptr, {});
    EXPECT_FALSE(column->commands().placement());
    EXPECT_EQ(created.size(), 1u);
}

// The day review's "Schedule": a move of the next planned session keeping its length, else half
// an hour at the day's first free time from 09:00; nothing for a done task or without scheduling.
TEST_F(PlanningFixture, ScheduleFromTheDayReviewOpensTheBarOnAMoveOrAFreeHalfHour)
{
    events = {event(QStringLiteral("standup"), t(12, 9), t(12, 9, 30))};
    // The day is passed as midnight and the search starts at 09:00. The event fills 9:00 to 9:30,
    // so the first free half hour begins at 9:30.
    ASSERT_TRUE(commands->scheduleTask(QStringLiteral("write"), t(12, 0), events));
    ASSERT_TRUE(commands->placement());
    EXPECT_FALSE(commands->placement()->sessionEdit);
    EXPECT_EQ(commands->placement()->start, t(12, 9, 30)) << "after the day's first event";
    EXPECT_EQ(commands->placement()->minutes, 30);
    EXPECT_TRUE(created.empty()) << "the bar decides";

    // The session lies on the 11th, the day before the one under review, and is still the one
    // offered for moving. 14:00 to 15:30 gives the 90 minutes.
    plan(QStringLiteral("s1"), t(11, 14), t(11, 15, 30));
    ASSERT_TRUE(commands->scheduleTask(QStringLiteral("write"), t(12, 0), events));
    ASSERT_TRUE(commands->placement()->sessionEdit);
    EXPECT_EQ(commands->placement()->sessionEdit->baseline.id, QStringLiteral("s1"));
    EXPECT_EQ(commands->placement()->minutes, 90);

    // Closing the bar first makes the final check meaningful: if a placement is open at the end,
    // one of the refused calls opened it.
    commands->cancelPlacement();
    tasks.front().done = true;
    EXPECT_FALSE(commands->scheduleTask(QStringLiteral("write"), t(12, 0), events));
    tasks.front().done = false;
    planning.schedulable = false;
    EXPECT_FALSE(commands->scheduleTask(QStringLiteral("write"), t(12, 0), events));
    planning.schedulable = true;
    scope.reset();
    EXPECT_FALSE(commands->scheduleTask(QStringLiteral("write"), t(12, 0), events));
    EXPECT_FALSE(commands->placement());
}

// A new task's block captured on the calendar: sessions and the due date decide its conflicts, a
// busy event alone holds it until accepted, accepted conflicts travel as overrides.
TEST_F(PlanningFixture, ANewTasksBlockCarriesTheConflictsTheUserAccepted)
{
    plan(QStringLiteral("busy"), t(9, 10), t(9, 11));
    WorkSessionOut cancelled = plan(QStringLiteral("gone"), t(9, 14), t(9, 15));
    // The state is changed directly in the map, so the `sync()` below is needed before the
    // planning list shows the session as cancelled.
    stored[QStringLiteral("gone")].state = WorkSessionState(QStringLiteral("cancelled"));
    sync();
    events = {event(QStringLiteral("meeting"), t(9, 16), t(9, 17))};
    using Codes = std::set<QString>;
    // An absent `overrides` means the block is refused; an empty set means it is made without any
    // code. The two must stay apart, because an accepted busy event gives the empty set while the
    // same block unaccepted gives nothing.
    struct Case {
        const char *what;
        Date start;
        std::optional<Date> due;
        bool accepting;
        std::optional<Codes> overrides;   // none: refused
    };
    // Every block is 30 minutes long. From 12:00 it ends at 12:30: a due date of 12:30 is met, one
    // of 12:29 is missed by a minute. From 10:15 it ends at 10:45, inside the planned 10:00 to
    // 11:00, and with a due date of 10:00 it breaks both rules and carries both codes.
    const std::vector<Case> cases = {
        {"free time", t(9, 12), std::nullopt, false, Codes{}},
        {"touches the planned session", t(9, 11), std::nullopt, false, Codes{}},
        {"overlaps a cancelled session only", t(9, 14), std::nullopt, false, Codes{}},
        {"ends exactly at the due date", t(9, 12), t(9, 12, 30), false, Codes{}},
        {"ends a minute after the due date", t(9, 12), t(9, 12, 29), false, std::nullopt},
        {"after the due date, accepted", t(9, 12), t(9, 12, 29), true, Codes{kConflictAfterTaskDeadline}},
        {"over the planned session", t(9, 10, 15), std::nullopt, false, std::nullopt},
        {"over the session and past due, accepted", t(9, 10, 15), t(9, 10), true,
         Codes{kConflictSessionOverlap, kConflictAfterTaskDeadline}},
        {"over a busy event", t(9, 16, 15), std::nullopt, false, std::nullopt},
        {"over a busy event, accepted", t(9, 16, 15), std::nullopt, true, Codes{}},
    };
    for (const Case &c : cases) {
        const std::optional<WorkSessionDraft> draft = commands->newTaskBlock(c.start, 30, c.accepting, c.due);
        // Compares made against refused first. After that a missing draft can only be an expected
        // refusal, so the loop moves on without reading it.
        ASSERT_EQ(draft.has_value(), c.overrides.has_value()) << c.what;
        if (!draft)
            continue;
        EXPECT_EQ(draft->conflictOverrides, *c.overrides) << c.what;
        EXPECT_EQ(draft->startsAt, c.start) << c.what;
        EXPECT_EQ(draft->endsAt, c.start.addingSeconds(1800)) << c.what;
        EXPECT_EQ(draft->timeZone, QStringLiteral("UTC")) << c.what;
    }
    // Without the service's planning no block is made.
    planning.schedulable = false;
    EXPECT_FALSE(commands->newTaskBlock(t(9, 12), 30, true, std::nullopt));
}

} // namespace task_calendar_planning_test

namespace task_calendar_planning_test {

// The events of a placement's days: the request names the account and whole days, a fresh cache
// is read without the service, the refresh forces one read, and a read finished under another
// account is dropped.
struct AvailabilityFixture : ::testing::Test {
    std::optional<QString> owner = QStringLiteral("scope");
    std::optional<QString> account = QStringLiteral("acct");
    QString server = kServer;
    bool fresh = false;
    bool complete = true;
    std::vector<std::pair<DateInterval, bool>> loads;
    std::vector<CancellationToken> loadCancels;
    bool tokenFails = false;
    std::vector<CalendarEventScope> scopes;
    // Holds a load open. If it is running when a load starts, the load waits for its timeout;
    // otherwise the load finishes without suspending and the result is there when `follow`
    // returns.
    QTimer gate;
    int calendarRefreshes = 0;
    std::vector<TaskCalendarEvent> extra;
    std::unique_ptr<TaskPlacementAvailability> loader;

    void SetUp() override
    {
        // Once it has fired, a single-shot timer is inactive, so later loads in the same test pass
        // straight through unless the gate is started again.
        gate.setSingleShot(true);
        TaskPlacementAvailability::Services s;
        s.owner = [this] { return owner; };
        s.accountID = [this] { return account; };
        s.serverURL = [this] { return server; };
        s.calendar = [] { return cal; };
        s.eventRevision = [] { return std::int64_t(3); };
        s.refreshCalendar = [this] { ++calendarRefreshes; };
        // Deliberately out of order: the revision is expected to list "a" before "b", so the order
        // in which calendars are watched doesn't make a new request.
        s.watchedCalendars = [] { return QStringList{QStringLiteral("b"), QStringLiteral("a")}; };
        s.hiddenSources = [] { return QStringList(); };
        s.setScope = [this](const CalendarEventScope &scope) { scopes.push_back(scope); };
        s.isFresh = [this](const DateInterval &) { return fresh; };
        // The `co_return` makes this a coroutine, so the exception is kept in the task and comes
        // out where the loader awaits it, not at the call.
        s.accessToken = [this]() -> QCoro::Task<QString> {
            if (tokenFails)
                throw std::runtime_error("signed out");
            co_return QStringLiteral("token");
        };
        // QCoro tasks start running at once, so the range, force flag and token are recorded
        // before any waiting and tests can check them right after `follow`. The stub merely stores
        // the cancellation token; it doesn't stop when cancelled.
        s.load = [this](DateInterval range, CalendarEventScope, bool force, CancellationToken cancel) -> QCoro::Task<> {
            loads.emplace_back(range, force);
            loadCancels.push_back(cancel);
            if (gate.isActive())
                co_await &gate;
        };
        s.isComplete = [this](const DateInterval &) { return complete; };
        // Gives one 15-minute event at the start of whatever range is asked for, then the extras.
        // A count of 1 thus means the store was read without extras, and 0 that its events were
        // withheld.
        s.events = [this](const DateInterval &range, const CalendarEventScope &) {
            std::vector<TaskCalendarEvent> events{event(QStringLiteral("standup"), range.start, range.start.addingSeconds(900))};
            events.insert(events.end(), extra.begin(), extra.end());
            return events;
        };
        loader = std::make_unique<TaskPlacementAvailability>(std::move(s));
    }

    static CalendarPlacementDraft draft(Date start, int minutes)
    {
        CalendarPlacementDraft d;
        d.taskID = QStringLiteral("write");
        d.start = start;
        d.minutes = minutes;
        return d;
    }
};

TEST_F(AvailabilityFixture, RequestsCoverTheBlocksWholeDaysAndChangeWithTheRefresh)
{
    // 23:30 plus 60 minutes reaches 00:30 on the 11th, so the range runs from midnight on the 10th
    // to midnight on the 12th, its end exclusive.
    const auto request = loader->request(draft(t(10, 23, 30), 60));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->owner, QStringLiteral("scope"));
    EXPECT_EQ(request->range, (DateInterval{t(10, 0), t(12, 0)})) << "23:30 to 00:30 covers both days";
    // The tail joins the event revision 3, the sorted watched calendars and the hidden sources, so
    // a change in any of them makes a different request.
    EXPECT_TRUE(request->revision.endsWith(QStringLiteral(":3:[\"a\", \"b\"]:[]"))) << request->revision.toStdString();
    EXPECT_EQ(loader->request(draft(t(10, 23), 60))->range, (DateInterval{t(10, 0), t(11, 0)})) << "ending at midnight stays in its day";

    loader->refresh();
    EXPECT_NE(loader->request(draft(t(10, 23, 30), 60))->revision, request->revision);
    EXPECT_EQ(calendarRefreshes, 1) << "the calendar reads again with the bar's refresh";
    // Without an owner a request is still made, with an empty owner, instead of no request at all.
    owner.reset();
    EXPECT_EQ(loader->request(draft(t(10, 23, 30), 60))->owner, QString());
}

TEST_F(AvailabilityFixture, AFreshCacheIsReadWithoutTheServiceAndTheRefreshForcesOneRead)
{
    fresh = true;
    const CalendarPlacementDraft d = draft(t(20, 10), 30);   // far from any shown week
    // With a fresh store there is nothing to await, so the events are ready as soon as `follow`
    // returns. The scope is set even though the service isn't asked.
    loader->follow(d);
    ASSERT_TRUE(loader->ready(d));
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(loader->ready(d)->events.size(), 1u);
    EXPECT_TRUE(loader->ready(d)->complete);
    ASSERT_FALSE(scopes.empty());
    EXPECT_EQ(scopes.back(), (CalendarEventScope{kServer, QStringLiteral("acct"), QStringLiteral("gregorian:UTC")}));

    loader->follow(d);
    EXPECT_TRUE(loads.empty()) << "the same request is not loaded again";
    // The new token changes the revision, so the held events no longer answer for this draft until
    // it is followed again. `fresh` is still true at that point, and the load below happens
    // because the refresh overrides it once.
    loader->refresh();
    EXPECT_FALSE(loader->ready(d)) << "the refreshed request is not loaded yet";
    loader->follow(d);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].second) << "forced";
    EXPECT_EQ(loads[0].first, (DateInterval{t(20, 0), t(21, 0)}));
    // The forced read has been used up by the previous call, so the fresh store answers this
    // request and the count stays at 1.
    loader->follow(draft(t(20, 11), 30));
    EXPECT_EQ(loads.size(), 1u) << "a later request of the same day uses the freshness rule again";
}

TEST_F(AvailabilityFixture, ARetryLeftUnusedWhenThePlacementClosesForcesNoLaterRead)
{
    fresh = true;
    const CalendarPlacementDraft d = draft(t(20, 10), 30);
    // The first pass refreshes while the draft's events are held, the second after the closing
    // `follow(std::nullopt)` of the first pass has dropped them. A pending forced read has to be
    // forgotten in both.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "closed while its events were held" : "closed with nothing held");
        loads.clear();
        if (held) {
            loader->follow(d);
            ASSERT_TRUE(loader->ready(d));
        }
        loader->refresh();
        // Closing the placement discards the forced read along with the request. Without that, the
        // next placement would go to the service although the store is fresh.
        loader->follow(std::nullopt);
        EXPECT_FALSE(loader->availability().request());
        loader->follow(d);
        ASSERT_TRUE(loader->ready(d));
        EXPECT_TRUE(loads.empty()) << "the next placement reads the fresh copy, not the service";
        loader->follow(std::nullopt);
    }
}

// What the calendar's own re-read brought for the held days is taken in without a load: the
// submit stays possible throughout; while a load runs, or under another account, nothing changes.
TEST_F(AvailabilityFixture, EventsReadByTheCalendarMeanwhileAreTakenInWithoutALoad)
{
    fresh = true;
    const CalendarPlacementDraft d = draft(t(20, 10), 30);
    loader->follow(d);
    ASSERT_TRUE(loader->ready(d));
    int changes = 0;
    // Counts the signals, since an update that changes nothing should not cause the bar to be
    // redrawn.
    QObject::connect(loader.get(), &TaskPlacementAvailability::changed, [&] { ++changes; });
    loader->settle();
    EXPECT_EQ(changes, 0) << "nothing new: no change told";

    // The events and the completeness change together, and one `settle()` reports them with a
    // single signal. The two events are the stub's own and "review".
    extra = {event(QStringLiteral("review"), t(20, 10), t(20, 11))};
    complete = false;
    loader->settle();
    ASSERT_TRUE(loader->ready(d)) << "never loading";
    EXPECT_EQ(loader->ready(d)->events.size(), 2u);
    EXPECT_FALSE(loader->ready(d)->complete);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(changes, 1);

    // A load of the refreshed request runs: the held events stay as the load leaves them.
    gate.start(50);
    loader->refresh();
    loader->follow(d);
    ASSERT_TRUE(loader->availability().loading());
    // During a load `settle()` leaves everything to the load. When that finishes it reads the
    // store itself and finds just the stub's one event.
    extra.clear();
    loader->settle();
    EXPECT_TRUE(loader->availability().loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->ready(d).has_value(); }, 2000));
    EXPECT_EQ(loader->ready(d)->events.size(), 1u);

    // The request still belongs to "scope", so the changed owner makes `settle()` do nothing. Had
    // it read the store, the snapshot would hold two events.
    owner = QStringLiteral("other");
    extra = {event(QStringLiteral("theirs"), t(20, 12), t(20, 13))};
    loader->settle();
    EXPECT_EQ(loader->availability().snapshot().events.size(), 1u) << "another account's events are not taken in";
}

// A read needs a usable sign-in: without a token the store's events are the answer. A newer
// request tells the read of the old one to stop.
TEST_F(AvailabilityFixture, WithoutATokenNothingIsReadAndASupersededReadIsToldToStop)
{
    const CalendarPlacementDraft d = draft(t(20, 10), 30);
    tokenFails = true;
    // `fresh` is false here, so the loader does try for a token. Its failure doesn't leave the
    // request loading: the loader falls back to the store.
    loader->follow(d);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->ready(d).has_value(); }, 2000));
    EXPECT_TRUE(loads.empty()) << "the service is not asked without a token";
    EXPECT_EQ(loader->ready(d)->events.size(), 1u) << "what the store holds";
    EXPECT_TRUE(loader->ready(d)->complete) << "with the store's own completeness";

    tokenFails = false;
    gate.start(500);
    // The same draft has already been answered, so following it again would load nothing. The
    // refresh makes it a new request, and the gate keeps its read open.
    loader->refresh();
    loader->follow(d);
    ASSERT_EQ(loadCancels.size(), 1u);
    EXPECT_FALSE(loadCancels[0].isCancelled());
    // The 21st needs another range, hence another request. The earlier read is cancelled and the
    // new one starts at once, without waiting for the old one to end.
    loader->follow(draft(t(21, 10), 30));
    EXPECT_TRUE(loadCancels[0].isCancelled()) << "the first request's read is told to stop";
    ASSERT_EQ(loadCancels.size(), 2u);
    EXPECT_FALSE(loadCancels[1].isCancelled());
}

TEST_F(AvailabilityFixture, SignedOutOrAnotherAccountGivesNothingAndAnIncompleteStoreStaysIncomplete)
{
    const CalendarPlacementDraft d = draft(t(20, 10), 30);
    // Without an account the answer comes at once, but empty and marked incomplete. A submit given
    // a false flag writes nothing, so the empty list can't pass for free time.
    account.reset();
    loader->follow(d);
    ASSERT_TRUE(loader->ready(d));
    EXPECT_TRUE(loader->ready(d)->events.empty());
    EXPECT_FALSE(loader->ready(d)->complete);
    EXPECT_TRUE(loads.empty());

    // Another account signs in while the service is read: the read's result is dropped.
    account = QStringLiteral("acct");
    loader->refresh();
    gate.start(50);
    loader->follow(d);
    EXPECT_FALSE(loader->ready(d)) << "loading";
    // The owner changes while the load waits at the gate. The loader checks it again afterwards,
    // so the one event in the store is withheld and the snapshot stays incomplete.
    owner = QStringLiteral("other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader->availability().loading(); }, 2000));
    EXPECT_TRUE(loader->availability().snapshot().events.empty());
    EXPECT_FALSE(loader->availability().snapshot().complete);

    owner = QStringLiteral("scope");
    // An incomplete store still gives the events it has, along with a false flag. The gate has
    // already fired, so this load finishes inside `follow`.
    complete = false;
    loader->refresh();
    loader->follow(d);
    ASSERT_TRUE(loader->ready(d));
    EXPECT_EQ(loader->ready(d)->events.size(), 1u);
    EXPECT_FALSE(loader->ready(d)->complete);

    loader->follow(std::nullopt);
    EXPECT_FALSE(loader->availability().request());
}

} // namespace task_calendar_planning_test
