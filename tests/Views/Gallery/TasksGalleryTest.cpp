/*
 * Renders the tasks section and the Calendar page of tasks to PNG files in each appearance, for a
 * person to look through; the assertions mostly check that pictures were saved and that popups
 * opened. One crowded fake service feeds most pictures, and a second one that fails feeds the
 * error states. In the first test renderTasks builds a fresh page for each picture of the section,
 * so a selection or filter does not carry over, while the service and the defaults are shared
 * between them. The second test builds its pages by hand, because it takes several pictures of the
 * same page as its state changes. Both set the process-wide appearance and palette before they
 * build widgets.
 */
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerError.h"

#include "tests/Views/Calendar/CalendarFakes.h"
#include "tests/Views/Tasks/TasksFakeWorkspace.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// An empty variable counts as unset, so the folder falls back to the one compiled in.
QString tasksGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// 30 lists and 40 tags (some with long names), 5,000 tasks in the first list, a Today with its
// overdue section open, the meetings list's groups and an empty list with the error line.
// Fills a service in place: the fake owns a timer and cannot be moved.
void fillCrowdedService(FakeService &service)
{
    service.lists.push_back(list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")));
    service.lists.push_back(list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings")));
    // Ids 3 to 30 add 28 lists to the two system lists above. Multiples of 9 (lists 9, 18 and 27)
    // get the long name.
    for (int i = 3; i <= 30; ++i) {
        TaskListOut l = list(i, i % 9 == 0 ? QStringLiteral("A list with a name long enough to run past the sidebar %1").arg(i)
                                           : QStringLiteral("List %1").arg(i));
        // A made-up count, from 21 for list 3 to 210 for list 30, so the sidebar has two- and
        // three-digit numbers to fit. It is not tied to the rows stored below.
        l.openCount = i * 7;
        service.lists.push_back(l);
    }
    std::vector<TaskOut> all;
    for (int i = 0; i < 5000; ++i) {
        // Indexes divisible by 40 get the long title. The narrow detail picture picks t40 for that
        // reason, so keep the two in step.
        TaskOut t = task(QStringLiteral("t%1").arg(i), i % 40 == 0 ? QStringLiteral("A task title long enough to wrap across the column, number %1").arg(i)
                                                                    : QStringLiteral("Task %1").arg(i));
        t.listID = 3;
        // The remainder gives 40 different tags, tag0 to tag39, with the long name in the place of
        // tag7.
        t.tags = {i % 40 == 7 ? QStringLiteral("a-tag-with-a-rather-long-name-%1").arg(i % 40) : QStringLiteral("tag%1").arg(i % 40)};
        // Every fifth task is due between five days before and five days after the service's now:
        // t0 gives 0 - 5 = -5 days, t5 gives 5 - 5 = 0, and t10 gives 10 - 5 = +5.
        if (i % 5 == 0)
            t.dueAt = service.now.addingSeconds(86400.0 * ((i % 11) - 5));
        // Nests t1 under t0, t5 under t4 and so on. A parent's index is divisible by 4 and so gets
        // no parent itself, which keeps the nesting one level deep.
        if (i % 4 == 1)
            t.parentID = QStringLiteral("t%1").arg(i - 1);
        t.done = i % 13 == 0;
        // Indexes divisible by 3 cycle through the four values: t0 gets 0, t3 gets 1, t6 gets 2,
        // t9 gets 3, and t12 starts again at 0. The others get 0.
        t.priority = i % 3 == 0 ? (i / 3) % 4 : 0;
        // These indexes are even and those of nested tasks are odd, so no nested task repeats.
        if (i % 6 == 2)
            t.recurrence = QStringLiteral("FREQ=WEEKLY");
        all.push_back(t);
    }
    // Rows are keyed by the text of a list id or by the name of a view. A selection without an
    // entry here, such as list 4, has no tasks of its own to show.
    service.rows[QStringLiteral("3")] = all;
    service.rows[QStringLiteral("all")] = all;
    // The first 40 tasks whatever their dates. Among them t15, t25 and t35 are open and due one,
    // two and three days before the service's now, and the overdue pictures depend on them.
    service.rows[QStringLiteral("today")] = {all.begin(), all.begin() + 40};
    std::vector<TaskOut> meetings;
    for (int i = 0; i < 9; ++i) {
        TaskOut t = task(QStringLiteral("m%1").arg(i), QStringLiteral("Action item %1").arg(i));
        t.listID = 2;
        // Integer division puts three items in each meeting: m0 to m2, m3 to m5 and m6 to m8. The
        // last meeting gets no title, so a group without one is drawn too.
        t.meetingID = QStringLiteral("meeting-%1").arg(i / 3);
        if (i / 3 != 2)
            t.meetingTitle = QStringLiteral("Weekly planning %1").arg(i / 3);
        // Rises with the index, so no two items tie when they are ordered by time.
        t.createdAt = Date(1000.0 * i);
        meetings.push_back(t);
    }
    service.rows[QStringLiteral("2")] = meetings;
}

// Loads the selection into a page of its own, applies what the picture needs and grabs the page.
// The typed text, when there is some, goes into the quick-add box, and prepare runs last, when the
// rows have been read. The page dies on return, so prepare must not keep pointers into it; a
// callback that wants a popup grabs it itself and the caller drops the returned image.
QImage renderTasks(FakeService &service, UserDefaults &defaults, const TasksPageModel::ListSelection &selection,
                   const QString &typed = {}, const std::function<void(TasksPage &)> &prepare = {}, QSize size = {1100, 720})
{
    TasksPage page(service.workspace(), &defaults);
    page.resize(size);
    page.show();
    page.model().select(selection);
    runTask(page.model().reads().reloadAll(true));
    // Set for every selection, but it matters for Today, whose overdue rows would otherwise depend
    // on the stored choice.
    page.model().setShowOverdue(true);
    if (!typed.isEmpty()) {
        page.model().quickAdd().setNewTaskTitle(typed);
        // Opened once the page has drawn the selection: a new list's context folds the box.
        QTest::qWait(20);
        page.capture()->expand();
        // Ends the opening animation at once, so the picture does not catch the box half open.
        page.capture()->expansion().finish();
    }
    if (prepare)
        prepare(page);
    // Lets the page lay out and repaint after the last change, including whatever prepare did.
    QTest::qWait(100);
    return page.grab().toImage();
}

} // namespace

TEST(Gallery, RendersTheTasksSectionInEveryAppearance)
{
    QDir dir(tasksGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    // Set before the first page is built. Every thirteenth task in the crowded service is done, so
    // the lists have completed rows to show.
    defaults.set(QStringLiteral("tasksShowCompleted"), true);
    FakeService crowded;
    fillCrowdedService(crowded);
    // Has a list but holds an exception for its calls. An exception_ptr can be rethrown many
    // times, so this one service does for the error pictures in each appearance.
    FakeService failing;
    failing.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    failing.failure = std::make_exception_ptr(std::runtime_error("The service answered with an error."));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    using Selection = TasksPageModel::ListSelection;
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        // The text carries a time, a list, a priority and a tag for the quick-add box to
        // recognise. No list in the fake is called Errands, so the text names a new one.
        const QImage list = renderTasks(crowded, defaults, Selection::list(3), QStringLiteral("Call Ann tomorrow 9am #Errands !high @ops"));
        ASSERT_TRUE(list.save(dir.filePath(QStringLiteral("tasks-list-%1.png").arg(name))));
        const QImage today = renderTasks(crowded, defaults, Selection::today());
        ASSERT_TRUE(today.save(dir.filePath(QStringLiteral("tasks-today-%1.png").arg(name))));
        const QImage meetings = renderTasks(crowded, defaults, Selection::list(2));
        ASSERT_TRUE(meetings.save(dir.filePath(QStringLiteral("tasks-meetings-%1.png").arg(name))));
        // A filter's tokens with an undo notice; the empty states of a list, a search and a tag.
        const QImage filtered = renderTasks(crowded, defaults, Selection::list(3), {}, [](TasksPage &page) {
            page.model().setDueWindow(TaskDueWindow::week);
            page.model().commands().showToast({Uuid::random(), QStringLiteral("2 tasks deleted"), std::nullopt, std::nullopt,
                                    QStringLiteral("trash"), QStringLiteral("Undo"), [] {}, std::nullopt});
        });
        ASSERT_TRUE(filtered.save(dir.filePath(QStringLiteral("tasks-filter-toast-%1.png").arg(name))));
        // No rows are stored for list 4, although its open count was set to 28.
        const QImage emptyList = renderTasks(crowded, defaults, Selection::list(4));
        ASSERT_TRUE(emptyList.save(dir.filePath(QStringLiteral("tasks-empty-list-%1.png").arg(name))));
        // The 5,000 rows are loaded and none contains the text, so this is the empty state of a
        // search and not that of a list.
        const QImage noMatch = renderTasks(crowded, defaults, Selection::list(3), {},
                                           [](TasksPage &page) { page.model().setSearchText(QStringLiteral("zzz-nothing")); });
        ASSERT_TRUE(noMatch.save(dir.filePath(QStringLiteral("tasks-empty-search-%1.png").arg(name))));
        const QImage newList = renderTasks(crowded, defaults, Selection::forTag(QStringLiteral("tag3")),
                                           QStringLiteral("Buy milk #Groceries every week"));
        ASSERT_TRUE(newList.save(dir.filePath(QStringLiteral("tasks-tag-new-list-chip-%1.png").arg(name))));
        const QImage error = renderTasks(failing, defaults, Selection::today());
        ASSERT_TRUE(error.save(dir.filePath(QStringLiteral("tasks-empty-error-%1.png").arg(name))));
        // The week's two banners: a task the calendar could not add, over tasks that could not load.
        const QImage banners = renderTasks(failing, defaults, Selection{Selection::Kind::calendar, 0, {}}, {}, [](TasksPage &page) {
            // The load has already failed by now. This add goes to the same failing service, which
            // brings up the second banner.
            runTask(page.model().createTaskAtCalendarTime(QStringLiteral("Dentist"), Date::now(), [](bool) {}));
        });
        ASSERT_TRUE(banners.save(dir.filePath(QStringLiteral("tasks-calendar-banners-%1.png").arg(name))));
        // Catches pages that come out blank or alike: a full list and an error page cannot give
        // the same picture.
        EXPECT_NE(list, error);
        // Four rows picked: the detail column sums them up.
        const QImage picked = renderTasks(crowded, defaults, Selection::list(3), {}, [](TasksPage &page) {
            // Gives the list widget time to fill before its items are touched.
            QTest::qWait(50);
            auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
            // The null check comes first in the condition, so a missing list is not dereferenced,
            // and the minimum keeps the loop inside a list of fewer than four rows.
            for (int i = 0; rows && i < std::min(4, rows->count()); ++i)
                rows->item(i)->setSelected(true);
        });
        ASSERT_TRUE(picked.save(dir.filePath(QStringLiteral("tasks-selection-summary-%1.png").arg(name))));
        // One task open: its detail with the AI menu beside the task actions.
        const QImage detail = renderTasks(crowded, defaults, Selection::list(3), {}, [](TasksPage &page) {
            // Checked first because front() on an empty container is undefined.
            if (!page.model().shownRows().openRows().empty())
                page.model().setSelectedTaskID(page.model().shownRows().openRows().front().task.id);
        });
        ASSERT_TRUE(detail.save(dir.filePath(QStringLiteral("tasks-detail-%1.png").arg(name))));
        // The same in a window at its 920-point minimum: the detail at its narrowest beside the
        // list, its long title wrapped over several lines.
        const QImage narrowDetail = renderTasks(crowded, defaults, Selection::list(3), {}, [](TasksPage &page) {
            // One of the tasks with a long title, since 40 is divisible by 40, and an open one,
            // since 40 is not divisible by 13.
            page.model().setSelectedTaskID(QStringLiteral("t40"));
        }, {850, 640});
        ASSERT_TRUE(narrowDetail.save(dir.filePath(QStringLiteral("tasks-detail-narrow-%1.png").arg(name))));
        // One row's menu: its Today and nesting entries over the commands of a pick of one.
        QImage rowMenu;
        // The menu is a window of its own and would not appear in a grab of the page. The callback
        // therefore stores the menu's picture in rowMenu, and the page's picture is dropped.
        renderTasks(crowded, defaults, Selection::list(3), {}, [&rowMenu](TasksPage &page) {
            QTest::qWait(50);
            auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
            // Leaves rowMenu null, which the assertion after the call reports.
            if (!rows || rows->count() < 2)
                return;
            rows->setCurrentItem(rows->item(1));
            // Armed before the event is sent, because a menu that runs its own event loop keeps
            // sendEvent from returning until it closes. The timer fires inside that loop, takes
            // the picture and closes the menu. If the menu does not block, the wait below runs the
            // timer instead.
            QTimer::singleShot(50, [&rowMenu] {
                if (QWidget *menu = QApplication::activePopupWidget()) {
                    rowMenu = menu->grab().toImage();
                    menu->close();
                }
            });
            // visualItemRect answers in viewport coordinates, so the event goes to the viewport
            // and not to the list, with the same point mapped to the screen as its global
            // position.
            const QPoint at = rows->visualItemRect(rows->item(1)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
            QApplication::sendEvent(rows->viewport(), &event);
            (void)QTest::qWaitFor([&rowMenu] { return !rowMenu.isNull(); }, 2000);
        });
        // Asserted in the test body, because an ASSERT inside the callback would leave just the
        // callback and the test would go on to save an empty image.
        ASSERT_FALSE(rowMenu.isNull()) << "the row menu did not open";
        ASSERT_TRUE(rowMenu.save(dir.filePath(QStringLiteral("tasks-row-menu-%1.png").arg(name))));
        // The question before the overdue deadlines move to today, in the house sheet.
        QImage overdueAsk;
        renderTasks(crowded, defaults, Selection::today(), {}, [&overdueAsk](TasksPage &page) {
            QTest::qWait(50);
            // The button is there when Today has overdue rows. If it is missing, the question is
            // not found either, and the assertion below fails with its message.
            if (auto *reschedule = page.findChild<QAbstractButton *>(QStringLiteral("tasks.overdue.reschedule")))
                reschedule->click();
            QTest::qWait(50);
            if (auto *ask = page.findChild<AppDialogPresentation *>(QStringLiteral("tasks.overdue.confirm"))) {
                overdueAsk = ask->grab().toImage();
                // Dismissed without an answer, so the deadlines stay where they are. The crowded
                // service is shared, and the next appearance needs the same overdue tasks.
                ask->setPresented(false);
            }
        });
        ASSERT_FALSE(overdueAsk.isNull()) << "the overdue question did not open";
        ASSERT_TRUE(overdueAsk.save(dir.filePath(QStringLiteral("tasks-overdue-ask-%1.png").arg(name))));
        // The week beside the list with a placement waiting in the bar over it.
        const QImage planning = renderTasks(crowded, defaults, Selection{Selection::Kind::calendar, 0, {}}, {}, [](TasksPage &page) {
            QTest::qWait(50);
            // The column pointer is tested before use, and a task is needed because the session
            // has to point to one.
            if (TaskCalendarColumn *column = page.calendarPlanning(); column && !page.model().tasks().empty()) {
                WorkSessionOut session;
                session.id = QStringLiteral("session");
                session.taskID = page.model().tasks().front().id;
                session.startsAt = Date::now();
                session.endsAt = session.startsAt.addingSeconds(2700);
                session.timeZone = QStringLiteral("UTC");
                // The draft repeats the session's own times, 2,700 seconds or 45 minutes from now.
                const WorkSessionDraft timing{session.startsAt, session.endsAt, session.timeZone, {}};
                // Marked failed, so the bar shows its failure line too.
                column->commands().openPlacementEditor(calendar::CalendarSessionEditIntent{session, timing, QStringLiteral("scope")}, true);
            }
        });
        ASSERT_TRUE(planning.save(dir.filePath(QStringLiteral("tasks-calendar-placement-%1.png").arg(name))));
        // The week in a window at its 920-point minimum (the rail takes the rest).
        const QImage narrow = renderTasks(crowded, defaults, Selection{Selection::Kind::calendar, 0, {}}, {},
                                          [](TasksPage &) { QTest::qWait(50); }, {850, 640});
        ASSERT_TRUE(narrow.save(dir.filePath(QStringLiteral("tasks-calendar-narrow-%1.png").arg(name))));
        // The list editor: a new list, and the Inbox (a system list) in red with a long name.
        ListEditorSheet fresh(ListDraft{});
        fresh.show();
        QTest::qWait(50);
        ASSERT_TRUE(fresh.grab().toImage().save(dir.filePath(QStringLiteral("tasks-list-editor-new-%1.png").arg(name))));
        ListEditorSheet system(ListDraft{1, QStringLiteral("Inbox with a name long enough to fill the field"),
                                         QStringLiteral("briefcase"), QStringLiteral("#B0453A"), true});
        system.show();
        QTest::qWait(50);
        ASSERT_TRUE(system.grab().toImage().save(dir.filePath(QStringLiteral("tasks-list-editor-system-%1.png").arg(name))));
    }
}

// The Calendar page of tasks around the board: wide with the sidebar beside it and a
// task open in the drawer, and narrow with the sidebar in its popover.
TEST(Gallery, RendersTheCalendarPageWithItsDrawerAndSidebar)
{
    QDir dir(tasksGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    FakeService crowded;
    fillCrowdedService(crowded);
    UserDefaults &defaults = UserDefaults::standard();
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // Put back to false on each pass, because the second half of the loop turns it on and the
        // defaults outlive the pages. It has to be set before the page is built.
        defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
        auto *board = new calendar::CalendarPage(calendar::TasksCalendarModel::Environment::live());
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        TaskCalendarPage page(crowded.workspace(), board, std::move(environment));
        page.resize(1400, 820);
        page.show();
        QTest::qWait(100);
        // Calls the board's own selection callback, the way a task picked on the board reaches the
        // page, which then opens its drawer.
        if (!board->model().tasks().empty())
            board->model().callbacks().onSelectTask(board->model().tasks().front().id);
        QTest::qWait(100);
        ASSERT_TRUE(page.grab().toImage().save(dir.filePath(QStringLiteral("calendar-page-drawer-%1.png").arg(appearance.name()))));
        // The same page made narrower after the drawer picture, so the sidebar leaves its place
        // beside the board and its button has a popover to open.
        page.resize(1000, 820);
        QTest::qWait(50);
        page.calendarSidebarButton()->click();
        QTest::qWait(100);
        ASSERT_TRUE(page.grab().toImage().save(dir.filePath(QStringLiteral("calendar-page-narrow-%1.png").arg(appearance.name()))));
        ASSERT_TRUE(page.calendarSidebarPopover()->grab().toImage().save(
            dir.filePath(QStringLiteral("calendar-page-sidebar-popover-%1.png").arg(appearance.name()))));

        // The task panel with its title row and the capture row open on a time that collides.
        defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
        auto *planned = new calendar::CalendarPage(calendar::TasksCalendarModel::Environment::live());
        auto *planning = new calendar::testing::FakePlanning;
        // The board owns the fake planner, so the pointer in the services stays valid as long as
        // the board exists.
        planning->setParent(planned);
        calendar::CalendarPlanningServices services;
        services.planning = planning;
        planned->setPlanning(std::move(services));
        CalendarPageState::Environment plannedEnvironment;
        plannedEnvironment.defaults = &defaults;
        plannedEnvironment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        TaskCalendarPage panelPage(crowded.workspace(), planned, std::move(plannedEnvironment));
        panelPage.resize(1400, 820);
        panelPage.show();
        QTest::qWait(100);
        panelPage.calendarState()->addTask(panelPage.model().lists());
        panelPage.model().quickAdd().setNewTaskTitle(QStringLiteral("Draft the agenda tomorrow 9am"));
        // Two days ahead, while the typed text asks for tomorrow at 9, so the row and its text
        // disagree about the time.
        panelPage.calendarState()->setCaptureDate(Date::now().addingSeconds(2 * 86400.0));
        QTest::qWait(100);
        ASSERT_TRUE(panelPage.grab().toImage().save(dir.filePath(QStringLiteral("calendar-page-task-panel-%1.png").arg(appearance.name()))));

        // A series' follow-ups whose read failed: the panel's "Try again" above its empty list.
        TempFolder cacheFolder;
        ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
        // A copy, so the series environment and the user id set below do not reach the crowded
        // service's other pages.
        TasksPageModel::Workspace seriesWorkspace = crowded.workspace();
        MeetingSeriesStore::Environment series;
        series.server = [] { return QStringLiteral("http://127.0.0.1:9"); };
        series.cache = &cache;
        series.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
            throw ServerError::connectivity(nullptr);
            // Not reached, but needed: without a co_ keyword the lambda would not be a coroutine,
            // and the exception would be thrown by the call itself and not when the task is
            // awaited.
            co_return QByteArray();
        };
        seriesWorkspace.followUpSeries = series;
        seriesWorkspace.accountUserID = [] { return std::optional<QString>(QStringLiteral("user")); };
        auto *seriesBoard = new calendar::CalendarPage(calendar::TasksCalendarModel::Environment::live());
        auto *seriesPlanning = new calendar::testing::FakePlanning;
        seriesPlanning->setParent(seriesBoard);
        calendar::CalendarPlanningServices seriesServices;
        seriesServices.planning = seriesPlanning;
        seriesBoard->setPlanning(std::move(seriesServices));
        CalendarPageState::Environment seriesEnvironment;
        seriesEnvironment.defaults = &defaults;
        seriesEnvironment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        // Built after the cache and its folder, so it is destroyed before them; the series
        // environment it was given points to that cache.
        TaskCalendarPage seriesPage(std::move(seriesWorkspace), seriesBoard, std::move(seriesEnvironment));
        seriesPage.resize(1400, 820);
        seriesPage.show();
        calendar::CalendarFollowUpContext followUp;
        followUp.seriesID = QStringLiteral("6f1c2a3e-1b2c-4d5e-8f90-123456789abc");
        followUp.title = QStringLiteral("Weekly planning with a long series title");
        // The same scope that the page's environment answers with.
        followUp.scope = QStringLiteral("scope");
        seriesPage.calendarState()->openFollowUp(followUp);
        QTest::qWait(150);
        ASSERT_TRUE(seriesPage.grab().toImage().save(dir.filePath(QStringLiteral("calendar-page-follow-ups-failed-%1.png").arg(appearance.name()))));
        // The placement bar over the board: a session being moved, its last write failed.
        panelPage.calendarState()->setCaptureDate(std::nullopt);
        if (TaskCalendarColumn *column = panelPage.calendarPlanning(); column && !panelPage.model().tasks().empty()) {
            WorkSessionOut session;
            session.id = QStringLiteral("session");
            session.taskID = panelPage.model().tasks().front().id;
            session.startsAt = Date::now().addingSeconds(86400.0);
            session.endsAt = session.startsAt.addingSeconds(2700);
            session.timeZone = QStringLiteral("UTC");
            const WorkSessionDraft timing{session.startsAt, session.endsAt, session.timeZone, {}};
            column->commands().openPlacementEditor(calendar::CalendarSessionEditIntent{session, timing, QStringLiteral("scope")}, true);
        }
        QTest::qWait(100);
        ASSERT_TRUE(panelPage.grab().toImage().save(dir.filePath(QStringLiteral("calendar-page-placement-%1.png").arg(appearance.name()))));
    }
    // Lifts the process-wide override, so later tests do not inherit the last appearance.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
