#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/OverlayScrollers.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

namespace ostrel {
namespace {

// The program's start (the design system, then the focus look over it) gives every scroll view,
// made with no setup of its own, bars that lie over its content; asking again wraps nothing more.
TEST(ProgramScrollBars, EveryScrollViewTakesOverlayBars)
{
    DesignSystem::install(*qApp);
    app::AppFocusAppearance::install();
    QStyle *style = QApplication::style();
    EXPECT_EQ(style->styleHint(QStyle::SH_ScrollBar_Transient), 1);
    EXPECT_TRUE(OverlayScrollers::install());
    EXPECT_EQ(QApplication::style(), style);

    QPlainTextEdit view;
    view.setFrameShape(QFrame::NoFrame);
    view.setPlainText(QStringLiteral("line\n").repeated(200));
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    ASSERT_TRUE(view.verticalScrollBar()->isVisibleTo(&view));
    EXPECT_EQ(view.viewport()->width(), view.width());
    EXPECT_EQ(view.verticalScrollBar()->width(), OverlayScrollers::kExtent);
    EXPECT_EQ(OverlayScrollers::opacity(view.verticalScrollBar()), 0.0);
    view.verticalScrollBar()->setValue(50);
    EXPECT_EQ(OverlayScrollers::opacity(view.verticalScrollBar()), 1.0);
}

} // namespace
} // namespace ostrel
