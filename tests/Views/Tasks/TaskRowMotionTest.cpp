// The tasks page's rows in motion: a command of the pointer moves the rows from their old places to
// their new ones, the rows that leave fade out where they were; the keyboard, reduced motion and
// another list show the change at once; a section's header makes room in a drag. The test steps
// each rearrangement through its time itself.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TaskRowList.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "TasksPageViewBed.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct MotionBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPage> page;
    TaskRowList *rows = nullptr;

    MotionBed(std::vector<TaskOut> tasks, TasksPageModel::ListSelection selection = TasksPageModel::ListSelection::list(1))
    {
        service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
        service.rows[QStringLiteral("1")] = tasks;
        service.rows[QStringLiteral("today")] = tasks;
        service.rows[QStringLiteral("all")] = tasks;
        page = std::make_unique<TasksPage>(service.workspace(), &defaults);
        page->resize(900, 600);
        page->show();
        page->model().select(selection);
        runTask(page->model().reads().reloadAll(true));
        settlePage();
        rows = dynamic_cast<TaskRowList *>(page->findChild<QListWidget *>(QStringLiteral("tasks.list")));
    }
    ~MotionBed() { AppearanceMonitor::shared().setOverride(std::nullopt); }

    QListWidgetItem *item(const QString &objectName) const
    {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::objectName).toString() == objectName)
                return rows->item(i);
        return nullptr;
    }
    QListWidgetItem *taskItem(const QString &id) const { return item(QStringLiteral("tasks.row.") + id); }
    QRect place(const QString &id) const { return rows->visualItemRect(taskItem(id)); }
    QRect drawn(const QString &id) const { return rows->drawnRect(rows->indexFromItem(taskItem(id))); }
    // Holds the running rearrangement at a time of its own choosing.
    void at(int milliseconds) const
    {
        rows->rearrangement().pause();
        rows->rearrangement().setCurrentTime(milliseconds);
    }
    void clickCheckbox(const QString &id) const
    {
        const QPoint box = TaskRowDelegate::checkboxRect(QRectF(place(id)), 0).center().toPoint();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box);
    }
    void reduceMotion(bool reduced) const
    {
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduced;
        AppearanceMonitor::shared().setOverride(appearance);
        settlePage();
    }
};

// The eased share of the way a row has gone at `ms` of a `duration` ease-out.
double eased(int ms, int duration)
{
    return Motion::easeOut().valueForProgress(double(ms) / duration);
}

} // namespace

// Completing a row by a click takes it out of the list: the rows below it slide up from their old
// places along an ease-out of 0.16 seconds while the completed row fades out where it was.
TEST(TaskRowMotion, ACompletedRowFadesOutWhileTheRowsBelowMoveUp)
{
    MotionBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    ASSERT_TRUE(bed.rows);
    const QRect aBefore = bed.place(QStringLiteral("a"));
    const QRect bBefore = bed.place(QStringLiteral("b"));
    const QRect cBefore = bed.place(QStringLiteral("c"));

    bed.clickCheckbox(QStringLiteral("a"));
    settlePage();
    ASSERT_FALSE(bed.taskItem(QStringLiteral("a"))) << "a completed row leaves the list";
    ASSERT_TRUE(bed.rows->rearranging());
    EXPECT_EQ(bed.rows->rearrangement().duration(), 160);
    const QRect bAfter = bed.place(QStringLiteral("b"));
    ASSERT_EQ(bAfter.top(), aBefore.top()) << "b takes a's place";

    bed.at(0);
    EXPECT_EQ(bed.drawn(QStringLiteral("b")).top(), bBefore.top()) << "it starts where it was";
    EXPECT_EQ(bed.drawn(QStringLiteral("c")).top(), cBefore.top());
    std::vector<TaskRowList::LeavingRow> leaving = bed.rows->leavingRows();
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_EQ(leaving[0].key, QStringLiteral("tasks.row.a"));
    EXPECT_EQ(leaving[0].rect.top(), aBefore.top()) << "the completed row fades where it was";
    EXPECT_DOUBLE_EQ(leaving[0].opacity, 1);

    for (const int ms : {40, 80, 120}) {
        SCOPED_TRACE(ms);
        bed.at(ms);
        const double share = eased(ms, 160);
        EXPECT_NEAR(bed.drawn(QStringLiteral("b")).top(), bBefore.top() + (bAfter.top() - bBefore.top()) * share, 1);
        leaving = bed.rows->leavingRows();
        ASSERT_EQ(leaving.size(), 1u);
        EXPECT_NEAR(leaving[0].opacity, 1 - share, 0.01);
    }
    EXPECT_GT(eased(80, 160), 0.5) << "an ease-out: more than half the way at half the time";

    bed.at(160);
    settlePage();
    EXPECT_FALSE(bed.rows->rearranging());
    EXPECT_EQ(bed.drawn(QStringLiteral("b")), bAfter);
    EXPECT_TRUE(bed.rows->leavingRows().empty());
}

// The same completion from the keyboard, or with motion reduced, shows the rows in their new
// places at once; a change that brings another list's rows never moves them.
TEST(TaskRowMotion, TheKeyboardReducedMotionAndAnotherListShowTheChangeAtOnce)
{
    {
        SCOPED_TRACE("Space on the row");
        MotionBed bed({task("a"), task("b"), task("c")});
        bed.rows->setFocus();
        bed.rows->setCurrentItem(bed.taskItem(QStringLiteral("a")));
        QTest::keyClick(bed.rows, Qt::Key_Space);
        settlePage();
        ASSERT_FALSE(bed.taskItem(QStringLiteral("a")));
        EXPECT_FALSE(bed.rows->rearranging());
        EXPECT_TRUE(bed.rows->leavingRows().empty());
    }
    {
        SCOPED_TRACE("motion reduced");
        MotionBed bed({task("a"), task("b"), task("c")});
        bed.reduceMotion(true);
        bed.clickCheckbox(QStringLiteral("a"));
        settlePage();
        ASSERT_FALSE(bed.taskItem(QStringLiteral("a")));
        EXPECT_FALSE(bed.rows->rearranging());
    }
    {
        SCOPED_TRACE("another list");
        MotionBed bed({task("a"), task("b")});
        TaskOut home = task("h1");
        home.listID = 2;
        bed.service.rows[QStringLiteral("2")] = {home};
        // The click that picks the list is the pointer's, but the rows it brings are another list's.
        const QPoint anywhere = bed.place(QStringLiteral("b")).center();
        QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, anywhere);
        bed.page->model().select(TasksPageModel::ListSelection::list(2));
        QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, anywhere);
        runTask(bed.page->model().reads().reloadAll(true));
        settlePage();
        EXPECT_FALSE(bed.rows->rearranging());
        EXPECT_TRUE(bed.rows->leavingRows().empty());
    }
}

// A command given outside any key event (an assistive action arrives over the bus, not as an
// input event) rearranges in motion as a click does; so does a task made elsewhere into the list
// on screen, shown at its top. The keyboard's own commands stay at once (above).
TEST(TaskRowMotion, CommandsWithoutAKeyEventMoveTheRows)
{
    {
        SCOPED_TRACE("completion with no input event");
        MotionBed bed({task("a"), task("b"), task("c")});
        bed.page->model().commands().completeTask(QStringLiteral("a"), true);
        settlePage();
        ASSERT_FALSE(bed.taskItem(QStringLiteral("a")));
        ASSERT_TRUE(bed.rows->rearranging());
        EXPECT_EQ(bed.rows->rearrangement().duration(), 160);
    }
    {
        SCOPED_TRACE("a task made elsewhere");
        MotionBed bed({task("a"), task("b")});
        const int bBefore = bed.place(QStringLiteral("b")).top();
        TaskOut made = task("n", QStringLiteral("Made elsewhere"));
        made.listID = 1;
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.taskCreated"), nullptr,
                                                 {{QStringLiteral("task"), QVariant::fromValue(made)}});
        settlePage();
        ASSERT_TRUE(bed.taskItem(QStringLiteral("n")));
        EXPECT_LT(bed.place(QStringLiteral("n")).top(), bed.place(QStringLiteral("a")).top()) << "at the top";
        ASSERT_TRUE(bed.rows->rearranging());
        bed.at(0);
        EXPECT_EQ(bed.drawn(QStringLiteral("b")).top(), bBefore) << "the rows below start where they were";
    }
}

// A task that leaves the view, moved to another list or postponed out of Today, leaves the rows
// along 0.15 seconds, not the 0.16 of other commands.
TEST(TaskRowMotion, ATaskLeavingTheViewLeavesAlongItsOwnTime)
{
    for (const bool postponed : {false, true}) {
        SCOPED_TRACE(postponed ? "postponed out of Today" : "moved to another list");
        MotionBed bed({task("a"), task("b"), task("c")},
                      postponed ? TasksPageModel::ListSelection::today() : TasksPageModel::ListSelection::list(1));
        const std::optional<TaskOut> leaving = bed.page->model().commands().loadedTask(QStringLiteral("a"));
        ASSERT_TRUE(leaving);
        ASSERT_TRUE(bed.taskItem(QStringLiteral("a")));
        // The service's rows once the change is in.
        const std::vector<TaskOut> rest = {*bed.page->model().commands().loadedTask(QStringLiteral("b")),
                                           *bed.page->model().commands().loadedTask(QStringLiteral("c"))};
        bed.service.rows[QStringLiteral("1")] = rest;
        bed.service.rows[QStringLiteral("today")] = rest;
        if (postponed)
            bed.page->model().commands().deferTask(*leaving, bed.page->model().commands().postponeDate(), true);
        else
            bed.page->model().commands().moveTaskToList(*leaving, 2, true);
        settlePage();
        ASSERT_FALSE(bed.taskItem(QStringLiteral("a")));
        ASSERT_TRUE(bed.rows->rearranging());
        EXPECT_EQ(bed.rows->rearrangement().duration(), 150);
    }
}

// Unfolding a parent by its chevron brings its subtasks in along 0.15 seconds: they fade in while
// the rows below slide down to make room; folding it again slides those rows back up.
TEST(TaskRowMotion, UnfoldingMovesTheRowsBelowAlongWithTheFade)
{
    MotionBed bed({task("p", QStringLiteral("P")), task("k", QStringLiteral("K"), QStringLiteral("p")), task("z", QStringLiteral("Z"))});
    const auto clickChevron = [&] {
        QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {},
                          TaskRowDelegate::disclosureRect(QRectF(bed.place(QStringLiteral("p"))), 0).center().toPoint());
        settlePage();
    };
    clickChevron();
    ASSERT_FALSE(bed.taskItem(QStringLiteral("k")));
    bed.at(150);
    settlePage();
    const QRect zFolded = bed.place(QStringLiteral("z"));

    clickChevron();
    ASSERT_TRUE(bed.taskItem(QStringLiteral("k")));
    ASSERT_TRUE(bed.rows->rearranging());
    EXPECT_EQ(bed.rows->rearrangement().duration(), 150);
    const QRect zOpen = bed.place(QStringLiteral("z"));
    ASSERT_GT(zOpen.top(), zFolded.top());
    bed.at(0);
    EXPECT_EQ(bed.drawn(QStringLiteral("z")).top(), zFolded.top());
    EXPECT_DOUBLE_EQ(bed.rows->rowOpacity(bed.rows->indexFromItem(bed.taskItem(QStringLiteral("k")))), 0);
    bed.at(75);
    EXPECT_NEAR(bed.drawn(QStringLiteral("z")).top(), zFolded.top() + (zOpen.top() - zFolded.top()) * eased(75, 150), 1);
    EXPECT_NEAR(bed.rows->rowOpacity(bed.rows->indexFromItem(bed.taskItem(QStringLiteral("k")))), eased(75, 150), 0.01);
    bed.at(150);
    settlePage();
    EXPECT_EQ(bed.drawn(QStringLiteral("z")), zOpen);
}

// Today's overdue header is laid out with the rows a drag shifts: a row dragged from above it to
// below it takes the header up with the rows it passes, and no row is drawn under the header.
TEST(TaskRowMotion, TodaysOverdueHeaderMakesRoomInADrag)
{
    FakeService clock;
    std::vector<TaskOut> tasks = {task("m1", QStringLiteral("First")), task("m2", QStringLiteral("Second"))};
    for (const char *id : {"o1", "o2"}) {
        TaskOut t = task(QString::fromLatin1(id), QStringLiteral("Late"));
        t.dueAt = clock.now.addingSeconds(-3 * 86400);
        tasks.push_back(t);
    }
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].todaySortOrder = std::int64_t(i) + 1;
    MotionBed bed(tasks, TasksPageModel::ListSelection::today());
    bed.page->model().setShowOverdue(true);
    settlePage();
    QListWidgetItem *header = bed.item(QStringLiteral("tasks.section.overdue"));
    ASSERT_TRUE(header && bed.taskItem(QStringLiteral("o1")) && bed.taskItem(QStringLiteral("o2")));
    const QRect headerPlace = bed.rows->visualItemRect(header);
    ASSERT_GT(headerPlace.top(), bed.place(QStringLiteral("m2")).top());

    // m1 is pulled down to the middle of o1, past m2 and the header.
    const QPoint from(bed.place(QStringLiteral("m1")).left() + 8, bed.place(QStringLiteral("m1")).center().y());
    const int to = bed.place(QStringLiteral("o1")).center().y() + 2;
    QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, from);
    for (int y = from.y() + 6; y <= to; y += 6)
        QTest::mouseMove(bed.rows->viewport(), QPoint(from.x(), y));
    QTest::mouseMove(bed.rows->viewport(), QPoint(from.x(), to));
    RowDragCoordinator &drag = bed.rows->rowDrag();
    ASSERT_EQ(drag.draggingID(), std::optional<QString>(QStringLiteral("m1")));
    ASSERT_TRUE(drag.slot());
    const double block = bed.place(QStringLiteral("m1")).height();
    ASSERT_EQ(drag.rowOffset(QStringLiteral("m2")), -block) << "the rows it passes slide up";

    const QRect headerDrawn = bed.rows->drawnRect(bed.rows->indexFromItem(header));
    EXPECT_EQ(headerDrawn.top(), headerPlace.top() - int(block)) << "the header slides up with them";
    for (const char *id : {"m2", "o1", "o2"}) {
        SCOPED_TRACE(id);
        const QRect row = bed.place(QString::fromLatin1(id)).translated(0, int(drag.rowOffset(QString::fromLatin1(id))));
        EXPECT_FALSE(row.intersects(headerDrawn)) << "no row is drawn under the header";
    }
    // The header's button goes with it.
    if (auto *reschedule = bed.page->findChild<QWidget *>(QStringLiteral("tasks.overdue.reschedule")); reschedule && reschedule->isVisible())
        EXPECT_TRUE(headerDrawn.contains(reschedule->geometry().center()));
    QTest::keyClick(bed.rows, Qt::Key_Escape);
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, QPoint(from.x(), to));
    settlePage();
    EXPECT_EQ(bed.rows->drawnRect(bed.rows->indexFromItem(header)), headerPlace) << "given up, it is back in its place";
}

// A row dropped at a new place goes on from where the drag left it drawn: nothing jumps back to
// its old place before it moves.
TEST(TaskRowMotion, ADroppedRowGoesOnFromWhereTheDragLeftIt)
{
    MotionBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    const QRect aBefore = bed.place(QStringLiteral("a"));
    const QPoint from(aBefore.left() + 8, aBefore.center().y());
    const int to = bed.place(QStringLiteral("c")).bottom() - 2;
    QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, from);
    for (int y = from.y() + 6; y <= to; y += 6)
        QTest::mouseMove(bed.rows->viewport(), QPoint(from.x(), y));
    QTest::mouseMove(bed.rows->viewport(), QPoint(from.x(), to));
    RowDragCoordinator &drag = bed.rows->rowDrag();
    ASSERT_TRUE(drag.slot());
    const int draggedTop = aBefore.top() + int(std::lround(drag.rowOffset(QStringLiteral("a"))));
    const int bShifted = bed.place(QStringLiteral("b")).top() + int(std::lround(drag.rowOffset(QStringLiteral("b"))));
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, QPoint(from.x(), to));
    settlePage();
    ASSERT_EQ(bed.taskItem(QStringLiteral("a")), bed.rows->item(bed.rows->count() - 1)) << "a lands last";
    ASSERT_TRUE(bed.rows->rearranging());
    bed.at(0);
    EXPECT_NEAR(bed.drawn(QStringLiteral("a")).top(), draggedTop, 1) << "from the pointer's place";
    EXPECT_NEAR(bed.drawn(QStringLiteral("b")).top(), bShifted, 1) << "b stays where it made room";
    bed.at(160);
    settlePage();
    EXPECT_EQ(bed.drawn(QStringLiteral("a")), bed.place(QStringLiteral("a")));
}

namespace {

// The mean lightness of a rectangle of an image, 0 (black) to 1.
double lightness(const QImage &image, const QRect &area)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++n)
            sum += image.pixelColor(x, y).lightnessF();
    return n ? sum / n : 0;
}

} // namespace

// A row completed by its box fades out as it now is: checked, not as it was drawn before the click.
TEST(TaskRowMotion, ACompletedRowFadesOutChecked)
{
    MotionBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))});
    bed.reduceMotion(false);
    const QRect aBefore = bed.place(QStringLiteral("a"));
    bed.clickCheckbox(QStringLiteral("a"));
    settlePage();
    ASSERT_TRUE(bed.rows->rearranging());
    bed.at(0);
    const QImage shown = bed.rows->viewport()->grab().toImage();
    const qreal dpr = shown.devicePixelRatio();
    const auto box = [&](const QRect &row) {
        const QRectF r = TaskRowDelegate::checkboxRect(QRectF(row), 0).adjusted(2, 2, -2, -2);
        return QRect(QPoint(int(r.left() * dpr), int(r.top() * dpr)), QPoint(int(r.right() * dpr), int(r.bottom() * dpr)));
    };
    const double leaving = lightness(shown, box(aBefore));
    const double open = lightness(shown, box(bed.drawn(QStringLiteral("b"))));
    EXPECT_LT(leaving, open - 0.2) << "the leaving row's box is drawn open (lightness " << leaving << " against " << open << ")";
    bed.at(160);
    settlePage();
}

// A row is one row while its task stays in its section: an open subtask under a completed task is
// listed among the completed rows, and completing it there changes its box, not its row. Moving
// to another section is another row (the first test), but this one neither fades out nor in.
TEST(TaskRowMotion, ACompletedSectionRowThatIsCompletedStaysItsRow)
{
    TaskOut parent = task("p", QStringLiteral("Parent"));
    parent.done = true;
    MotionBed bed({task("a", QStringLiteral("Alpha")), parent, task("c", QStringLiteral("Child"), QStringLiteral("p"))});
    bed.page->model().setShowCompleted(true);
    settlePage();
    ASSERT_TRUE(bed.taskItem(QStringLiteral("c"))) << "the open subtask is listed under its completed parent";
    const QRect before = bed.place(QStringLiteral("c"));
    const QPoint box = TaskRowDelegate::checkboxRect(QRectF(before), 1).center().toPoint();
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, box);
    settlePage();
    QListWidgetItem *child = bed.taskItem(QStringLiteral("c"));
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->data(TaskRowDelegate::doneRole).toBool()) << "the click completed it";
    EXPECT_EQ(bed.place(QStringLiteral("c")), before);
    if (bed.rows->rearranging())
        bed.at(0);
    EXPECT_TRUE(bed.rows->leavingRows().empty()) << "no row of it fades out";
    EXPECT_DOUBLE_EQ(bed.rows->rowOpacity(bed.rows->indexFromItem(child)), 1) << "nor fades in";
    EXPECT_EQ(bed.drawn(QStringLiteral("c")), before);
}
