/*
 * Turns the picker's clicks into changes of one draft of due date, start and reminder, and derives
 * from that draft what is drawn: the month grid, weekday letters, preset tiles and quick dates.
 * The draft's editing flag decides whether a picked day or time goes to the start or to the due
 * date, so the methods that switch it also move the shown month and fold the time section. A
 * result leaves through apply, which refuses a start after the due date.
 */
#include "Ostrel/Design/DuePickerModel.h"

#include "OstrelKit/Strings/Strings.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>

namespace ostrel {

DuePickerModel::DuePickerModel(const Opening &opening, Date now, const GregorianCalendar &calendar)
    : m_schedules(opening.schedules), m_clears(opening.clears), m_calendar(calendar)
{
    m_draft.due = opening.due ? *opening.due : taskQuickDueDate(TaskQuickDue::tomorrow, now, calendar);
    m_draft.start = opening.start;
    m_draft.originalStart = opening.start;
    m_draft.reminder = opening.reminder.value_or(TaskReminder{});
    m_draft.editingStart = false;
    m_draft.calendar = calendar;
    m_month = m_draft.due;
}

std::optional<DuePickerModel::Applied> DuePickerModel::apply() const
{
    if (m_draft.startIsAfterDue())
        return std::nullopt;
    return Applied{m_draft.due, m_draft.start, m_draft.reminder};
}

void DuePickerModel::beginEditing(bool start, Date date)
{
    m_draft.editingStart = start;
    m_month = date;
    m_showingTimes = false;
    m_showingCustomTime = false;
}

void DuePickerModel::removeStart()
{
    m_draft.start.reset();
    m_draft.editingStart = false;
    m_month = m_draft.due;
    m_showingTimes = false;
    m_showingCustomTime = false;
}

void DuePickerModel::stepMonth(int months)
{
    // When the calendar can't compute the month, the shown one stays. The draft isn't touched
    // either way, so paging keeps the edited date.
    if (const auto moved = m_calendar.addingMonths(m_month, months))
        m_month = *moved;
}

std::optional<DuePickerModel::Applied> DuePickerModel::pickQuickDate(Date date)
{
    // A start keeps the day alone: "Today" at 23:59 becomes 00:00 of that day. The empty result
    // here means "nothing to apply yet", not a refusal, so a caller must look at the draft's
    // editing flag to tell the two apart.
    if (m_draft.editingStart) {
        m_draft.start = m_calendar.startOfDay(date);
        m_month = date;
        return std::nullopt;
    }
    m_draft.due = date;
    return apply();
}

void DuePickerModel::chooseDay(Date day)
{
    m_draft.select(day);
}

void DuePickerModel::setSelection(Date date)
{
    m_draft.setEditingDate(date);
}

void DuePickerModel::toggleTimes()
{
    m_showingTimes = !m_showingTimes;
    if (!m_showingTimes || !m_draft.hasTime())
        return;
    const auto parts = m_calendar.components(m_draft.editingDate());
    if (!parts) {
        m_showingCustomTime = true;
        return;
    }
    // Decides whether unfolding also opens the custom field: 15:00 matches a tile and keeps it
    // shut, while 15:30 and 10:00 match none and open it, so that the present time is visible
    // somewhere.
    const bool preset = parts->minute == 0 && std::find(std::begin(presetHours), std::end(presetHours), parts->hour) != std::end(presetHours);
    m_showingCustomTime = !preset;
}

void DuePickerModel::applyPresetTime(int hour)
{
    m_draft.setTime(hour, 0);
    m_showingCustomTime = false;
}

void DuePickerModel::removeTime()
{
    // Removing a time writes a fixed one: 00:00 for a start, as addStartDate does, and 23:59 for a
    // due date, as the "Today" quick date does.
    if (m_draft.editingStart)
        m_draft.setTime(0, 0);
    else
        m_draft.setTime(23, 59);
}

int DuePickerModel::reminderSelection() const
{
    return m_draft.reminder.muted ? -1 : int(m_draft.reminder.leadMinutes);
}

void DuePickerModel::setReminderSelection(int value)
{
    // "No reminder" keeps the lead and repeat for a later choice.
    m_draft.reminder.muted = value < 0;
    if (value >= 0)
        m_draft.reminder.leadMinutes = value;
}

void DuePickerModel::addStartDate()
{
    m_draft.start = m_draft.calendar.startOfDay(m_draft.due);
    m_draft.editingStart = true;
    m_month = m_draft.editingDate();
    m_showingTimes = false;
    m_showingCustomTime = false;
}

bool DuePickerModel::presetSelected(int hour) const
{
    if (!m_draft.hasTime())
        return false;
    const auto parts = m_calendar.components(m_draft.editingDate());
    return parts && parts->hour == hour && parts->minute == 0;
}

std::vector<QString> DuePickerModel::weekdaySymbols() const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = m_calendar.locale().isEmpty() ? icu::Locale::getDefault()
                                                              : icu::Locale(m_calendar.locale().toUtf8().constData());
    const icu::DateFormatSymbols symbols(locale, status);
    std::vector<QString> names;
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString *days = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
        // ICU's list starts with an empty entry so that Sunday is 1.
        for (int32_t i = 1; i < count && names.size() < 7; ++i)
            names.push_back(QString(reinterpret_cast<const QChar *>(days[i].getBuffer()), days[i].length()));
    }
    if (names.size() != 7)
        names = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                 QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    const int first = std::clamp(m_calendar.firstWeekday(), 1, 7);
    // Sunday comes first in the list, so a first weekday of 2 rotates by one and Monday leads. The
    // clamp keeps the middle iterator inside the seven names.
    std::rotate(names.begin(), names.begin() + (first - 1), names.end());
    return names;
}

std::vector<Date> DuePickerModel::gridDays() const
{
    std::vector<Date> days;
    const auto parts = m_calendar.components(m_month);
    if (!parts)
        return days;
    const auto first = m_calendar.date(parts->year, parts->month, 1);
    if (!first)
        return days;
    const int w = m_calendar.weekday(*first);
    const int f = std::clamp(m_calendar.firstWeekday(), 1, 7);
    // Steps back to the first weekday on or before the 1st. With Monday first (f = 2), a 1st on
    // Sunday (w = 1) gives (1 - 2 + 7) % 7 = 6 days back; the + 7 avoids a negative remainder.
    const auto gridStart = m_calendar.addingDays(*first, -((w - f + 7) % 7));
    if (!gridStart)
        return days;
    // Six full weeks: up to 6 leading days and 31 of the month make 37, more than five rows hold.
    // The fixed count keeps the grid's height the same from month to month.
    days.reserve(42);
    for (int i = 0; i < 42; ++i) {
        if (const auto day = m_calendar.addingDays(*gridStart, i))
            days.push_back(*day);
    }
    return days;
}

std::vector<DuePickerModel::DayCell> DuePickerModel::gridCells(Date now) const
{
    std::vector<DayCell> cells;
    const auto shown = m_calendar.components(m_month);
    const Date edited = m_draft.editingDate();
    for (Date day : gridDays()) {
        DayCell cell{day};
        cell.selected = m_calendar.isSameDay(day, edited);
        const auto parts = m_calendar.components(day);
        cell.inMonth = shown && parts && parts->year == shown->year && parts->month == shown->month;
        cell.today = m_calendar.isSameDay(day, now);
        cells.push_back(cell);
    }
    return cells;
}

std::vector<DuePickerModel::QuickDate> DuePickerModel::quickDates(Date now) const
{
    const Date today = m_calendar.dateOnDay(now, 23, 59, 0).value_or(now);
    const Date evening = m_calendar.dateOnDay(now, 18, 0, 0).value_or(now);
    // The popover pairs these entries with its four tints by position, so their order and number
    // must change together with those arrays.
    return {
        {Strings::Tasks::today(), QStringLiteral("sun.max"), today},
        {Strings::Tasks::tomorrow(), QStringLiteral("sunrise"), taskQuickDueDate(TaskQuickDue::tomorrow, now, m_calendar)},
        {Strings::Tasks::nextWeek(), QStringLiteral("calendar.badge.clock"), taskQuickDueDate(TaskQuickDue::nextWeek, now, m_calendar)},
        {Strings::Tasks::evening(), QStringLiteral("moon"), evening},
    };
}

} // namespace ostrel
