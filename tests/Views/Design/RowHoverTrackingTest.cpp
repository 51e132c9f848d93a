// Row hover decided by one coordinator from where the pointer is: through scrolling, window
// activation, covering windows and hover boundaries, once per turn of the event loop.

#include "Ostrel/Design/RowPointerTrackingView.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ostrel::test {
namespace {

struct HoverBed {
    RowHoverCoordinator coordinator;
    std::vector<int> calls;   // outlives the rows, which report as the window closes
    QWidget window;
    QScrollArea *area = new QScrollArea(&window);
    std::vector<RowPointerTrackingView *> rows;
    std::optional<QPoint> point;   // global
    bool active = true;
    QWidget *top = nullptr;        // the window under the pointer; the bed's own when none

    HoverBed()
    {
        coordinator.pointer = [this](QWidget *) { return active ? point : std::nullopt; };
        coordinator.windowAt = [this](QPoint) { return top ? top : &window; };
        window.setGeometry(100, 100, 200, 100);
        area->setGeometry(0, 0, 200, 100);
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < 5; ++i) {
            auto *row = new RowPointerTrackingView(content, &coordinator);
            row->setFixedSize(200, 40);
            row->onHover = [this, i](bool) { ++calls[std::size_t(i)]; };
            column->addWidget(row);
            rows.push_back(row);
            calls.push_back(0);
        }
        area->setWidget(content);
        window.show();
        settle();
    }

    // The pointer over window coordinates `at`.
    void moveTo(QPoint at)
    {
        point = window.mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(*point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    std::vector<bool> hovered() const
    {
        std::vector<bool> out;
        for (const auto *row : rows)
            out.push_back(row->rowHovered());
        return out;
    }
};

std::vector<bool> only(int index)
{
    std::vector<bool> out(5, false);
    if (index >= 0)
        out[std::size_t(index)] = true;
    return out;
}

TEST(RowHover, FollowsThePointerThroughScrollingAndClipping)
{
    HoverBed bed;
    bed.moveTo({50, 10});
    EXPECT_EQ(bed.hovered(), only(0));

    // Scrolled under a still pointer: the next row is hovered without any motion.
    bed.area->verticalScrollBar()->setValue(40);
    bed.settle();
    EXPECT_EQ(bed.hovered(), only(1));

    // Row 3 (y 120..160 in the content) is half out of view at offset 40: only its visible half counts.
    bed.moveTo({50, 90});
    EXPECT_EQ(bed.hovered(), only(3));
    bed.moveTo({50, 110});   // below the view, still inside row 3's own rectangle
    EXPECT_EQ(bed.hovered(), only(-1));
}

TEST(RowHover, OnlyTheActiveWindowUncoveredShowsHover)
{
    HoverBed bed;
    bed.moveTo({50, 50});
    ASSERT_EQ(bed.hovered(), only(1));

    bed.active = false;
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&bed.window, &deactivate);
    bed.settle();
    EXPECT_EQ(bed.hovered(), only(-1));
    bed.active = true;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&bed.window, &activate);
    bed.settle();
    EXPECT_EQ(bed.hovered(), only(1));

    // A popup over the rows takes the hover; a transparent or click-through one does not.
    QWidget popup(nullptr, Qt::Tool);
    popup.setGeometry(100, 100, 50, 50);
    popup.show();
    bed.top = &popup;
    bed.moveTo({50, 50});
    EXPECT_EQ(bed.hovered(), only(-1));
    popup.setWindowOpacity(0.0);
    bed.moveTo({50, 51});
    EXPECT_EQ(bed.hovered(), only(1));
    popup.setWindowOpacity(1.0);
    popup.setAttribute(Qt::WA_TransparentForMouseEvents);
    bed.moveTo({50, 52});
    EXPECT_EQ(bed.hovered(), only(1));
    popup.setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bed.moveTo({50, 53});
    EXPECT_EQ(bed.hovered(), only(-1));
    popup.hide();   // closing it gives the hover back
    bed.top = nullptr;
    bed.settle();
    EXPECT_EQ(bed.hovered(), only(1));
}

TEST(RowHover, ABoundaryConfinesHoverWhileThePointerIsInsideIt)
{
    HoverBed bed;
    // Row 4's boundary reaches over the whole view (as a floating panel would).
    QWidget *panel = bed.rows[4];
    bed.coordinator.setBoundary(panel, [&](QWidget *view) { return QRect(view->mapFromGlobal(bed.window.mapToGlobal(QPoint(0, 0))), QSize(200, 60)); });
    bed.moveTo({50, 10});
    EXPECT_EQ(bed.hovered(), only(-1));   // inside the boundary, outside its view
    bed.moveTo({50, 90});                 // outside the boundary's rectangle: no effect
    EXPECT_EQ(bed.hovered(), only(2));
    bed.coordinator.removeBoundary(panel);
    bed.moveTo({50, 10});
    EXPECT_EQ(bed.hovered(), only(0));
}

TEST(RowHover, ManyEventsMakeOnePassAndSwitchingOffReportsAtOnce)
{
    HoverBed bed;
    bed.moveTo({50, 10});
    ASSERT_EQ(bed.hovered(), only(0));
    const int passes = bed.coordinator.passes();
    const int calls = bed.calls[0] + bed.calls[1];
    bed.point = bed.window.mapToGlobal(QPoint(50, 50));
    for (int i = 0; i < 50; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(*bed.point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bed.window, &move);
    }
    bed.settle();
    EXPECT_EQ(bed.coordinator.passes(), passes + 1);
    EXPECT_EQ(bed.calls[0] + bed.calls[1], calls + 2);   // row 0 off, row 1 on: once each
    EXPECT_EQ(bed.hovered(), only(1));

    // Tracking off: the hover goes now, not at the next pass.
    const int before = bed.calls[1];
    bed.rows[1]->setTracksRowHover(false);
    EXPECT_FALSE(bed.rows[1]->rowHovered());
    EXPECT_EQ(bed.calls[1], before + 1);
    bed.settle();
    EXPECT_EQ(bed.hovered(), only(-1));

    // The event filter lives only while rows are registered.
    EXPECT_TRUE(bed.coordinator.monitoring());
    bed.window.hide();
    EXPECT_FALSE(bed.coordinator.monitoring());
    bed.window.show();
    EXPECT_TRUE(bed.coordinator.monitoring());
}

} // namespace
} // namespace ostrel::test
