#pragma once

// The details of the event chosen on a calendar, as both calendars show them: a click on an
// event, or a search hit of this account on the day shown, opens them; closing them ends the
// selection and the hit. Edit and cancel go to the calendar view's own sheets.

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace ostrel::calendar {

// What an event's details offer for its meeting, from the window: taking notes (when the event
// can be recorded), planning the series' follow-ups (when its meeting is known) and "Open in
// Meetings" (when the event has an upcoming-meeting form). A missing action is not offered.
struct EventMeetingActions {
    std::function<void(const TaskCalendarEvent &)> takeNotes;
    std::function<bool()> canTakeNotes;
    std::function<void(const QString &seriesID, const QString &title)> planFollowUps;
    // Opens the meeting scheduled for an event among the upcoming meetings.
    std::function<void(const UpcomingEvent &)> openScheduledMeeting;
};

class CalendarEventDetailsHost : public QObject {
    Q_OBJECT
public:
    // Where the details go: `show` takes the new panel (it replaces an earlier one), `close`
    // lets the shown one go. With `followsSelection` the panel also closes when the selection
    // and the hit end elsewhere (a popover's rule); without, only its own close ends it.
    struct Panel {
        std::function<void(QWidget *)> show;
        std::function<void()> close;
        bool followsSelection = false;
    };
    CalendarEventDetailsHost(TasksCalendarModel *model, std::function<std::optional<QString>()> owner, Panel panel,
                             QWidget *panelParent);

    void setMeetingActions(EventMeetingActions actions) { m_meeting = std::move(actions); }
    const EventMeetingActions &meetingActions() const { return m_meeting; }
    // The details of one event, with its edit, cancel, reply and meeting actions.
    void open(const TaskCalendarEvent &event);
    // Chooses the event as drawn on `day` and opens its details as a click would, also while the
    // period shown does not hold it.
    void choose(const TaskCalendarEvent &event, Date day);

private:
    void follow();
    void closeAndClear();
    std::optional<TaskCalendarEvent> searchedEventShown() const;

    TasksCalendarModel *m_model = nullptr;
    std::function<std::optional<QString>()> m_owner;
    Panel m_panel;
    QPointer<QWidget> m_panelParent;
    EventMeetingActions m_meeting;
    std::optional<QString> m_openedSelection;
    // The event the open details were made for.
    std::optional<TaskCalendarEvent> m_shownEvent;
    // The event last chosen through choose(), for a selection the period does not hold.
    std::optional<TaskCalendarEvent> m_chosenEvent;
    bool m_open = false;
};

} // namespace ostrel::calendar
