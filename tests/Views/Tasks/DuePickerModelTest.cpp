/*
 * Checks the due date picker's model against a fixed clock and Berlin time, so that every expected
 * date can be written out. Small helpers build the calendar, the dates and an opened picker; each
 * test then edits the draft and compares the draft, the shown month and what apply or a quick date
 * hands back. The model edits either the due or the start at a time, and the same call changes
 * whichever is current, so the order of calls within a test matters.
 */
#include "Ostrel/Design/DuePickerModel.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Weekdays count from 1 for Sunday, so 2 starts the week on Monday. The fixed zone and locale keep
// results independent of the machine.
GregorianCalendar pickerCalendar(int firstWeekday = 1)
{
    return GregorianCalendar(QStringLiteral("Europe/Berlin"), firstWeekday, QStringLiteral("en_US"));
}

// The calendar's result is dereferenced unchecked, so the arguments must name a date that exists.
Date pickerAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return *pickerCalendar().date(y, mo, d, h, mi);
}

// A Thursday, which is why the quick date for the 18th below is a Monday.
const Date kPickerNow = pickerAt(2026, 5, 14, 10);

DuePickerModel openPicker(std::optional<Date> due, std::optional<Date> start = std::nullopt, bool schedules = true)
{
    return DuePickerModel({due, start, std::nullopt, schedules, false}, kPickerNow, pickerCalendar());
}

} // namespace

TEST(DuePickerModel, OpensOnTomorrowAndAppliesTheDraft)
{
    DuePickerModel model = openPicker(std::nullopt);
    EXPECT_EQ(model.draft().due, pickerAt(2026, 5, 15, 9));
    EXPECT_EQ(model.month(), model.draft().due);
    EXPECT_EQ(model.draft().reminder, TaskReminder{});
    const auto applied = model.apply();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->due, pickerAt(2026, 5, 15, 9));
    EXPECT_FALSE(applied->start);
}

TEST(DuePickerModel, QuickDatesApplyTheDueButOnlyMoveTheStart)
{
    DuePickerModel model = openPicker(pickerAt(2026, 5, 20, 15));
    const auto quick = model.quickDates(kPickerNow);
    ASSERT_EQ(quick.size(), 4u);
    // A due at 23:59 counts as having no time: TimeSection finds no preset or custom time for it,
    // and removing a time returns to it.
    EXPECT_EQ(quick[0].date, pickerAt(2026, 5, 14, 23, 59));
    EXPECT_EQ(quick[2].date, pickerAt(2026, 5, 18, 9));
    EXPECT_EQ(quick[3].date, pickerAt(2026, 5, 14, 18));

    model.addStartDate();
    // The new start takes the due's day at midnight and becomes the date being edited.
    EXPECT_EQ(model.draft().start, pickerAt(2026, 5, 20));
    EXPECT_FALSE(model.pickQuickDate(pickerAt(2026, 5, 22, 18)));   // editing the start: stays open
    // A start drops the quick date's 18:00, while the shown month takes the date as it was passed.
    EXPECT_EQ(model.draft().start, pickerAt(2026, 5, 22));
    EXPECT_EQ(model.month(), pickerAt(2026, 5, 22, 18));

    // Back on the due date, "Today" falls before the moved start: refused, the draft keeps it.
    model.beginEditing(false, model.draft().due);
    EXPECT_FALSE(model.pickQuickDate(quick[0].date));
    EXPECT_EQ(model.draft().due, quick[0].date);
    EXPECT_TRUE(model.startIsAfterDue());
    // This also turns editing back to the due, so the next quick pick applies at once.
    model.removeStart();
    EXPECT_FALSE(model.draft().start);
    EXPECT_FALSE(model.draft().editingStart);
    const auto applied = model.pickQuickDate(quick[3].date);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->due, pickerAt(2026, 5, 14, 18));
}

TEST(DuePickerModel, StoredStartAfterDueIsAccepted)
{
    DuePickerModel model = openPicker(pickerAt(2026, 5, 10, 9), pickerAt(2026, 5, 12));
    // The start on the 12th follows the due on the 10th, but the picker was opened with that pair,
    // so it can be applied unchanged.
    EXPECT_FALSE(model.startIsAfterDue());
    ASSERT_TRUE(model.apply());
    EXPECT_EQ(model.apply()->start, pickerAt(2026, 5, 12));
    model.beginEditing(true, *model.draft().start);
    model.chooseDay(pickerAt(2026, 5, 13));
    EXPECT_TRUE(model.startIsAfterDue());
    EXPECT_FALSE(model.apply());
    // Going back to the stored day lifts the refusal: the dates decide, not whether an edit took
    // place.
    model.chooseDay(pickerAt(2026, 5, 12));
    EXPECT_FALSE(model.startIsAfterDue());
}

TEST(DuePickerModel, TimeSection)
{
    DuePickerModel model = openPicker(pickerAt(2026, 5, 14, 23, 59));
    model.toggleTimes();
    EXPECT_TRUE(model.showingTimes());
    EXPECT_FALSE(model.showingCustomTime());
    for (int hour : DuePickerModel::presetHours)
        EXPECT_FALSE(model.presetSelected(hour));

    model = openPicker(pickerAt(2026, 5, 14, 12));
    model.toggleTimes();
    EXPECT_TRUE(model.presetSelected(12));
    EXPECT_FALSE(model.showingCustomTime());
    model.removeTime();
    EXPECT_EQ(model.draft().due, pickerAt(2026, 5, 14, 23, 59));

    model = openPicker(pickerAt(2026, 5, 14, 9, 30));
    model.toggleTimes();
    // Half past nine matches no whole preset hour, so the custom field opens by itself.
    EXPECT_TRUE(model.showingCustomTime());

    // A preset time closes a custom field left open when the list opens again.
    model = openPicker(pickerAt(2026, 5, 14, 9));
    model.toggleCustomTime();
    model.toggleTimes();
    EXPECT_FALSE(model.showingCustomTime());

    model = openPicker(pickerAt(2026, 5, 20, 15));
    model.addStartDate();
    model.applyPresetTime(18);
    EXPECT_EQ(model.draft().start, pickerAt(2026, 5, 20, 18));
    EXPECT_EQ(model.draft().due, pickerAt(2026, 5, 20, 15));
    model.removeTime();
    // Removing the time gives a start midnight, where a due gets 23:59.
    EXPECT_EQ(model.draft().start, pickerAt(2026, 5, 20));
}

TEST(DuePickerModel, ReminderSelectionKeepsLeadAndRepeat)
{
    DuePickerModel model({pickerAt(2026, 5, 14, 9), std::nullopt, TaskReminder{10, TaskReminder::Repeat::weekly, false}, true, false}, kPickerNow,
                         pickerCalendar());
    EXPECT_EQ(model.reminderSelection(), 10);
    // Selecting -1 sets the last flag and leaves the lead of 10 in place; selecting 60 clears the
    // flag and replaces the lead.
    model.setReminderSelection(-1);
    EXPECT_EQ(model.reminderSelection(), -1);
    EXPECT_EQ(model.draft().reminder, (TaskReminder{10, TaskReminder::Repeat::weekly, true}));
    model.setReminderSelection(60);
    EXPECT_EQ(model.draft().reminder, (TaskReminder{60, TaskReminder::Repeat::weekly, false}));
}

// The grid has six full weeks whatever the month. May 2026 begins on a Friday, so with Sunday
// first it shows 5 days of April, 31 of May and 6 of June, 42 in all.
TEST(DuePickerModel, MonthGrid)
{
    struct Case {
        int firstWeekday, year, month;
        Date first, last;
    } cases[] = {
        {1, 2026, 5, pickerAt(2026, 4, 26), pickerAt(2026, 6, 6)},
        {2, 2026, 5, pickerAt(2026, 4, 27), pickerAt(2026, 6, 7)},
        {1, 2026, 2, pickerAt(2026, 2, 1), pickerAt(2026, 3, 14)},
        {2, 2026, 2, pickerAt(2026, 1, 26), pickerAt(2026, 3, 8)},
    };
    for (const Case &c : cases) {
        DuePickerModel model({pickerAt(c.year, c.month, 10, 9), std::nullopt, std::nullopt, false, false}, kPickerNow, pickerCalendar(c.firstWeekday));
        const auto days = model.gridDays();
        ASSERT_EQ(days.size(), 42u);
        EXPECT_EQ(days.front(), c.first);
        EXPECT_EQ(days.back(), c.last);
    }
    DuePickerModel monday({pickerAt(2026, 5, 10, 9), std::nullopt, std::nullopt, false, false}, kPickerNow, pickerCalendar(2));
    const auto symbols = monday.weekdaySymbols();
    ASSERT_EQ(symbols.size(), 7u);
    EXPECT_EQ(symbols.front(), QStringLiteral("M"));
    EXPECT_EQ(symbols.back(), QStringLiteral("S"));

    // Choosing a day of the next month keeps the shown month.
    DuePickerModel model = openPicker(pickerAt(2026, 5, 14, 23, 59));
    model.chooseDay(pickerAt(2026, 6, 6));
    // Only the day changes; the 23:59 that marks a due without a time is kept.
    EXPECT_EQ(model.draft().due, pickerAt(2026, 6, 6, 23, 59));
    const auto cells = model.gridCells(kPickerNow);
    const auto selected = std::find_if(cells.begin(), cells.end(), [](const auto &cell) { return cell.selected; });
    ASSERT_NE(selected, cells.end());
    EXPECT_FALSE(selected->inMonth);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const auto &cell) { return cell.today; }), 1);

    model = openPicker(pickerAt(2026, 3, 31, 9));
    // February has no 31st, so a step back from 31 March must land within February and not spill
    // into March.
    model.stepMonth(-1);
    EXPECT_EQ(pickerCalendar().components(model.month())->month, 2);
}
