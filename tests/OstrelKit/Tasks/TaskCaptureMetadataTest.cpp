/*
 * Checks the small rules behind entering a task's priority and dates, in New York time. They share
 * one convention: a due time in the last minute of a day, 23:59, means the day without a time.
 * Labels, quick choices and the date picker draft must agree on it, and the last test checks what
 * a finished edit sends as JSON.
 */
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const GregorianCalendar &metaCalendar()
{
    static const GregorianCalendar calendar(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));
    return calendar;
}

Date metaAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *metaCalendar().date(y, mo, d, h, mi, s);
}

} // namespace

TEST(TaskCaptureMetadata, PriorityReadsOnlyTheFourLevels)
{
    // The result is optional, so level 0 is a real answer and differs from the empty one. Numbers
    // outside 0 to 3 give empty; they are not clamped to the nearest level.
    EXPECT_EQ(taskPriority(0), TaskPriority::none);
    EXPECT_EQ(taskPriority(3), TaskPriority::high);
    EXPECT_FALSE(taskPriority(4));
    EXPECT_FALSE(taskPriority(-1));
    EXPECT_FALSE(taskPriority(std::numeric_limits<std::int64_t>::max()));
}

TEST(TaskCaptureMetadata, DateOnlyMarkAndLabels)
{
    // Seconds are ignored: 23:59:30 still carries the mark. Midnight does not, so a due time of
    // 00:00 is a real time.
    EXPECT_TRUE(isDateOnlyDue(metaAt(2026, 5, 14, 23, 59, 30), metaCalendar()));
    EXPECT_FALSE(isDateOnlyDue(metaAt(2026, 5, 14, 23, 58), metaCalendar()));
    EXPECT_FALSE(isDateOnlyDue(metaAt(2026, 5, 14), metaCalendar()));

    struct Case {
        Date date;
        // Asks for the time in the label. Relative words go by calendar day, not by elapsed hours:
        // 22:00 to 09:00 is eleven hours and reads "Tomorrow". The year is added when it differs
        // from that of now.
        bool withTime;
        Date now;
        const char *label;
    } cases[] = {
        {metaAt(2025, 12, 31, 10), false, metaAt(2026, 1, 1, 9), "Yesterday"},
        {metaAt(2027, 1, 2, 10), false, metaAt(2026, 1, 1, 9), "Jan 2, 2027"},
        {metaAt(2026, 3, 5, 15, 30), true, metaAt(2026, 1, 1, 9), "Mar 5, 3:30 PM"},
        {metaAt(2026, 1, 2, 9), true, metaAt(2026, 1, 1, 22), "Tomorrow, 9:00 AM"},
        {metaAt(2026, 1, 1, 23, 59), !isDateOnlyDue(metaAt(2026, 1, 1, 23, 59), metaCalendar()), metaAt(2026, 1, 1, 9), "Today"},
        // The due badge's rule: the last minute of a day stands for the day, time asked or not.
        {metaAt(2026, 1, 1, 23, 59), true, metaAt(2026, 1, 1, 9), "Today"},
    };
    // The formatted time has a narrow no-break space (U+202F) before AM or PM; it is swapped for a
    // plain space to match the labels in the table.
    for (const Case &c : cases)
        EXPECT_EQ(taskDateLabel(c.date, c.withTime, c.now, metaCalendar()).replace(QChar(0x202F), QLatin1Char(' ')), QString::fromUtf8(c.label));
}

TEST(TaskCaptureMetadata, QuickDues)
{
    // Sunday evening: next week is the next day; Monday morning: a week later.
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::nextWeek, metaAt(2026, 5, 17, 21), metaCalendar()), metaAt(2026, 5, 18, 9));
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::nextWeek, metaAt(2026, 5, 18, 8), metaCalendar()), metaAt(2026, 5, 25, 9));
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::tomorrow, metaAt(2026, 1, 31, 22), metaCalendar()), metaAt(2026, 2, 1, 9));
    // Today gives the 23:59 mark, where the other two choices give 09:00.
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::today, metaAt(2026, 1, 31, 22), metaCalendar()), metaAt(2026, 1, 31, 23, 59));
}

TEST(TaskCaptureMetadata, DraftEditsTheDateBeingEdited)
{
    TaskDatePickerDraft draft;
    draft.calendar = metaCalendar();
    draft.due = metaAt(2026, 5, 14, 23, 59);
    // Selecting takes the day from the argument and the time from the date being edited: 10:00 is
    // dropped and 23:59 stays.
    draft.select(metaAt(2026, 5, 20, 10));
    EXPECT_EQ(draft.due, metaAt(2026, 5, 20, 23, 59));
    EXPECT_FALSE(draft.hasTime());

    draft.editingStart = true;   // no start yet: takes the due date's time on the chosen day
    draft.select(metaAt(2026, 5, 21));
    EXPECT_EQ(draft.start, metaAt(2026, 5, 21, 23, 59));
    EXPECT_FALSE(draft.hasTime());
    // For a start date midnight also counts as having no time, unlike for a due date.
    draft.setTime(0, 0);
    EXPECT_EQ(draft.start, metaAt(2026, 5, 21));
    EXPECT_FALSE(draft.hasTime());
    draft.setTime(18, 0);
    EXPECT_TRUE(draft.hasTime());
    EXPECT_EQ(draft.due, metaAt(2026, 5, 20, 23, 59));
}

TEST(TaskCaptureMetadata, StartAfterDueHoldsOnlyForAMovedStart)
{
    TaskDatePickerDraft draft;
    draft.calendar = metaCalendar();
    draft.due = metaAt(2026, 5, 10, 9);
    draft.start = metaAt(2026, 5, 12);
    draft.originalStart = draft.start;
    EXPECT_FALSE(draft.startIsAfterDue());   // the task already had it
    draft.start = metaAt(2026, 5, 13);
    EXPECT_TRUE(draft.startIsAfterDue());
    // Same day as the original start, so a new hour alone is not a move.
    draft.start = metaAt(2026, 5, 12, 8);
    EXPECT_FALSE(draft.startIsAfterDue());
    // Without an original start the present one counts as new, and 12 May lies after the due day,
    // 10 May.
    draft.originalStart.reset();
    EXPECT_TRUE(draft.startIsAfterDue());
    draft.start = metaAt(2026, 5, 10, 20);        // same day as the due date
    EXPECT_FALSE(draft.startIsAfterDue());
}

TEST(TaskCaptureMetadata, SchedulePatchSendsTheStartOnlyWhenItChanged)
{
    const Date due = metaAt(2027, 3, 5, 9, 30);
    const Date start = metaAt(2027, 3, 1);
    // The arguments are the due date, the new start and the old start. An absent defer_until
    // leaves the start alone, null clears it, and a difference of one second is enough to send it.
    // New York is five hours behind UTC here, so 09:30 becomes 14:30Z.
    const OpFields unchanged = taskSchedulePatch(due, start, start);
    EXPECT_EQ(unchanged.dump(), R"({"due_at":"2027-03-05T14:30:00Z"})");
    EXPECT_EQ(taskSchedulePatch(due, std::nullopt, std::nullopt).dump(), R"({"due_at":"2027-03-05T14:30:00Z"})");
    EXPECT_EQ(taskSchedulePatch(due, std::nullopt, start).dump(), R"({"due_at":"2027-03-05T14:30:00Z","defer_until":null})");
    EXPECT_EQ(taskSchedulePatch(due, start.addingSeconds(1), start).dump(),
              R"({"due_at":"2027-03-05T14:30:00Z","defer_until":"2027-03-01T05:00:01Z"})");
    EXPECT_EQ(taskSchedulePatch(due, start, std::nullopt).dump(),
              R"({"due_at":"2027-03-05T14:30:00Z","defer_until":"2027-03-01T05:00:00Z"})");
}
