// A series' timeline list: the edge paging gate and boundary, the upcoming window (shown count,
// paging from delivered rows then the host, viewport height), the past section's states, day
// headings and paging, dividers, selection identity and the keyboard order.

#include "Ostrel/Meetings/MeetingOccurrenceScrollBoundary.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

using namespace ostrel;
using Timeline = MeetingRecurringTimeline;
using Section = MeetingTimelineSection;

namespace {

// A fixed present, 2027-01-15 08:00 UTC. Row starts are offsets from it, so headings and the split
// into past and upcoming don't depend on the day the tests run.
const Date kListNow = Date::fromUnixSeconds(1'800'000'000);
// A fixed zone and locale keep the day boundaries and texts such as "Thu, Jan 14" the same on
// every machine.
const GregorianCalendar kUTC(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));

// start is in seconds from kListNow, negative for the past. Each event lasts 1800 seconds, which
// the duration check further down relies on.
UpcomingEvent listEvent(std::int64_t id, double start, const QString &title = QStringLiteral("Weekly"))
{
    UpcomingEvent e;
    e.cacheID = id;
    e.sourceID = 1;
    e.title = title;
    e.startsAt = kListNow.addingSeconds(start);
    e.endsAt = e.startsAt.addingSeconds(1800);
    return e;
}

Timeline::Row eventRow(std::int64_t id, double start)
{
    return Timeline::Row{listEvent(id, start)};
}

// Wraps a recorded meeting instead of a calendar event. Its selection ID is the plain meeting ID,
// while an event row's ID starts with "event:".
Timeline::Row meetingRow(const char *id, double start)
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.title = QStringLiteral("Recorded");
    m.startedAt = kListNow.addingSeconds(start);
    return Timeline::Row{m};
}

// `count` weekly occurrences from next week on, latest first as the timeline holds them.
std::vector<Timeline::Row> weeklyUpcoming(int count)
{
    std::vector<Timeline::Row> rows;
    // Counts down so that the furthest week comes first: a count of 2 gives event 2 at +1209600
    // seconds, then event 1 at +604800.
    for (int i = count; i >= 1; --i)
        rows.push_back(eventRow(i, 604800.0 * i));
    return rows;
}

// Also latest first, here by counting up: event 1001 is one week back, 1002 two weeks. The offset
// of 1000 keeps these cache IDs apart from those of weeklyUpcoming(), since one timeline can hold
// both.
std::vector<Timeline::Row> weeklyPast(int count)
{
    std::vector<Timeline::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(eventRow(1000 + i, -604800.0 * i));
    return rows;
}

// A positive deltaY scrolls up, a negative one down. sendEvent() delivers at once, so the scroll
// bar has already moved on return, while anything queued by the event still waits for
// processEvents().
void sendWheel(QWidget *viewport, int deltaY, int deltaX = 0)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(deltaX, deltaY), QPoint(deltaX, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// A page the test lets finish.
struct PendingPage {
    // Counts how often the list has asked for a page, finished or not.
    int asked = 0;
    std::shared_ptr<QPromise<void>> promise;
    // The returned callable captures this, so the PendingPage must outlive every call the list
    // makes to it. Each call makes a new promise in place of the former one, so finish() answers
    // the latest request.
    MeetingRecurringTimelineList::Action action()
    {
        return [this]() -> QCoro::Task<void> {
            ++asked;
            promise = std::make_shared<QPromise<void>>();
            // The future must be pending when it is awaited, so that the page stays in flight
            // until finish().
            promise->start();
            QFuture<void> future = promise->future();
            co_await future;
        };
    }
    // Call this only after the list has asked at least once, because promise is null until then.
    void finish()
    {
        promise->finish();
        // The awaiting coroutine resumes through the event loop, not inside finish() on the
        // promise. These rounds let it resume and let the list react before the test looks.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Collects only labels that are visible relative to root, so the texts of a collapsed section or a
// hidden notice don't count as shown.
QStringList labelsOf(QWidget *root)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root))
            out << label->text();
    return out;
}

// The IDs of the rows inside the current window, top to bottom, which can be fewer than the
// timeline delivered.
QStringList upcomingShownIDs(MeetingRecurringTimelineList &list)
{
    QStringList out;
    for (const auto &row : list.upcomingRows())
        out << row.id();
    return out;
}

// Plays the host for the list. A test edits input, hands it over with apply() and then reads the
// list; selection holds what the list last chose.
struct ListFixture : ::testing::Test {
    MeetingRecurringTimelineList list{kUTC};
    MeetingRecurringTimelineList::Input input;
    std::optional<QString> selection;

    void SetUp() override
    {
        // The clock is set before any input arrives, so the first rows are already laid out
        // against kListNow.
        list.setNow(kListNow);
        list.resize(420, 900);
        list.show();
        input.contextID = QStringLiteral("series:A");
        // A choice goes back into the list as new input, as a host would do it. Without this round
        // trip the next arrow key would start from the old selection.
        input.select = [this](const std::optional<QString> &id) {
            selection = id;
            input.selection = id;
            list.setInput(input);
        };
    }
    void apply()
    {
        list.setInput(input);
        // Lets queued work, such as layout and started coroutines, run before the test reads
        // widgets.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// update() ties the gate to a revision and step() feeds it one scroll. step() returns whether to
// ask now, and requested remembers that an ask was made, which blocks further ones until something
// re-arms the gate.
TEST(MeetingScrollPaging, OneRequestPerGestureAtTheEdgeAndTheRulesThatReArm)
{
    MeetingScrollRequestGate gate;
    MeetingScrollPaging::update(gate, QStringLiteral("c:5"));
    // Upcoming pages at the top with upward scrolling; past at the bottom with downward.
    struct Case {
        Section section;
        // The three numbers are the distance to the top, the distance to the bottom and the
        // vertical movement, positive for upward. Upcoming looks at the first distance, past at
        // the second.
        MeetingScrollPaging::Scroll scroll;
        bool fires;
        bool requestedAfter;
        const char *why;
    };
    // The rows share one gate and run in order, so each starts from the state the row before left.
    // The second row sets requested, the third and fourth find it set and stay silent, the fifth
    // clears it by scrolling away, and so the sixth can fire. Moving or inserting a row changes
    // what the later ones test.
    const Case cases[] = {
        {Section::upcoming, {38.5, 0, 10}, false, false, "38.5 points off the top does not fire"},
        {Section::upcoming, {38, 0, 10}, true, true, "exactly 38 points fires"},
        {Section::upcoming, {0, 0, 10}, false, true, "the rest of the gesture asks nothing more"},
        {Section::upcoming, {0, 0, 0}, false, true, "a horizontal gesture at the edge neither fires nor re-arms"},
        {Section::upcoming, {10, 0, -3}, false, false, "scrolling away re-arms even within 38 points"},
        {Section::upcoming, {5, 0, 4}, true, true, "and back toward the edge fires again"},
        {Section::upcoming, {0, 200, 0}, false, true, "a horizontal gesture near the edge keeps the request"},
        {Section::upcoming, {50, 200, 0}, false, false, "a horizontal gesture far off re-arms through the distance"},
        {Section::upcoming, {0, 0, -10}, false, false, "downward scrolling is not toward the top edge"},
        {Section::past, {0, 20, 10}, false, false, "upward scrolling is not toward the past edge"},
        {Section::past, {0, 20, -10}, true, true, "downward near the bottom fires"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MeetingScrollPaging::step(gate, c.section, c.scroll), c.fires) << c.why;
        EXPECT_EQ(gate.requested, c.requestedAfter) << c.why;
    }
    // The last case left the gate requested. Repeating "c:5" must not re-arm it, or each refresh
    // of unchanged rows would allow another request.
    MeetingScrollPaging::update(gate, QStringLiteral("c:5"));
    EXPECT_TRUE(gate.requested) << "the same revision keeps the request";
    MeetingScrollPaging::update(gate, QStringLiteral("c:20"));
    EXPECT_FALSE(gate.requested) << "a page that arrived re-arms";
    EXPECT_EQ(gate.revision, QStringLiteral("c:20"));
}

TEST(MeetingOccurrenceScrollBoundary, AWheelAtTheEdgeAsksOnceAfterTheEventAndScrollsAsUsual)
{
    QScrollArea area;
    auto *content = new QWidget;
    content->setFixedHeight(2000);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = area.verticalScrollBar();
    // The past section pages at the bottom, so the test starts there.
    bar->setValue(bar->maximum());

    MeetingOccurrenceScrollBoundary boundary(&area, Section::past);
    // The gate is shared with the boundary, which lets it outlast single updates and lets the test
    // read requested directly.
    auto gate = std::make_shared<MeetingScrollRequestGate>();
    int asked = 0;
    boundary.update(QStringLiteral("c:1"), true, gate, [&] { ++asked; });

    // 30 points off the end is inside the 38-point range, so the wheel counts as being at the
    // edge, yet there is still room to see the bar move.
    bar->setValue(bar->maximum() - 30);
    const int before = bar->value();
    sendWheel(area.viewport(), -120);
    EXPECT_EQ(asked, 0) << "asked after the event, not inside it";
    EXPECT_GT(bar->value(), before) << "the wheel still scrolls";
    // A second tick before the event loop runs must fold into the request that is already waiting.
    sendWheel(area.viewport(), -120);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1) << "one gesture, one request";

    // A page arrived (new revision); the same gesture goes on and asks for the next one.
    boundary.update(QStringLiteral("c:2"), true, gate, [&] { ++asked; });
    sendWheel(area.viewport(), -120);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);

    // The revision changes between the request and its delivery: nothing is asked.
    boundary.update(QStringLiteral("c:3"), true, gate, [&] { ++asked; });
    // The request is made under "c:3", but by the time the loop delivers it the boundary is at
    // "c:4". A stale request has to be dropped, since the rows it was meant to extend have
    // changed.
    sendWheel(area.viewport(), -120);
    boundary.update(QStringLiteral("c:4"), true, gate, [&] { ++asked; });
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);

    // Disabled: neither asks nor re-arms.
    boundary.update(QStringLiteral("c:5"), false, gate, [&] { ++asked; });
    sendWheel(area.viewport(), -120);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    // The move to "c:5" cleared the gate, and the wheel on a disabled boundary must not set it
    // again. Otherwise the first scroll after enabling could be swallowed.
    EXPECT_FALSE(gate->requested);

    // The scroll bar dragged to the end pages as the wheel does (once per revision).
    boundary.update(QStringLiteral("c:6"), true, gate, [&] { ++asked; });
    // setValue() only moves the bar, while triggerAction() also reports an action, as a person's
    // click or drag does. The second jump to the end stands for the same revision and adds no
    // request.
    bar->setValue(0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 3);
    // A scroll bar click back up and down again re-arms and asks again.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 4);
}

TEST(MeetingTimelineRows, DividersViewportHeightsAndSelectionIDs)
{
    // A, B, C, D with C selected: only A has a divider; with nothing selected all but the last.
    const std::vector<Timeline::Row> rows = {eventRow(1, 3600), eventRow(2, 7200), eventRow(3, 10800), eventRow(4, 14400)};
    const QString c = rows[2].id();
    // A divider is dropped from the last row, from the selected row and from the row above it.
    // With C selected that removes D, C and B, which leaves A.
    EXPECT_EQ(MeetingTimelineRows::dividerRowIDs(rows, [&](const Timeline::Row &r) { return r.id() == c; }), QSet<QString>{rows[0].id()});
    EXPECT_EQ(MeetingTimelineRows::dividerRowIDs(rows, [](const Timeline::Row &) { return false; }),
              (QSet<QString>{rows[0].id(), rows[1].id(), rows[2].id()}));

    EXPECT_EQ(MeetingTimelineRows::selectionID(meetingRow("m1", -60)), QStringLiteral("m1"));
    EXPECT_EQ(MeetingTimelineRows::selectionID(rows[0]), rows[0].id());
    EXPECT_TRUE(rows[0].id().startsWith(QStringLiteral("event:")));

    // Display order, newest day first: the bottom two rows decide the height.
    const auto twoDays = Timeline::rowsByDay({eventRow(1, 86400), eventRow(2, 2 * 86400)}, false, kUTC);
    // Without measurements a row counts 76 and a day heading 32. Two rows that each open a day
    // give 2 × (76 + 32) = 216, and a single one gives 108.
    EXPECT_EQ(MeetingTimelineRows::upcomingViewportHeight(twoDays, {}, kUTC), 216);
    EXPECT_EQ(MeetingTimelineRows::upcomingViewportHeight({eventRow(1, 86400)}, {}, kUTC), 108);
    // Two rows of one day whose day began further up.
    const auto oneDay = Timeline::rowsByDay({eventRow(1, 86400 + 3600), eventRow(2, 86400 + 7200), eventRow(3, 86400 + 10800)}, false, kUTC);
    // The bottom two rows are the second and third of their day. The heading sits above the first,
    // outside the window, so the height is 2 × 76 = 152.
    EXPECT_EQ(MeetingTimelineRows::upcomingViewportHeight(oneDay, {}, kUTC), 152);
    const QHash<QString, double> measured{{twoDays[0].id(), 60}, {twoDays[1].id(), 90}};
    const auto mixed = Timeline::rowsByDay({eventRow(1, 86400 + 3600), eventRow(2, 86400 + 7200), eventRow(3, 2 * 86400)}, false, kUTC);
    const QHash<QString, double> mixedHeights{{mixed[1].id(), 60}, {mixed[2].id(), 90}};
    // The order is event 3, then 1 and 2 of the earlier day. The bottom two are measured at 60 and
    // 90, and the first of them opens its day, so 60 + 90 + 32 = 182.
    EXPECT_EQ(MeetingTimelineRows::upcomingViewportHeight(mixed, mixedHeights, kUTC), 182);
    EXPECT_EQ(MeetingTimelineRows::upcomingViewportHeight(twoDays, measured, kUTC), 60 + 90 + 64);

    QHash<QString, double> heights;
    EXPECT_TRUE(MeetingTimelineRows::recordHeight(heights, QStringLiteral("r"), 80));
    // A change of 0.4 is ignored and the stored 80 stays, while a full point is recorded. This
    // keeps rounding differences between layout passes from causing new ones.
    EXPECT_FALSE(MeetingTimelineRows::recordHeight(heights, QStringLiteral("r"), 80.4));
    EXPECT_EQ(heights.value(QStringLiteral("r")), 80);
    EXPECT_TRUE(MeetingTimelineRows::recordHeight(heights, QStringLiteral("r"), 81));

    // Only an empty title is untitled; an all-day event has no duration.
    UpcomingEvent untitled = listEvent(9, 0, QString());
    EXPECT_EQ(MeetingOccurrenceButton::titleText(untitled), QStringLiteral("Untitled meeting"));
    // A single space is a title and is shown as it is; the text is not trimmed first.
    EXPECT_EQ(MeetingOccurrenceButton::titleText(listEvent(9, 0, QStringLiteral(" "))), QStringLiteral(" "));
    EXPECT_EQ(MeetingOccurrenceButton::durationSeconds(listEvent(9, 0)), 1800);
    untitled.isAllDay = true;
    EXPECT_EQ(MeetingOccurrenceButton::durationSeconds(untitled), std::nullopt);
}

// The occurrence row's whole rectangle takes the click, right to its edges, and its divider keeps
// 26 points from either edge; the loading row turns a small spinner beside its caption.
TEST(MeetingOccurrenceButton, TheWholeRowClicksAndTheLoadingRowSpins)
{
    DesignAccessibility::install();
    MeetingOccurrenceButton row(listEvent(1, 3600), kUTC);
    row.resize(300, row.sizeHint().height());
    int clicks = 0;
    row.setAction([&] { ++clicks; });
    row.setDivider(true);
    row.show();
    QTest::qWait(10);
    // Two pixels from the left, three from the right, and the middle. childAt() must find a child
    // at each point, which shows that no dead margin is left around the pill.
    for (const QPoint at : {QPoint(2, row.height() / 2), QPoint(row.width() - 3, row.height() / 2), QPoint(150, row.height() / 2)}) {
        QWidget *hit = row.childAt(at);
        ASSERT_NE(hit, nullptr) << at.x();
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(&row, at));
    }
    EXPECT_EQ(clicks, 3);
    // It is one button, read by the texts it shows.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(row.pill());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_TRUE(a11y->text(QAccessible::Name).startsWith(QStringLiteral("Weekly, "))) << a11y->text(QAccessible::Name).toStdString();
    // dividerRect() is in the pill's coordinates, so both ends are mapped to the row before
    // measuring. In this row of 300 points the line runs from 26 to 274.
    const QRectF divider = row.pill()->dividerRect();
    EXPECT_EQ(row.pill()->mapTo(&row, divider.topLeft().toPoint()).x(), 26);
    EXPECT_EQ(row.width() - row.pill()->mapTo(&row, divider.topRight().toPoint()).x(), 26);

    MeetingTimelineLoadingRow loading;
    EXPECT_NE(loading.findChild<DelayedProgressView *>(), nullptr);
    auto *caption = loading.findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Loading more meetings…"));
    EXPECT_EQ(caption->font().pointSizeF(),
              Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF());
}

// A right-click on an occurrence row: without the host's commands nothing opens; with them the
// host prepares for that occurrence first, then its commands show.
TEST_F(ListFixture, AnOccurrenceRowOpensTheHostsCommandsOnARightClick)
{
    input.timeline.upcoming = weeklyUpcoming(2);
    apply();
    const QString rowID = list.upcomingRows().front().id();
    // Rows carry their row ID as object name, which is how the row is found. The lambda returns
    // void, so it uses EXPECT and an early return when the row is missing.
    const auto rightClick = [&] {
        QWidget *row = list.findChild<QWidget *>(rowID);
        EXPECT_NE(row, nullptr);
        if (!row)
            return;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(row, &event);
    };
    rightClick();
    // The host has set no selectionCommands yet, so the click must leave no popup open.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QStringList prepared;
    input.prepareSelectionContext = [&](const UpcomingEvent &event) { prepared << event.id(); };
    input.selectionCommands = [&](const UpcomingEvent &event) {
        Command copy;
        copy.title = QStringLiteral("Copy ") + event.title;
        copy.id = QStringLiteral("copy");
        return std::vector<Command>{copy};
    };
    apply();
    rightClick();
    EXPECT_EQ(prepared, QStringList{list.upcomingRows().front().event().id()});
    // The menu has to open without blocking: sendEvent() must return while the popup is still up,
    // or the test would never reach this line.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Copy Weekly"));
    // Closed by hand so that it doesn't remain the active popup for a later test.
    menu->close();
}

// Twelve rows are delivered but the window starts at five, weeks 5 to 1 from top to bottom.
// Reaching the top edge must first reveal rows that are already here.
TEST_F(ListFixture, TheUpcomingWindowWidensFromDeliveredRowsBeforeAskingTheHost)
{
    PendingPage more;
    input.timeline.upcoming = weeklyUpcoming(12);
    input.hasMoreUpcoming = false;
    input.onMoreUpcoming = more.action();
    apply();
    ASSERT_EQ(list.shownUpcomingCount(), 5);
    const auto shown = list.upcomingRows();
    ASSERT_EQ(shown.size(), 5u);
    // The soonest day at the bottom, scrolled to the bottom.
    EXPECT_EQ(shown.back().id(), eventRow(1, 604800).id());
    QScrollBar *bar = list.upcomingScrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // Remembered because rows are about to be added above it, and the view must not jump when that
    // happens.
    const QString formerTop = shown.front().id();

    // The top edge, by the wheel: all twelve without asking, the former top row still on top.
    bar->setValue(0);
    sendWheel(list.upcomingScrollArea()->viewport(), 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.upcomingRows().size(), 12u);
    EXPECT_EQ(more.asked, 0);
    QWidget *top = list.upcomingScrollArea()->widget()->findChild<QWidget *>(formerTop);
    ASSERT_NE(top, nullptr);
    // Compares the scroll offset with the position of the row's parent in the scrolled content,
    // with one pixel left for rounding. Equal values mean that week 5 is still at the top and the
    // new rows lie above the view.
    EXPECT_LE(std::abs(list.upcomingScrollArea()->verticalScrollBar()->value() - top->parentWidget()->y()), 1);

    // Further up: nothing more to reveal and no further page.
    list.upcomingScrollArea()->verticalScrollBar()->setValue(0);
    // The small tick downward re-arms the gate, so the upward tick counts as a fresh attempt.
    // Without it, silence could merely mean that the earlier request was still held.
    sendWheel(list.upcomingScrollArea()->viewport(), -10);
    sendWheel(list.upcomingScrollArea()->viewport(), 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.upcomingRows().size(), 12u);
    EXPECT_EQ(more.asked, 0);
}

TEST_F(ListFixture, AtTheEndOfTheDeliveredRowsTheHostIsAskedOnceAndTheWindowGrowsBy15)
{
    PendingPage more;
    input.timeline.upcoming = weeklyUpcoming(3);
    input.hasMoreUpcoming = true;
    input.onMoreUpcoming = more.action();
    apply();
    EXPECT_EQ(list.upcomingRows().size(), 3u);
    // Calls the boundary directly instead of sending a wheel event, since three rows may leave
    // little to scroll.
    list.upcomingBoundary()->edgeReached();
    QCoreApplication::processEvents();
    ASSERT_EQ(more.asked, 1);
    EXPECT_TRUE(list.upcomingPageInFlight());
    EXPECT_FALSE(list.upcomingBoundary()->enabled()) << "disabled until the page returns";
    EXPECT_TRUE(labelsOf(&list).contains(QStringLiteral("Loading more meetings…")));
    // A direct call bypasses the disabled boundary, so this checks that loadMoreUpcoming() itself
    // refuses while a page is in flight.
    list.loadMoreUpcoming();
    EXPECT_EQ(more.asked, 1);
    more.finish();
    EXPECT_FALSE(list.upcomingPageInFlight());
    // The window grew from 5 to 5 + 15 = 20 although only three rows were delivered. The count is
    // an upper limit on what is shown, not the number of rows.
    EXPECT_EQ(list.shownUpcomingCount(), 20);

    // Loading: the boundary is off and paging does nothing.
    input.upcomingLoading = true;
    apply();
    EXPECT_FALSE(list.upcomingBoundary()->enabled());
    list.loadMoreUpcoming();
    EXPECT_EQ(more.asked, 1);
}

TEST_F(ListFixture, AnEmptyUpcomingSectionStillPagesOverItsNoticeAndShowsFailures)
{
    PendingPage more;
    input.hasMoreUpcoming = true;
    input.onMoreUpcoming = more.action();
    apply();
    // The same height as two unmeasured rows without headings, so the empty section still has a
    // viewport that can take the wheel.
    EXPECT_EQ(list.upcomingScrollArea()->height(), 152);
    // The revision is the context ID plus a mark for the content: "empty" here, the row count when
    // there are rows. That is how an arriving page shows up as a new revision.
    EXPECT_EQ(list.upcomingBoundary()->revision(), QStringLiteral("series:A:empty"));
    EXPECT_TRUE(labelsOf(&list).contains(QStringLiteral("No upcoming meetings")));
    sendWheel(list.upcomingScrollArea()->viewport(), 120);
    sendWheel(list.upcomingScrollArea()->viewport(), 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(more.asked, 1);
    more.finish();

    input.hasMoreUpcoming = false;
    input.upcomingFailed = true;
    int retried = 0;
    input.onLoadUpcoming = [&retried](CancellationToken) -> QCoro::Task<void> {
        ++retried;
        co_return;
    };
    apply();
    EXPECT_TRUE(labelsOf(&list).contains(QStringLiteral("Couldn't load calendar meetings. Try again.")));
    auto *again = list.findChild<QAbstractButton *>(QStringLiteral("meetings.recurring.retry"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget()->layout()->contentsMargins(), QMargins(26, 6, 26, 10)) << "the upcoming status row's insets";
    // Read after apply(), so the check counts only the click, whether or not applying the input
    // started a load of its own.
    const int before = retried;
    again->click();
    EXPECT_EQ(retried, before + 1);
}

TEST_F(ListFixture, AnotherContextCancelsTheLoadsOfTheOneBeforeAndHeadersCarryTheirIcons)
{
    std::vector<std::pair<QString, CancellationToken>> loads;
    // Stores the token each load was given. The load itself ends at once, but its token can still
    // be checked after the context has changed.
    const auto recording = [&](const char *section) {
        return [&loads, section](CancellationToken cancel) -> QCoro::Task<void> {
            loads.emplace_back(QString::fromLatin1(section), std::move(cancel));
            co_return;
        };
    };
    input.onLoadUpcoming = recording("upcoming");
    input.onLoadPast = recording("past");
    input.timeline.upcoming = weeklyUpcoming(2);
    apply();
    // One load for each section. The checks below take them in pairs: 0 and 1 belong to series A,
    // 2 and 3 to series B.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_FALSE(loads[0].second.isCancelled());
    // The same context again starts nothing; a new one cancels the first loads and starts its own.
    apply();
    ASSERT_EQ(loads.size(), 2u);
    input.contextID = QStringLiteral("series:B");
    apply();
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_TRUE(loads[0].second.isCancelled());
    EXPECT_TRUE(loads[1].second.isCancelled());
    EXPECT_FALSE(loads[2].second.isCancelled());
    EXPECT_FALSE(loads[3].second.isCancelled());

    auto *upcoming = list.findChild<AppDisclosureGroup *>(QStringLiteral("ostrel.meetings.recurring.upcoming"));
    auto *past = list.findChild<AppDisclosureGroup *>(QStringLiteral("ostrel.meetings.recurring.past"));
    ASSERT_NE(upcoming, nullptr);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(upcoming->header()->labelIcon(), QStringLiteral("calendar"));
    EXPECT_EQ(past->header()->labelIcon(), QStringLiteral("clock"));
    ASSERT_TRUE(upcoming->header()->background().has_value());
    // The accent of the person's choice, faint.
    const QColor wash = upcoming->header()->background()->resolve(Appearance::light());
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(Appearance::light());
    // rgb() leaves out the alpha, so this compares the hue alone; the faintness is checked
    // separately, with a tolerance for rounding.
    EXPECT_EQ(wash.rgb(), accent.rgb());
    EXPECT_NEAR(wash.alphaF(), 0.055, 0.005);
}

TEST_F(ListFixture, PastSectionStatesAndPaging)
{
    struct Case {
        // The rows show that "No past meetings" needs more than an empty list: it is hidden while
        // loading and after a failure, but it does appear next to the notice about unsynced dates.
        bool rows, loading, failed, incomplete;
        QStringList shows;
        QStringList hides;
    };
    const QString failure = QStringLiteral("Couldn't load calendar meetings. Try again.");
    const QString none = QStringLiteral("No past meetings");
    const QString loading = QStringLiteral("Loading more meetings…");
    const QString unsynced = QStringLiteral("Some calendar dates haven’t synced yet.");
    const Case cases[] = {
        {true, false, false, false, {}, {failure, none, unsynced}},
        {true, false, true, true, {failure, unsynced}, {none}},
        {false, true, false, false, {loading}, {none, failure}},
        {false, false, true, false, {failure}, {none}},
        {false, false, false, true, {none, unsynced}, {failure}},
    };
    // Ends at once and changes no input, so the flags of each case decide what shows.
    input.onLoadPast = [](CancellationToken) -> QCoro::Task<void> { co_return; };
    for (const Case &c : cases) {
        input.timeline.past = c.rows ? weeklyPast(3) : std::vector<Timeline::Row>{};
        input.pastLoading = c.loading;
        input.pastFailed = c.failed;
        input.incomplete = c.incomplete;
        apply();
        // Reads the past section's own content only. The upcoming section can show the same
        // failure and loading texts, which would blur the result.
        const QStringList labels = labelsOf(list.pastScrollArea()->widget());
        for (const QString &s : c.shows)
            EXPECT_TRUE(labels.contains(s)) << s.toStdString() << " rows " << c.rows << " failed " << c.failed;
        for (const QString &s : c.hides)
            EXPECT_FALSE(labels.contains(s)) << s.toStdString() << " rows " << c.rows << " failed " << c.failed;
        // The past section's status rows are the compact ones: 18 at the sides, 6 above, 10 below.
        for (QWidget *status : list.pastScrollArea()->widget()->findChildren<QWidget *>(QStringLiteral("meetings.recurring.status")))
            EXPECT_EQ(status->layout()->contentsMargins(), QMargins(18, 6, 18, 10)) << " rows " << c.rows << " failed " << c.failed;
    }

    // Paging: only with more to read, not while loading, once per context at a time.
    PendingPage more;
    input.timeline.past = weeklyPast(3);
    input.pastFailed = input.incomplete = input.pastLoading = false;
    input.onMorePast = more.action();
    input.hasMorePast = false;
    apply();
    // Calls the pager directly, so the conditions are tested in loadMorePast() itself and not only
    // in the boundary's enabled state.
    list.loadMorePast();
    EXPECT_EQ(more.asked, 0);
    input.hasMorePast = true;
    input.pastLoading = true;
    apply();
    list.loadMorePast();
    EXPECT_EQ(more.asked, 0);
    input.pastLoading = false;
    apply();
    // Three past rows give "series:A:3". After the page comes in with six rows it becomes
    // "series:A:6", which allows the next request.
    EXPECT_EQ(list.pastBoundary()->revision(), QStringLiteral("series:A:3"));
    list.loadMorePast();
    list.loadMorePast();
    EXPECT_EQ(more.asked, 1);
    EXPECT_TRUE(list.pastPageInFlight());
    more.finish();
    EXPECT_FALSE(list.pastPageInFlight());
    input.timeline.past = weeklyPast(6);
    apply();
    EXPECT_EQ(list.pastBoundary()->revision(), QStringLiteral("series:A:6"));
}

// A heading opens each day, above that day's first row only (a day runs earliest first).
TEST_F(ListFixture, EachDayOfASectionOpensWithItsHeading)
{
    // Events 1 and 2 fall on January 14 at 07:00 and 06:00, event 3 on January 13 at 08:00. The
    // day's heading therefore belongs to event 2, although event 1 is delivered first.
    input.timeline.past = {eventRow(1, -86400 - 3600), eventRow(2, -86400 - 7200), eventRow(3, -2 * 86400)};
    apply();
    QStringList headings;
    for (QLabel *label : list.pastScrollArea()->widget()->findChildren<QLabel *>())
        if (label->isVisibleTo(&list) && label->objectName().startsWith(QLatin1String("day:")))
            headings << label->objectName().mid(4) + QLatin1Char('=') + label->text();
    EXPECT_EQ(headings, QStringList({eventRow(2, -86400 - 7200).id() + QStringLiteral("=Thu, Jan 14"),
                                     eventRow(3, -2 * 86400).id() + QStringLiteral("=Wed, Jan 13")}));
}

TEST_F(ListFixture, KeyboardOrderSectionsPerContextAndArrowsToTheLastPastRowPage)
{
    QStringList reported;
    int reports = 0;
    input.onSelectionRows = [&](const QStringList &rows) {
        reported = rows;
        ++reports;
    };
    PendingPage more;
    input.timeline.upcoming = weeklyUpcoming(2);
    input.timeline.inProgress = {meetingRow("live", -60)};
    input.timeline.past = weeklyPast(2);
    input.hasMorePast = true;
    input.onMorePast = more.action();
    apply();
    const QStringList upcoming = upcomingShownIDs(list);
    // Two upcoming rows, the running one and two past rows, in the order they are seen on screen.
    // The arrow keys follow this list.
    ASSERT_EQ(reported.size(), 5);
    EXPECT_EQ(reported.mid(0, 2), upcoming);
    EXPECT_EQ(reported[2], QStringLiteral("live"));
    EXPECT_TRUE(labelsOf(&list).contains(QStringLiteral("In progress")));
    auto *running = list.findChild<QWidget *>(QStringLiteral("meetings.recurring.inProgress.header"));
    ASSERT_TRUE(running);
    auto *runningTitle = running->findChild<QLabel *>(QStringLiteral("row.title"));
    ASSERT_TRUE(runningTitle) << "the header's title";
    EXPECT_EQ(runningTitle->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)));

    // Down with nothing selected: the top row of the upcoming section.
    DesignAccessibility::install();
    // Focus needs an active window, so the window is activated before the list asks for focus; the
    // key presses and the focus check below depend on it.
    list.activateWindow();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selection, upcoming.front());
    // The list keeps the focus; assistive technology reads the chosen row as the focused one.
    ASSERT_TRUE(list.hasFocus());
    {
        int focusedRows = 0;
        // Exactly one visible pill may report itself as focused, and it must be the selected one,
        // even though the widget with the real focus is the list.
        for (RowPillWidget *pill : list.findChildren<RowPillWidget *>()) {
            if (!pill->isVisibleTo(&list))
                continue;
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(pill);
            if (row && row->state().focused) {
                ++focusedRows;
                EXPECT_TRUE(pill->selected());
            }
        }
        EXPECT_EQ(focusedRows, 1) << "the row the keyboard is on is not announced";
    }
    // Collapsing upcoming removes its rows from the order: up from the running row does nothing.
    const int before = reports;
    // The first argument names the upcoming section, the second is the new expanded state. The
    // change must report the shorter order once, now with "live" at its front.
    list.setSectionExpanded(true, false);
    EXPECT_EQ(reports, before + 1);
    EXPECT_EQ(reported.front(), QStringLiteral("live"));
    // With upcoming collapsed nothing comes before "live", so Up has nowhere to go and the
    // selection stays instead of wrapping round or clearing.
    input.select(QStringLiteral("live"));
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(selection, QStringLiteral("live"));

    // Another context starts expanded; the first keeps its collapse while the list lives.
    input.contextID = QStringLiteral("series:B");
    apply();
    EXPECT_TRUE(list.sectionExpanded(true));
    input.contextID = QStringLiteral("series:A");
    apply();
    EXPECT_FALSE(list.sectionExpanded(true));

    // Arrowing onto the last past row reaches the section's edge: the next page is asked once.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(selection, reported.back());
    EXPECT_EQ(more.asked, 1);
    // The selection is already on the last row and the page is still in flight, so another press
    // must not ask again.
    QTest::keyClick(&list, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(more.asked, 1);
    // Lets the waiting page complete while the objects it refers to are still alive.
    more.finish();
}
