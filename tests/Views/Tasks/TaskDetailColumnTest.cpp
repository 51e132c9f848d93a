// Where the task detail's content sits: the centred column and its paddings in each form the page
// and the calendar drawer give it, the stack of its sections, and the background it paints.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Tasks/TaskCalendarDrawer.h"
#include "Ostrel/Tasks/TaskDetailPane.h"
#include "Ostrel/Tasks/TaskNotesEditor.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settleColumn()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The lowest edge of a row's widgets: the row is as tall as its tallest item.
int rowBottom(std::initializer_list<const QWidget *> row)
{
    int bottom = 0;
    for (const QWidget *w : row)
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    return bottom;
}

struct DetailBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPageModel> model;

    DetailBed()
    {
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        TaskOut due = task("a", QStringLiteral("Alpha"));
        due.dueAt = service.now;
        due.meetingID = QStringLiteral("m1");
        service.rows[QStringLiteral("1")] = {due};
        service.rows[QStringLiteral("all")] = {due};
        model = std::make_unique<TasksPageModel>(service.workspace(), &defaults);
        model->select(TasksPageModel::ListSelection::list(1));
        runTask(model->reloadAll(true));
        model->setSelectedTaskID(QStringLiteral("a"));
    }
};

} // namespace

// The content is at most 660 wide and centred; it keeps 32 above and 40 beside it, or in the
// compact form its own top padding and 18 beside it, and 96 below either way.
TEST(TaskDetailColumn, TheContentSitsInACentredColumnWithTheFormsPaddings)
{
    struct Case {
        const char *what;
        TaskDetailPane::Form form;
        int paneWidth;
        int left, top, width;
    };
    const Case cases[] = {
        {"wide: 660 in the middle", {}, 1000, 170, 32, 660},
        {"narrow: 40 each side", {}, 500, 40, 32, 420},
        {"not compact: its top padding unused", {false, 12, true}, 500, 40, 32, 420},
        {"compact beside the week", {true, 46, true}, 500, 18, 46, 464},
        {"compact and wide", {true, 46, true}, 1000, 170, 46, 660},
        {"in the drawer", {true, 12, false}, 420, 18, 12, 384},
    };
    DetailBed bed;
    for (const Case &c : cases) {
        TaskDetailPane pane(bed.model.get());
        pane.setForm(c.form);
        pane.resize(c.paneWidth, 900);
        pane.show();
        pane.render();
        settleColumn();
        auto *content = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.content"));
        ASSERT_TRUE(content && content->isVisible()) << c.what;
        const QRect r = content->geometry();
        EXPECT_EQ(r.left(), c.left) << c.what;
        EXPECT_EQ(r.top(), c.top) << c.what;
        EXPECT_EQ(r.width(), c.width) << c.what;
        EXPECT_EQ(pane.height() - (r.bottom() + 1), 96) << c.what;
        // At its narrowest the pane keeps the content whole, and its padding.
        const int side = TaskDetailPane::column(c.form).horizontalPadding;
        const int least = content->minimumSizeHint().width();
        EXPECT_EQ(pane.minimumSizeHint().width(), std::max(TaskDetailPane::kMinimumWidth, least + 2 * side)) << c.what;
        pane.resize(pane.minimumSizeHint().width(), 900);
        settleColumn();
        EXPECT_EQ(content->x(), side) << c.what;
        EXPECT_GE(content->width(), least) << c.what;
        // Given less by a split, the content stays whole and the padding gives way.
        pane.resize(least + 10, 900);
        settleColumn();
        EXPECT_EQ(content->width(), least) << c.what;
        EXPECT_EQ(content->x(), 5) << c.what;
    }
}

// Header row, title block and notes are 16 apart; the schedule line is 6 under the title row;
// the notes and the links under them start 32 in, under the title text.
TEST(TaskDetailColumn, SectionsStackWithTheirSpacingAndTheNotesIndent)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.resize(700, 900);
    pane.show();
    pane.render();
    settleColumn();
    const auto child = [&](const char *name) { return pane.findChild<QWidget *>(QString::fromLatin1(name)); };
    QWidget *content = child("tasks.detail.content");
    QWidget *insert = child("tasks.detail.insert");
    QWidget *ai = child("tasks.detail.ai");
    QWidget *actions = child("tasks.detail.actions");
    QWidget *done = child("tasks.detail.done");
    QWidget *title = child("tasks.detail.title");
    QWidget *date = child("ostrel.task.date.button");
    QWidget *priority = child("tasks.detail.priority");
    QWidget *summary = child("ostrel.task.schedule.summary");
    QWidget *notes = pane.notesEditor();
    QWidget *footer = child("ostrel.task.context.footer");
    ASSERT_TRUE(content && insert && ai && actions && done && title && date && priority && summary && notes && footer);
    ASSERT_TRUE(summary->isVisible()) << "the task has a due date";
    const int headerBottom = rowBottom({insert, ai, actions});
    const int titleTop = std::min({done->y(), title->y(), date->y(), priority->y()});
    EXPECT_EQ(titleTop - headerBottom, 16);
    EXPECT_EQ(summary->y() - rowBottom({done, title, date, priority}), 6);
    ASSERT_TRUE(footer->isVisible()) << "the task came from a meeting";
    EXPECT_EQ(footer->x(), 32);
    EXPECT_EQ(notes->x(), 32);
    EXPECT_EQ(done->x(), 0) << "the checkbox starts the title row at the column's edge";
}

// The page's column paints the content surface; in the drawer the drawer's surface shows through.
TEST(TaskDetailColumn, OnlyTheFormThatPaintsItsBackgroundFillsThePane)
{
    DetailBed bed;
    const auto corner = [&](const TaskDetailPane::Form &form) {
        TaskDetailPane pane(bed.model.get());
        pane.setForm(form);
        pane.resize(500, 700);
        pane.show();
        pane.render();
        settleColumn();
        QImage expected(pane.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(pane.palette().color(QPalette::Window));
        {
            QPainter p(&expected);
            QPainterPath shape;
            shape.addRect(QRectF(pane.rect()));
            AppSurfaces::paintFill(p, shape, &pane, AppSurfaceRole::content, Environment::colorIdentity(&pane));
        }
        const QImage shot = pane.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return std::make_tuple(shot.pixelColor(4, 4), expected.pixelColor(4, 4), pane.palette().color(QPalette::Window));
    };
    const auto [paintedShot, fill, window] = corner({});
    ASSERT_NE(fill, window) << "the fill must be told apart from the window";
    EXPECT_EQ(paintedShot, fill);
    const auto [drawerShot, fill2, window2] = corner({true, 12, false});
    EXPECT_EQ(drawerShot, window2);
}

// The page makes the detail compact beside the week, with 46 above; the calendar drawer's is
// compact with 12 above, on the drawer's surface.
TEST(TaskDetailColumn, ThePageAndTheDrawerGiveTheirForms)
{
    DetailBed bed;
    TasksPage page(bed.service.workspace(), &bed.defaults);
    page.resize(1400, 800);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settleColumn();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->form(), (TaskDetailPane::Form{false, 46, true}));
    page.model().select(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}});
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settleColumn();
    EXPECT_EQ(detail->form(), (TaskDetailPane::Form{true, 46, true}));
    page.model().select(TasksPageModel::ListSelection::list(1));
    settleColumn();
    EXPECT_FALSE(detail->form().compact);

    CalendarPageState::Environment environment;
    environment.defaults = &bed.defaults;
    CalendarPageState state(std::move(environment));
    TaskCalendarDrawer drawer(bed.model.get(), &state);
    EXPECT_EQ(drawer.detail()->form(), (TaskDetailPane::Form{true, 12, false}));
}

// In the page the column is placed as on its own, whatever width the split gives it.
TEST(TaskDetailColumn, ThePagesDetailKeepsItsPaddingBesideTheList)
{
    DetailBed bed;
    TasksPage page(bed.service.workspace(), &bed.defaults);
    page.resize(1100, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    QTest::qWait(50);
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail && detail->isVisible());
    auto *content = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.content"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->y(), 32);
    EXPECT_GE(content->x(), 40);
    EXPECT_GE(detail->width() - (content->geometry().right() + 1), 40);
    EXPECT_GE(content->width(), content->minimumSizeHint().width());
    EXPECT_LE(detail->mapTo(&page, QPoint(detail->width(), 0)).x(), page.width()) << "the detail fits the page";
}
