#pragma once

// The due picker's state: a working copy of a task's dates that the quick dates, the month grid
// and the time, reminder and start sections change, handed out only through apply or clear. One
// model per opened popover; the opener's choices (schedule callback, clear callback) decide
// which sections exist.

#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

class DuePickerModel {
public:
    struct Opening {
        std::optional<Date> due;          // none: tomorrow at 09:00
        std::optional<Date> start;        // the task's stored start
        std::optional<TaskReminder> reminder;
        bool schedules = false;           // the opener takes due, start and reminder together
        bool clears = false;              // the opener can clear an existing due date
    };
    // What apply hands to the opener.
    struct Applied {
        Date due;
        std::optional<Date> start;
        TaskReminder reminder;
        friend bool operator==(const Applied &, const Applied &) = default;
    };
    struct DayCell {
        Date day;
        bool selected = false;
        bool inMonth = false;
        bool today = false;
    };
    struct QuickDate {
        QString title;
        QString icon;
        Date date;
    };

    static constexpr int presetHours[4] = {9, 12, 15, 18};

    DuePickerModel(const Opening &opening, Date now, const GregorianCalendar &calendar = GregorianCalendar::current());

    const TaskDatePickerDraft &draft() const { return m_draft; }
    Date month() const { return m_month; }
    bool showingTimes() const { return m_showingTimes; }
    bool showingCustomTime() const { return m_showingCustomTime; }
    bool schedules() const { return m_schedules; }
    bool clears() const { return m_clears; }
    const GregorianCalendar &calendar() const { return m_calendar; }

    // The warning and the disabled apply button.
    bool startIsAfterDue() const { return m_draft.startIsAfterDue(); }
    // None when refused (a start after the due date); the popover then stays open.
    std::optional<Applied> apply() const;
    void beginEditing(bool start, Date date);
    void removeStart();
    void stepMonth(int months);
    // While the start is edited: the start moves to that day and nothing is applied. Otherwise
    // the due date takes the date with its time and the draft is applied (none when refused).
    std::optional<Applied> pickQuickDate(Date date);
    void chooseDay(Date day);
    // The date being edited (the custom time field writes through it).
    Date selection() const { return m_draft.editingDate(); }
    void setSelection(Date date);

    void toggleTimes();
    void applyPresetTime(int hour);
    void toggleCustomTime() { m_showingCustomTime = !m_showingCustomTime; }
    void removeTime();
    // -1 for no reminder, else the lead in minutes.
    int reminderSelection() const;
    void setReminderSelection(int value);
    void setReminderRepeat(TaskReminder::Repeat repeat) { m_draft.reminder.repeatRule = repeat; }
    void addStartDate();

    // Whether a preset tile is selected: the edited date has a time of day at that hour sharp.
    bool presetSelected(int hour) const;
    std::vector<QString> weekdaySymbols() const;
    std::vector<Date> gridDays() const;
    std::vector<DayCell> gridCells(Date now) const;
    // Today 23:59, tomorrow 09:00, next Monday 09:00, this evening 18:00.
    std::vector<QuickDate> quickDates(Date now) const;

private:
    TaskDatePickerDraft m_draft;
    Date m_month;
    bool m_showingTimes = false;
    bool m_showingCustomTime = false;
    bool m_schedules = false;
    bool m_clears = false;
    GregorianCalendar m_calendar;
};

} // namespace ostrel
