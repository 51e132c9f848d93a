#pragma once

// The tasks page's work-session commands: a task dropped on the calendar or placed at a time
// becomes a planned session (or moves the one it has), session blocks dragged, resized or removed
// on the calendar go through the guarded session edits, and each outcome is a notice of the page,
// most with an Undo. The placement bar is open while `placement()` holds a draft. Main thread.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
#include "Ostrel/CalendarBoard/Board/CalendarViewMode.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ostrel::calendar {
class CalendarPlanningModel;
}

namespace ostrel {

class TaskCalendarPlanning : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString text;
        QString symbol;
        std::optional<QString> taskID;
        // Present: the notice offers "Undo".
        std::function<void()> undo;
    };
    struct Services {
        calendar::CalendarPlanningModel *planning = nullptr;
        // Scope, session reads and the two kinds of edit.
        calendar::CalendarSessionEditing editing;
        // Queues a new session of the task with its client id; throws the queue's failure.
        std::function<WorkSessionOut(const QString &taskID, const WorkSessionDraft &timing, const QString &clientID)> create;
        std::function<std::vector<TaskOut>()> tasks;
        // The calendar events of the period on screen.
        std::function<std::vector<calendar::TaskCalendarEvent>()> events;
        std::function<calendar::CalendarViewMode()> mode;
        std::function<QString()> serverURL;
        std::function<std::optional<QString>()> accountID;
        std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
        std::function<Date()> now = [] { return Date::now(); };
        std::function<void(Notice)> notify;
    };

    explicit TaskCalendarPlanning(Services services, QObject *parent = nullptr);

    // Points the calendar's drop, session edit, session editor and removal actions here.
    void install(calendar::TasksCalendarModel::Callbacks &callbacks);

    const std::optional<calendar::CalendarPlacementDraft> &placement() const { return m_placement; }
    // The bar's own writes: dropped once the placement was closed, so a closing bar never reopens.
    void writePlacementDraft(calendar::CalendarPlacementDraft draft);
    void cancelPlacement();
    // Opens the bar on a draft made elsewhere (the Calendar page's "Schedule"); nothing for a
    // task that is missing or done, or while planning cannot schedule.
    void openPlacement(calendar::CalendarPlacementDraft draft);
    // A placement whose task is gone or done is given up; true when it was.
    bool dropPlacementOfClosedTask();

    bool dropTaskOnCalendar(const calendar::CalendarTaskTransfer &transfer, Date at);
    void placeTask(const QString &taskID, Date start, std::optional<int> minutes, bool acceptingConflicts,
                   std::optional<std::vector<calendar::TaskCalendarEvent>> events = std::nullopt);
    calendar::CalendarPlacementDraft placementDraft(const TaskOut &task, Date at, const QString &scope) const;

    void applySessionEdit(const calendar::CalendarSessionEditIntent &intent, const std::set<QString> &acceptedConflicts,
                          bool offersUndo, bool ignoresEventOverlap,
                          std::optional<std::vector<calendar::TaskCalendarEvent>> events = std::nullopt);
    void openSessionEditor(const WorkSessionOut &session);
    // The day review's "Schedule": the bar on a move of the task's next planned session keeping
    // its length, else on a new 30-minute placement at the day's first free time from 09:00.
    bool scheduleTask(const QString &taskID, Date day, const std::vector<calendar::TaskCalendarEvent> &dayEvents);
    void openPlacementEditor(const calendar::CalendarSessionEditIntent &intent, bool failed);

    void removeWorkSession(const QString &sessionID, bool undoable);
    void restoreRemovedSession(const calendar::CalendarSessionRemoval &removal);
    void undoSessionEdit(const calendar::CalendarSessionUndo &undo);

    // The bar's submit with the events of the draft's days; none while they are still loading or
    // were loaded for another draft. Incomplete events hold the submit until the user accepts.
    struct Availability {
        std::vector<calendar::TaskCalendarEvent> events;
        bool complete = false;
    };
    void submitPlacement(const calendar::CalendarPlacementDraft &draft, const std::optional<Availability> &availability);

    // A new task's time block captured on the calendar: its planned session, with the conflicts
    // the user accepted as overrides; none when scheduling is unavailable, or when a planned
    // session overlaps it, it ends after `due` or a busy event overlaps it and the user did not
    // accept that. Nothing is checked against the task's start: the task does not exist yet.
    std::optional<WorkSessionDraft> newTaskBlock(Date start, int minutes, bool acceptingConflicts, std::optional<Date> due) const;
    // What such a block collides with, as the capture shows it: the session codes and
    // "calendar_overlap" for a busy event.
    std::set<QString> newTaskBlockConflicts(Date start, int minutes, std::optional<Date> due) const;
    // After a task was queued with a block: planning is read again so that the session shows.
    void reloadPlanning() { reload(); }

Q_SIGNALS:
    void placementChanged();

private:
    void setPlacement(std::optional<calendar::CalendarPlacementDraft> draft);
    std::optional<TaskOut> task(const QString &id, bool openOnly) const;
    bool canSchedule() const;
    std::vector<WorkSessionOut> sessions() const;
    void reload();
    QString systemZone() const;

    Services m_services;
    std::optional<calendar::CalendarPlacementDraft> m_placement;
};

} // namespace ostrel
