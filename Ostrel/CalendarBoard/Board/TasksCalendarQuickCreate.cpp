/*
 * Turns pointer moves and clicks on the calendar grid into a hovered free slot, a draft task or a
 * call to one of the callbacks. Hovering offers a slot only where nothing lies; a click opens a
 * draft there, or in planning mode hands the time straight to a callback. The draft holds a day
 * index and minute, and only submitting turns them into a date, against the period shown at that
 * moment. Selection, planning state and the day's items are asked of the host each time.
 */
#include "Ostrel/CalendarBoard/Board/TasksCalendarQuickCreate.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace ostrel::calendar {

namespace {

// Only spaces and tabs go; line breaks stay, unlike with QString::trimmed. Text made of blanks
// alone gives an empty string, which is how a blank title is recognised.
QString trimmedSpacesAndTabs(const QString &text)
{
    int start = 0;
    int end = int(text.size());
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TasksCalendarQuickCreate::TasksCalendarQuickCreate(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks,
                                                   Host host, QObject *parent)
    : QObject(parent), m_env(env), m_callbacks(callbacks), m_host(std::move(host))
{
}

void TasksCalendarQuickCreate::setSlot(std::optional<GridSlot> slot)
{
    if (m_slot == slot)
        return;
    m_slot = slot;
    Q_EMIT slotChanged();
}

// The last computed slot goes too; otherwise the next move over the same slot would count as
// unchanged and show nothing.
void TasksCalendarQuickCreate::clearSlotHover()
{
    m_lastComputed.reset();
    setSlot(std::nullopt);
}

void TasksCalendarQuickCreate::gridHoverMoved(double x, double y, double dayWidth)
{
    if (m_host.carriesPanelTask())
        return;
    std::optional<GridSlot> candidate;
    // No slot is offered in the gutter, while a draft is open, or when a task is selected outside
    // planning, where a click only deselects.
    if (!(x <= grid::gutter) && !m_creationDraft && !(m_host.taskSelected() && !m_host.planning())) {
        const int day = calendarDayIndex(int(m_host.period().days.size()), x - grid::gutter, dayWidth);
        candidate = GridSlot{day, emptyGridMinute(y, m_host.hourHeight())};
    }
    // Moves within one slot end here, so the occupancy test runs once per slot entered and not
    // once per mouse event. An occupied slot is remembered as well, though none is shown.
    if (candidate == m_lastComputed)
        return;
    m_lastComputed = candidate;
    std::optional<GridSlot> shown;
    if (candidate) {
        ++m_occupancyTests;
        if (isSlotFree(m_host.itemsOfDay(candidate->day), candidate->minute, calendar()))
            shown = candidate;
    }
    setSlot(shown);
}

void TasksCalendarQuickCreate::gridHoverEnded()
{
    // Both are tested: over an occupied slot the computed one is set while the shown one is empty.
    if (!m_lastComputed && !m_slot)
        return;
    clearSlotHover();
}

void TasksCalendarQuickCreate::gridClicked(double x, double y, double dayWidth)
{
    // A selected event or a new time under review takes the click: nothing is created.
    if (m_host.eventTakesClick())
        return;
    if (m_host.taskSelected() && !m_host.planning()) {
        if (m_callbacks.onDeselect)
            m_callbacks.onDeselect();
        return;
    }
    if (x <= grid::gutter)
        return;
    const Period &period = m_host.period();
    if (period.days.empty())
        return;
    const int index = calendarDayIndex(int(period.days.size()), x - grid::gutter, dayWidth);
    const GregorianCalendar cal = calendar();
    const DayItems items = m_host.itemsOfDay(index);
    const std::vector<CalendarMath::Block> blocks = dayLayoutBlocks(items, cal);
    const QHash<QString, CalendarMath::Lane> lanes = CalendarMath::lanes(blocks);
    // Position inside the day's column: with columns 100 wide and index 2, a point 250 past the
    // gutter becomes 50.
    const QPointF local(x - grid::gutter - index * dayWidth, y);
    for (const CalendarMath::Block &block : blocks) {
        const auto lane = lanes.contains(block.id) ? std::optional(lanes.value(block.id)) : std::nullopt;
        if (itemFrame(int(block.start), int(block.end), lane, dayWidth, m_host.hourHeight()).contains(local))
            return;   // the click belongs to the item
    }
    const int minute = emptyGridMinute(y, m_host.hourHeight());
    if (m_host.planning()) {
        const Date date = CalendarMath::dateOnDay(period.days[std::size_t(index)], minute, cal);
        // A true result means the task was placed and ends the click. On false, or without that
        // callback, the time goes to event creation, and to capture only if that is not set
        // either.
        if (m_callbacks.onPlaceTask && m_callbacks.onPlaceTask(date)) {
            m_creationDraft.reset();
            m_host.changed();
        } else if (m_callbacks.onCreateEvent) {
            m_callbacks.onCreateEvent(date);
        } else if (m_callbacks.onStartCapture) {
            m_callbacks.onStartCapture(date);
        }
        return;
    }
    // Without a way to create the task the card would only swallow what is typed: none opens.
    if (!m_callbacks.onCreateTask)
        return;
    // A click elsewhere while a draft is open moves it and keeps the typed title; only a fresh
    // draft starts empty.
    if (!m_creationDraft)
        m_creationTitle.clear();
    m_creationDraft = CreationDraft{QUuid::createUuid(), index, minute};
    clearSlotHover();
    m_host.changed();
}

void TasksCalendarQuickCreate::setCreationTitle(const QString &title)
{
    m_creationTitle = title;
}

// The day is clamped to the period: in a week of seven, day 9 gives index 6 and day -1 gives 0. An
// empty period falls back to the anchor date.
Date TasksCalendarQuickCreate::creationDate(const CreationDraft &draft)
{
    const Period &period = m_host.period();
    const std::size_t index = std::min<std::size_t>(std::size_t(std::max(draft.day, 0)), period.days.empty() ? 0 : period.days.size() - 1);
    if (period.days.empty())
        return m_host.anchorDate();
    return CalendarMath::dateOnDay(period.days[index], draft.minute, calendar());
}

// Tests the same conditions as submitCreation, apart from the draft itself.
bool TasksCalendarQuickCreate::canSubmitCreation() const
{
    return !m_host.creatingTask() && !trimmedSpacesAndTabs(m_creationTitle).isEmpty() && m_callbacks.onCreateTask;
}

void TasksCalendarQuickCreate::submitCreation()
{
    if (!m_creationDraft)
        return;
    const QString title = trimmedSpacesAndTabs(m_creationTitle);
    if (m_host.creatingTask() || title.isEmpty() || !m_callbacks.onCreateTask)
        return;
    // A draft left over from another period names no day of this one: nothing is created.
    if (std::size_t(m_creationDraft->day) >= m_host.period().days.size()) {
        // A negative day also ends here, since it becomes a huge number as size_t.
        m_creationDraft.reset();
        m_host.changed();
        return;
    }
    const Date date = creationDate(*m_creationDraft);
    // Cleared before the callback runs, so a second submit from inside it finds no draft and
    // cannot create the task twice.
    m_creationDraft.reset();
    m_creationTitle.clear();
    m_callbacks.onCreateTask(title, date);
    m_host.changed();
}

// The title may stay behind; gridClicked empties it when the next draft opens.
void TasksCalendarQuickCreate::cancelCreation()
{
    if (!m_creationDraft)
        return;
    m_creationDraft.reset();
    m_host.changed();
}

} // namespace ostrel::calendar

#include "moc_TasksCalendarQuickCreate.cpp"
