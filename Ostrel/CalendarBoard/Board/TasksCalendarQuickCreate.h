#pragma once

// The tasks calendar's empty grid under the pointer: the free slot hovered, a click that places
// the chosen task, starts an event or a capture, or opens the quick-create card, and the card's
// title handed on as a new task. Owned by the calendar model, which lends it the period, the
// day's items and what else takes a click. Main thread only.

#include "Ostrel/CalendarBoard/Board/TasksCalendarInputs.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QObject>

#include <optional>

namespace ostrel::calendar {

class TasksCalendarQuickCreate : public QObject {
    Q_OBJECT
public:
    // What the grid reads of the calendar that owns it.
    struct Host {
        std::function<const Period &()> period;
        std::function<DayItems(int dayIndex)> itemsOfDay;
        // The planning the grid works with; none on the plain calendar.
        std::function<CalendarPlanningModel *()> planning;
        std::function<double()> hourHeight;
        std::function<bool()> taskSelected;
        // A selected event or an event's new time under review takes the click.
        std::function<bool()> eventTakesClick;
        // A task carried from the panel holds the hover.
        std::function<bool()> carriesPanelTask;
        std::function<bool()> creatingTask;
        // The day a draft of no shown day is dated.
        std::function<Date()> anchorDate;
        std::function<void()> changed;
    };

    TasksCalendarQuickCreate(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks, Host host,
                             QObject *parent = nullptr);

    std::optional<GridSlot> hoverSlot() const { return m_slot; }
    std::optional<GridSlot> lastComputedSlot() const { return m_lastComputed; }
    // Whether a slot is shown or was last computed.
    bool hovering() const { return m_slot || m_lastComputed; }
    std::size_t occupancyTests() const { return m_occupancyTests; }
    void setSlot(std::optional<GridSlot> slot);
    void clearSlotHover();
    void gridHoverMoved(double x, double y, double dayWidth);
    void gridHoverEnded();
    void gridClicked(double x, double y, double dayWidth);

    const std::optional<CreationDraft> &creationDraft() const { return m_creationDraft; }
    const QString &creationTitle() const { return m_creationTitle; }
    void setCreationTitle(const QString &title);
    Date creationDate(const CreationDraft &draft);
    bool canSubmitCreation() const;
    void submitCreation();
    void cancelCreation();
    // The card closes without a notice (another period, the calendar out of use).
    void closeCard() { m_creationDraft.reset(); }

Q_SIGNALS:
    // Only the hovered slot changed.
    void slotChanged();

private:
    GregorianCalendar calendar() const { return m_env.calendar(); }

    const TasksCalendarEnvironment &m_env;
    const TasksCalendarCallbacks &m_callbacks;
    Host m_host;
    std::optional<GridSlot> m_slot;
    std::optional<GridSlot> m_lastComputed;
    std::size_t m_occupancyTests = 0;
    std::optional<CreationDraft> m_creationDraft;
    QString m_creationTitle;
};

} // namespace ostrel::calendar
