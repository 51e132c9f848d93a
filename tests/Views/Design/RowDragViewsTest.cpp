// What a list puts around a row drag: the handle's gesture, the placeholder's place, the
// frames the rows report and Escape during a drag.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/RowDragCancellation.h"
#include "Ostrel/Design/RowDragFrameReporter.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/RowDropGhostSlot.h"
#include "Ostrel/Design/SidebarGroupLabel.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include "tests/Views/RealDrag.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragMoveEvent>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct HandleLog {
    std::vector<QString> calls;
    std::optional<double> anchorY;
    void attach(RowDragHandle &handle)
    {
        handle.onBegin = [this](const RowDragAnchor &anchor) {
            calls.push_back("begin");
            if (const auto *c = std::get_if<RowDragAnchor::Coordinate>(&anchor.value))
                anchorY = c->y;
        };
        handle.onChange = [this](const RowDragUpdate &) { calls.push_back("change"); };
        handle.onEnd = [this] { calls.push_back("end"); };
        handle.onCancel = [this] { calls.push_back("cancel"); };
    }
};

TEST(RowDragHandle, APressBecomesADragOnlyAfterTwelvePointsAndEndsOrCancelsOnce)
{
    QWidget list;
    list.resize(300, 200);
    auto *handle = new RowDragHandle(&list, &list);
    handle->move(0, 100);
    list.show();
    HandleLog log;
    log.attach(*handle);

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(9, 15));
    QTest::mouseMove(handle, QPoint(9, 24));
    EXPECT_TRUE(log.calls.empty());   // 9 points: still a press
    QTest::mouseMove(handle, QPoint(9, 40));
    QTest::mouseMove(handle, QPoint(9, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(9, 60));
    EXPECT_EQ(log.calls, (std::vector<QString>{"begin", "change", "change", "change", "end"}));
    EXPECT_EQ(log.anchorY, 115.0);   // where the press was, in the list's space

    // Taken away before the button comes up: a cancel, no end.
    log.calls.clear();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(9, 15));
    QTest::mouseMove(handle, QPoint(9, 45));
    handle->hide();
    EXPECT_EQ(log.calls, (std::vector<QString>{"begin", "change", "cancel"}));
    EXPECT_FALSE(handle->active());

    // Hidden or shown, the grip keeps its room.
    handle->setIndent(20);
    handle->setHandleVisible(false);
    EXPECT_EQ(handle->size(), QSize(38, 30));
}

// The grip is a contrast icon: drawn in the icon form of the contrast foreground (the label at
// 0.85), in light and in dark, never a fixed secondary grey.
TEST(RowDragHandle, TheGripTakesTheIconContrastForeground)
{
    test::AppearanceRestore restore;
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QWidget list;
        auto *handle = new RowDragHandle(&list, &list);
        list.show();
        QImage drawn(handle->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        handle->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor strongest(Qt::transparent);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = drawn.pixelColor(x, y);
        const QColor expected = ContrastForeground::color(handle, true);
        // The thin strokes of a 10-point symbol never cover a whole pixel: the heavier symbol's own
        // coverage, drawn opaque, is what the colour's opacity scales.
        QColor opaque = expected;
        opaque.setAlphaF(1);
        const QImage semibold = Icons::pixmap(QStringLiteral("line.3.horizontal"), 10, opaque, true).toImage();
        double coverage = 0;
        for (int y = 0; y < semibold.height(); ++y)
            for (int x = 0; x < semibold.width(); ++x)
                coverage = std::max(coverage, double(semibold.pixelColor(x, y).alphaF()));
        ASSERT_GT(strongest.alpha(), 0) << "the grip is drawn";
        EXPECT_NEAR(strongest.red(), expected.red(), 3);
        EXPECT_NEAR(strongest.green(), expected.green(), 3);
        EXPECT_NEAR(strongest.blue(), expected.blue(), 3);
        EXPECT_NEAR(strongest.alphaF(), coverage * expected.alphaF(), 0.02);
    }
}

TEST(RowDropGhostSlot, StandsAtTheGhostIndentedByDepthAndNeverThinnerThanTen)
{
    const QRectF thin = RowDropGhostSlot::slotRect(RowDropGhost{40, 30, 0}, 300, 0, 0, 12);
    EXPECT_EQ(thin, QRectF(0, 52, 300, 10));
    const QRectF nested = RowDropGhostSlot::slotRect(RowDropGhost{0, 30, 2}, 300, 8, 20, 2);
    EXPECT_EQ(nested, QRectF(72, 2, 300 - 72 - 8, 26));
}

// The placeholder's dashes keep the accent pair in high contrast too (the accent token turns to
// the label colour there).
TEST(RowDropGhostSlot, OutlinesInTheAccentPairInEveryAppearance)
{
    const AppPrimaryColor::Pair pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    for (const bool dark : {false, true})
        for (const bool highContrast : {false, true}) {
            const QColor outline = RowDropGhostSlot::outlineColor(Appearance::named(dark, highContrast));
            const RGB24 expected = dark ? pair.dark : pair.light;
            EXPECT_EQ(outline.rgb() & 0xFFFFFF, QRgb(expected)) << dark << highContrast;
            EXPECT_NEAR(outline.alphaF(), 0.45, 0.01);
        }
}

TEST(RowDragFrameReporter, KeepsTheRowsFrameInTheListsSpace)
{
    QWidget list;
    auto *content = new QWidget(&list);
    content->move(0, 40);
    auto *row = new QWidget(content);
    row->setGeometry(10, 30, 200, 28);
    RowDragCoordinator coordinator;
    new RowDragFrameReporter(row, QStringLiteral("t1"), coordinator, &list);
    list.show();
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 70, 200, 28));
    row->move(10, 60);
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 100, 200, 28));
    // The row's container moves in the space (a line above it grew): the row itself gets no move
    // of its own, yet its frame in the space changed.
    content->move(0, 90);
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 150, 200, 28));
    // Moved into another container, it follows that one.
    auto *other = new QWidget(&list);
    other->move(0, 300);
    other->show();
    row->setParent(other);
    row->show();
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 360, 200, 28));
    other->move(0, 320);
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 380, 200, 28));
    content->move(0, 0);
    EXPECT_EQ(coordinator.liveFrames.at("t1"), QRectF(10, 380, 200, 28));
}

// Counts the Escape presses that reach it.
class EscapeField : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

TEST(RowDragCancellation, EscapeCancelsADragInItsWindowAndOtherwiseReachesTheField)
{
    QWidget window;
    auto *field = new EscapeField;
    field->setParent(&window);
    auto *list = new QWidget(&window);
    bool dragging = false;
    int cancels = 0;
    new RowDragCancellation(list, [&] {
        if (!dragging)
            return false;
        dragging = false;
        ++cancels;
        return true;
    });
    window.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->escapes, 1);
    dragging = true;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(field->escapes, 1);   // swallowed

    // Another window of the program keeps its Escape, drag or not.
    QWidget other;
    auto *otherField = new EscapeField;
    otherField->setParent(&other);
    other.show();
    dragging = true;
    QTest::keyClick(otherField, Qt::Key_Escape);
    EXPECT_EQ(otherField->escapes, 1);
    EXPECT_EQ(cancels, 1);
}


// The row payload: one JSON object of three strings; anything else is no row.
TEST(OrganizerRowReference, ReadsOnlyAnObjectOfThreeStrings)
{
    const OrganizerRowReference row{QStringLiteral("organizerOrder.v1.a.note-categories"), QStringLiteral("note-categories"),
                                    QStringLiteral("c\"1/é")};
    EXPECT_EQ(OrganizerRowReference::decoded(row.encoded()), row);
    EXPECT_EQ(row.encoded().count('\n'), 0);
    const struct {
        const char *data;
        bool read;
    } cases[] = {
        {R"({"id":"b","section":"s","scope":"k"})", true},           // any member order
        {R"({"scope":"k","section":"s","id":"b","x":1})", true},     // extra members are not ours to judge
        {R"({"scope":"k","section":"s"})", false},
        {R"({"scope":"k","section":"s","id":7})", false},
        {R"({"scope":"k","section":null,"id":"b"})", false},
        {R"(["k","s","b"])", false},
        {"k\nb", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrganizerRowReference::decoded(c.data).has_value(), c.read) << c.data;
}

// Which dragged rows a row takes: other rows of its own list, never itself, never a row of another
// list or organizer, never onto a row that is not an organizer row.
// A section header's title is the group label: small, semibold, in the muted label colour of
// whichever appearance is current.
TEST(OrganizerSectionHeader, ItsTitleIsTheGroupLabelAndFollowsTheAppearance)
{
    OrganizerSectionHeader header(QStringLiteral("Lists"));
    ASSERT_NE(header.label(), nullptr);
    const QLabel *text = header.label()->label();
    EXPECT_EQ(text->text(), QStringLiteral("Lists"));
    EXPECT_EQ(text->font(), Typography::font(11, QFont::DemiBold));
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    AppearanceMonitor::shared().setOverride(light);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(light));
    AppearanceMonitor::shared().setOverride(dark);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(dark));
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Fitted rows: a long name is cut at the list's width, and a section header's trailing button
// stays in sight instead of being pushed past the edge.
TEST(OrganizerDragList, FittedRowsKeepAHeadersButtonInSight)
{
    OrganizerDragList list;
    list.fitRowsToWidth();
    list.resize(200, 300);
    auto *heading = new QListWidgetItem(&list);
    auto *header = new OrganizerSectionHeader(QStringLiteral("Recurring meetings"));
    auto *button = new QToolButton(header);
    button->setFixedSize(30, 30);
    header->addTrailing(button);
    heading->setSizeHint(header->sizeHint());
    list.setItemWidget(heading, header);
    new QListWidgetItem(QStringLiteral("A series whose title runs on far past the width of this list, and on and on"), &list);
    // Enough rows for the vertical scroll bar, which narrows the rows once it shows.
    for (int i = 0; i < 40; ++i)
        new QListWidgetItem(QStringLiteral("Series %1").arg(i), &list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::qWait(20);
    QWidget *viewport = list.viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(button->mapTo(viewport, QPoint(0, 0)), button->size())))
        << "button at " << button->mapTo(viewport, QPoint(0, 0)).x() << " in a viewport " << viewport->width() << " wide";
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_LE(list.visualItemRect(list.item(1)).width(), viewport->width());
}

// A section header's buttons are made with the rows, after the field that follows the list, yet
// Tab reaches them right after the list (in row order, rows made again included), then the field.
TEST(OrganizerDragList, TabReachesTheRowsButtonsRightAfterTheList)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *list = new OrganizerDragList;
    auto *after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(list);
    layout->addWidget(after);
    const auto header = [list](const QString &title, int buttons) {
        auto *heading = new QListWidgetItem(list);
        auto *widget = new OrganizerSectionHeader(title);
        std::vector<QToolButton *> made;
        for (int i = 0; i < buttons; ++i) {
            auto *button = new QToolButton(widget);
            button->setFocusPolicy(Qt::TabFocus);
            widget->addTrailing(button);
            made.push_back(button);
        }
        heading->setSizeHint(widget->sizeHint());
        list->setItemWidget(heading, widget);
        return made;
    };
    const auto fill = [&] {
        list->clear();
        std::vector<QToolButton *> buttons = header(QStringLiteral("Lists"), 2);
        new QListWidgetItem(QStringLiteral("Inbox"), list);
        for (QToolButton *button : header(QStringLiteral("Tags"), 1))
            buttons.push_back(button);
        new QListWidgetItem(QStringLiteral("work"), list);
        return buttons;
    };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "made" : "made again");
        const std::vector<QToolButton *> buttons = fill();
        QCoreApplication::processEvents();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list->hasFocus());
        for (QToolButton *button : buttons) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), button);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), buttons.back());
    }
}

TEST(OrganizerDragList, TakesOnlyOtherRowsOfItsList)
{
    OrganizerDragList list;
    for (const char *name : {"a", "b", "c"})
        new QListWidgetItem(QString::fromLatin1(name), &list);
    new QListWidgetItem(QStringLiteral("not a row"), &list);
    list.organizerRow = [](QListWidgetItem *item) -> std::optional<OrganizerDragConfiguration> {
        if (item->text() == QStringLiteral("not a row"))
            return std::nullopt;
        return OrganizerDragConfiguration{QStringLiteral("k"), QStringLiteral("s"), item->text(), item->text(), {}};
    };
    struct Case {
        const char *id, *scope, *section;
        int onto;
        bool taken;
    };
    const Case cases[] = {
        {"c", "k", "s", 0, true},
        {"a", "k", "s", 1, true},
        {"a", "k", "s", 0, false},  // itself
        {"a", "k", "t", 1, false},  // another list
        {"a", "j", "s", 1, false},  // another organizer, or another account's order
        {"a", "k", "s", 3, false},  // a row that is not an organizer row
    };
    for (const Case &c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(organizerRowPasteboardType),
                     OrganizerRowReference{QString::fromLatin1(c.scope), QString::fromLatin1(c.section), QString::fromLatin1(c.id)}.encoded());
        EXPECT_EQ(list.draggedReference(&data, list.item(c.onto)).has_value(), c.taken) << c.id << " onto " << c.onto;
    }
}

// A row dragged by the person onto another row of the list: the insertion line follows the half
// under the pointer, a held modifier makes no copy, and the drop moves the row before or after.
// The same row data from anywhere but this list's own drag is refused: a drop with no drag of
// ours (another program's) and one dragged out of another list of the same organizer.
TEST(OrganizerDragList, TakesOnlyItsOwnDragsOnTheHalfUnderThePointer)
{
    if (!runsWithDragSession())
        return;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    std::vector<std::tuple<QString, QString, bool>> moves;
    const auto makeList = [&](const QString &prefix) {
        auto *list = new OrganizerDragList(&window);
        for (const char *name : {"a", "b", "c"})
            new QListWidgetItem(prefix + QString::fromLatin1(name), list);
        list->organizerRow = [&moves](QListWidgetItem *item) -> std::optional<OrganizerDragConfiguration> {
            // Both lists are the same organizer's list: only the drag's source tells them apart.
            const QString target = item->text().right(1);
            return OrganizerDragConfiguration{QStringLiteral("k"), QStringLiteral("s"), target, target,
                                              [&moves, target](const QString &moved, bool after) {
                                                  moves.emplace_back(moved, target, after);
                                              }};
        };
        layout->addWidget(list);
        return list;
    };
    OrganizerDragList *list = makeList(QString());
    OrganizerDragList *other = makeList(QStringLiteral("other "));
    window.resize(420, 220);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    const auto at = [](OrganizerDragList *in, int row, double y) {
        const QRect rect = in->visualItemRect(in->item(row));
        return QPoint(rect.center().x(), rect.top() + int(y * rect.height()));
    };

    // "c" over the lower half of "a", then the upper half, held Ctrl; let go there.
    std::optional<QRect> lowLine, highLine;
    const QRect aRect = list->visualItemRect(list->item(0));
    bool ran = dragFrom(list->viewport(), at(list, 2, 0.5), [&] {
        hover(list->viewport(), at(list, 0, 0.8));
        lowLine = list->insertionLine();
        hover(list->viewport(), at(list, 0, 0.2));
        highLine = list->insertionLine();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(list, 0, 0.2));
    });
    EXPECT_TRUE(ran) << "the drag's own loop ran";
    EXPECT_EQ(lowLine, QRect(aRect.left(), aRect.bottom() - 1, aRect.width(), 2));
    EXPECT_EQ(highLine, QRect(aRect.left(), aRect.top(), aRect.width(), 2));
    EXPECT_FALSE(list->insertionLine());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_tuple(QStringLiteral("c"), QStringLiteral("a"), false));

    // "a" onto the lower half of "b".
    ran = dragFrom(list->viewport(), at(list, 0, 0.5), [&] {
        hover(list->viewport(), at(list, 1, 0.9));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(list, 1, 0.9));
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], std::make_tuple(QStringLiteral("a"), QStringLiteral("b"), true));

    // Out of the other list onto this one: no line, no move.
    std::optional<QRect> foreignLine;
    ran = dragFrom(other->viewport(), at(other, 2, 0.5), [&] {
        hover(list->viewport(), at(list, 0, 0.2));
        foreignLine = list->insertionLine();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(list, 0, 0.2));
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(foreignLine);
    EXPECT_EQ(moves.size(), 2u);

    // The same row data with no drag of ours behind it.
    QMimeData data;
    data.setData(QString::fromLatin1(organizerRowPasteboardType),
                 OrganizerRowReference{QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("c")}.encoded());
    const QPoint onto = at(list, 0, 0.2);
    QDragEnterEvent enter(onto, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent over(onto, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &over);
    EXPECT_FALSE(over.isAccepted());
    EXPECT_FALSE(list->insertionLine());
    QDropEvent dropped(QPointF(onto), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    EXPECT_EQ(moves.size(), 2u);

    // The list drawn again in another order between the press on "c" and the pull (a reload):
    // "c" is still the row dragged, from its new place.
    const QPoint pressed = at(list, 2, 0.5);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, pressed);
    list->clear();
    for (const char *name : {"c", "a", "b"})
        new QListWidgetItem(QString::fromLatin1(name), list);
    auto pulled = std::make_shared<bool>(false);
    QTest::mouseMove(list->viewport(), pressed + QPoint(0, 2));
    QTimer::singleShot(50, list, [pulled, list, at] {
        *pulled = true;
        hover(list->viewport(), at(list, 2, 0.9));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(list, 2, 0.9));
    });
    QTest::mouseMove(list->viewport(), pressed + QPoint(0, 24));
    QTest::qWait(100);
    EXPECT_TRUE(*pulled);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2], std::make_tuple(QStringLiteral("c"), QStringLiteral("b"), true));
}

TEST(OrganizerDragList, TheMiddleOfARowCountsAsItsLowerHalf)
{
    // Exactly on the middle counts as the lower half.
    const QRect row(0, 10, 100, 21);
    EXPECT_TRUE(OrganizerDragList::dropsAfter(row, row.center().y()));
    EXPECT_FALSE(OrganizerDragList::dropsAfter(row, row.center().y() - 1));
}

} // namespace
} // namespace ostrel::test
