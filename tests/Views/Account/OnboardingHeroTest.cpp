/*
 * Checks the hero art first as plain data and then as live widgets. A scene is a list of items for
 * a step and a canvas width, and an item may hold an entrance that gives its opacity, scale,
 * offset and angle at a moment in seconds. The widget tests then show the art in a window and ask
 * it about its accessibility, its canvas and whether it is at rest.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/SignIn/OnboardingHero.h"
#include "Ostrel/SignIn/OnboardingLayout.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using Kind = OnboardingArtItem::Kind;

// Reduces a scene to its kinds in order, so a comparison covers both which items are there and how
// they follow each other, but not their frames.
std::vector<Kind> kinds(int step, double w = 354)
{
    std::vector<Kind> out;
    for (const OnboardingArtItem &p : onboardingHeroScene(step, w))
        out.push_back(p.kind);
    return out;
}

TEST(OnboardingHero, ScenesByStepAndCanvasWidth)
{
    const std::vector<Kind> collage{Kind::tasks, Kind::notes, Kind::date};
    EXPECT_EQ(kinds(0), collage);
    EXPECT_EQ(kinds(1), collage);
    // Steps outside the known range, such as 9 and -1, fall back to the collage rather than to an
    // empty scene.
    EXPECT_EQ(kinds(9), collage);
    EXPECT_EQ(kinds(-1), collage);
    EXPECT_EQ(kinds(5), std::vector<Kind>{Kind::brand});

    // The agenda is capped at 280 and otherwise leaves 24 of the canvas.
    EXPECT_EQ(onboardingHeroScene(2, 354)[0].frame.width(), 280);
    // 300 - 24 = 276 stays under the cap, while 354 - 24 = 330 above is cut to 280.
    EXPECT_EQ(onboardingHeroScene(2, 300)[0].frame.width(), 276);
    EXPECT_EQ(onboardingHeroScene(0, 354)[2].frame.left(), 354 - 140);

    const std::vector<OnboardingArtItem> tiles = onboardingHeroScene(3, 354);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].frame.width(), 169);
    // Two tiles of 169 and a gap of 16 fill the canvas: 169 + 16 + 169 = 354, so the second begins
    // at 185.
    EXPECT_EQ(tiles[1].frame.left(), 185);
    EXPECT_EQ(tiles[2].frame.center(), QPointF(177, 95.5));
    EXPECT_FALSE(tiles[2].shadow || tiles[3].shadow || tiles[2].entrance || tiles[3].entrance);
    EXPECT_TRUE(tiles[0].shadow && tiles[1].shadow);
}

TEST(OnboardingHero, ItemsEnterFromTheirStartAndRestWithReducedMotion)
{
    const ArtEntrance brand = *onboardingHeroScene(5, 354)[0].entrance;
    const ArtEntrance::State start = brand.at(0, false);
    EXPECT_DOUBLE_EQ(start.opacity, 0.4);
    EXPECT_DOUBLE_EQ(start.scale, 0.85);
    EXPECT_EQ(start.dx, 0);
    EXPECT_EQ(start.dy, 0);
    // A default State is the resting place. Motion has reached it by 0.7, and reduced motion is
    // there from time 0.
    EXPECT_EQ(brand.at(0.7, false), ArtEntrance::State{});
    EXPECT_EQ(brand.at(0, true), ArtEntrance::State{});

    const std::vector<OnboardingArtItem> agenda = onboardingHeroScene(2, 354);
    ASSERT_EQ(agenda.size(), 3u);
    EXPECT_EQ(agenda[0].entrance->delay, 0);
    EXPECT_EQ(agenda[1].entrance->delay, 0.15);
    EXPECT_EQ(agenda[2].entrance->delay, 0.23);
    // A row waits out its delay at its starting place, then moves along the curve past halfway.
    const ArtEntrance::State waiting = agenda[2].entrance->at(0.2, false);
    EXPECT_EQ(waiting.opacity, 0);
    EXPECT_EQ(waiting.dy, 6);
    // This is 0.3425, a quarter of 0.45 after the delay. A straight ramp over 0.45 would only be
    // at 0.25 by then, so an opacity above 0.5 shows a curve that starts fast.
    const ArtEntrance::State moving = agenda[2].entrance->at(0.23 + 0.45 / 4, false);
    EXPECT_GT(moving.opacity, 0.5);
    EXPECT_LT(moving.opacity, 1);

    const ArtEntrance::State turned = onboardingHeroScene(0, 354)[2].entrance->at(0, false);
    EXPECT_EQ(turned.opacity, 0);
    EXPECT_EQ(turned.scale, 1);
    EXPECT_EQ(turned.dx, 15);
    EXPECT_EQ(turned.angle, 8);
}

TEST(OnboardingHero, TheDateCardCentresItsRowsAndTheArtIsNotRead)
{
    const OnboardingDateCardRows rows = onboardingDateCardRows();
    EXPECT_DOUBLE_EQ(rows.day.top(), rows.weekday.bottom() + 4);
    EXPECT_DOUBLE_EQ(rows.strip.top(), rows.day.bottom() + 12);
    EXPECT_DOUBLE_EQ(rows.weekday.top(), 126 - rows.strip.bottom());  // as much room above as below
    EXPECT_DOUBLE_EQ(rows.strip.width(), 108);

    QWidget pane;
    pane.setAccessibleName(QStringLiteral("Welcome"));
    auto *hero = new OnboardingHero(0, &pane);
    pane.resize(434, 300);
    hero->setGeometry(pane.rect());
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QAccessibleInterface *art = QAccessible::queryAccessibleInterface(hero);
    ASSERT_TRUE(art);
    EXPECT_TRUE(art->state().invisible);
    EXPECT_EQ(art->role(), QAccessible::NoRole);
}

TEST(OnboardingHero, TheLayoutGivesEachStepItsSceneAfresh)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    Appearance still;
    still.reduceMotion = true;
    // Set before the layout is made, so its first scene already rests. It is cleared before
    // setStep, which lets step 4 run its entrance.
    monitor.setOverride(still);
    OnboardingLayout layout(1, new QWidget);
    layout.resize(1200, 900);
    layout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
    ASSERT_TRUE(layout.art()->isVisible());
    EXPECT_EQ(layout.art()->canvas().size(), QSize(354, 220));  // the 480 pane less its margins, capped
    EXPECT_TRUE(layout.art()->resting());
    monitor.setOverride(std::nullopt);
    layout.setStep(4);
    EXPECT_EQ(layout.art()->step(), 4);
    EXPECT_FALSE(layout.art()->resting());
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout.art()->resting(); }, 3000));
}

} // namespace
} // namespace ostrel::test
