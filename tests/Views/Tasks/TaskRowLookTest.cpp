/*
 * Renders task rows, section headers and sidebar rows, grabs the pixels and measures contrast, so
 * a look is judged by whether its ink reads and not against a stored picture. The page tests fill
 * a fake service, build a TasksPage on it, pick a list, reload and find the widgets by object
 * name. The delegates' own geometry functions say where to look in a grab, so the checks move with
 * the layout. Repaints come through the event loop, hence the short waits before a grab. The
 * appearance override sits on a shared monitor that outlives a test and has to be taken off again.
 */
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Tasks/SectionHeaderButton.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TasksFakeWorkspace.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QTemporaryDir>
#include <array>
#include <QtGui/QAccessible>
#include <cmath>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. Black gives 0 and white 1. Alpha is ignored, so a translucent colour
// has to be composited over its background before it comes here.
double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first. It runs from 1 for equal
// luminance to 21 for black on white: (1 + 0.05) / (0 + 0.05). It compares brightness only, so two
// hues of equal luminance also give 1.
double contrast(QColor a, QColor b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour in `area` that stands out most from `background`.
QColor strongest(const QImage &image, const QRect &area, QColor background)
{
    // Starting from the background means an area with no ink, or an empty one, returns the
    // background itself and so a contrast of 1. The area is taken as pixel positions in the image,
    // so widget coordinates fit it at a device pixel ratio of 1.
    QColor best = background;
    // QRect's bottom() and right() are the last pixels inside it, hence <= in both loops. One
    // pixel is enough to decide the result, which lets thin antialiased strokes be judged at their
    // fullest spot and not by an average.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor c = image.pixelColor(x, y); contrast(c, background) > contrast(best, background))
                best = c;
    return best;
}

} // namespace

// In every appearance an unselected row's check box reads against the list, its second line is
// set apart from the title, subtasks step in by 22 points and a priority shows its flag.
TEST(TaskRowLook, CheckBoxesReadAndSecondLinesAreMutedInEveryAppearance)
{
    QTemporaryDir dir;
    // The defaults live in a temporary folder, so a run neither reads nor changes the user's own
    // settings. The folder is declared first and is therefore destroyed after the defaults that
    // use it.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Work"))};
    TaskOut parent = task(QStringLiteral("p"), QStringLiteral("Plan the launch"));
    parent.listID = 3;
    parent.priority = 3;
    parent.dueAt = Date::now().addingSeconds(3 * 86400.0);  // its second line
    TaskOut child = task(QStringLiteral("c"), QStringLiteral("Book the room"), QStringLiteral("p"));
    child.listID = 3;
    child.recurrence = QStringLiteral("FREQ=WEEKLY");
    // The fake service keeps a list's tasks under the list's ID as text, so the key "3" has to
    // agree with the listID of 3 set on both tasks.
    service.rows[QStringLiteral("3")] = {parent, child};
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        // The override and the application palette are both set before the page is built, so its
        // widgets start out in this appearance and not in the one of the round before.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        TasksPage page(service.workspace(), &defaults);
        page.resize(900, 600);
        page.show();
        page.model().select(TasksPageModel::ListSelection::list(3));
        runTask(page.model().reads().reloadAll(true));
        // A selected row is filled differently, which would spoil the background the contrasts are
        // measured against. The selection is dropped in the model here and once more in the list
        // widget before the grab.
        page.model().setSelectedTaskID(std::nullopt);
        QTest::qWait(50);
        auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
        ASSERT_TRUE(rows);
        // Finds a row by the task ID kept in its data, since its position depends on how the page
        // orders and groups rows. Gives null when no row has that ID.
        const auto item = [&](const QString &id) -> QListWidgetItem * {
            for (int i = 0; i < rows->count(); ++i)
                if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                    return rows->item(i);
            return nullptr;
        };
        QListWidgetItem *parentRow = item(QStringLiteral("p"));
        QListWidgetItem *childRow = item(QStringLiteral("c"));
        ASSERT_TRUE(parentRow && childRow);
        rows->clearSelection();
        QTest::qWait(20);
        // The viewport is grabbed and not the list, because visualItemRect answers in viewport
        // coordinates and the two have to line up.
        const QImage shot = rows->viewport()->grab().toImage();
        // The background is read from the row's own top trailing corner, 2 pixels in and 1 down,
        // where neither the title nor the check box reaches.
        const QColor background = shot.pixelColor(rows->visualItemRect(parentRow).topRight() + QPoint(-2, 1));
        const QRectF row(rows->visualItemRect(parentRow));
        // The 0 is the row's nesting depth; the child below is asked with 1. toAlignedRect rounds
        // outwards, so pixels the box covers only in part are searched too.
        const QRect box = TaskRowDelegate::checkboxRect(row, 0).toAlignedRect();
        EXPECT_GE(contrast(strongest(shot, box, background), background), 1.8) << "the check box does not show";
        // The child's check box sits 22 points further in.
        EXPECT_EQ(TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(childRow)), 1).left() - box.left(), 22);
        // The marks are a priority and no attachment, as the parent has. They have to match the
        // row, because the title gives up width at its trailing end for the marks shown there.
        const QRect title = TaskRowDelegate::titleRect(row, 0, {true, false}).toAlignedRect();
        const QColor titleInk = strongest(shot, title, background);
        const QRect meta(title.left(), title.bottom() + 5, title.width(), int(row.bottom()) - title.bottom() - 6);
        const QColor metaInk = strongest(shot, meta, background);
        // The margin is relative, so one factor serves every appearance: a second line at a
        // contrast of 5 needs a title above 5.75.
        EXPECT_GT(contrast(titleInk, background), contrast(metaInk, background) * 1.15) << "the second line reads like a title";
        EXPECT_GE(contrast(metaInk, background), 3.0) << "the second line does not read";
        // The high priority's flag, at the title's trailing end.
        const QRect flag(title.right() + 1, title.top(), 24, title.height());
        EXPECT_GE(contrast(strongest(shot, flag, background), background), 2.0) << "no priority flag";
    }
    // The monitor is shared by the whole process, so a forced appearance left behind would carry
    // over into the tests that run next.
    monitor.setOverride(std::nullopt);
}

// A row with a priority or an attachment ends in its info button: the flag, the paperclip, named
// "Open <title>" with the marks as its description; pressing it opens the task. A plain row has
// none.
TEST(TaskRowLook, ARowsInfoButtonShowsItsMarksAndOpensTheTask)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(3, QStringLiteral("Work"))};
    TaskOut flagged = task(QStringLiteral("f"), QStringLiteral("Flagged"));
    flagged.priority = 2;
    TaskOut clipped = task(QStringLiteral("k"), QStringLiteral("Clipped"));
    // The attachment is not a field of its own: this Markdown image in the task's details is what
    // the row is expected to show as a paperclip.
    clipped.detailMD = QStringLiteral("The plan: ![plan](https://example.com/plan.png)");
    TaskOut both = task(QStringLiteral("b"), QStringLiteral("Both"));
    // The description expected below calls a priority of 7 "None", yet it still has a priority
    // part. The mark depends on a priority being set, not on its having a name.
    both.priority = 7;
    both.detailMD = clipped.detailMD;
    TaskOut plain = task(QStringLiteral("p"), QStringLiteral("Plain"));
    plain.detailMD = QStringLiteral("Only `![not](an image)` in code");
    std::vector<TaskOut> all{flagged, clipped, both, plain};
    // The loop goes by reference so that the list ID lands in the vector's elements, which are
    // what the service gets. The four named tasks above are copies by now and stay without it.
    for (TaskOut &t : all)
        t.listID = 3;
    service.rows[QStringLiteral("3")] = all;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(std::nullopt);
    QTest::qWait(50);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    rows->clearSelection();
    QTest::qWait(20);
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(listInterface);
    const auto rowOf = [&](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return i;
        return -1;
    };
    // A row has several accessible parts, so the info button is picked out by its role together
    // with its name's "Open " prefix. The result is null both for a row that lacks the button and
    // for an ID with no row; the loop condition covers a null row.
    const auto infoOf = [&](const QString &id) -> QAccessibleInterface * {
        QAccessibleInterface *row = listInterface->child(rowOf(id));
        for (int i = 0; row && i < row->childCount(); ++i)
            if (QAccessibleInterface *part = row->child(i); part && part->role() == QAccessible::Button
                                                             && part->text(QAccessible::Name).startsWith(QStringLiteral("Open ")))
                return part;
        return nullptr;
    };
    // Priority and attachment are covered one at a time and then together, which also fixes their
    // order in the description: priority first, then a comma, then the attachment.
    const struct {
        const char *id, *name, *description;
    } shown[] = {{"f", "Open Flagged", "Priority: Medium"},
                 {"k", "Open Clipped", "Has attachments"},
                 {"b", "Open Both", "Priority: None, Has attachments"}};
    // One picture serves all three rows, since nothing in the loop changes the list.
    const QImage shot = rows->viewport()->grab().toImage();
    for (const auto &c : shown) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface *info = infoOf(QString::fromLatin1(c.id));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(info->text(QAccessible::Description), QString::fromLatin1(c.description));
        ASSERT_TRUE(info->actionInterface());
        EXPECT_TRUE(info->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The button lies at the row's trailing end, clear of the title.
        const int index = rowOf(QString::fromLatin1(c.id));
        const QRectF row(rows->visualItemRect(rows->item(index)));
        // The marks are read back from the row's model index and not written out here, so the
        // rectangles below are the ones that belong to this very row.
        const TaskRowDelegate::InfoMarks marks = TaskRowDelegate::infoMarks(rows->model()->index(index, 0));
        EXPECT_GT(TaskRowDelegate::infoRect(row, 0, marks).left(), TaskRowDelegate::titleRect(row, 0, marks).right());
        // Only "k" and "b" get this far. For "f" the checks are the button's name, description,
        // action and place; that a priority's flag is drawn is measured in the test above.
        if (marks.attachment) {
            const QColor background = shot.pixelColor(row.toRect().topRight() + QPoint(-2, 1));
            const QRect clip = TaskRowDelegate::attachmentRect(row, 0, marks).toAlignedRect();
            EXPECT_GE(contrast(strongest(shot, clip, background), background), 2.0) << "no paperclip drawn";
        }
    }
    EXPECT_FALSE(infoOf(QStringLiteral("p"))) << "a code span is no attachment, and no priority";
    EXPECT_FALSE(TaskRowDelegate::infoMarks(rows->model()->index(rowOf(QStringLiteral("p")), 0)).any());

    // Pressing comes last because it sets the selection that the steps above cleared. It goes
    // through the accessibility action, the way a screen reader would do it, and no mouse event is
    // involved.
    infoOf(QStringLiteral("k"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(20);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("k"));
}

// The hairline under a row gives way while the row below it is hovered, and comes back after.
TEST(TaskRowLook, ARowsSeparatorHidesWhileTheRowBelowIsHovered)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(3, QStringLiteral("Work"))};
    TaskOut a = task(QStringLiteral("a"), QStringLiteral("Alpha"));
    a.listID = 3;
    TaskOut b = task(QStringLiteral("b"), QStringLiteral("Beta"));
    b.listID = 3;
    TaskOut c = task(QStringLiteral("c"), QStringLiteral("Gamma"));
    c.listID = 3;
    service.rows[QStringLiteral("3")] = {a, b, c};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(std::nullopt);
    QTest::qWait(50);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    // The rows are taken by position from here on, so it does not matter which task stands on
    // which row. Only the first row's foot and the second row under it are used.
    ASSERT_TRUE(rows && rows->count() >= 3);
    rows->clearSelection();
    const QRect first = rows->visualItemRect(rows->item(0));
    const QRect second = rows->visualItemRect(rows->item(1));
    // The hairline's darkest ink along the first row's foot, against the row's own background.
    const auto hairline = [&] {
        QTest::qWait(20);
        const QImage shot = rows->viewport()->grab().toImage();
        const QColor background = shot.pixelColor(first.center().x(), first.bottom() - 3);
        // Three pixel lines are searched, from one above the row's last line to one below it, so
        // the hairline is found on either side of the boundary. The strip leaves out 80 pixels at
        // the left and 40 at the right: in a row 600 wide starting at 0 it runs from 80 to 559.
        const QRect foot(first.left() + 80, first.bottom() - 1, first.width() - 120, 3);
        return contrast(strongest(shot, foot, background), background);
    };
    EXPECT_GT(hairline(), 1.05) << "the separator shows at rest";
    // The move is made up and handed straight to the viewport, so the real pointer stays where it
    // is and plays no part. No button is down, which makes it a hover and not a drag. The handler
    // runs inside sendEvent, but the repaint needs the wait in hairline().
    QMouseEvent move(QEvent::MouseMove, QPointF(second.center()), rows->viewport()->mapToGlobal(QPointF(second.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &move);
    EXPECT_LT(hairline(), 1.05) << "the row below is hovered";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows->viewport(), &leave);
    EXPECT_GT(hairline(), 1.05) << "the pointer left";
}

// An open row shows its reorder grip at its leading corner while the pointer is over it; at rest,
// while searching and on a completed row there is none.
TEST(TaskRowLook, AHoveredRowShowsItsReorderGrip)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(3, QStringLiteral("Work"))};
    TaskOut a = task(QStringLiteral("a"), QStringLiteral("Alpha"));
    a.listID = 3;
    TaskOut b = task(QStringLiteral("b"), QStringLiteral("Beta"));
    b.listID = 3;
    TaskOut d = task(QStringLiteral("d"), QStringLiteral("Delta"));
    d.listID = 3;
    d.done = true;
    service.rows[QStringLiteral("3")] = {a, b, d};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(std::nullopt);
    // Delta is done, so without this it would have no row and the check on completed rows would
    // have nothing to look at.
    page.model().setShowCompleted(true);
    QTest::qWait(50);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    rows->clearSelection();
    const auto rowOf = [&](const QString &title) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskRowDelegate::rowTitleRole).toString() == title)
                return rows->item(i);
        return nullptr;
    };
    // Both a mouse move and a hover move are sent, so the list hears of the pointer whichever of
    // the two it listens to. The old position of (-1, -1) stands for a pointer coming in from
    // outside.
    const auto hover = [&](const QPoint &at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), rows->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rows->viewport(), &move);
        QHoverEvent hoverMove(QEvent::HoverMove, QPointF(at), rows->viewport()->mapToGlobal(QPointF(at)), QPointF(-1, -1));
        QApplication::sendEvent(rows->viewport(), &hoverMove);
        QTest::qWait(20);
    };
    // The strongest ink inside the grip's box against the row's background beside it.
    const auto grip = [&](const QString &title) {
        // A missing row gives -1, which is below the lowest possible contrast of 1 and so can
        // never pass for a visible grip. The assertion below makes sure that Alpha and Delta have
        // rows before they are measured.
        QListWidgetItem *item = rowOf(title);
        if (!item)
            return -1.0;
        const QRect rect = rows->visualItemRect(item);
        const QImage shot = rows->viewport()->grab().toImage();
        // Clipping the box to the row keeps a neighbour's ink out. The background is then read
        // just past the box in the same picture, so a tint that hovering puts on the whole row
        // counts as background and not as a grip.
        const QRect box = TaskRowDelegate::gripRect(QRectF(rect), 0).toAlignedRect().intersected(rect);
        const QColor background = shot.pixelColor(box.right() + 1, rect.bottom() - 3);
        return contrast(strongest(shot, box, background), background);
    };
    ASSERT_TRUE(rowOf(QStringLiteral("Alpha")) && rowOf(QStringLiteral("Delta")));
    EXPECT_LT(grip(QStringLiteral("Alpha")), 1.2) << "no grip at rest";
    // The pointer goes to the middle of the row, away from the grip in its corner: hovering
    // anywhere in the row has to bring the grip out, not just hovering over its own place.
    hover(rows->visualItemRect(rowOf(QStringLiteral("Alpha"))).center());
    EXPECT_GT(grip(QStringLiteral("Alpha")), 1.5) << "the hovered row shows its grip";
    {
        // In the contrast-aware icon ink, not the muted colour of the row's second line.
        const QRect rect = rows->visualItemRect(rowOf(QStringLiteral("Alpha")));
        const QImage shot = rows->viewport()->grab().toImage();
        const QRect box = TaskRowDelegate::gripRect(QRectF(rect), 0).toAlignedRect().intersected(rect);
        const QColor background = shot.pixelColor(box.right() + 1, rect.bottom() - 3);
        const QColor ink = strongest(shot, box, background);
        // The icon ink may be translucent, so it is laid over the row's background first. Greys
        // from 0 to 255 are then compared with room for 24, because the antialiased edges of small
        // strokes may fall short of the full colour.
        const QColor expected = compositeOver(ContrastForeground::color(rows, true), background);
        EXPECT_NEAR(qGray(ink.rgb()), qGray(expected.rgb()), 24) << ink.name().toStdString() << " for " << expected.name().toStdString();
    }
    EXPECT_LT(grip(QStringLiteral("Beta")), 1.2) << "only the hovered row";
    hover(rows->visualItemRect(rowOf(QStringLiteral("Delta"))).center());
    EXPECT_LT(grip(QStringLiteral("Delta")), 1.2) << "a completed row does not drag";

    page.model().setSearchText(QStringLiteral("Alpha"));
    QTest::qWait(50);
    // The row is looked up anew after the search text changes, as an item pointer from before may
    // belong to a row that has since been rebuilt.
    ASSERT_TRUE(rowOf(QStringLiteral("Alpha")));
    hover(rows->visualItemRect(rowOf(QStringLiteral("Alpha"))).center());
    EXPECT_LT(grip(QStringLiteral("Alpha")), 1.2) << "a search's rows do not drag";
}

// The rows are rebuilt under a pointer that does not move: the hovered row is the one now under
// it, so the last row's hairline comes back when the row that was hovered below it went away.
TEST(TaskRowLook, TheHoveredRowIsReadAgainWhenTheRowsAreRebuilt)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(3, QStringLiteral("Work"))};
    std::vector<TaskOut> three;
    for (const char *id : {"a", "b", "c"}) {
        TaskOut t = task(QString::fromLatin1(id), QStringLiteral("Task ") + QString::fromLatin1(id));
        t.listID = 3;
        three.push_back(t);
    }
    service.rows[QStringLiteral("3")] = three;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(std::nullopt);
    QTest::qWait(50);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    // Exactly three rows are needed: the test takes index 2 as the last row and index 1 as the one
    // whose foot is watched.
    ASSERT_TRUE(rows && rows->count() == 3);
    rows->clearSelection();
    // The rectangles are copied while all three rows exist. They go on marking the pointer's spot
    // and the second row's foot after the items behind them are gone.
    const QRect second = rows->visualItemRect(rows->item(1));
    const QRect third = rows->visualItemRect(rows->item(2));
    const auto hairline = [&] {
        QTest::qWait(20);
        const QImage shot = rows->viewport()->grab().toImage();
        // The column's surface shades from top to bottom: its colour is read on the hairline's own
        // line, before the hairline starts.
        const QColor background = shot.pixelColor(second.left() + 10, second.bottom());
        const QRect foot(second.left() + 80, second.bottom() - 1, second.width() - 120, 3);
        return contrast(strongest(shot, foot, background), background);
    };
    // The hovered row is published as a property on the list, with -1 for none. A property that
    // was never set would read as 0 here, so neither the 2 nor the -1 expected below can come
    // about by default.
    const auto hovered = [&] { return rows->property(TaskRowDelegate::kHoveredRowProperty).toInt(); };
    QMouseEvent move(QEvent::MouseMove, QPointF(third.center()), rows->viewport()->mapToGlobal(QPointF(third.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &move);
    // These two are assertions because the rest only means something if the third row really was
    // hovered, and the hairline hidden, before the rows change.
    ASSERT_EQ(hovered(), 2);
    ASSERT_LT(hairline(), 1.05) << "the third row is hovered";
    // The third task goes; nothing is under the pointer now.
    service.rows[QStringLiteral("3")].pop_back();
    // No mouse or leave event is sent from here to the end, so the hovered row can only be right
    // if it is worked out again from the place where the pointer was last seen.
    runTask(page.model().reads().reloadAll(true));
    QTest::qWait(50);
    ASSERT_EQ(rows->count(), 2);
    // The remembered spot is the middle of the old third row, which now lies below the last row,
    // where no index answers.
    EXPECT_EQ(hovered(), -1);
    EXPECT_GT(hairline(), 1.05) << "the last row's separator shows again";
    // Rows come back under the pointer: the one there is hovered.
    service.rows[QStringLiteral("3")] = three;
    runTask(page.model().reads().reloadAll(true));
    QTest::qWait(50);
    ASSERT_EQ(rows->count(), 3);
    // The expected row is asked of the list at the remembered spot and not written as a number, so
    // it is by definition the one under the pointer.
    EXPECT_EQ(hovered(), rows->indexAt(third.center()).row());
    EXPECT_LT(hairline(), 1.05);
}

// A list's symbol in the sidebar: a list without a colour takes the accent, and a colour too dark
// for a dark sidebar (or too light for a light one) is brought to a readable shade of its own hue,
// shown at rest through the row tint.
TEST(TaskRowLook, SidebarListSymbolsTakeTheAccentOrTheirColourMadeReadable)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    TaskListOut plain = list(3, QStringLiteral("Plain"));
    TaskListOut navy = list(4, QStringLiteral("Navy"));
    navy.color = QStringLiteral("#1A2B5C");
    TaskListOut lemon = list(5, QStringLiteral("Lemon"));
    lemon.color = QStringLiteral("#F4EC8A");
    service.lists = {plain, navy, lemon};
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        TasksPage page(service.workspace(), &defaults);
        page.resize(900, 600);
        page.show();
        // Today is selected so that none of the three lists is the selected row, and their symbols
        // can be measured at rest.
        page.model().select(TasksPageModel::ListSelection::today());
        runTask(page.model().reads().reloadAll(true));
        QTest::qWait(50);
        auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
        ASSERT_TRUE(sidebar);
        const QImage shot = sidebar->viewport()->grab().toImage();
        // Returns the symbol's ink and hands back the row's background through the pointer. Both
        // come from the same grab, so they can be compared with each other.
        const auto symbolInk = [&](std::int64_t id, QColor *background) {
            for (int i = 0; i < sidebar->count(); ++i) {
                QListWidgetItem *item = sidebar->item(i);
                if (item->data(Qt::UserRole + 10).toString() != QStringLiteral("tasks.sidebar.list.%1").arg(id))
                    continue;
                // The background is read at mid-height, 14 pixels in from the trailing edge, on
                // the far side of the row from the symbol.
                const QRect row = sidebar->visualItemRect(item);
                *background = shot.pixelColor(row.right() - 14, row.center().y());
                // The symbol is found from where the title starts: a square of 17 by 17, centred
                // on the row, that begins 24 to the left. With a title at 50 it covers 26 to 42,
                // which leaves a gap of 7 so that no letter is taken for the symbol.
                const double textLeft = SidebarRowDelegate::titleRect(QRectF(row), true, 0).left();
                return strongest(shot, QRect(int(textLeft) - 24, row.center().y() - 8, 17, 17), *background);
            }
            // A gtest ASSERT returns nothing and cannot be used in a lambda that returns a colour,
            // so the failure is recorded by hand and an invalid colour goes back.
            ADD_FAILURE() << "no row for list " << id;
            return QColor();
        };
        struct Case {
            std::int64_t id;
            QColor expected;
        };
        // List 3 has no colour and is held to the accent. The other two are held to what
        // ListColorPaint makes of their stored colour in this appearance, not to the raw hex
        // value.
        const Case cases[] = {{3, AppPrimaryColor::shared().pairColor().resolve(appearance)},
                              {4, ListColorPaint::color(navy.color).resolve(appearance)},
                              {5, ListColorPaint::color(lemon.color).resolve(appearance)}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id);
            QColor background;
            const QColor ink = symbolInk(c.id, &background);
            // This comes before the hue check because a grey has no hue: Qt reports -1 for it, and
            // the gap below would mean nothing.
            EXPECT_GT(ink.hsvSaturationF(), 0.25) << "drawn in a grey: " << ink.name().toStdString();
            // Hue is a circle from 0 to 1, so the shorter way round counts: 0.98 and 0.02 are 0.96
            // apart one way and 0.04 the other. The limit of 0.06 is about 22 degrees.
            const double hueGap = std::abs(ink.hsvHueF() - c.expected.hsvHueF());
            EXPECT_LT(std::min(hueGap, 1 - hueGap), 0.06) << ink.name().toStdString() << " for " << c.expected.name().toStdString();
            // At rest the symbol is that readable colour at 90 %: it reads at least as well as that tint.
            QColor resting = c.expected;
            // The 90 % is multiplied into the colour's own alpha, so one that is already
            // translucent becomes more so and is not reset. Compositing then gives the opaque
            // colour that contrast() needs.
            resting.setAlphaF(resting.alphaF() * 0.9);
            resting = compositeOver(resting, SystemColors::color(SystemColor::windowBackground, appearance));
            EXPECT_GE(contrast(ink, background), contrast(resting, background) - 0.05)
                << ink.name().toStdString() << " on " << background.name().toStdString() << " for " << resting.name().toStdString();
        }
    }
    monitor.setOverride(std::nullopt);
}

// The error line under the list takes each appearance's red, also after a switch while shown.
TEST(TaskRowLook, TheErrorLineFollowsAnAppearanceSwitch)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // The page is built in light and the loop starts with dark, so the first round is a real
    // switch on a label that already exists, and the second is the way back.
    monitor.setOverride(Appearance::light());
    TasksPage page(service.workspace(), &defaults);
    page.show();
    auto *error = page.findChild<QLabel *>(QStringLiteral("tasks.error"));
    ASSERT_TRUE(error);
    for (const Appearance &appearance : {Appearance::darkAppearance(), Appearance::light()}) {
        monitor.setOverride(appearance);
        QCoreApplication::processEvents();
        // The colour is taken from the label's palette and not from pixels, so no error text has
        // to be set or painted. The events are processed first to let the switch reach the label.
        const QColor red = error->palette().color(QPalette::WindowText);
        EXPECT_EQ(red, SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red))) << appearance.name().toStdString();
        // 4.5 is the ratio WCAG asks for body text at level AA. The other thresholds in these
        // tests are lower where they only ask that a mark can be seen.
        EXPECT_GE(contrast(red, SystemColors::color(SystemColor::textBackground, appearance)), 4.5) << appearance.name().toStdString();
    }
    monitor.setOverride(std::nullopt);
}

// The three section headers are lettered apart: a meeting's title in the label colour on up to two
// lines, the overdue count in red that reads, the completed header muted, in light and dark.
TEST(TaskRowLook, SectionHeadersTakeTheirOwnLettering)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    QListWidget rows;
    // setItemDelegate does not take ownership, so the delegate is given the list as its parent and
    // goes away with it. No page is needed: the delegate draws from the item data set below.
    rows.setItemDelegate(new TaskRowDelegate(&rows));
    rows.setFrameShape(QFrame::NoFrame);
    rows.resize(360, 400);
    // Builds one header row, which the list owns because it is passed as the item's parent. A
    // meeting value of 0 stands for a header that is not a meeting's. The item is enabled but not
    // selectable, so no selection fill can get under the title.
    const auto header = [&](const QString &title, int meeting, bool overdue) {
        auto *item = new QListWidgetItem(title, &rows);
        item->setData(TaskRowDelegate::headerRole, true);
        item->setData(TaskRowDelegate::headerExpandedRole, true);
        item->setData(TaskRowDelegate::headerMeetingRole, meeting);
        item->setData(TaskRowDelegate::overdueRole, overdue);
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    QListWidgetItem *meeting = header(QStringLiteral("Standup"), 1, false);
    QListWidgetItem *overdue = header(QStringLiteral("Overdue \u00B7 2"), 0, true);
    QListWidgetItem *completed = header(QStringLiteral("Completed"), 0, false);
    QListWidgetItem *longMeeting =
        header(QStringLiteral("Quarterly planning review with the whole product and design group, and then some more words"), 2, false);
    rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows));

    struct Case {
        QListWidgetItem *item;
        double pointSize;
        int lines;
    };
    for (const Case &c : {Case{meeting, 14.5, 2}, Case{overdue, 11.5, 1}, Case{completed, 11.5, 1}}) {
        // headerLook answers from the item's data and a given appearance, so fonts and line limits
        // are checked here without painting. The two lines are the most a meeting's title may
        // take; "Standup" itself fills one.
        const TaskRowDelegate::HeaderLook look = TaskRowDelegate::headerLook(rows.model()->index(rows.row(c.item), 0), Appearance::light());
        EXPECT_EQ(look.pointSize, c.pointSize) << c.item->text().toStdString();
        EXPECT_EQ(look.weight, QFont::Medium) << c.item->text().toStdString();
        EXPECT_EQ(look.lines, c.lines) << c.item->text().toStdString();
        // The sidebar's line heights: the font's line rounded up to a whole point.
        const QFont lineFont = c.item == overdue ? Typography::font(12) : Typography::font(14.5, QFont::Medium);
        // Completed has the same 11.5 letters as Overdue, but its least line height comes from the
        // 14.5 font. Only the overdue header gets the smaller one, so equal letters do not mean
        // equal heights.
        EXPECT_EQ(look.minimumLineHeight, std::ceil(QFontMetricsF(lineFont).lineSpacing())) << c.item->text().toStdString();
    }
    // A long meeting title takes a second line and no third.
    const double line = QFontMetricsF(Typography::font(14.5, QFont::Medium)).lineSpacing();
    const int shortHeight = rows.visualItemRect(meeting).height();
    const int longHeight = rows.visualItemRect(longMeeting).height();
    // The long title has to add about one line to the short one's height; the 1 taken off allows
    // for rounding to whole pixels.
    EXPECT_GE(longHeight - shortHeight, int(line) - 1);
    // The most a header may take is 12 above, two lines and 4 below. With a line of 17.4 that is
    // 50.8, rounded up to 51, while a third line would need about 68.
    EXPECT_LE(longHeight, int(std::ceil(12 + 2 * line + 4)));

    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        monitor.setOverride(appearance);
        // The list is given this colour as its base, so the background is known beforehand and
        // need not be sampled from the picture.
        const QColor background = SystemColors::color(SystemColor::textBackground, appearance);
        // The list's own surface, as the page's list paints it.
        QPalette palette = rows.palette();
        palette.setColor(QPalette::Base, background);
        rows.setPalette(palette);
        rows.update();
        QCoreApplication::processEvents();
        const QImage shot = rows.viewport()->grab().toImage();
        // The title only: past the chevron, inside the header's insets.
        const auto titleInk = [&](QListWidgetItem *item) {
            return strongest(shot, rows.visualItemRect(item).adjusted(18 + 17, 12, -18, -4), background);
        };
        const QColor red = titleInk(overdue);
        // Red is told by its lead over the stronger of the other two channels: (200, 40, 30) leads
        // by 160, while a grey or white leads by 0. This holds for the darker red of light mode
        // and the brighter one of dark mode alike.
        EXPECT_GT(red.red() - std::max(red.green(), red.blue()), 60) << appearance.name().toStdString() << " " << red.name().toStdString();
        EXPECT_GE(contrast(red, background), 4.5) << appearance.name().toStdString();
        // The label colour may be translucent, so it is flattened onto the background before it is
        // compared with the opaque ink in the picture.
        const QColor label = compositeOver(SystemColors::color(SystemColor::label, appearance), background);
        EXPECT_LT(contrast(titleInk(meeting), label), 1.3) << appearance.name().toStdString() << " meeting title in the label colour";
        // Muted means at least a whole step of contrast below the meeting's title: against a title
        // at 12, the completed header has to stay under 11.
        EXPECT_LT(contrast(titleInk(completed), background), contrast(titleInk(meeting), background) - 1)
            << appearance.name().toStdString() << " the completed header is muted";
    }
    monitor.setOverride(std::nullopt);
}

// A row's second line is a flow of its entries in the metadata letters: in a wide list it is one
// line; in a narrow one the entries that do not fit go on new lines 4 apart, the row grows to hold
// them and they are drawn there, not cut away.
TEST(TaskRowLook, ASecondLineWrapsOntoNewLinesWhenTheListIsNarrow)
{
    QListWidget rows;
    rows.setItemDelegate(new TaskRowDelegate(&rows));
    rows.setFrameShape(QFrame::NoFrame);
    // Makes a row from its second-line entries alone. With -1 for the repeat and the due entry,
    // neither role points at an entry of the list, so the entries are laid out as plain texts.
    const auto row = [&](const QStringList &meta) {
        auto *item = new QListWidgetItem(QStringLiteral("Buy milk"), &rows);
        item->setData(TaskRowDelegate::rowTitleRole, QStringLiteral("Buy milk"));
        item->setData(TaskRowDelegate::metaRole, meta);
        item->setData(TaskRowDelegate::repeatEntryRole, -1);
        item->setData(TaskRowDelegate::dueEntryRole, -1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    };
    QListWidgetItem *bare = row({});
    QListWidgetItem *one = row({QStringLiteral("Inbox")});
    QListWidgetItem *three = row({QStringLiteral("Groceries and errands"), QStringLiteral("Due Mar 5, 2:30 PM"), QStringLiteral("Starts Mar 3")});
    const double line = QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal))).lineSpacing();
    // Row heights depend on the width, and the view keeps its layout until it is told to redo it,
    // so the layout is forced after each resize. The heights come back in the order bare, one
    // entry, three entries.
    const auto heights = [&](int width) {
        rows.resize(width, 600);
        rows.doItemsLayout();
        QCoreApplication::processEvents();
        return std::array<int, 3>{rows.visualItemRect(bare).height(), rows.visualItemRect(one).height(), rows.visualItemRect(three).height()};
    };
    rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows));

    const std::array<int, 3> wide = heights(900);
    // The bare row has no second line, so the difference is what a single line of entries costs: 4
    // of space and the line itself. Row heights are whole pixels and the font's line is not, hence
    // the room of 1.
    EXPECT_NEAR(wide[1] - wide[0], 4 + line, 1) << "one line of entries in the metadata letters, 4 under the title";
    EXPECT_EQ(wide[2], wide[1]) << "three short entries fit on one line";

    // The list keeps this width of 200 to the end of the test, so the picture taken below shows
    // the wrapped layout.
    const std::array<int, 3> narrow = heights(200);
    EXPECT_EQ(narrow[1], wide[1]);
    // Each entry is wider than half the column: one entry to a line.
    EXPECT_NEAR(narrow[2] - narrow[1], 2 * (line + 4), 1.5) << "the entries that do not fit take two more lines";

    const QColor background = rows.palette().color(QPalette::Base);
    QCoreApplication::processEvents();
    const QImage shot = rows.viewport()->grab().toImage();
    const QRect frame = rows.visualItemRect(three);
    // The lines of entries start 4 below the title and then every line + 4, so the third starts at
    // 4 + 2 * (line + 4). With a line of 14 that is 40 below the title. The empty marks fit rows
    // that have neither a priority nor an attachment.
    const QRectF title = TaskRowDelegate::titleRect(QRectF(frame), 0, {});
    // The third line of entries, under the first two.
    const QRect last(int(title.left()), int(title.bottom() + 4 + 2 * (line + 4)), int(title.width()), int(line));
    EXPECT_GE(contrast(strongest(shot, last, background), background), 1.8) << "the last entry is drawn on its own line";
}

// A title's measured height is its own at each width, asked in any order: kept heights never
// answer for another title or another width.
TEST(TaskRowLook, TitleHeightsAreTheirOwnAtEachWidth)
{
    const QString one = QStringLiteral("Call Ann");
    const QString lng = QStringLiteral("Follow up on the rollout plan with the whole team before the review on Friday");
    // The short title fits easily at 900, so this is the height of one line and the unit for the
    // checks below.
    const double line = TaskRowDelegate::titleTextHeight(one, 900);
    EXPECT_GT(line, 0);
    const double wrapped = TaskRowDelegate::titleTextHeight(lng, 120);
    EXPECT_GT(wrapped, 2 * line) << "a long title wraps at a narrow width";
    // The long title was just measured at 120. An answer kept by title alone would give the
    // wrapped height here.
    EXPECT_EQ(TaskRowDelegate::titleTextHeight(lng, 2000), line) << "the same title on one line at a wide one";
    // The long title was measured at this same width, so an answer kept by width alone would be
    // wrong here.
    EXPECT_EQ(TaskRowDelegate::titleTextHeight(one, 120), line) << "a short title at the narrow width";
    EXPECT_LT(TaskRowDelegate::titleTextHeight(lng, 240), wrapped) << "fewer lines at a middle width";
    // The question from above is asked again after three others have come in between, and it has
    // to give the very same number.
    EXPECT_EQ(TaskRowDelegate::titleTextHeight(lng, 120), wrapped);
}

// A title's height without shaping it matches the shaped one: at widths just under, at and over
// its own advance, for kerned, wide, accented, ligatured, combined, joined and other-script
// titles, whose letters' own advances may sum below their shaped width.
TEST(TaskRowLook, TitleHeightsMatchTheShapedTitleAtWidthsAroundIt)
{
    const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal));
    const QFontMetricsF metrics(font);
    // The reference the delegate is held to: one line if the shaped text fits, otherwise the
    // height of the text wrapped at words, and never less than one line. The height of 1e6 given
    // to boundingRect is just room enough that it sets no limit.
    const auto shaped = [&](const QString &text, double width) {
        return metrics.horizontalAdvance(text) <= width
            ? metrics.lineSpacing()
            : std::max(metrics.lineSpacing(), metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height());
    };
    // Adding up the letters one by one goes wrong in different ways here: kerning pulls pairs
    // together, an accent typed as its own code point adds no width, joined emoji form one picture
    // and Arabic letters change shape with their neighbours.
    const QStringList titles{
        QStringLiteral("AVAVAV To Ty Yo WAVE LT"),
        QStringLiteral("WWWW MMMM mmmm wwww"),
        QStringLiteral("iiii llll 1111 ...."),
        QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u00E0 Z\u00FCrich, \u0141\u00F3d\u017A"),
        QStringLiteral("office fluff affine"),
        QStringLiteral("Cafe\u0301 re\u0301sume\u0301"),
        QStringLiteral("\u6708\u66DC\u65E5\u306E\u4F1A\u8B70 review"),
        QStringLiteral("\U0001F389 Party \U0001F468\u200D\U0001F469\u200D\U0001F467 plan"),
        QStringLiteral("\u0645\u0631\u0627\u062C\u0639\u0629 plan"),
        QStringLiteral("Tab\tinside"),
        QStringLiteral("Call Ann about the plan 12"),
    };
    for (const QString &title : titles) {
        const double advance = metrics.horizontalAdvance(title);
        // For a title 100 wide these are 99, 99.75, 100, 100.5, 106, 130 and 60. The first four
        // sit right where one line turns into wrapping, at 106 and 130 there is room to spare, and
        // 60 is well into wrapping.
        for (const double width : {advance - 1, advance - 0.25, advance, advance + 0.5, advance + 6, advance * 1.3, advance * 0.6}) {
            // The heights have to be exactly equal, with no tolerance: an estimate that lands on
            // the wrong side of the boundary would be off by a whole line.
            EXPECT_EQ(TaskRowDelegate::titleTextHeight(title, width), shaped(title, width))
                << title.toStdString() << " at " << width << " (its advance " << advance << ")";
        }
    }
}

// A section header's button draws the chrome of its look whether its title takes one line or
// wraps onto two: hovered under increased contrast, its outline shows at its edge either way.
TEST(TaskRowLook, ASectionHeaderButtonKeepsItsOutlineWhenItsTitleWraps)
{
    AppearanceRestore restore;
    Appearance increased = Appearance::light();
    // The flag is set on a copy of the light appearance, and the override goes in before the
    // button is built.
    increased.increasedContrast = true;
    AppearanceMonitor::shared().setOverride(increased);
    SectionHeaderButton button;
    button.setTitle(QStringLiteral("Reschedule 39 to today"));
    const QSize oneLine = button.sizeHint();
    // Half the one-line width and 4 more is too narrow for the whole title but leaves room for it
    // on two lines: a button 150 wide on one line is asked for its size at 79.
    const struct {
        const char *name;
        QSize size;
        int lines;
    } cases[] = {{"one line", oneLine, 1}, {"two lines", button.sizeForWidth(oneLine.width() / 2 + 4), 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        button.resize(c.size);
        // Makes sure the size really produced this many lines; otherwise the outline would be
        // checked on the wrong shape of button.
        ASSERT_EQ(button.shownLines().size(), c.lines);
        // The hovered state is set through the attribute that underMouse() reads, so no pointer or
        // event is needed and the button need not be shown.
        const auto edge = [&](bool hovered) {
            button.setAttribute(Qt::WA_UnderMouse, hovered);
            QImage image(button.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            // Only DrawChildren is passed, which leaves out the window background. Pixels the
            // button does not paint stay white, so an outline stands out against them.
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The outermost column at mid-height lies on the outline and away from the corners,
            // where rounding could leave the pixel unpainted.
            return image.pixelColor(0, image.height() / 2);
        };
        const QColor rest = edge(false), hovered = edge(true);
        EXPECT_GT(contrast(hovered, rest), 1.5) << "no outline: " << hovered.name().toStdString() << " at rest " << rest.name().toStdString();
    }
}

} // namespace ostrel::test
