#pragma once

// An event picked in search, on the tasks calendar: the calendar moves to its day, shows it before
// the stores have read it (the snapshot), scrolls the grid to its hour and then clears the
// request. A selection made under another account, or while the calendar is out of use, waits
// untouched; one whose calendar can no longer be read goes. Owned by the calendar model, which
// lends it the period's moves and the sources. Main thread only.

#include "Ostrel/CalendarBoard/Board/TasksCalendarInputs.h"
#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <cstdint>
#include <optional>

namespace ostrel::calendar {

class TasksCalendarSearchReveal : public QObject {
    Q_OBJECT
public:
    // What the reveal reads and moves of the calendar that owns it.
    struct Host {
        std::function<bool()> active;
        std::function<bool()> standalone;
        std::function<CalendarViewMode()> viewMode;
        std::function<void(CalendarViewMode)> setViewMode;
        std::function<void(Date)> setAnchorDate;
        std::function<double()> hourHeight;
        // Whether the desktop calendar of this id is read.
        std::function<bool(const QString &calendarID)> watches;
        // Whether the store has read the event's time again, after `since`, without it.
        std::function<bool(const TaskCalendarEvent &event, Date since)> confirmsRemoval;
        // The selected event occurrence goes with the snapshot; without a notice.
        std::function<void()> clearEventSelection;
        std::function<void()> changed;
    };

    TasksCalendarSearchReveal(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks, Host host,
                              QObject *parent = nullptr);

    void setSearchSnapshot(std::optional<CalendarSearchSelection> snapshot);
    bool hasSearchSnapshot() const { return m_searchSnapshot.has_value(); }
    const std::optional<CalendarSearchSelection> &searchSnapshot() const { return m_searchSnapshot; }
    void setSearchSelection(std::optional<CalendarSearchSelection> selection);
    const std::optional<CalendarSearchSelection> &searchSelection() const { return m_searchSelection; }
    // Where the time grid is asked to scroll, once per id.
    struct GridScrollRequest {
        QUuid id;
        double offset = 0;
    };
    const std::optional<GridScrollRequest> &gridScrollRequest() const { return m_gridScrollRequest; }

    // Moves the calendar to the selection, when it is ours and the calendar is in use.
    void revealSearchSelection();
    // A searched event deleted elsewhere goes once the store has read its time again without it.
    void dropStaleSearchSnapshot();
    // Access to the desktop's calendars went: a searched event of theirs can no longer be shown.
    void pruneSearchSelection();
    // Without a notice.
    void forgetSnapshot() { m_searchSnapshot.reset(); }
    void forgetSelection() { m_searchSelection.reset(); }

private:
    bool searchSelectionIsOurs() const;
    bool searchEventVisible(const TaskCalendarEvent &event) const;
    void finishSearchReveal(std::uint64_t run);

    const TasksCalendarEnvironment &m_env;
    const TasksCalendarCallbacks &m_callbacks;
    Host m_host;
    std::optional<CalendarSearchSelection> m_searchSnapshot;
    Date m_searchSnapshotObservedAt;
    std::optional<CalendarSearchSelection> m_searchSelection;
    std::optional<GridScrollRequest> m_gridScrollRequest;
    std::uint64_t m_revealRun = 0;
};

} // namespace ostrel::calendar
