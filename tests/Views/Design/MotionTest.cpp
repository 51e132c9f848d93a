#include "Ostrel/Design/Motion.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace ostrel::test {

// The curves are the standard cubic Béziers: an ease-out starts fast and ends slow, an ease-in
// the other way round, and a timing curve keeps its control points.
TEST(Motion, TheCurvesAreTheStandardBeziers)
{
    const QEasingCurve out = Motion::easeOut();
    const QEasingCurve in = Motion::easeIn();
    EXPECT_EQ(out.type(), QEasingCurve::BezierSpline);
    EXPECT_EQ(out.toCubicSpline(), (QList<QPointF>{{0, 0}, {0.58, 1}, {1, 1}}));
    EXPECT_EQ(in.toCubicSpline(), (QList<QPointF>{{0.42, 0}, {1, 1}, {1, 1}}));
    EXPECT_GT(out.valueForProgress(0.3), 0.3);
    EXPECT_LT(in.valueForProgress(0.3), 0.3);
    EXPECT_NEAR(out.valueForProgress(1), 1, 1e-9);
    EXPECT_EQ(Motion::timingCurve(0.22, 1, 0.36, 1).toCubicSpline(), (QList<QPointF>{{0.22, 1}, {0.36, 1}, {1, 1}}));
    EXPECT_FALSE(Motion::easeOut() == Motion::easeIn());
    EXPECT_EQ(Motion::easeOut(140).milliseconds, 140);
}

// A progress animates only on screen and only when asked; it ends at its target whether it runs
// out, is finished, or its owner is hidden (a window closed) half-way.
TEST(Motion, AProgressRunsOnlyWhileItMovesAndEndsAtItsTarget)
{
    QWidget owner;
    owner.resize(40, 40);
    MotionProgress progress(&owner);
    QSignalSpy settled(&progress, &MotionProgress::settled);

    progress.moveTo(1, Motion::easeOut(200), true);
    EXPECT_FALSE(progress.isRunning()) << "an owner off screen changes at once";
    EXPECT_EQ(progress.value(), 1.0);
    ASSERT_EQ(settled.count(), 1);

    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    progress.moveTo(0, Motion::easeIn(250), true);
    ASSERT_TRUE(progress.isRunning());
    EXPECT_EQ(progress.animation().duration(), 250);
    EXPECT_EQ(progress.animation().easingCurve(), Motion::easeIn());
    EXPECT_EQ(progress.value(), 1.0) << "it starts where it stands";
    EXPECT_EQ(progress.target(), 0.0);
    progress.finish();
    EXPECT_FALSE(progress.isRunning());
    EXPECT_EQ(progress.value(), 0.0);
    EXPECT_EQ(settled.count(), 2);

    progress.moveTo(1, Motion::easeOut(200), false);
    EXPECT_FALSE(progress.isRunning()) << "not animated: at once";
    EXPECT_EQ(progress.value(), 1.0);

    progress.moveTo(0, Motion::easeOut(200), true);
    ASSERT_TRUE(progress.isRunning());
    owner.hide();
    EXPECT_FALSE(progress.isRunning());
    EXPECT_EQ(progress.value(), 0.0) << "hidden half-way, it is left at its target";
    QCoreApplication::processEvents();
    EXPECT_EQ(settled.count(), 4) << "and says so on the next turn";

    // Run out on its own, it stops its animation: nothing keeps ticking.
    owner.show();
    progress.moveTo(1, Motion::easeOut(30), true);
    ASSERT_TRUE(progress.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isRunning(); }, 2000));
    EXPECT_EQ(progress.value(), 1.0);
}

// The desktop's reduce-motion setting reaches every widget through the appearance.
TEST(Motion, ReduceMotionComesFromTheAppearance)
{
    AppearanceRestore restore;
    QWidget widget;
    Appearance a = Appearance::light();
    AppearanceMonitor::shared().setOverride(a);
    EXPECT_FALSE(Motion::reduced(&widget));
    a.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(a);
    EXPECT_TRUE(Motion::reduced(&widget));
}

// A fade uses an opacity effect only while it is under way; a widget's own effect is kept.
TEST(Motion, AFadeLeavesASettledWidgetAsItWas)
{
    QWidget widget;
    Motion::setOpacity(&widget, 0.4);
    ASSERT_TRUE(qobject_cast<QGraphicsOpacityEffect *>(widget.graphicsEffect()));
    EXPECT_NEAR(Motion::opacity(&widget), 0.4, 1e-6);
    Motion::setOpacity(&widget, 1);
    EXPECT_FALSE(widget.graphicsEffect());
    EXPECT_EQ(Motion::opacity(&widget), 1.0);

    auto *shadow = new QGraphicsDropShadowEffect(&widget);
    widget.setGraphicsEffect(shadow);
    Motion::setOpacity(&widget, 0.2);
    EXPECT_EQ(widget.graphicsEffect(), shadow);
}

namespace {
// A window that follows its own fade, and says whether it was called once its class had gone.
class FollowingWindow : public QWidget {
public:
    ~FollowingWindow() override { gone = true; }
    void follow(double) { calledWhenGone = calledWhenGone || gone; }
    bool gone = false;
    static inline bool calledWhenGone = false;
};
} // namespace

// A window destroyed while its fade runs hides itself on the way out; by then its own class has
// gone, and the progress calls nothing of it, then or later.
TEST(Motion, AWindowDestroyedHalfWayIsNotCalledOnItsWayOut)
{
    auto *window = new FollowingWindow;
    window->resize(40, 40);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *progress = new MotionProgress(window);
    QObject::connect(progress, &MotionProgress::valueChanged, window, &FollowingWindow::follow);
    progress->moveTo(1, Motion::easeOut(200), true);
    ASSERT_TRUE(progress->isRunning());
    delete window;
    QCoreApplication::processEvents();
    EXPECT_FALSE(FollowingWindow::calledWhenGone);
}

} // namespace ostrel::test
