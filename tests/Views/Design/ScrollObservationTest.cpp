#include "Ostrel/Design/ScrollObservation.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// A 200-pixel high area over 1000 pixels of content.
struct Scroller {
    QWidget window;
    QScrollArea *area;
    QWidget *content;
    QLineEdit *field;
    std::vector<std::tuple<ScrollViewport, ScrollViewport, bool>> reports;
    std::vector<bool> scrolling;

    Scroller()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content = new QWidget;
        content->setFixedSize(300, 1000);
        field = new QLineEdit(content);
        area->setWidget(content);
        layout->addWidget(area);
        window.resize(300, 200);
    }
    NativeScrollObserver::Configuration configuration()
    {
        NativeScrollObserver::Configuration c;
        c.geometry = [this](const ScrollViewport &p, const ScrollViewport &n, bool user) { reports.emplace_back(p, n, user); };
        c.scrolling = [this](bool s) { scrolling.push_back(s); };
        return c;
    }
    int value() const { return area->verticalScrollBar()->value(); }
    void settle(int ms = 0)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }
    void wheel()
    {
        const QPoint local(50, 50);
        QWidget *under = window.childAt(local);
        QWheelEvent event(QPointF(under->mapFrom(&window, local)), QPointF(window.mapToGlobal(local)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &event);
    }
};

} // namespace

// A content shorter than the area leaves the scroll bar's range at zero: the area's new height
// is still reported when it grows or shrinks.
TEST(NativeScrollObserver, AResizeOfAnAreaWhoseContentFitsIsReported)
{
    Scroller s;
    s.content->setFixedSize(300, 120);
    NativeScrollObserver observer(s.area);
    observer.updateConfiguration(s.configuration());
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    s.settle();
    ASSERT_FALSE(s.reports.empty());
    ASSERT_EQ(std::get<1>(s.reports.back()).viewportHeight, 200);
    for (const int height : {400, 150}) {
        SCOPED_TRACE(height);
        s.window.resize(300, height);
        s.settle();
        ASSERT_EQ(s.area->viewport()->height(), height);
        ASSERT_FALSE(s.reports.empty());
        const auto &[previous, current, byUser] = s.reports.back();
        EXPECT_EQ(current.viewportHeight, height);
        EXPECT_NE(previous.viewportHeight, height);
        EXPECT_EQ(current.contentHeight - current.visibleBottom, 0) << "nothing left below";
        EXPECT_FALSE(byUser);
    }
}

TEST(NativeScrollObserver, RequestsAreCarriedOutOncePerId)
{
    Scroller s;
    auto *observer = new NativeScrollObserver(s.area);
    NativeScrollObserver::Configuration c = s.configuration();
    // Set before the view has a size: carried out at the first sample that has one.
    c.request = AppScrollRequest::toOffset(300);
    observer->updateConfiguration(c);
    s.settle();
    EXPECT_EQ(s.value(), 0);
    s.window.show();
    s.settle();
    EXPECT_EQ(s.value(), 300);
    ASSERT_FALSE(s.reports.empty());
    // The first report after attaching has the same viewport on both sides.
    EXPECT_EQ(std::get<0>(s.reports.back()), std::get<1>(s.reports.back()));
    EXPECT_EQ(std::get<1>(s.reports.back()), (ScrollViewport{1000, 500, 300, 200}));
    EXPECT_FALSE(std::get<2>(s.reports.back()));

    struct Case {
        AppScrollRequest::Destination destination;
        int expected;
    };
    const Case cases[] = {
        {AppScrollRequest::Offset{5000}, 800},
        {AppScrollRequest::Offset{-40}, 0},
        {AppScrollRequest::Bottom{}, 800},
        {AppScrollRequest::Offset{120}, 120},
    };
    for (const Case &k : cases) {
        c.request = AppScrollRequest{QUuid::createUuid(), k.destination, 0};
        observer->updateConfiguration(c);
        s.settle();
        EXPECT_EQ(s.value(), k.expected);
    }
    // The same id again, even with another destination, is not carried out twice.
    s.area->verticalScrollBar()->setValue(10);
    c.request->destination = AppScrollRequest::Offset{600};
    observer->updateConfiguration(c);
    s.settle();
    EXPECT_EQ(s.value(), 10);
    EXPECT_EQ(std::get<1>(s.reports.back()).offset, 10);

    // Inactive: no reports, no requests.
    const std::size_t reported = s.reports.size();
    c.active = false;
    c.request = AppScrollRequest::toBottom();
    observer->updateConfiguration(c);
    s.area->verticalScrollBar()->setValue(50);
    s.settle();
    EXPECT_EQ(s.reports.size(), reported);
    EXPECT_EQ(s.value(), 50);

    // Content no taller than the view: every request ends at the top.
    c.active = true;
    s.content->setFixedSize(300, 150);
    c.request = AppScrollRequest::toBottom();
    observer->updateConfiguration(c);
    s.settle();
    EXPECT_EQ(s.value(), 0);
}

TEST(NativeScrollObserver, UserScrollingStopsAnimationsAndSettles)
{
    Scroller s;
    auto *observer = new NativeScrollObserver(s.area);
    NativeScrollObserver::Configuration c = s.configuration();
    s.window.show();
    QApplication::setActiveWindow(&s.window);
    s.settle();
    c.request = AppScrollRequest::toBottom(0.3);
    observer->updateConfiguration(c);
    s.settle(60);
    EXPECT_TRUE(observer->animating());
    const int midway = s.value();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 800);

    s.wheel();
    EXPECT_FALSE(observer->animating());
    EXPECT_EQ(s.scrolling, std::vector<bool>{true});
    s.settle(400);
    // Stopped where it was (the wheel event itself may have moved it a little), then settled.
    EXPECT_LT(s.value(), 800);
    EXPECT_EQ(s.scrolling, (std::vector<bool>{true, false}));

    // An animation left alone ends at its target.
    c.request = AppScrollRequest::toOffset(200, 0.1);
    observer->updateConfiguration(c);
    s.settle(300);
    EXPECT_EQ(s.value(), 200);
    EXPECT_FALSE(observer->animating());

    // Scrolling keys count with the focus in the view, never in a field inside it.
    s.scrolling.clear();
    s.area->setFocus();
    QTest::keyClick(s.area, Qt::Key_PageDown);
    EXPECT_EQ(s.scrolling, std::vector<bool>{true});
    s.settle(250);
    EXPECT_EQ(s.scrolling, (std::vector<bool>{true, false}));
    QTest::keyClick(s.area, Qt::Key_A);
    s.field->setFocus();
    QTest::keyClick(s.field, Qt::Key_Left);
    s.settle(250);
    EXPECT_EQ(s.scrolling, (std::vector<bool>{true, false}));
    // The user's scrolling is flagged in the geometry reports.
    bool sawUser = false;
    for (const auto &r : s.reports)
        sawUser = sawUser || std::get<2>(r);
    EXPECT_TRUE(sawUser);
}

// An animated request to where the view already stands starts no animation; one to another
// place still animates there.
TEST(NativeScrollObserver, AnAnimatedRequestToWhereItStandsStartsNoAnimation)
{
    Scroller s;
    auto *observer = new NativeScrollObserver(s.area);
    NativeScrollObserver::Configuration c = s.configuration();
    s.window.show();
    s.settle();
    c.request = AppScrollRequest::toBottom();
    observer->updateConfiguration(c);
    s.settle();
    ASSERT_EQ(s.value(), 800);

    for (const auto &request : {AppScrollRequest::toBottom(0.3), AppScrollRequest::toOffset(800, 0.3)}) {
        c.request = request;
        observer->updateConfiguration(c);
        s.settle();
        EXPECT_FALSE(observer->animating());
        EXPECT_TRUE(observer->findChildren<QAbstractAnimation *>().isEmpty());
        EXPECT_EQ(s.value(), 800);
    }

    c.request = AppScrollRequest::toOffset(0, 0.3);
    observer->updateConfiguration(c);
    s.settle(60);
    EXPECT_TRUE(observer->animating());
    EXPECT_LT(s.value(), 800);
    s.settle(400);
    EXPECT_EQ(s.value(), 0);
    EXPECT_FALSE(observer->animating());
}

// An animated request follows the standard ease-in-ease-out curve (0.42, 0, 0.58, 1), not a
// steeper cubic: reference values of that curve at a few points of the way.
TEST(NativeScrollObserver, AnAnimatedRequestEasesInAndOutAlongTheStandardCurve)
{
    Scroller s;
    auto *observer = new NativeScrollObserver(s.area);
    NativeScrollObserver::Configuration c = s.configuration();
    s.window.show();
    s.settle();
    c.request = AppScrollRequest::toOffset(800, 0.3);
    observer->updateConfiguration(c);
    s.settle();
    ASSERT_TRUE(observer->animating());
    auto *animation = observer->findChild<QPropertyAnimation *>();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), 300);
    const std::pair<double, double> points[] = {{0.1, 0.0197}, {0.25, 0.1292}, {0.5, 0.5}, {0.75, 0.8708}, {0.9, 0.9803}};
    for (const auto &[progress, value] : points)
        EXPECT_NEAR(animation->easingCurve().valueForProgress(progress), value, 0.003) << progress;
}

// A request made while the view is off the page is carried out when it shows again; a view taken
// off and shown again starts afresh: the current request once more, its first report unchanged.
TEST(NativeScrollObserver, ARequestMadeWhileHiddenIsCarriedOutOnceShown)
{
    Scroller s;
    auto *observer = new NativeScrollObserver(s.area);
    NativeScrollObserver::Configuration c = s.configuration();
    s.window.show();
    s.settle();
    s.area->hide();
    s.settle();
    c.request = AppScrollRequest::toOffset(300);
    observer->updateConfiguration(c);
    s.settle();
    EXPECT_EQ(s.value(), 0) << "not while hidden";
    s.area->show();
    s.settle();
    EXPECT_EQ(s.value(), 300);

    s.area->verticalScrollBar()->setValue(40);
    s.settle();
    s.area->hide();
    s.settle();
    s.reports.clear();
    s.area->show();
    s.settle();
    EXPECT_EQ(s.value(), 300);
    ASSERT_FALSE(s.reports.empty());
    EXPECT_EQ(std::get<0>(s.reports.front()), std::get<1>(s.reports.front()));
}

TEST(AppScrollObservation, TurningOffDuringAUserScrollSaysItStopped)
{
    Scroller s;
    std::vector<bool> scrolling;
    auto *observation = new AppScrollObservation(
        s.area, [](const ScrollViewport &, const ScrollViewport &, bool) {}, [&](bool v) { scrolling.push_back(v); });
    s.window.show();
    s.settle();
    s.wheel();
    EXPECT_EQ(scrolling, std::vector<bool>{true});
    observation->setActive(false);
    EXPECT_EQ(scrolling, (std::vector<bool>{true, false}));
    s.settle(250);
    EXPECT_EQ(scrolling, (std::vector<bool>{true, false}));   // once

    observation->setActive(true);
    s.wheel();
    EXPECT_EQ(scrolling.size(), 3u);
    delete observation;   // the page goes away while the user scrolls
    EXPECT_EQ(scrolling, (std::vector<bool>{true, false, true, false}));
}

// A view hidden while its scroll bar is held (the release then never reaches the bar) says once
// that the user stopped; the geometry after it is not the user's.
TEST(AppScrollObservation, HidingDuringAUserScrollSaysItStopped)
{
    Scroller s;
    std::vector<bool> scrolling;
    std::vector<bool> byUser;
    new AppScrollObservation(
        s.area, [&](const ScrollViewport &, const ScrollViewport &, bool user) { byUser.push_back(user); },
        [&](bool v) { scrolling.push_back(v); });
    s.window.show();
    s.settle();
    QScrollBar *bar = s.area->verticalScrollBar();
    emit bar->sliderPressed();
    EXPECT_EQ(scrolling, std::vector<bool>{true});
    s.area->hide();
    EXPECT_EQ(scrolling, (std::vector<bool>{true, false}));
    s.area->show();
    s.settle();
    byUser.clear();
    bar->setValue(300);
    s.settle();
    ASSERT_FALSE(byUser.empty());
    EXPECT_FALSE(byUser.back()) << "a later programmatic move is not the user's";
    emit bar->sliderReleased();
    EXPECT_EQ(scrolling, (std::vector<bool>{true, false})) << "said once";
}

} // namespace ostrel::test
