// Planning from the calendar: a panel task let go on a month day or on the time grid opens the
// placement bar at that time and its submit queues the session; a session dragged or removed on
// the grid goes through the guarded edits and can be undone from the notice.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarDragStates.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerResizeGrip.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QLabel>
#include <QtGui/QAccessible>
#include <QtWidgets/QStackedWidget>
#include <stdexcept>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace session_planner_test {

// Drives the calendar's planning through its widgets over in-memory planning and session stores.
// PlannerFixture joins a model, its view and a planner; drags and drops reach the planner through
// callbacks installed on the model, and the planner opens a placement bar or writes an edit and
// offers its undo in a notice. Later tests build a whole CalendarPage on the same environment and
// services. FakePlanning is the shared state: its list feeds the grid, its reload counter shows
// when sessions were read, and its schedulable flag gates submission. Several page tests first set
// or remove the UserDefaults keys they depend on.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// A time in June 2026, where the 8th is a Monday and the 10th, the fixture's anchor day, a
// Wednesday.
Date t(int day, int hour, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);
}

// Minutes are counted from midnight of the day, so pos(10, 10 * 60 + 15) is the 10th at 10:15.
CalendarGridPosition pos(int day, double minute)
{
    return CalendarGridPosition{t(day, 0), minute};
}

// Members are destroyed in reverse order, so the planner and the view go before the model they
// were built on, and planning and stored, which the callbacks reach through this, go after all
// three. New members have to keep that order. In the tests that build a CalendarPage, the
// fixture's own model stays alive beside it and has the same planning object as its source.
struct PlannerFixture : ::testing::Test {
    // Two days before the session s1, so s1 counts as upcoming and its 60 minutes can serve as the
    // default length of a new placement.
    Date now = t(8, 8);
    FakePlanning planning;
    std::map<QString, WorkSessionOut> stored;
    std::vector<std::pair<QString, WorkSessionDraft>> created;
    int writes = 0;
    std::unique_ptr<TasksCalendarModel> model;
    std::unique_ptr<TasksCalendarView> view;
    std::unique_ptr<CalendarSessionPlanner> planner;
    const CalendarTaskTransfer transfer{QStringLiteral("write"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};

    // Of these callbacks the clock alone reads the fixture, so a change of now is seen by whatever
    // was built from them earlier; the others are fixed answers.
    TasksCalendarModel::Environment environment()
    {
        TasksCalendarModel::Environment env;
        env.now = [this] { return now; };
        env.calendar = [] { return cal; };
        env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
        env.signedIn = [] { return true; };
        env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        env.serverURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
        env.demo = [] { return false; };
        env.desktopCalendarsEnabled = [] { return false; };
        env.watchedSettingIDs = [] { return QStringList(); };
        env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
        env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
        env.allowsRefresh = [] { return true; };
        env.eventEditingEnabled = [] { return false; };
        return env;
    }

    // Gives the planner the same planning object the model reads, which is how an edit written
    // here can show up on the grid. The closures hold this, so they must not outlive the fixture.
    CalendarPlanningServices services()
    {
        CalendarPlanningServices s;
        s.planning = &planning;
        s.calendar = [] { return cal; };
        s.now = [this] { return now; };
        s.editing.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        s.editing.read = [this](const QString &id) -> std::optional<WorkSessionOut> {
            const auto found = stored.find(id);
            return found == stored.end() ? std::nullopt : std::optional(found->second);
        };
        s.editing.state = [](const QString &) { return std::optional<ostrel::WorkSessionSyncState>(); };
        s.editing.write = [this](const QString &id, const WorkSessionDraft &draft) {
            ++writes;
            WorkSessionOut &session = stored.at(id);
            session.startsAt = draft.startsAt;
            session.endsAt = draft.endsAt;
            session.timeZone = draft.timeZone;
            ++session.version;
            // The list is replaced by this one session, not updated in place. A test with two
            // sessions on the grid has to fill planning.all again after a write, or the other one
            // is gone at the next refresh.
            planning.all = {session};
            return session;
        };
        s.editing.writeState = [this](const QString &id, const WorkSessionEdit &edit) {
            ++writes;
            WorkSessionOut &session = stored.at(id);
            if (edit.cancelled)
                session.state = WorkSessionState(*edit.cancelled ? QStringLiteral("cancelled") : QStringLiteral("planned"));
            if (edit.timing) {
                session.startsAt = edit.timing->startsAt;
                session.endsAt = edit.timing->endsAt;
            }
            ++session.version;
            planning.all = {session};
            return session;
        };
        // A created session is recorded and returned but put neither in stored nor in
        // planning.all, so editing.read knows nothing of it and the tests look at created instead.
        s.create = [this](const QString &taskID, const WorkSessionDraft &timing) {
            created.emplace_back(taskID, timing);
            return session(QStringLiteral("new"), taskID, timing.startsAt, timing.endsAt);
        };
        return s;
    }

    // The order matters in two places. planning.all is filled before the model is given its
    // sources, so a read from then on finds s1. install() fills a local struct that is then passed
    // to the model, so it has to run before setCallbacks; the other way round the model would get
    // an empty set and drags would reach no planner.
    void SetUp() override
    {
        model = std::make_unique<TasksCalendarModel>(environment());
        model->setStandalone(true);
        model->setAnchorDate(t(10, 12));
        WorkSessionOut s1 = session(QStringLiteral("s1"), QStringLiteral("write"), t(10, 10), t(10, 11));
        s1.timeZone = QStringLiteral("UTC");
        stored[s1.id] = s1;
        planning.all = {s1};
        model->setSources(nullptr, nullptr, &planning);
        model->setSessionScope(QStringLiteral("scope"));
        model->setTasks({task(QStringLiteral("write"), t(26, 17))});
        planner = std::make_unique<CalendarSessionPlanner>(*model, services());
        TasksCalendarModel::Callbacks callbacks;
        planner->install(callbacks);
        model->setCallbacks(callbacks);
        view = std::make_unique<TasksCalendarView>(*model);
        view->setClock([this] { return now; });
        // 54 is the width left of the first day column, taken by the hour labels, and 7 * 100
        // gives day columns of 100. The grid drop test aims its pointer with these numbers, so
        // changing the size here moves its target.
        view->resize(54 + 7 * 100 + 30, 700);
        view->show();
        // Lets posted show and layout events run, so that geometry is in place before a test maps
        // points to the screen.
        QTest::qWait(0);
    }

    // A failed ASSERT leaves this helper, not the calling test. The enabled check is needed
    // because click() on a disabled button does nothing, which would look like a submit that wrote
    // nothing. The bar must not be touched after the click, as a successful submit takes it away.
    void submitBar()
    {
        ASSERT_TRUE(planner->bar());
        auto *submit = planner->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.submit"));
        ASSERT_TRUE(submit);
        ASSERT_TRUE(submit->isEnabled());
        submit->click();
    }
};

TEST_F(PlannerFixture, PanelTaskDroppedOnAMonthDayIsPlacedThroughTheBar)
{
    model->setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    // Jun 12 is empty: the bar opens at 09:00 with the task's default length.
    const MonthCellSpec *cell = nullptr;
    // The cell is looked up by its date, so the test does not depend on where the grid puts the
    // first of June.
    for (const MonthCellSpec &c : view->monthGrid()->spec().cells)
        if (c.day == cal.startOfDay(t(12, 0)))
            cell = &c;
    ASSERT_TRUE(cell);
    const QPoint global = view->monthGrid()->mapToGlobal(cell->frame.center().toPoint());
    ASSERT_TRUE(view->dropTask(transfer, global));
    ASSERT_TRUE(planner->barModel());
    EXPECT_EQ(planner->barModel()->draft().start, t(12, 9));
    EXPECT_EQ(planner->barModel()->draft().minutes, 60) << "the length of its planned session";
    EXPECT_TRUE(created.empty()) << "nothing is written before the bar is submitted";

    submitBar();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, QStringLiteral("write"));
    EXPECT_EQ(created[0].second.startsAt, t(12, 9));
    EXPECT_EQ(created[0].second.endsAt, t(12, 10));
    // The zone is the calendar's, since a new placement has no session to take one from.
    EXPECT_EQ(created[0].second.timeZone, QStringLiteral("UTC"));
    EXPECT_FALSE(planner->bar());

    // Another account's task, or a drop outside every day, opens nothing.
    const CalendarTaskTransfer foreign{QStringLiteral("write"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("other")};
    EXPECT_FALSE(view->dropTask(foreign, global));
    EXPECT_FALSE(view->dropTask(transfer, view->mapToGlobal(QPoint(-50, -50))));
    EXPECT_FALSE(planner->bar());
}

TEST_F(PlannerFixture, PanelTaskDroppedOnTheGridOpensTheBarOnThatDay)
{
    // With 64 points to the hour this puts 08:00 at the top and 14:00 some 384 points further
    // down, inside the view.
    view->gridScroller()->verticalScrollBar()->setValue(int(8 * 64));
    QTest::qWait(0);
    // Wednesday's column, around 14:00.
    const QPoint global = view->canvas()->mapToGlobal(QPoint(54 + 2 * 100 + 50, 14 * 64 + 10));
    ASSERT_TRUE(view->dropTask(transfer, global));
    ASSERT_TRUE(planner->barModel());
    const Date start = planner->barModel()->draft().start;
    // The drop point is the middle of the third column, and its y of 14 * 64 + 10 is about 14:09.
    // The bounds are wide on purpose: they check the day and the rough time, not the exact
    // snapping.
    EXPECT_GE(start, t(10, 13));
    EXPECT_LE(start, t(10, 14, 30));
    // Cancel leaves everything as it was.
    auto *cancel = planner->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(planner->bar());
    EXPECT_TRUE(created.empty());
}

TEST_F(PlannerFixture, SessionDragAndRemovalAreWrittenAndUndone)
{
    const WorkSessionOut s1 = planning.all.front();
    // Grabbed at 10:15, a quarter of an hour into the session, and released at 13:20 the next day.
    // The grip offset is kept, so the start would be 13:05 and snaps to 13:00; the hour of length
    // is unchanged.
    ASSERT_TRUE(model->sessionDragBegan(s1, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    model->sessionDragChanged(pos(11, 13 * 60 + 20));
    model->sessionDragEnded();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(11, 13));
    EXPECT_EQ(stored.at(QStringLiteral("s1")).endsAt, t(11, 14));
    ASSERT_TRUE(planner->offersUndo());
    ASSERT_TRUE(planner->noticeText());

    // The undo is itself an edit that raises the session's version. It is used up by running, and
    // no new undo is offered for it.
    planner->undo();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(10, 10));
    EXPECT_EQ(stored.at(QStringLiteral("s1")).endsAt, t(10, 11));
    EXPECT_FALSE(planner->offersUndo());

    // "Remove from calendar", then its undo.
    model->removeSession(planning.all.front());
    EXPECT_EQ(stored.at(QStringLiteral("s1")).state, WorkSessionState(QStringLiteral("cancelled")));
    ASSERT_TRUE(planner->offersUndo());
    auto *undo = planner->findChild<QAbstractButton *>(QStringLiteral("calendar.planner.undo"));
    ASSERT_TRUE(undo);
    undo->click();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).state, WorkSessionState(QStringLiteral("planned")));

    // An edit computed from a session that changed since is refused without a write.
    const int before = writes;
    // Copied from the last written session, so the version still matches the stored one. The times
    // differ, 9:00 against the stored 10:00, and that difference alone must be enough for the
    // refusal.
    WorkSessionOut stale = planning.all.front();
    stale.startsAt = t(10, 9);   // as shown before another device moved it
    stale.endsAt = t(10, 10);
    planning.all = {stale};
    ASSERT_TRUE(model->sessionDragBegan(stale, CalendarDragKind::move, pos(10, 9 * 60 + 15)));
    model->sessionDragChanged(pos(12, 15 * 60));
    model->sessionDragEnded();
    EXPECT_EQ(writes, before);
    EXPECT_FALSE(planner->offersUndo());
    ASSERT_TRUE(planner->noticeText());
}

// Undoing a move submits the old time with nothing accepted: a time that now breaks a rule the
// session was once let through is refused, not written again over the user's new placement.
TEST_F(PlannerFixture, UndoOfAMoveAcceptsNoConflicts)
{
    // The deferral until noon makes the session's stored 10:00 start too early. The override set
    // below records that this was once accepted, so the starting state is a legitimate one despite
    // the conflict.
    TaskOut writeTask = task(QStringLiteral("write"), t(26, 17));
    writeTask.deferUntil = t(10, 12);
    model->setTasks({writeTask});
    WorkSessionOut &s1 = stored.at(QStringLiteral("s1"));
    s1.conflictOverrides = {QStringLiteral("before_task_start")};
    planning.all = {s1};

    ASSERT_TRUE(model->sessionDragBegan(s1, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    // A grip offset of 15 minutes again: 13:15 gives a start of 13:00 on the 11th, after the
    // deferral, so this move needs no acceptance.
    model->sessionDragChanged(pos(11, 13 * 60 + 15));
    model->sessionDragEnded();
    ASSERT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(11, 13));
    ASSERT_TRUE(planner->offersUndo());
    const int before = writes;

    planner->undo();
    EXPECT_EQ(writes, before);
    EXPECT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(11, 13));
    // The offer is gone even though the undo was refused; running it again would meet the same
    // conflict.
    EXPECT_FALSE(planner->offersUndo());
    EXPECT_EQ(planner->noticeText(), Strings::App::thisChangeCanNoLonger());
}

// The menu key and Shift+F10 open the menu of the focused session block, not of the block under
// the grid's centre (where Qt places a keyboard menu).
TEST_F(PlannerFixture, TheMenuKeyOpensTheFocusedSessionsMenu)
{
    // Thursday is the fourth of seven columns and 10:00 to 14:00 spans noon, so this block lies
    // under the centre of the canvas. s1, an hour on Wednesday, does not.
    WorkSessionOut s2 = session(QStringLiteral("s2"), QStringLiteral("write"), t(11, 10), t(11, 14));
    s2.timeZone = QStringLiteral("UTC");
    stored[s2.id] = s2;
    planning.all = {stored.at(QStringLiteral("s1")), s2};
    model->requestRefresh(true);
    auto *canvas = view->findChild<TimeGridCanvas *>();
    ASSERT_TRUE(canvas);
    const QPoint centre = canvas->rect().center();
    // Returns the key of the session block whose frame holds the centre point, or an empty string
    // when there is none. A key is item:session- plus the id, an @ and the start of the day in
    // seconds since the reference date.
    const auto underCentre = [&] {
        for (int stop = 0; stop < canvas->stopCount(); ++stop)
            if (canvas->stopFrame(stop).contains(centre) && canvas->stopKey(stop).startsWith(QStringLiteral("item:session-")))
                return canvas->stopKey(stop);
        return QString();
    };
    // The refresh may take effect in a later turn, so the test polls for up to two seconds instead
    // of looking once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return underCentre() == QStringLiteral("item:session-s2@") + QString::number(t(11, 0).timeIntervalSinceReferenceDate(), 'f', 0); }, 2000))
        << "the block under the grid's centre is s2's: " << underCentre().toStdString();
    // A negative result means that the item has no stop on that day; the second half of the test
    // waits for exactly that.
    const int s1Stop = canvas->stopOfItem(QStringLiteral("session-s1"), t(10, 0));
    ASSERT_GE(s1Stop, 0);

    // Opening the menu blocks in the menu's own event loop, so the timer is queued first and fires
    // inside it. It notes the titles, triggers the removal and closes the menu; without the close,
    // open() would not return. The timer's lambda refers to titles in this call's frame, which
    // relies on the menu blocking until it has run.
    const auto removeThroughMenu = [&](const std::function<void()> &open) {
        QStringList titles;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                titles << action->text();
            for (QAction *action : menu->actions())
                if (action->text() == Strings::App::removeFromCalendar())
                    action->trigger();
            menu->close();
        });
        open();
        return titles;
    };
    canvas->setFocus(Qt::TabFocusReason);
    // Set after the focus, so that s1 is current whatever stop the focus itself selects.
    canvas->setCurrentStop(s1Stop);
    const QStringList titles = removeThroughMenu([&] {
        // The event carries the centre of the canvas, which lies on s2. Picking the block by
        // position would therefore cancel s2, and the two state checks below tell the cases apart.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, centre, canvas->mapToGlobal(centre));
        QApplication::sendEvent(canvas, &key);
    });
    EXPECT_TRUE(titles.contains(Strings::App::removeFromCalendar())) << titles.join(u'|').toStdString();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).state, WorkSessionState(QStringLiteral("cancelled")));
    EXPECT_EQ(stored.at(QStringLiteral("s2")).state, WorkSessionState(QStringLiteral("planned")));

    // Shift+F10 on the focused s2 block, now that s1 is gone from the grid.
    planning.all = {stored.at(QStringLiteral("s2"))};
    model->requestRefresh(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->stopOfItem(QStringLiteral("session-s1"), t(10, 0)) < 0; }, 2000));
    // Looked up again, since a stop index belongs to the current layout and s1 has left it.
    const int s2Stop = canvas->stopOfItem(QStringLiteral("session-s2"), t(11, 0));
    ASSERT_GE(s2Stop, 0);
    canvas->setCurrentStop(s2Stop);
    removeThroughMenu([&] { QTest::keyClick(canvas, Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_EQ(stored.at(QStringLiteral("s2")).state, WorkSessionState(QStringLiteral("cancelled")));
}

// An edit keeps the length of the session: picking 15:00 moves the end to 16:00. The submit goes
// through editing.write and not create, so created stays empty while the stored session changes.
TEST_F(PlannerFixture, EditTimeOpensTheBarOnTheSession)
{
    model->editSessionTime(planning.all.front());
    ASSERT_TRUE(planner->barModel());
    ASSERT_TRUE(planner->barModel()->draft().sessionEdit);
    planner->barModel()->pickTime(t(10, 15));
    submitBar();
    EXPECT_EQ(stored.at(QStringLiteral("s1")).startsAt, t(10, 15));
    EXPECT_EQ(stored.at(QStringLiteral("s1")).endsAt, t(10, 16));
    EXPECT_TRUE(planner->offersUndo());
    EXPECT_TRUE(created.empty());
}

// The page feeds its panel the tasks it shows; the lists (and a list the user chose) are the
// host's and stay when the tasks change.
TEST_F(PlannerFixture, ThePagesTasksKeepTheListsTheHostGaveThePanel)
{
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    TaskOut write = task(QStringLiteral("write"), t(26, 17));
    write.listID = 7;
    page.model().setTasks({write});
    TaskListOut work;
    work.id = 7;
    work.name = QStringLiteral("Work");
    page.taskPanel()->setContent(page.model().tasks(), {work}, {});
    page.taskPanel()->setScope({CalendarTaskScope::List{7}});

    // Two tasks go to the page, but read is not given a list, so under the kept scope of list 7
    // the panel counts one. The tooltip shows that the name from setContent is still known, as
    // setTasks carries no list names.
    page.model().setTasks({write, task(QStringLiteral("read"), t(27, 9))});
    EXPECT_EQ(page.taskPanel()->scope(), (CalendarTaskScope{CalendarTaskScope::List{7}}));
    EXPECT_EQ(page.taskPanel()->summaryText(), QStringLiteral("1 task"));
    EXPECT_EQ(page.taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists"))->toolTip(), QStringLiteral("Work"));
}

// The page is made in the turn that first shows it: it reads nothing before it is shown, paints
// its first frame, and only in a later turn loads its period and sessions and lays them out.
TEST_F(PlannerFixture, TheCalendarPageReadsItsPeriodOnlyAfterItsFirstFrame)
{
    // As in the window: another section in front, then the page made and put in front.
    QStackedWidget window;
    // The page has to come in as a second widget of the stack, since a widget added to an empty
    // stack becomes the current one at once.
    window.addWidget(new QWidget);
    window.resize(1300, 800);
    window.show();
    QTest::qWait(20);
    const int reloadsBefore = planning.reloads;
    // Made without a parent; addWidget below hands it to the stack, which then deletes it.
    auto *made = new CalendarPage(environment());
    CalendarPage &page = *made;
    page.setPlanning(services());
    page.setMode(CalendarViewMode::week);
    TimeGridCanvas &canvas = *page.view()->canvas();
    EXPECT_EQ(planning.reloads, reloadsBefore) << "nothing is read for a page never shown";
    EXPECT_FALSE(page.model().isActive());
    EXPECT_FALSE(page.model().minuteTimerRunning()) << "a page never shown runs no minute re-read";
    // -1 and true are values that the first paint has to overwrite, so a paint that is not
    // observed fails the checks instead of passing by default.
    int layoutsAtFirstFrame = -1;
    bool activeAtFirstFrame = true;
    // An event filter runs before the canvas handles the event, so the callback sees the state
    // just before the first paint. exchange empties seen before the call, which makes it run once
    // even if the callback caused another paint. Returning false lets the paint go on.
    struct FirstPaint : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && seen)
                std::exchange(seen, nullptr)();
            return false;
        }
    } paint;
    paint.seen = [&] {
        layoutsAtFirstFrame = canvas.rebuilds();
        activeAtFirstFrame = page.model().isActive();
    };
    // Installed before the page joins the window, or the first paint could pass unseen.
    canvas.installEventFilter(&paint);
    window.addWidget(made);
    window.setCurrentWidget(made);
    EXPECT_FALSE(page.model().isActive()) << "not in the turn that shows it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.model().isActive(); }, 2000));
    canvas.removeEventFilter(&paint);
    ASSERT_GE(layoutsAtFirstFrame, 0) << "the grid painted a frame";
    EXPECT_EQ(layoutsAtFirstFrame, 1) << "one layout before the first frame, at the grid's own width";
    EXPECT_FALSE(activeAtFirstFrame) << "the first frame came before the reads";
    EXPECT_GT(planning.reloads, reloadsBefore) << "the sessions are read once it is in use";
    EXPECT_GT(canvas.rebuilds(), layoutsAtFirstFrame) << "laid out again with what was read";
    // Back from another section: in use again at once, as before.
    EXPECT_TRUE(page.model().minuteTimerRunning());
    window.setCurrentIndex(0);
    EXPECT_FALSE(page.model().isActive());
    EXPECT_FALSE(page.model().minuteTimerRunning()) << "hidden, the minute re-read stops";
    // No event loop turn lies between this and the next check, so a return to the page must
    // activate it inside setCurrentWidget, unlike the first showing.
    window.setCurrentWidget(made);
    EXPECT_TRUE(page.model().isActive());
    EXPECT_TRUE(page.model().minuteTimerRunning()) << "shown again, it runs";
}

TEST_F(PlannerFixture, CalendarPageShowsThePanelAndHandsItsDropsToTheGrid)
{
    // The panel's visibility is kept in UserDefaults, so a value left by an earlier test would
    // hide the default that is checked here.
    UserDefaults::standard().remove(QStringLiteral("calendarPlanTasksVisible"));
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.setMode(CalendarViewMode::month);
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1300, 800);
    page.show();
    QTest::qWait(0);
    ASSERT_TRUE(page.taskPanel());
    // Hidden until "Plan tasks" opens it; the choice is kept for the next page.
    EXPECT_FALSE(page.taskPanel()->isVisible());
    EXPECT_FALSE(page.header()->drawerToggle()->spec().headerPresented);
    QTest::mouseClick(page.header()->drawerToggle(), Qt::LeftButton);
    EXPECT_TRUE(page.taskPanel()->isVisible());
    EXPECT_TRUE(page.header()->drawerToggle()->spec().headerPresented);
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("calendarPlanTasksVisible")), std::optional(true));
    EXPECT_EQ(page.taskPanel()->visibleTaskIDs(), QStringList{QStringLiteral("write")});
    EXPECT_EQ(page.model().visibleSessions().size(), 1u) << "the planned session is on the grid";

    const MonthCellSpec *cell = nullptr;
    for (const MonthCellSpec &c : page.view()->monthGrid()->spec().cells)
        if (c.day == cal.startOfDay(t(12, 0)))
            cell = &c;
    ASSERT_TRUE(cell);
    // update takes a screen position and finishDrag takes none: the drop lands where the last
    // update was.
    page.taskDrag()->update(transfer, QPointF(page.view()->monthGrid()->mapToGlobal(cell->frame.center().toPoint())));
    page.taskDrag()->finishDrag();
    ASSERT_TRUE(page.planner()->barModel());
    EXPECT_EQ(page.planner()->barModel()->draft().start, t(12, 9));
}

// The application going to the background ends a task carried over the month (the overview takes
// its drop) but not one carried over the week's grid; back in front, a new carry drops on a day.
TEST_F(PlannerFixture, LeavingTheApplicationEndsACarryOverTheOverviewOnly)
{
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1400, 800);
    page.show();
    QTest::qWait(0);

    page.setMode(CalendarViewMode::week);
    page.taskDrag()->update(transfer, QPointF(page.view()->canvas()->mapToGlobal(QPoint(400, 300))));
    page.applicationActivityChanged(false);
    EXPECT_TRUE(page.taskDrag()->transfer()) << "the grid's drop is the grid's";
    page.applicationActivityChanged(true);
    // Clears the carry that survived, so that the month part starts without one.
    page.taskDrag()->reset();

    page.setMode(CalendarViewMode::month);
    QTest::qWait(0);
    const auto dayCentre = [&](Date day) {
        for (const MonthCellSpec &c : page.view()->monthGrid()->spec().cells)
            if (c.day == cal.startOfDay(day))
                return QPointF(page.view()->monthGrid()->mapToGlobal(c.frame.center().toPoint()));
        ADD_FAILURE() << "no cell";
        return QPointF();
    };
    page.taskDrag()->update(transfer, dayCentre(t(12, 0)));
    page.applicationActivityChanged(false);
    EXPECT_FALSE(page.taskDrag()->transfer()) << "the overview's carry ends";
    EXPECT_FALSE(page.model().isActive());
    // With the transfer already gone, releasing has no task to place; the bar staying closed shows
    // that the earlier position over the 12th is not used.
    page.taskDrag()->finishDrag();
    EXPECT_FALSE(page.planner()->barModel()) << "nothing to drop";

    page.applicationActivityChanged(true);
    page.taskDrag()->update(transfer, dayCentre(t(12, 0)));
    page.taskDrag()->finishDrag();
    ASSERT_TRUE(page.planner()->barModel());
    EXPECT_EQ(page.planner()->barModel()->draft().start, t(12, 9));
}

// A session held on the grid ends once the board is no longer revealed to a carried task (the
// carry ended or went back over the panel); revealing it keeps the session.
TEST_F(PlannerFixture, TheBoardNoLongerRevealedEndsTheGridsDrags)
{
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.setMode(CalendarViewMode::week);
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1400, 800);
    page.show();
    QTest::qWait(0);
    ASSERT_TRUE(page.taskPanel() && page.taskPanel()->isVisible());
    ASSERT_FALSE(page.model().visibleSessions().empty());
    const WorkSessionOut held = page.model().visibleSessions().front();
    ASSERT_TRUE(page.model().sessionDragBegan(held, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    // A carry that starts over a view covering the board and leaves it.
    page.taskDrag()->occludingView = page.taskPanel();
    // The carry begins covered, over the panel, and the second update takes the pointer off the
    // covering view and reveals the board. Both updates are needed: the reveal under test is the
    // change from the first state to the second.
    page.taskDrag()->update(transfer, QPointF(page.taskPanel()->mapToGlobal(QPoint(40, 40))));
    page.taskDrag()->update(transfer, QPointF(page.view()->canvas()->mapToGlobal(QPoint(400, 300))));
    ASSERT_TRUE(page.taskDrag()->revealsBoard());
    EXPECT_TRUE(page.model().sessionDrag().sessionID()) << "revealed: nothing ends";
    // Ending the carry takes the reveal away, and that ends the session drag held in the model as
    // well, although nothing has released the session.
    page.taskDrag()->reset();
    EXPECT_FALSE(page.model().sessionDrag().sessionID());
}

// A task carried from the panel over the week shows the slot it would land in, following the
// pointer; over the hour labels or off the grid there is none, and the drag's end clears it.
TEST_F(PlannerFixture, ATaskCarriedOverTheWeekShowsItsSlotGhost)
{
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.setMode(CalendarViewMode::week);
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1400, 800);
    page.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *page.view()->canvas();
    // Rebuilds at once so that dayWidth and hourHeight belong to the size just given; the pointer
    // positions below are computed from them.
    canvas.rebuild();
    const double dw = canvas.spec().dayWidth;
    const double hh = canvas.spec().hourHeight;
    ASSERT_GT(dw, 0);
    // Scrolled to 14:00 so that the slot is in sight.
    page.view()->gridScroller()->verticalScrollBar()->setValue(int(13 * hh));
    QTest::qWait(0);
    // Middle of the third column, at 14:07. The slot snaps to 14:00, which gives day index 2 and
    // minute 14 * 60 = 840.
    const QPoint wednesday = canvas.mapToGlobal(QPoint(int(54 + 2 * dw + dw / 2), int(14 * hh + 7.0 / 60 * hh)));
    page.taskDrag()->update(transfer, QPointF(wednesday));
    EXPECT_EQ(page.model().hoverSlot(), std::optional(GridSlot{2, 14 * 60}));
    // The ghost is part of the built spec, so a rebuild is asked for before looking at it.
    canvas.rebuild();
    EXPECT_TRUE(canvas.spec().ghost) << "the carried task's ghost";

    // x = 20 is left of 54, where the first day column starts, so there is no day to plan on.
    page.taskDrag()->update(transfer, QPointF(canvas.mapToGlobal(QPoint(20, int(14 * hh)))));
    EXPECT_EQ(page.model().hoverSlot(), std::nullopt) << "over the hour labels";
    // Brings the slot back first, so that the reset has something to clear.
    page.taskDrag()->update(transfer, QPointF(wednesday));
    ASSERT_TRUE(page.model().hoverSlot());
    page.taskDrag()->reset();
    EXPECT_EQ(page.model().hoverSlot(), std::nullopt);
    EXPECT_FALSE(page.model().carriesPanelTask());
}

// A carry released over the view that covers the board, before it ever left that view, plans
// nothing at the time hidden under it; once it has left and come back over the grid it drops.
TEST_F(PlannerFixture, AReleaseOverTheCoveringViewPlansNothing)
{
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.setMode(CalendarViewMode::week);
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1400, 800);
    page.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *page.view()->canvas();
    canvas.rebuild();
    const double dw = canvas.spec().dayWidth;
    const double hh = canvas.spec().hourHeight;
    ASSERT_GT(dw, 0);
    page.view()->gridScroller()->verticalScrollBar()->setValue(int(13 * hh));
    QTest::qWait(0);
    const QPointF overGrid(canvas.mapToGlobal(QPoint(int(54 + 2 * dw + dw / 2), int(14 * hh + 7.0 / 60 * hh))));
    // The board's own view stands in for a drawer laid over it.
    page.taskDrag()->occludingView = page.view();

    page.taskDrag()->update(transfer, overGrid);
    ASSERT_TRUE(page.taskDrag()->isOccluded(overGrid));
    page.taskDrag()->finishDrag();
    EXPECT_FALSE(page.planner()->barModel()) << "released over the covering view";

    // The panel lies outside page.view(), so this update takes the pointer off the covering view.
    // From then on the carry stays revealed, and the return to a point inside that view no longer
    // hides the board.
    page.taskDrag()->update(transfer, QPointF(page.taskPanel()->mapToGlobal(QPoint(40, 40))));
    page.taskDrag()->update(transfer, overGrid);
    ASSERT_TRUE(page.taskDrag()->revealsBoard());
    page.taskDrag()->finishDrag();
    ASSERT_TRUE(page.planner()->barModel()) << "the revealed grid takes the drop";
    EXPECT_EQ(page.planner()->barModel()->draft().start, t(10, 14));
}

// "Plan tasks" is the drawer's first page at the board's trailing edge; a task opened from it
// takes that page's place in the same panel, and the week keeps its 600 points beside it wherever
// the window leaves room for both; narrower, the panel covers the board.
TEST_F(PlannerFixture, ATaskOpenedBesidePlanTasksKeepsTheGrid)
{
    UserDefaults::standard().remove(QStringLiteral("calendarDrawerWidth"));
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    // 900 is below the 1020 that grid and panel need together and covers the case without room;
    // 1100 and 1400 leave 680 and 980 for the grid.
    for (const int width : {900, 1100, 1400}) {
        SCOPED_TRACE(width);
        CalendarPage page(environment());
        page.setPlanning(services());
        page.model().setAnchorDate(t(10, 12));
        page.setMode(CalendarViewMode::week);
        page.model().setTasks({task(QStringLiteral("write"), t(12, 17))});
        auto *detail = new QWidget;
        std::vector<std::optional<QString>> shown;
        page.setTaskDrawer(detail, [&](const std::optional<QString> &id) { shown.push_back(id); });
        page.resize(width, 800);
        page.show();
        QTest::qWait(0);
        const bool room = width >= 600 + 420;
        // mapTo needs the page to be an ancestor of the widget, so this also relies on
        // setTaskDrawer having placed detail inside the page. The result is x in the page's
        // coordinates.
        const auto leftOf = [&](QWidget *w) { return w->mapTo(&page, QPoint(0, 0)).x(); };
        ASSERT_TRUE(page.taskPanel() && page.taskPanel()->isVisible());
        // With room the panel has the default width of 420, as the saved width was removed above;
        // without it the panel takes the whole page.
        EXPECT_EQ(page.taskPanel()->width(), room ? 420 : width);
        EXPECT_EQ(leftOf(page.taskPanel()) + page.taskPanel()->width(), width) << "at the trailing edge";
        EXPECT_EQ(page.view()->isVisible(), room);
        if (room)
            EXPECT_EQ(leftOf(page.view()), 0) << "the board leads";

        page.model().setSelectedTaskID(QStringLiteral("write"));
        QTest::qWait(0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(detail->isVisible());
        EXPECT_FALSE(page.taskPanel()->isVisible()) << "one page of the panel at a time";
        EXPECT_EQ(leftOf(detail) + detail->width(), width);
        EXPECT_EQ(page.view()->isVisible(), room) << "the week grid stays where both fit";
        if (room)
            EXPECT_EQ(page.view()->width(), width - 420);
        page.closeTaskDrawer();
        QTest::qWait(0);
        EXPECT_TRUE(page.taskPanel()->isVisible()) << "back when the detail closes";
        EXPECT_EQ(page.view()->isVisible(), room);
    }
    // Defaults outlive the test, so the key is taken out again for tests that expect the panel to
    // start hidden.
    UserDefaults::standard().remove(QStringLiteral("calendarPlanTasksVisible"));
}

// Escape from a task's detail goes back to "Plan tasks" with the keyboard on the control that
// opened the task; it never passes over the board on the way, where a reader would hear it.
TEST_F(PlannerFixture, EscapeFromATaskDetailGivesTheKeyboardBackWithoutPassingTheBoard)
{
    UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
    // Both widths leave room for the board beside the drawer. It stays visible there, which is the
    // situation in which the keyboard could land on it.
    for (const int width : {1100, 1400}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto *page = new CalendarPage(environment(), &window);
        (new QVBoxLayout(&window))->addWidget(page);
        page->setPlanning(services());
        page->model().setAnchorDate(t(10, 12));
        page->setMode(CalendarViewMode::week);
        page->model().setTasks({task(QStringLiteral("write"), t(12, 17))});
        auto *detail = new QWidget;
        auto *title = new QLineEdit(detail);
        title->setObjectName(QStringLiteral("detail.title"));
        page->setTaskDrawer(detail, [](const std::optional<QString> &) {});
        window.resize(width, 800);
        window.show();
        // hasFocus() needs an active window, so without this the focus checks would fail whatever
        // the page does.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *opener = page->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists"));
        ASSERT_TRUE(opener);
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(opener->hasFocus());
        page->model().setSelectedTaskID(QStringLiteral("write"));
        // The keyboard may reach the drawer's panel in a later turn. Pressing Escape before it has
        // arrived would test another path.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->drawer()->panelView()->hasFocus(); }, 2000));

        // Records where the focus goes from the key press on, which shows stops in between that
        // the final focus would not.
        std::vector<QWidget *> focused;
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) { focused.push_back(now); });
        QTest::keyClick(page->drawer()->panelView(), Qt::Key_Escape);
        // Two turns of the event loop, so that a focus change posted during the first is still
        // recorded.
        QTest::qWait(0);
        QTest::qWait(0);
        // The lambda refers to focused, a local of this pass that is destroyed before the window.
        // The connection has to end first; otherwise a focus change while the window closes would
        // write to a dead vector.
        QObject::disconnect(watch);
        EXPECT_FALSE(detail->isVisible());
        EXPECT_TRUE(opener->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // A null entry means that no widget had the focus for a moment; that is allowed, while the
        // board and its children are not.
        for (QWidget *w : focused)
            EXPECT_FALSE(w && (w == page->view() || page->view()->isAncestorOf(w)))
                << "the board had the keyboard on the way: " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    UserDefaults::standard().remove(QStringLiteral("calendarPlanTasksVisible"));
}

TEST_F(PlannerFixture, ThePlacementBarKeepsOffTheColumnOfThePlacedDay)
{
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setAnchorDate(t(10, 12));
    page.setMode(CalendarViewMode::week);
    page.resize(1300, 800);
    page.show();
    QTest::qWait(0);
    const TimeGridCanvas *canvas = page.view()->canvas();
    ASSERT_TRUE(canvas && canvas->isVisible());
    const TimeGridSpec &spec = canvas->spec();
    ASSERT_EQ(spec.days.size(), 7u);
    // Gives the left edge of day column i in the page's coordinates and the first x past it, so
    // the pair is a half-open range.
    const auto column = [&](std::size_t i) {
        const int left = canvas->mapTo(&page, QPoint(int(54 + double(i) * spec.dayWidth), 0)).x();
        return std::pair(left, left + int(spec.dayWidth));
    };
    // The last day of the week (under the bar's usual place), and the second day.
    for (const std::size_t day : {std::size_t(6), std::size_t(1)}) {
        SCOPED_TRACE(day);
        // The draft starts at 10:00 of the day being tried. The bar is later made the model's
        // parent, so deleting the bar deletes the model too.
        auto *model = new CalendarPlacementBarModel(CalendarPlacementDraft{QStringLiteral("write"), spec.days[day].addingSeconds(10 * 3600.0), 45, false, false, std::nullopt},
                                                    {}, cal, [] { return t(10, 12); });
        auto *bar = new CalendarPlacementBar(model);
        model->setParent(bar);
        page.showPlacementBar(bar);
        const auto [left, right] = column(day);
        // QRect::right() is the last point inside, left + width - 1, hence the strict comparison
        // on one side and >= on the other. Either side of the column will do.
        EXPECT_TRUE(bar->geometry().right() < left || bar->geometry().left() >= right)
            << "bar " << bar->geometry().left() << "-" << bar->geometry().right() << ", day " << left << "-" << right;
        EXPECT_TRUE(page.rect().contains(bar->geometry()));
        delete bar;
    }
}

TEST_F(PlannerFixture, TheDayReviewTakesTheWidthItsGripChoosesAndTheWidthIsKept)
{
    // Without a saved width the panel starts at its default of 420, from which the steps below are
    // counted.
    UserDefaults::standard().remove(QStringLiteral("calendarDrawerWidth"));
    CalendarPage page(environment());
    page.setPlanning(services());
    page.resize(1300, 800);
    page.show();
    page.reviewDay(t(12, 0));
    QTest::qWait(0);
    QWidget *review = page.dayReview();
    ASSERT_TRUE(review->isVisible());
    EXPECT_EQ(review->width(), 420);
    CalendarDrawerResizeGrip *grip = page.drawerGrip();
    ASSERT_TRUE(grip);
    ASSERT_TRUE(grip->isVisible());
    EXPECT_TRUE(grip->parentWidget()->isAncestorOf(review)) << "on the panel that holds the review";
    // Two steps widen the panel from 420 to 460, and the width is saved without a separate call to
    // commit it.
    grip->step(1);
    grip->step(1);
    QTest::qWait(0);
    EXPECT_EQ(review->width(), 460);
    EXPECT_EQ(UserDefaults::standard().doubleValue(QStringLiteral("calendarDrawerWidth")), std::optional(460.0));

    EXPECT_FALSE(page.agenda()->isVisible()) << "the board is in sight: no agenda";

    // Over the whole of a narrow window there is nothing to resize. The day's agenda stands in for
    // the covered board on the task page alone, under its header: the summary shows the day itself.
    page.resize(700, 800);
    QTest::qWait(0);
    EXPECT_FALSE(grip->isVisible());
    EXPECT_FALSE(page.agenda()->isVisible()) << "no agenda over the day's summary";
    page.closeReview();
    QTest::qWait(0);
    ASSERT_TRUE(page.taskPanel()->isVisible());
    ASSERT_TRUE(page.agenda()->isVisible());
    EXPECT_TRUE(page.taskPanel()->isAncestorOf(page.agenda()));
    // The agenda shows the calendar's day and steps it.
    page.model().setAnchorDate(t(10, 0));
    EXPECT_EQ(page.agenda()->inputs().date, t(10, 0));
    // The step changes the model's anchor date and the agenda's date follows, so the two cannot
    // show different days after it.
    page.agenda()->findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.next"))->click();
    EXPECT_EQ(page.model().anchorDate(), t(11, 0)) << "a step moves the calendar's day";
    EXPECT_EQ(page.agenda()->inputs().date, t(11, 0));
    // Shows the board by closing the drawer, and saves the panel's visibility as false under the
    // key that the header's toggle writes.
    page.agenda()->findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.show"))->click();
    QTest::qWait(0);
    EXPECT_FALSE(page.taskPanel()->isVisible()) << "the drawer closed";
    EXPECT_TRUE(page.view()->isVisible());
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("calendarPlanTasksVisible")), std::optional(false));
    UserDefaults::standard().remove(QStringLiteral("calendarDrawerWidth"));
}

TEST_F(PlannerFixture, ScheduleFromTheDayReviewMovesThePlannedSessionOrPlacesHalfAnHour)
{
    // A task with a planned session: its move, keeping the session's hour.
    ASSERT_TRUE(planner->scheduleTask(QStringLiteral("write"), t(12, 0), {}));
    ASSERT_TRUE(planner->barModel());
    ASSERT_TRUE(planner->barModel()->draft().sessionEdit);
    EXPECT_EQ(planner->barModel()->draft().sessionEdit->baseline.id, QStringLiteral("s1"));
    EXPECT_EQ(planner->barModel()->draft().minutes, 60);

    // A task without one: 30 minutes at the reviewed day's first free time from 09:00.
    model->setTasks({task(QStringLiteral("write"), t(26, 17)), task(QStringLiteral("read"), t(26, 17)),
                     task(QStringLiteral("done"), t(26, 17), true)});
    // Blocks 09:00 to 09:45, so the first free half hour is 09:45 to 10:15.
    const std::vector<TaskCalendarEvent> busy{event(QStringLiteral("standup"), t(12, 9), t(12, 9, 45))};
    // The bar for write is still open here; the new request replaces its draft.
    ASSERT_TRUE(planner->scheduleTask(QStringLiteral("read"), t(12, 0), busy));
    EXPECT_FALSE(planner->barModel()->draft().sessionEdit);
    EXPECT_EQ(planner->barModel()->draft().minutes, 30);
    EXPECT_EQ(planner->barModel()->draft().start, t(12, 9, 45));

    // A finished or unknown task opens nothing; nothing is written either way.
    EXPECT_FALSE(planner->scheduleTask(QStringLiteral("done"), t(12, 0), {}));
    EXPECT_FALSE(planner->scheduleTask(QStringLiteral("gone"), t(12, 0), {}));
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(writes, 0);
}

// offerUndo takes a message and a callback, so changes other than session edits can use the same
// notice. The button runs the callback and drops the offer; the direct undo() afterwards finds
// none, and the count stays at 1.
TEST_F(PlannerFixture, AnUndoOfferedForAnotherChangeRunsOnce)
{
    int undone = 0;
    planner->offerUndo(QStringLiteral("Day plan cleared"), [&] { ++undone; });
    EXPECT_EQ(planner->noticeText(), QStringLiteral("Day plan cleared"));
    ASSERT_TRUE(planner->offersUndo());
    auto *undo = planner->findChild<QAbstractButton *>(QStringLiteral("calendar.planner.undo"));
    ASSERT_TRUE(undo);
    undo->click();
    planner->undo();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(planner->offersUndo());
}

TEST_F(PlannerFixture, ADayPlanUndoShowsTheCachedTaskAndReloadsPlanningOrSaysThePlanChanged)
{
    CalendarPage page(environment());
    // hidden is cached but not given to the page, and write is cached with the 27th where the page
    // shows the 26th; this difference makes a refresh visible.
    std::vector<TaskOut> cached{task(QStringLiteral("hidden"), t(20, 9)), task(QStringLiteral("write"), t(27, 9))};
    std::vector<Date> undoneAt;
    bool planChanged = false;
    CalendarDayReviewCommands commands;
    commands.apply = [](const QString &, const DateInterval &, std::optional<Date>, Date) { return CalendarDayReviewUndo{}; };
    // The throw plays the part of a plan that changed. Its text is not what the review shows: the
    // page puts its own message in place.
    commands.undo = [&](const CalendarDayReviewUndo &, Date when) {
        if (planChanged)
            throw std::runtime_error("sessions changed");
        undoneAt.push_back(when);
    };
    commands.cachedTasks = [&] { return cached; };
    page.setDayReviewCommands(commands);
    page.setPlanning(services());
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17)), task(QStringLiteral("read"), t(26, 17))});
    // Taken after the setup, so that reads made while the page was being prepared are not counted.
    const int reloads = planning.reloads;

    // A task cached but not on the page stays off it; planning is read again all the same.
    page.refreshTask(QStringLiteral("hidden"));
    EXPECT_EQ(planning.reloads, reloads + 1);
    ASSERT_EQ(page.model().tasks().size(), 2u);
    EXPECT_EQ(page.model().tasks()[0].id, QStringLiteral("write"));
    EXPECT_EQ(page.model().tasks()[1].id, QStringLiteral("read"));

    // The undo: the page's copy becomes the cached one in place, and the sessions are read again.
    page.undoDayPlanClear(CalendarDayReviewUndo{}, task(QStringLiteral("write"), t(26, 17)));
    EXPECT_EQ(undoneAt.size(), 1u);
    EXPECT_EQ(planning.reloads, reloads + 2);
    ASSERT_EQ(page.model().tasks().size(), 2u);
    EXPECT_EQ(page.model().tasks()[0].id, QStringLiteral("write"));
    // The task passed to the undo carries the 26th, so the 27th must have come from cachedTasks.
    EXPECT_EQ(page.model().tasks()[0].dueAt, std::optional(t(27, 9)));
    EXPECT_FALSE(page.dayReviewModel()->error());

    // Changed elsewhere since: the plan's own words on the review, nothing refreshed.
    planChanged = true;
    // Gives a refresh something to show: if the failed undo still refreshed, the page's task would
    // read the 28th and not stay at the 27th.
    cached[1].dueAt = t(28, 9);
    page.undoDayPlanClear(CalendarDayReviewUndo{}, task(QStringLiteral("write"), t(26, 17)));
    EXPECT_EQ(page.dayReviewModel()->error(),
              std::optional(QStringLiteral("The plan changed. Review its current sessions before undoing.")));
    EXPECT_EQ(planning.reloads, reloads + 2);
    EXPECT_EQ(page.model().tasks()[0].dueAt, std::optional(t(27, 9)));
}

// The review lists each task in the calendar's task row, as the task panel does: the task's title
// with its box and schedule button, which act as the panel's row's do; the review's menu beside it.
TEST_F(PlannerFixture, TheDayReviewListsItsTasksInTheCalendarsTaskRow)
{
    CalendarPage page(environment());
    page.setPlanning(services());
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17)), task(QStringLiteral("read"), t(26, 9))});
    QStringList toggled;
    QStringList scheduled;
    CalendarTaskPanel::RowActions actions;
    actions.onToggle = [&](const QString &id) { toggled << id; };
    actions.onSchedule = [&](const QString &id) { scheduled << id; };
    // The actions are set on the task panel, yet the clicks below come from the review's rows: the
    // review uses the panel's actions.
    page.taskPanel()->setRowActions(actions);
    page.resize(1300, 800);
    page.show();
    page.reviewDay(t(26, 0));
    QTest::qWait(0);
    for (const QString &id : {QStringLiteral("write"), QStringLiteral("read")}) {
        SCOPED_TRACE(id.toStdString());
        auto *row = page.dayReview()->findChild<RowPillWidget *>(QStringLiteral("calendar.day-review.row.") + id);
        ASSERT_TRUE(row) << "a plain title in place of the task row";
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title"))->text(), id);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), id);
        auto *box = row->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.row.complete"));
        ASSERT_TRUE(box);
        box->click();
        // The schedule button is found by elimination, as the row's button that is not the box.
        // With a further button in the row this loop would take the last one it meets.
        QAbstractButton *schedule = nullptr;
        for (QAbstractButton *b : row->findChildren<QAbstractButton *>())
            if (b != box)
                schedule = b;
        ASSERT_TRUE(schedule);
        schedule->click();
    }
    EXPECT_EQ(toggled, (QStringList{QStringLiteral("write"), QStringLiteral("read")}));
    EXPECT_EQ(scheduled, (QStringList{QStringLiteral("write"), QStringLiteral("read")}));
    EXPECT_EQ(page.dayReview()->findChildren<DetailCommandMenu *>().size(), 2u) << "each row keeps its review menu";
}

// A task of the review acts as the panel's row does: a click on it or Return on it opens the
// task, the open task is the selected row, its menu offers Delete, and a review of the panel's
// own list names no list on its rows.
TEST_F(PlannerFixture, ADayReviewRowOpensItsTaskAndOffersItsMenuAsThePanelsRowsDo)
{
    CalendarPage page(environment());
    page.setPlanning(services());
    TaskOut write = task(QStringLiteral("write"), t(26, 17));
    write.listID = 7;
    TaskOut read = task(QStringLiteral("read"), t(26, 9));
    read.listID = 8;
    page.model().setTasks({write, read});
    TaskListOut work;
    work.id = 7;
    work.name = QStringLiteral("Work");
    TaskListOut home;
    home.id = 8;
    home.name = QStringLiteral("Home");
    page.taskPanel()->setContent(page.model().tasks(), {work, home}, {});
    // List 7 becomes the panel's list, so write, in that list, shows no list name, while read, in
    // list 8, is labelled Home.
    page.taskPanel()->setScope({CalendarTaskScope::List{7}});
    QStringList opened;
    QStringList deleted;
    CalendarTaskPanel::RowActions actions;
    actions.onSelect = [&](const QString &id) { opened << id; };
    actions.onDelete = [&](const QString &id) { deleted << id; };
    page.taskPanel()->setRowActions(actions);
    page.resize(1300, 800);
    page.show();
    page.reviewDay(t(26, 0));
    QTest::qWait(0);
    // Finds the row anew on each call, so a lookup after a rebuild of the review does not use an
    // old pointer.
    const auto row = [&](const QString &id) {
        return page.dayReview()->findChild<RowPillWidget *>(QStringLiteral("calendar.day-review.row.") + id);
    };
    ASSERT_TRUE(row(QStringLiteral("write")) && row(QStringLiteral("read")));

    const auto meta = [&](const QString &id) {
        auto *label = row(id)->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta"));
        return label ? label->text() : QString();
    };
    EXPECT_FALSE(meta(QStringLiteral("write")).contains(QStringLiteral("Work"))) << "the panel shows this list";
    EXPECT_TRUE(meta(QStringLiteral("read")).contains(QStringLiteral("Home")));

    auto *title = row(QStringLiteral("write"))->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title"));
    // Sent to the row at the title's centre, so the click misses the box and the schedule button.
    QTest::mouseClick(row(QStringLiteral("write")), Qt::LeftButton, {}, title->geometry().center());
    QTest::qWait(0);
    EXPECT_EQ(opened, QStringList{QStringLiteral("write")});

    RowPillWidget *reading = row(QStringLiteral("read"));
    EXPECT_NE(reading->focusPolicy() & Qt::TabFocus, 0) << "the keyboard reaches the row";
    reading->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reading, Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("write"), QStringLiteral("read")}));

    page.taskPanel()->setSelectedTaskID(QStringLiteral("read"));
    EXPECT_TRUE(row(QStringLiteral("read"))->selected());
    EXPECT_FALSE(row(QStringLiteral("write"))->selected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row(QStringLiteral("read")))->state().selected);

    // The menu runs its own loop: it is read, chosen from and closed by a timer inside it.
    bool offered = false;
    // Polls every 20 ms until the menu is up; the object name check keeps it from taking some
    // other popup for the row's menu.
    QTimer menuWatch;
    menuWatch.setInterval(20);
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String("calendar.tasks.row.menu"))
            return;
        // Stopped before the action is triggered, so a second tick cannot trigger the deletion
        // again.
        menuWatch.stop();
        offered = menu->actions().size() == 1 && menu->actions().front()->text() == QStringLiteral("Delete");
        menu->actions().front()->trigger();
        menu->close();
    });
    menuWatch.start();
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), reading->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(reading, &press);
    QTest::qWait(200);
    EXPECT_TRUE(offered);
    EXPECT_EQ(deleted, QStringList{QStringLiteral("read")});
}

TEST_F(PlannerFixture, BackToBacklogFromTheDayReviewRefreshesTheTaskAndItsUndoDoesSoAgain)
{
    CalendarPage page(environment());
    // No due date: the state of the task after the plan was cleared. The page is given the 26th,
    // so a task without a date on the page must come from here.
    std::vector<TaskOut> cached{task(QStringLiteral("write"), std::nullopt)};
    QStringList applied;
    int undos = 0;
    CalendarDayReviewCommands commands;
    commands.apply = [&](const QString &taskID, const DateInterval &, std::optional<Date> next, Date) {
        EXPECT_FALSE(next);
        applied << taskID;
        return CalendarDayReviewUndo{};
    };
    commands.undo = [&](const CalendarDayReviewUndo &, Date) { ++undos; };
    commands.cachedTasks = [&] { return cached; };
    page.setDayReviewCommands(commands);
    page.setPlanning(services());
    page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
    page.resize(1300, 800);
    page.show();
    page.reviewDay(t(26, 0));
    QTest::qWait(0);
    const int reloads = planning.reloads;

    const Command *backlog = nullptr;
    for (DetailCommandMenu *menu : page.dayReview()->findChildren<DetailCommandMenu *>())
        for (const Command &c : menu->commands())
            if (c.title == QStringLiteral("Back to backlog"))
                backlog = &c;
    ASSERT_TRUE(backlog);
    backlog->action();
    EXPECT_EQ(applied, QStringList{QStringLiteral("write")});
    ASSERT_EQ(page.model().tasks().size(), 1u);
    EXPECT_FALSE(page.model().tasks()[0].dueAt) << "the cached copy, not a reload of the list";
    EXPECT_EQ(planning.reloads, reloads + 1);
    EXPECT_EQ(page.planner()->noticeText(), QStringLiteral("Day plan cleared"));

    // Plays the store after the undo, since the fake undo just counts. It has to be set before
    // undo() is called, as the page takes the cached task during that call.
    cached[0].dueAt = t(26, 17);
    ASSERT_TRUE(page.planner()->offersUndo());
    page.planner()->undo();
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(page.model().tasks()[0].dueAt, std::optional(t(26, 17)));
    // The refresh's read, then the notice's own after any undo.
    EXPECT_EQ(planning.reloads, reloads + 3);
}

// Unless planning says scheduling is available (also when there is no planning at all), the
// review's menu is off and its commands change nothing, even when called.
TEST_F(PlannerFixture, TheDayReviewChangesNothingWithoutScheduling)
{
    for (const bool withPlanning : {false, true}) {
        SCOPED_TRACE(withPlanning ? "planning that cannot schedule" : "no planning");
        CalendarPage page(environment());
        int applied = 0;
        CalendarDayReviewCommands commands;
        commands.apply = [&](const QString &, const DateInterval &, std::optional<Date>, Date) {
            ++applied;
            return CalendarDayReviewUndo{};
        };
        commands.undo = [](const CalendarDayReviewUndo &, Date) {};
        commands.cachedTasks = [] { return std::vector<TaskOut>{}; };
        page.setDayReviewCommands(commands);
        planning.schedulable = false;
        if (withPlanning)
            page.setPlanning(services());
        page.model().setTasks({task(QStringLiteral("write"), t(26, 17))});
        page.resize(1300, 800);
        page.show();
        page.reviewDay(t(26, 0));
        QTest::qWait(0);

        // The actions are copied out of the disabled menus and called directly, which shows that
        // the commands themselves check for scheduling and do not rely on the menu being off.
        std::vector<std::function<void()>> actions;
        const auto menus = page.dayReview()->findChildren<DetailCommandMenu *>();
        ASSERT_FALSE(menus.isEmpty());
        for (DetailCommandMenu *menu : menus) {
            EXPECT_FALSE(menu->isEnabled());
            for (const Command &c : menu->commands())
                if (c.title == Strings::App::continueTomorrow() || c.title == Strings::App::backToBacklog())
                    actions.push_back(c.action);
        }
        // One task with two of the wanted commands. Without this count a renamed command would
        // leave the loop empty and the test would pass without calling anything.
        ASSERT_EQ(actions.size(), 2u);
        for (const auto &action : actions)
            action();
        EXPECT_EQ(applied, 0);
        EXPECT_FALSE(page.dayReviewModel()->error());
        EXPECT_EQ(page.model().tasks()[0].dueAt, std::optional(t(26, 17)));
    }
}

TEST_F(PlannerFixture, ABarOpenedBeforeSchedulingIsKnownFollowsTheAnswer)
{
    // Has to be false before the bar opens, so that the bar starts from the disabled state.
    planning.schedulable = false;
    ASSERT_TRUE(planner->placeTask(transfer, t(12, 9)));
    auto *submit = planner->bar()->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.submit"));
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    // The service's answer arrives while the bar is open.
    planning.schedulable = true;
    // Setting the flag sends nothing to the bar; the signal makes it read the flag again. The
    // check follows without an event loop turn and uses the button found earlier, so the bar has
    // to update that button in place and at once.
    Q_EMIT planning.changed();
    EXPECT_TRUE(submit->isEnabled());
}

} // namespace session_planner_test
