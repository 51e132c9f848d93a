#include "AppearanceRestore.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/OverlayScrollers.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOption>

#include <memory>

namespace ostrel {
namespace {

using namespace OverlayScrollers;

// A list long enough to scroll, drawn with the overlay style over the design system's (the style
// is set on the list and its bars, so the rest of the program's tests keep theirs).
struct ScrollingList {
    std::unique_ptr<QStyle> style{makeStyle(DesignSystem::makeStyle())};
    QListWidget list;
    explicit ScrollingList(int rows = 60)
    {
        for (int i = 0; i < rows; ++i)
            list.addItem(QStringLiteral("Row %1").arg(i));
        list.setFrameShape(QFrame::NoFrame);
        list.setFocusPolicy(Qt::NoFocus);   // no focus frame across the rows, only the bar in the strip
        for (QWidget *w : std::initializer_list<QWidget *>{&list, list.verticalScrollBar(), list.horizontalScrollBar()})
            w->setStyle(style.get());
        list.resize(240, 180);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        QApplication::processEvents();
    }
    QScrollBar *bar() { return list.verticalScrollBar(); }
    // The darkest pixel of the bar's strip as drawn now.
    int darkestInStrip()
    {
        const QImage image = list.grab().toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - kExtent; x < image.width(); ++x)
                darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        return darkest;
    }
};

TEST(OverlayScrollers, TheBarLiesOverTheContentInsteadOfNarrowingIt)
{
    ScrollingList overlay;
    ASSERT_GT(overlay.bar()->maximum(), 0);
    ASSERT_TRUE(overlay.bar()->isVisibleTo(&overlay.list));
    EXPECT_EQ(overlay.list.viewport()->width(), overlay.list.width());
    const QRect strip(overlay.bar()->mapTo(&overlay.list, QPoint(0, 0)), overlay.bar()->size());
    EXPECT_EQ(strip.width(), kExtent);
    EXPECT_EQ(strip.right(), overlay.list.width() - 1);
    EXPECT_TRUE(overlay.list.viewport()->geometry().contains(strip));

    // The same list in the plain design style gives the bar its own column.
    QListWidget plain;
    std::unique_ptr<QStyle> base(DesignSystem::makeStyle());
    for (QWidget *w : std::initializer_list<QWidget *>{&plain, plain.verticalScrollBar(), plain.horizontalScrollBar()})
        w->setStyle(base.get());
    for (int i = 0; i < 60; ++i)
        plain.addItem(QStringLiteral("Row %1").arg(i));
    plain.setFrameShape(QFrame::NoFrame);
    plain.resize(240, 180);
    plain.show();
    QApplication::processEvents();
    EXPECT_LT(plain.viewport()->width(), plain.width());
}

// Hidden at rest; shown at once when the view scrolls, held while the scrolling goes on, faded a
// moment after it stops.
TEST(OverlayScrollers, ShownWhileScrollingAndHiddenAfter)
{
    test::AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    ScrollingList list;
    const int content = list.darkestInStrip();
    EXPECT_EQ(opacity(list.bar()), 0.0);
    list.bar()->setValue(40);
    EXPECT_EQ(opacity(list.bar()), 1.0);
    EXPECT_FALSE(expanded(list.bar()));
    EXPECT_LT(list.darkestInStrip(), content - 40) << "no knob drawn over the content";
    QTest::qWait(kHideDelay * 2 / 3);
    list.bar()->setValue(60);   // still scrolling: the delay starts again
    QTest::qWait(kHideDelay * 2 / 3);
    EXPECT_EQ(opacity(list.bar()), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opacity(list.bar()) == 0.0; }, kHideDelay + kFadeDuration + 2000));
    EXPECT_EQ(list.darkestInStrip(), content);
}

// The pointer over the strip shows the bar widened and keeps it up; leaving lets it fade.
TEST(OverlayScrollers, HoverShowsAndHoldsTheBarWidened)
{
    ScrollingList list;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(list.bar(), &enter);
    EXPECT_EQ(opacity(list.bar()), 1.0);
    EXPECT_TRUE(expanded(list.bar()));
    QTest::qWait(kHideDelay + kFadeDuration + 200);
    EXPECT_EQ(opacity(list.bar()), 1.0) << "faded under the pointer";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list.bar(), &leave);
    EXPECT_FALSE(expanded(list.bar()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opacity(list.bar()) == 0.0; }, kHideDelay + kFadeDuration + 2000));
}

// The fade passes through partial opacity with motion; under reduce motion the bar goes at once.
TEST(OverlayScrollers, TheFadeFollowsReduceMotion)
{
    test::AppearanceRestore restore;
    test::forEachMotion([](bool reduce) {
        ScrollingList list;
        list.bar()->setValue(20);
        bool partial = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double o = opacity(list.bar());
            partial = partial || (o > 0 && o < 1);
        });
        probe.start(10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opacity(list.bar()) == 0.0; }, kHideDelay + kFadeDuration + 2000));
        EXPECT_EQ(partial, !reduce);
    });
}

// Light ink on dark content, dark ink on light.
TEST(OverlayScrollers, TheKnobTakesTheAppearancesInk)
{
    test::AppearanceRestore restore;
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QStyleOptionSlider option;
        option.orientation = Qt::Vertical;
        option.rect = QRect(0, 0, kExtent, 100);
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 100;
        option.sliderPosition = 0;
        std::unique_ptr<QStyle> style(makeStyle(DesignSystem::makeStyle()));
        QImage image(kExtent, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(appearance.dark ? Qt::black : Qt::white);
        QPainter painter(&image);
        style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, nullptr);
        painter.end();
        const QColor knob = image.pixelColor(kExtent - kEdgeInset - kKnobThin / 2 - 1, 25);
        if (appearance.dark)
            EXPECT_GT(knob.lightness(), 60) << knob.name().toStdString();
        else
            EXPECT_LT(knob.lightness(), 195) << knob.name().toStdString();
        EXPECT_EQ(image.pixelColor(0, 25), appearance.dark ? QColor(Qt::black) : QColor(Qt::white)) << "drawn off the knob";
    }
}

// A press lands on what is drawn: the knob, or the track before or after it (no arrow buttons).
TEST(OverlayScrollers, HitsFollowTheDrawnKnob)
{
    std::unique_ptr<QStyle> style(makeStyle(DesignSystem::makeStyle()));
    QStyleOptionSlider option;
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, kExtent, 200);
    option.maximum = 300;
    option.pageStep = 100;
    option.sliderPosition = 150;   // the knob, a quarter long, halfway down
    const QRect knob = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, nullptr);
    EXPECT_EQ(knob, QRect(0, 75, kExtent, 50));
    const std::pair<int, QStyle::SubControl> cases[] = {
        {1, QStyle::SC_ScrollBarSubPage}, {74, QStyle::SC_ScrollBarSubPage}, {100, QStyle::SC_ScrollBarSlider},
        {125, QStyle::SC_ScrollBarAddPage}, {198, QStyle::SC_ScrollBarAddPage},
    };
    for (const auto &[y, hit] : cases)
        EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(kExtent / 2, y), nullptr), hit) << y;
}

TEST(OverlayScrollers, KnobHugsTheOuterEdge)
{
    const QRect vertical(0, 10, kExtent, 50);
    const QRect horizontal(10, 0, 50, kExtent);
    struct Case {
        QRect slider;
        bool horizontal, expanded, rightToLeft;
        QRect knob;
    } cases[] = {
        {vertical, false, false, false, QRect(kExtent - kEdgeInset - kKnobThin, 10 + kEdgeInset, kKnobThin, 50 - 2 * kEdgeInset)},
        {vertical, false, true, false, QRect(kExtent - kEdgeInset - kKnobWide, 10 + kEdgeInset, kKnobWide, 50 - 2 * kEdgeInset)},
        {vertical, false, false, true, QRect(kEdgeInset, 10 + kEdgeInset, kKnobThin, 50 - 2 * kEdgeInset)},
        {horizontal, true, false, false, QRect(10 + kEdgeInset, kExtent - kEdgeInset - kKnobThin, 50 - 2 * kEdgeInset, kKnobThin)},
        {horizontal, true, true, true, QRect(10 + kEdgeInset, kExtent - kEdgeInset - kKnobWide, 50 - 2 * kEdgeInset, kKnobWide)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(knobRect(c.slider, c.horizontal, c.expanded, c.rightToLeft), c.knob)
            << c.horizontal << c.expanded << c.rightToLeft;
}

} // namespace
} // namespace ostrel
