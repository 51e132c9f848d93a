// What a list puts around a row drag: the handle's gesture, the placeholder's place, the
// frames the rows report and Escape during a drag.

#include "Ostrel/Design/RowDragCancellation.h"
#include "Ostrel/Design/RowDragFrameReporter.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/RowDropGhostSlot.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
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

TEST(RowDropGhostSlot, StandsAtTheGhostIndentedByDepthAndNeverThinnerThanTen)
{
    const QRectF thin = RowDropGhostSlot::slotRect(RowDropGhost{40, 30, 0}, 300, 0, 0, 12);
    EXPECT_EQ(thin, QRectF(0, 52, 300, 10));
    const QRectF nested = RowDropGhostSlot::slotRect(RowDropGhost{0, 30, 2}, 300, 8, 20, 2);
    EXPECT_EQ(nested, QRectF(72, 2, 300 - 72 - 8, 26));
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

} // namespace
} // namespace ostrel::test
