// Where overview days are for a carried task, and whether the sources sidebar shows inline or as
// an overlay.

#include "Ostrel/CalendarBoard/Board/CalendarDropFrames.h"
#include "Ostrel/Window/CalendarSidebarPresentation.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using namespace ostrel::calendar;

namespace drop_frames_test {

// The two dates are 86400 seconds apart, one day. They serve here only as keys that name a day, so
// no test in these cases depends on a time zone or on midnight.
const Date monday(800000000);
const Date tuesday(800086400);

TEST(CalendarDropFrames, DaysAreFoundOnlyInsideTheViewportAndViewsAreHeldWeakly)
{
    QWidget window;
    window.resize(600, 600);
    auto *viewport = new QWidget(&window);
    viewport->setGeometry(0, 100, 600, 300);
    window.show();
    CalendarDropFrames frames;
    EXPECT_FALSE(frames.screenFrame(std::nullopt)) << "no viewport";
    int claims = 0;
    frames.report(viewport, std::nullopt, [&] { ++claims; });
    frames.report(viewport, std::nullopt, [&] { ++claims; });
    EXPECT_EQ(claims, 2) << "every report renews the claim";
    // Passing no day asks for the viewport itself. The answer is in screen coordinates, which is
    // why the expected corner goes through mapToGlobal.
    EXPECT_EQ(*frames.screenFrame(std::nullopt), QRectF(viewport->mapToGlobal(QPoint(0, 0)), QSizeF(600, 300)));

    // Monday in sight at the top; Tuesday's cell lies partly below the viewport.
    const QUuid cell = QUuid::createUuid();
    frames.setOverview(monday, cell, QRectF(0, 0, 100, 40));
    // Overview rectangles are in the viewport's own coordinates. The viewport is 300 high and this
    // cell runs from 280 to 320, so only its first 20 rows can be hit: 290 finds Tuesday, 310
    // finds nothing.
    frames.setOverview(tuesday, cell, QRectF(0, 280, 100, 40));
    const QPointF origin = viewport->mapToGlobal(QPointF(0, 0));
    EXPECT_EQ(*frames.screenFrame(monday), QRectF(origin, QSizeF(100, 40))) << "top-left coordinates kept";
    EXPECT_EQ(frames.dayAt(origin + QPointF(10, 10), {monday, tuesday}), monday);
    EXPECT_EQ(frames.dayAt(origin + QPointF(10, 290), {monday, tuesday}), tuesday);
    EXPECT_FALSE(frames.dayAt(origin + QPointF(10, 310), {monday, tuesday})) << "the part scrolled out of sight";
    EXPECT_FALSE(frames.dayAt(origin + QPointF(10, 10), {tuesday})) << "only the days asked for";

    // A leaving cell removes only its own entry.
    const QUuid newer = QUuid::createUuid();
    frames.setOverview(monday, newer, QRectF(200, 0, 100, 40));
    // The newer cell has already replaced the entry for Monday, so a removal with the old id must
    // leave it alone. This is the order in which a new cell appears before the one it replaces has
    // left.
    frames.removeOverview(monday, cell);
    EXPECT_EQ(frames.screenFrame(monday)->left(), origin.x() + 200);

    // Without a viewport the day's own view answers; once it has gone, nothing.
    auto day = std::make_unique<QWidget>(&window);
    day->setGeometry(10, 20, 30, 40);
    // Monday now has both an overview rectangle and a view of its own. The rectangle can be placed
    // on the screen only through the viewport, so deleting the viewport leaves the view as the
    // source of the answer.
    frames.report(day.get(), monday);
    delete viewport;
    EXPECT_FALSE(frames.viewport());
    EXPECT_EQ(*frames.screenFrame(monday), QRectF(day->mapToGlobal(QPointF(0, 0)), QSizeF(30, 40)));
    EXPECT_FALSE(frames.dayAt(origin, {monday})) << "no viewport: over no day";
    day.reset();
    EXPECT_FALSE(frames.view(monday));
    EXPECT_FALSE(frames.screenFrame(monday));
}

TEST(CalendarOverviewDropFrame, ACellRegistersItsLastMeasureWhenItComesBack)
{
    CalendarDropFrames frames;
    QWidget viewport;
    viewport.resize(300, 300);
    viewport.show();
    frames.report(&viewport, std::nullopt);
    CalendarOverviewDropFrame never(monday, frames);
    never.appeared();
    EXPECT_FALSE(frames.dayAt(viewport.mapToGlobal(QPointF(5, 5)), {monday})) << "never measured: nothing";
    CalendarOverviewDropFrame cell(monday, frames);
    cell.measured(QRectF(0, 0, 50, 50));
    // Leaving takes the rectangle out of the shared frames, but the cell keeps its last measure,
    // so appeared() can register it again without a new call to measured().
    cell.disappeared();
    EXPECT_FALSE(frames.dayAt(viewport.mapToGlobal(QPointF(5, 5)), {monday}));
    cell.appeared();
    EXPECT_EQ(frames.dayAt(viewport.mapToGlobal(QPointF(5, 5)), {monday}), monday);
    never.disappeared();
    EXPECT_EQ(frames.dayAt(viewport.mapToGlobal(QPointF(5, 5)), {monday}), monday) << "another cell's token removes nothing";
}

TEST(CalendarSidebarPresentation, RoomDecidesBetweenThePreferenceAndTheOverlay)
{
    // toggled() takes whether the sidebar is shown and the stored preference, and returns the
    // preference to save. Inline, (true, true) gives false; without room, (false, true) gives back
    // true and opens the overlay instead.
    CalendarSidebarPresentation p;
    EXPECT_TRUE(p.canInline());
    EXPECT_FALSE(p.compactPresented());
    EXPECT_FALSE(p.toggled(true, true)) << "inline: the opposite of shown is saved";
    EXPECT_FALSE(p.compactPresented());

    int changes = 0;
    QObject::connect(&p, &CalendarSidebarPresentation::changed, [&] { ++changes; });
    p.updateCanInline(false);
    EXPECT_TRUE(p.toggled(false, true)) << "no room: the stored preference stays";
    EXPECT_TRUE(p.compactPresented());
    p.updateCanInline(false);
    EXPECT_TRUE(p.compactPresented()) << "still no room: the overlay stays";
    const int before = changes;
    p.updateCanInline(false);
    EXPECT_EQ(changes, before) << "the same value notifies nobody";
    p.updateCanInline(true);
    EXPECT_FALSE(p.compactPresented()) << "room again closes the overlay";
}

} // namespace drop_frames_test
