#include "Ostrel/CalendarBoard/Board/TasksCalendarSearchReveal.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace ostrel::calendar {

TasksCalendarSearchReveal::TasksCalendarSearchReveal(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks,
                                                     Host host, QObject *parent)
    : QObject(parent), m_env(env), m_callbacks(callbacks), m_host(std::move(host))
{
}

void TasksCalendarSearchReveal::setSearchSnapshot(std::optional<CalendarSearchSelection> snapshot)
{
    m_searchSnapshot = std::move(snapshot);
    m_searchSnapshotObservedAt = m_env.now();
    m_host.changed();
}

void TasksCalendarSearchReveal::dropStaleSearchSnapshot()
{
    // A searched event deleted elsewhere goes once the store has read its time again without it.
    if (m_searchSnapshot && m_host.confirmsRemoval(m_searchSnapshot->event, m_searchSnapshotObservedAt)) {
        m_searchSnapshot.reset();
        m_host.clearEventSelection();
    }
}

void TasksCalendarSearchReveal::setSearchSelection(std::optional<CalendarSearchSelection> selection)
{
    m_searchSelection = std::move(selection);
    revealSearchSelection();
}

bool TasksCalendarSearchReveal::searchSelectionIsOurs() const
{
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    return m_searchSelection && owner && m_searchSelection->owner == owner;
}

bool TasksCalendarSearchReveal::searchEventVisible(const TaskCalendarEvent &event) const
{
    if (event.macCalendarID)
        return m_host.watches(*event.macCalendarID);
    return !event.id.startsWith(QLatin1String("mac:"));
}

void TasksCalendarSearchReveal::pruneSearchSelection()
{
    // Access to the desktop's calendars went: a searched event of theirs can no longer be shown.
    if (m_searchSnapshot && !searchEventVisible(m_searchSnapshot->event)) {
        m_searchSnapshot.reset();
        m_host.clearEventSelection();
    }
    if (m_searchSelection && !searchEventVisible(m_searchSelection->event))
        m_searchSelection.reset();
}

void TasksCalendarSearchReveal::revealSearchSelection()
{
    // A new selection or a change of activity overtakes a reveal waiting for its second step.
    const std::uint64_t run = ++m_revealRun;
    if (!m_host.active() || !m_searchSelection)
        return;
    // Another account's pick, one made before a sign-out, or one of an unread calendar goes unshown.
    if (!searchSelectionIsOurs() || !searchEventVisible(m_searchSelection->event)) {
        m_searchSelection.reset();
        m_host.changed();
        return;
    }
    const CalendarSearchSelection selection = *m_searchSelection;
    if (m_callbacks.onRevealSearchedEvent) {
        m_callbacks.onRevealSearchedEvent();
        if (run != m_revealRun || !m_searchSelection)
            return;
    }
    m_host.setAnchorDate(selection.event.startDate);
    if (run != m_revealRun)
        return;
    if (m_host.standalone() && m_host.viewMode() != CalendarViewMode::day) {
        // The day opens first; the mode change reveals it.
        if (m_callbacks.onChangeViewMode)
            m_callbacks.onChangeViewMode(CalendarViewMode::day);
        else
            m_host.setViewMode(CalendarViewMode::day);
        return;
    }
    m_searchSnapshot = selection;
    m_searchSnapshotObservedAt = m_env.now();
    m_host.changed();
    QTimer::singleShot(0, this, [this, run] { finishSearchReveal(run); });
}

void TasksCalendarSearchReveal::finishSearchReveal(std::uint64_t run)
{
    if (run != m_revealRun || !m_searchSelection || !searchSelectionIsOurs() || !searchEventVisible(m_searchSelection->event))
        return;
    const TaskCalendarEvent &event = m_searchSelection->event;
    if (!event.isAllDay) {
        // The event's hour lands one hour below the top.
        const auto parts = m_env.calendar().components(event.startDate);
        const int hour = parts ? parts->hour : 0;
        m_gridScrollRequest = GridScrollRequest{QUuid::createUuid(), std::max(0.0, m_host.hourHeight() * (hour - 1))};
    }
    m_searchSelection.reset();
    m_host.changed();
}

} // namespace ostrel::calendar

#include "moc_TasksCalendarSearchReveal.cpp"
