// The grid's minute and column arithmetic, overlap lanes and frames, slots under the pointer,
// the quick-create card's place, the all-day lane and overlapping plans.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionDropPreview.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace layout_test {

// Pins the time grid's arithmetic to exact numbers, from minutes and lanes to frames, pointer
// slots and the preview of a dragged work session. Days run from minute 0 to 1440 with open ends,
// and a minute becomes a height through the hour height, 48 or 64 points here. Columns start after
// a 54-point gutter. The functions under test take their inputs as arguments, so each test builds
// its own data; the first group covers the grid and its items, the second the drop preview and its
// hint.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TEST(TimeGridLayout, EventMinutesOnADay)
{
    const Date day = at(cal, 2026, 6, 10);
    // An empty expected value means the event has no place in the timed grid on that day.
    struct Case {
        const char *name;
        Date start, end;
        bool allDay;
        std::optional<std::pair<int, int>> expected;
    } cases[] = {
        {"from the evening before", at(cal, 2026, 6, 9, 22), at(cal, 2026, 6, 10, 1, 30), false, std::pair(0, 90)},
        {"into the next day", at(cal, 2026, 6, 10, 23), at(cal, 2026, 6, 11, 1), false, std::pair(1380, 1440)},
        {"zero length", at(cal, 2026, 6, 10, 10), at(cal, 2026, 6, 10, 10), false, std::pair(600, 601)},
        {"all-day", at(cal, 2026, 6, 10), at(cal, 2026, 6, 11), true, std::nullopt},
        {"ends at the day's start", at(cal, 2026, 6, 9, 20), at(cal, 2026, 6, 10), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The range is clipped to the day: 22:00 to 01:30 the next morning leaves 0 to 90. A
        // zero-length event still gets one minute, 600 to 601, while one that ends exactly at
        // midnight does not reach into the new day.
        EXPECT_EQ(event(QStringLiteral("e"), c.start, c.end, c.allDay).dayMinuteRange(day, cal), c.expected);
    }
}

struct LaneCase {
    const char *name;
    std::vector<std::tuple<QString, int, int>> blocks;
    std::vector<std::tuple<QString, int, int>> expected;   // id, lane, count
};

// Blocks are taken by start, then by id, and get the first lane that is free; the lane count is
// shared by the whole cluster. In the third case event-1 leaves lane 1 at 600, so event-2 reuses
// it, and all three keep a count of 2 because event-0 links them. Ids compare as text, which puts
// "event-10" before "event-2".
TEST(TimeGridLayout, OverlappingItemsShareTheColumn)
{
    const LaneCase cases[] = {
        {"two overlap, a later one alone",
         {{"event-0", 540, 600}, {"event-1", 570, 630}, {"event-2", 630, 660}},
         {{"event-0", 0, 2}, {"event-1", 1, 2}, {"event-2", 0, 1}}},
        {"touching blocks do not overlap", {{"event-0", 540, 600}, {"event-1", 600, 660}}, {{"event-0", 0, 1}, {"event-1", 0, 1}}},
        {"a column frees up inside the cluster",
         {{"event-0", 540, 720}, {"event-1", 570, 600}, {"event-2", 600, 660}},
         {{"event-0", 0, 2}, {"event-1", 1, 2}, {"event-2", 1, 2}}},
        {"equal starts order by id: events before tasks", {{"task-a", 540, 570}, {"event-0", 540, 585}}, {{"event-0", 0, 2}, {"task-a", 1, 2}}},
        {"text order of positions", {{"event-2", 540, 600}, {"event-10", 540, 600}}, {{"event-10", 0, 2}, {"event-2", 1, 2}}},
    };
    for (const LaneCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CalendarMath::Block> blocks;
        for (const auto &[id, start, end] : c.blocks)
            blocks.emplace_back(id, start, end);
        const auto lanes = CalendarMath::lanes(blocks);
        for (const auto &[id, lane, count] : c.expected) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(lanes.value(id).lane, lane);
            EXPECT_EQ(lanes.value(id).laneCount, count);
        }
    }
}

// The top is 540 / 60 * 48 = 432 and an hour is 48 - 1 = 47 high. With two lanes the step is 94 /
// 2 = 47, so lane 1 starts at 2 + 47 = 49 and is 45 wide.
TEST(TimeGridLayout, ItemFrames)
{
    // A lone item spans 2 … dayWidth − 6; its height is one point less than its duration.
    EXPECT_EQ(itemFrame(540, 600, std::nullopt, 100, 48), QRectF(2, 432, 92, 47));
    // Two lanes: each (dayWidth − 6) / 2 − 2 wide.
    EXPECT_EQ(itemFrame(540, 600, CalendarMath::Lane{1, 2}, 100, 48), QRectF(49, 432, 45, 47));
    // A task at 23:45 lasts 15 minutes: never shorter than 18 points, at either scale.
    EXPECT_EQ(itemFrame(1425, 1440, std::nullopt, 100, 48).height(), 18);
    // By duration alone the height would be 11 points at 48 an hour and 15 at 64, so the minimum
    // applies in both.
    EXPECT_EQ(itemFrame(1425, 1440, std::nullopt, 100, 64).height(), 18);
    // A narrow day with three lanes: 10 points wide at 2, 6.67 and 11.33.
    for (int lane = 0; lane < 3; ++lane) {
        // The step is (20 - 6) / 3 = 4.67 and would leave 2.67 points of width, so the 10-point
        // minimum takes over. The step itself does not grow, which means the frames overlap
        // instead of running out of the day.
        const QRectF frame = itemFrame(540, 600, CalendarMath::Lane{lane, 3}, 20, 48);
        EXPECT_DOUBLE_EQ(frame.width(), 10);
        EXPECT_NEAR(frame.x(), 2 + lane * 14.0 / 3, 1e-9);
    }
}

TEST(TimeGridLayout, DayItemsLayOutTasksEventsAndPlannedSessions)
{
    const Date day = at(cal, 2026, 6, 10);
    // One of the four belongs in the timed grid on this day. A due time of 23:59 marks a task as
    // date-only, and the other two are done or due on another day.
    const std::vector<TaskOut> tasks{task("due-at-nine", at(cal, 2026, 6, 10, 9)), task("date-only", at(cal, 2026, 6, 10, 23, 59)),
                                     task("done", at(cal, 2026, 6, 10, 9), true), task("other-day", at(cal, 2026, 6, 11, 9))};
    const std::vector<TaskCalendarEvent> events{event("meeting", at(cal, 2026, 6, 10, 9), at(cal, 2026, 6, 10, 9, 45)),
                                                event("holiday", day, at(cal, 2026, 6, 11), true)};
    const std::vector<WorkSessionOut> sessions{session("s1", "due-at-nine", at(cal, 2026, 6, 10, 14), at(cal, 2026, 6, 10, 15)),
                                               session("s2", "x", at(cal, 2026, 6, 10, 14), at(cal, 2026, 6, 10, 15), "cancelled")};
    // The inputs hold pointers to the lists, so these must outlive the call. The last flag says
    // whether a planning model is in use.
    const DayItems items = dayItems({&tasks, &events, &sessions, false}, day, cal);
    ASSERT_EQ(items.tasks.size(), 1u);
    EXPECT_EQ(items.tasks[0].id, "due-at-nine");
    ASSERT_EQ(items.events.size(), 1u);
    ASSERT_EQ(items.sessions.size(), 1u);
    const auto blocks = dayLayoutBlocks(items, cal);
    ASSERT_EQ(blocks.size(), 3u);
    // Blocks come as tasks, events, then sessions. A task takes 30 minutes from its due time; an
    // event's id is its position in the day's list, while tasks and sessions use their own ids.
    EXPECT_EQ(blocks[0], CalendarMath::Block("task-due-at-nine", 540, 570));
    EXPECT_EQ(blocks[1], CalendarMath::Block("event-0", 540, 585));
    EXPECT_EQ(blocks[2], CalendarMath::Block("session-s1", 840, 900));
    // With a planning model tasks stand as their sessions, not at their due time.
    EXPECT_TRUE(dayItems({&tasks, &events, &sessions, true}, day, cal).tasks.empty());

    // Occupancy: a task's first 30 minutes and timed events; half-open.
    EXPECT_FALSE(isSlotFree(items, 550, cal));
    // The meeting covers 540 to 585 with an open end, so 584 is its last occupied minute and 585
    // is free again.
    EXPECT_FALSE(isSlotFree(items, 584, cal));
    EXPECT_TRUE(isSlotFree(items, 585, cal));
    EXPECT_TRUE(isSlotFree(items, 840, cal)) << "sessions do not block the ghost";
    EXPECT_TRUE(isSlotFree(dayItems({&tasks, &events, &sessions, true}, day, cal), 600, cal));
}

TEST(TimeGridLayout, MinutesAndSlotsUnderThePointer)
{
    // The empty grid floors to quarter hours.
    EXPECT_EQ(emptyGridMinute(0, 48), 0);
    // The bottom edge is minute 1440, which is held to 1425 so that a slot always starts within
    // the day. A position above the grid is held to 0 in the same way.
    EXPECT_EQ(emptyGridMinute(24 * 48, 48), 1425);
    EXPECT_EQ(emptyGridMinute((9 * 60 + 59) / 60.0 * 48, 48), 585);
    EXPECT_EQ(emptyGridMinute(-3, 48), 0);

    // Drops round to the nearest quarter hour (halves away from zero) and cap by planning.
    const SlotInputs plain{7, 700, 48, false, std::nullopt};
    const double nine = 9 * 48;
    // 7.5 points are 9.375 minutes, and 549.375 rounds to 555. The next line is the exact half, 6
    // points or 7.5 minutes, which goes up to 555; 3 points are 3.75 minutes and fall back to 540.
    EXPECT_EQ(gridSlot(54 + 150, nine + 7.5, plain), (GridSlot{1, 555}));
    EXPECT_EQ(gridSlot(54 + 150, nine + 6, plain), (GridSlot{1, 555}));
    EXPECT_EQ(gridSlot(54 + 150, nine + 3, plain), (GridSlot{1, 540}));
    EXPECT_EQ(gridSlot(54 + 5000, 24 * 48, plain), (GridSlot{6, 1425}));
    // With planning on, the session has to end within the day: 1440 - 30 = 1410 when no length is
    // given and 1440 - 90 = 1350 for 90 minutes. A length of 2000 would give a negative start, so
    // it is held to 0.
    EXPECT_EQ(gridSlot(54 + 5000, 24 * 48, SlotInputs{7, 700, 48, true, std::nullopt}).minute, 1410);
    EXPECT_EQ(gridSlot(54, 24 * 48, SlotInputs{7, 700, 48, true, 90}).minute, 1350);
    EXPECT_EQ(gridSlot(54, 24 * 48, SlotInputs{7, 700, 48, true, 2000}).minute, 0);
    // Before the lane is measured a day is one point wide.
    EXPECT_EQ(gridSlot(54 + 3.5, 0, SlotInputs{7, 0, 48, false, std::nullopt}).day, 3);
}

TEST(TimeGridLayout, QuickCreateCardStaysInsideTheGrid)
{
    // Beside a column the card keeps a gap of 8. For column 2 it starts at 54 + 300 + 8 = 362.
    // Column 5 would push it past the grid's right edge at 754, so it goes left: 554 - 8 - 272 =
    // 274. At 23:45 the top is held to 1152 - 150 - 8 = 994.
    struct Case {
        const char *name;
        CreationDraft draft;
        std::size_t days;
        double dayWidth, hourHeight;
        QPointF origin;
    } cases[] = {
        {"right of its column", {QUuid(), 2, 540}, 7, 100, 48, {362, 432}},
        {"left of a late column", {QUuid(), 5, 540}, 7, 100, 48, {274, 432}},
        {"day mode: in the middle", {QUuid(), 0, 60}, 1, 600, 64, {362, 64}},
        {"late in the day: kept above the bottom", {QUuid(), 3, 1425}, 7, 100, 48, {462, 994}},
        // A canvas narrower than the gutter has no width to give: nothing goes negative.
        {"no room at all", {QUuid(), 1, 0}, 7, gridDayWidth(40, 7), 48, {8, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = creationCardFrame(c.draft, c.days, c.dayWidth, c.hourHeight);
        EXPECT_EQ(frame.topLeft(), c.origin);
        EXPECT_EQ(frame.size(), QSizeF(272, 150));
    }
    EXPECT_EQ(gridDayWidth(40, 7), 0);
    // (754 - 54) / 7 = 100, while a width of 40 is less than the gutter and gives 0 rather than a
    // negative day.
    EXPECT_EQ(gridDayWidth(754, 7), 100);
    // A placeholder inset within a zero-wide day would come out negative, so its width needs a
    // lower bound of its own.
    const QRectF placeholder = creationPlaceholderFrame({QUuid(), 1, 0}, gridDayWidth(40, 7), 48, 30);
    EXPECT_GE(placeholder.width(), 0);
}

TEST(TimeGridLayout, AllDayLaneDueRowAndOverlaps)
{
    const Date day = at(cal, 2026, 6, 10);
    const std::vector<TaskOut> tasks{task("timed", at(cal, 2026, 6, 10, 17)), task("date-only", at(cal, 2026, 6, 10, 23, 59)),
                                     task("done", at(cal, 2026, 6, 10, 23, 59), true)};
    auto ids = [](const std::vector<TaskOut> &list) {
        QStringList out;
        for (const TaskOut &t : list)
            out << t.id;
        return out.join(',');
    };
    // The first flag lets tasks with a due time into the row and the second switches the whole row
    // on or off. Done tasks stay out in these cases.
    EXPECT_EQ(ids(dueTasks(tasks, false, true, day, cal)), "date-only");
    EXPECT_EQ(ids(dueTasks(tasks, true, true, day, cal)), "timed,date-only");
    EXPECT_EQ(ids(dueTasks(tasks, true, false, day, cal)), "");

    const std::vector<TaskCalendarEvent> events{event("three-days", at(cal, 2026, 6, 9), at(cal, 2026, 6, 12), true),
                                                event("ended-before", at(cal, 2026, 6, 9), at(cal, 2026, 6, 10), true)};
    // The end of an all-day event is open too: the one ending at the start of June 10 is not on
    // that day, while the one ending on June 12 still covers June 11.
    ASSERT_EQ(allDayEvents(events, day, cal).size(), 1u);
    EXPECT_EQ(allDayEvents(events, at(cal, 2026, 6, 11), cal).size(), 1u);

    // A lane chip released on its own day changes nothing; elsewhere it is due at 23:59.
    EXPECT_EQ(allDayDropDue(tasks[1], day, cal), std::nullopt);
    EXPECT_EQ(allDayDropDue(tasks[1], at(cal, 2026, 6, 12), cal), at(cal, 2026, 6, 12, 23, 59));

    // Overlapping busy plans: two busy events overlap; a free one, touching ones and unplanned
    // sessions do not count.
    std::vector<TaskCalendarEvent> plans{event("a", at(cal, 2026, 6, 10, 10), at(cal, 2026, 6, 10, 11)),
                                         event("b", at(cal, 2026, 6, 10, 10, 30), at(cal, 2026, 6, 10, 11, 30))};
    // The result counts overlaps, not the events involved, so two events that cross give 1.
    EXPECT_EQ(overlapCount(day, plans, {}, cal), 1);
    EXPECT_EQ(overlapCount(at(cal, 2026, 6, 11), plans, {}, cal), 0);
    plans[1].availability = CalendarDayPlan::Availability::free;
    EXPECT_EQ(overlapCount(day, plans, {}, cal), 0);
    plans[1] = event("c", at(cal, 2026, 6, 10, 11), at(cal, 2026, 6, 10, 12));
    EXPECT_EQ(overlapCount(day, plans, {}, cal), 0);
    // The session from 10:30 to 11:30 crosses both "a" (10 to 11) and "c" (11 to 12), which gives
    // 2, although those two merely touch.
    EXPECT_EQ(overlapCount(day, plans, {session("s", "t", at(cal, 2026, 6, 10, 10, 30), at(cal, 2026, 6, 10, 11, 30))}, cal), 2);
    EXPECT_EQ(overlapCount(day, plans, {session("s", "t", at(cal, 2026, 6, 10, 10, 30), at(cal, 2026, 6, 10, 11, 30), "cancelled")}, cal), 0);
}

} // namespace layout_test

namespace drop_preview_test {

const GregorianCalendar utc(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Describes a drag as an edit: the baseline keeps the session's old times and the draft carries
// the new ones.
CalendarSessionEditIntent moved(const WorkSessionOut &baseline, Date start, Date end)
{
    return CalendarSessionEditIntent{baseline, WorkSessionDraft{start, end, QStringLiteral("UTC"), {}}, QStringLiteral("scope")};
}

TEST(SessionDropPreview, BlocksPerDayWithTheirHints)
{
    // Mon Jun 8 .. Sun Jun 14, 100-point columns beside a 54-point gutter.
    SessionDropPreviewInputs in;
    for (int d = 8; d <= 14; ++d)
        in.days.push_back(at(utc, 2026, 6, d));
    in.dayWidth = 100;
    in.hourHeight = 64;
    // Due on June 20, after the new times tried for this task below, so its due date gives no
    // reason for a conflict.
    std::vector<TaskOut> tasks{task(QStringLiteral("t"), at(utc, 2026, 6, 20, 17))};
    tasks[0].title = QStringLiteral("Write");
    const WorkSessionOut dragged = session(QStringLiteral("s1"), QStringLiteral("t"), at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10));
    const std::vector<WorkSessionOut> sessions{dragged, session(QStringLiteral("s2"), QStringLiteral("t"), at(utc, 2026, 6, 10, 9), at(utc, 2026, 6, 10, 10))};
    in.tasks = &tasks;
    in.sessions = &sessions;

    EXPECT_TRUE(sessionDropPreview(std::nullopt, in, utc).empty()) << "no new time, nothing drawn";

    // Across midnight: one block a day, each with the whole range and length.
    const auto night = sessionDropPreview(moved(dragged, at(utc, 2026, 6, 8, 23), at(utc, 2026, 6, 9, 1)), in, utc);
    ASSERT_EQ(night.size(), 2u);
    // The x is the column's start plus 3, 54 + 3 = 57, and the width 100 - 6 = 94. The part before
    // midnight starts at 23 * 64 and is one hour high; the rest starts at 0 in the next column.
    EXPECT_EQ(night[0].frame, QRectF(57, 23 * 64, 94, 64));
    EXPECT_EQ(night[1].frame, QRectF(157, 0, 94, 64));
    for (const SessionDropBlock &block : night) {
        EXPECT_EQ(block.title, QStringLiteral("Write"));
        EXPECT_EQ(block.hintLines, (QStringList{QStringLiteral("Mon 11:00\u202fPM \u2013 Tue 1:00\u202fAM"), QStringLiteral("120 min")}))
            << block.hintLines.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(block.conflict);
    }

    // Ten minutes still draw 18 points; over another session the hint asks for a review.
    const auto over = sessionDropPreview(moved(dragged, at(utc, 2026, 6, 10, 9, 30), at(utc, 2026, 6, 10, 9, 40)), in, utc);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].frame.height(), 18);
    EXPECT_TRUE(over[0].conflict);
    EXPECT_EQ(over[0].hintLines.last(), QStringLiteral("Review conflict"));

    // A session whose task is not on the page: titled as a work session, no task-date conflict.
    WorkSessionOut orphan = dragged;
    orphan.taskID = QStringLiteral("gone");
    const auto untitled = sessionDropPreview(moved(orphan, at(utc, 2026, 6, 30, 9), at(utc, 2026, 6, 30, 10)), in, utc);
    EXPECT_TRUE(untitled.empty()) << "not on a shown day";
    const auto shown = sessionDropPreview(moved(orphan, at(utc, 2026, 6, 12, 9), at(utc, 2026, 6, 12, 10)), in, utc);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Work session"));
    EXPECT_FALSE(shown[0].conflict);
}

// A time range wider than its hint takes a second line, broken between words; the hint grows by it.
TEST(SessionDropPreview, ALongTimeRangeTakesTwoLines)
{
    SessionDropPreviewInputs in;
    in.days = {at(utc, 2026, 6, 8)};
    in.dayWidth = 120;   // a hint of 114, text of 102
    in.hourHeight = 64;
    in.hintLineHeight = 14;
    // A made-up measure of 10 points a character keeps the test independent of installed fonts: at
    // most ten characters fit in 102 points.
    const auto tenPerLetter = [](const QString &text) { return 10.0 * double(text.size()); };
    in.hintAdvance = tenPerLetter;
    const WorkSessionOut dragged = session(QStringLiteral("s1"), QStringLiteral("t"), at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10));
    const auto blocks = sessionDropPreview(moved(dragged, at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10)), in, utc);
    ASSERT_EQ(blocks.size(), 1u);
    const QString range = sessionDropTimeText(at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10), utc);
    ASSERT_EQ(blocks[0].hintLines.size(), 3) << blocks[0].hintLines.join(QLatin1Char('|')).toStdString();
    // Joining the two lines with one space must restore the range, so the break replaces exactly
    // one space and loses no text.
    EXPECT_EQ(blocks[0].hintLines[0] + QLatin1Char(' ') + blocks[0].hintLines[1], range);
    EXPECT_LE(tenPerLetter(blocks[0].hintLines[0]), 102);
    EXPECT_EQ(blocks[0].hintLines[2], QStringLiteral("60 min"));
    // Three lines of 14, two gaps of 2 between them and 6 of padding make 52.
    EXPECT_DOUBLE_EQ(blocks[0].hintFrame.height(), 3 * 14 + 2 * 2 + 6);

    // Room enough: one line; no measure given: one line.
    in.hintAdvance = [](const QString &text) { return 3.0 * double(text.size()); };
    EXPECT_EQ(sessionDropPreview(moved(dragged, at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10)), in, utc)[0].hintLines.size(), 2);
    // An empty function means the text cannot be measured, so the range is left unbroken. The two
    // lines are the range and the length.
    in.hintAdvance = {};
    EXPECT_EQ(sessionDropPreview(moved(dragged, at(utc, 2026, 6, 8, 9), at(utc, 2026, 6, 8, 10)), in, utc)[0].hintLines.size(), 2);
}

TEST(SessionDropPreview, HintStaysWithinTheColumnsAndAboveWhileThereIsRoom)
{
    // The hint is 220 wide unless the columns leave less: 150 - 6 = 144. In the last column it
    // would start at 657, so it is pulled back to 751 - 220 = 531. Above the slot its top is 600 -
    // 6 - 40 = 554; with the visible top at 580 that would be cut off, so it moves inside the
    // slot, to 620.
    struct Case {
        const char *name;
        int dayIndex, dayCount;
        double dayWidth, slotTop, visibleTop;
        QRectF expected;
    } cases[] = {
        {"first of seven", 0, 7, 100, 600, 0, QRectF(57, 600 - 6 - 40, 220, 40)},
        {"last of seven, pulled in", 6, 7, 100, 600, 0, QRectF(531, 554, 220, 40)},
        {"one narrow column", 0, 1, 150, 600, 0, QRectF(57, 554, 144, 40)},
        {"too close to the visible top: inside", 0, 7, 100, 600, 580, QRectF(57, 620, 220, 40)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sessionDropHintFrame(c.dayIndex, c.dayCount, c.dayWidth, 54, c.slotTop, c.visibleTop, 40), c.expected) << c.name;
}

TEST(SessionDropPreview, ZoneNamesOnlyWhenTheOffsetChanges)
{
    const GregorianCalendar york(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));
    // 1 November 2026: the clocks go back at 02:00.
    const Date start = *york.date(2026, 11, 1, 0, 30);
    // 3.5 hours after 00:30 would be 04:00, but the repeated hour makes the clock read 03:00.
    const Date end = start.addingSeconds(3.5 * 3600);   // 03:00 EST
    const QString across = sessionDropTimeText(start, end, york);
    EXPECT_TRUE(across.contains(QStringLiteral("EDT")) && across.contains(QStringLiteral("EST"))) << across.toStdString();
    // Ends at 01:30, before the clocks change, so both ends share one offset and the zone names
    // are left out.
    const QString within = sessionDropTimeText(start, start.addingSeconds(3600), york);
    EXPECT_FALSE(within.contains(QStringLiteral("EDT"))) << within.toStdString();
    // The day's span reads the clocks: 00:30 to 03:00.
    EXPECT_EQ(dayMinuteSpan(start, end, start, york), (std::pair(30, 180)));
}

} // namespace drop_preview_test
