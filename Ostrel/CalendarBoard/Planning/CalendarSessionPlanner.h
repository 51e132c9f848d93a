#pragma once

// Planning work sessions from the calendar: a task dropped on the grid or on a day opens the
// placement bar at that time and its submit queues a new session; a session dragged on the grid,
// given a new time or removed goes through the guarded session edits, with an undo offered in a
// notice under the calendar. The planning model is reloaded after every write. Main thread only.

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel::calendar {

class CalendarPlanningModel;

struct CalendarPlanningServices {
    CalendarPlanningModel *planning = nullptr;
    CalendarSessionEditing editing;
    // Queues a new work session of the task; throws the store's failure.
    std::function<WorkSessionOut(const QString &taskID, const WorkSessionDraft &timing)> create;
    std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
    std::function<Date()> now = [] { return Date::now(); };
};

class CalendarSessionPlanner : public QWidget {
    Q_OBJECT
public:
    CalendarSessionPlanner(TasksCalendarModel &model, CalendarPlanningServices services, QWidget *parent = nullptr);

    // Points the model's drop, session edit, session editor and removal callbacks here.
    void install(TasksCalendarModel::Callbacks &callbacks);

    bool placeTask(const CalendarTaskTransfer &transfer, Date start);
    void editSession(const CalendarSessionEditIntent &intent);
    void openSessionEditor(const WorkSessionOut &session);
    void removeSession(const QString &sessionID);
    // The placement bar for a task of the day review: a move of its next planned session keeping
    // its length, else a new 30-minute placement at the day's first free time from 09:00.
    bool scheduleTask(const QString &taskID, Date day, const std::vector<TaskCalendarEvent> &dayEvents);
    // The placement bar on a draft the host made (a task planned from its row or the review);
    // false when the draft's task is not on the calendar.
    bool openPlacement(CalendarPlacementDraft draft);
    void closePlacement();
    // A change made elsewhere that the notice offers to put back.
    void offerUndo(const QString &text, std::function<void()> undo);
    // Puts back the last edit or removal offered in the notice.
    void undo();

    // Where an opened bar shows: above the board unless a host presents it (the Calendar page
    // puts it in a sheet). The host is handed each new bar; the bar's going is placementClosed.
    void setBarHost(std::function<void(CalendarPlacementBar *bar)> host) { m_barHost = std::move(host); }

    CalendarPlacementBarModel *barModel() const { return m_barModel; }
    CalendarPlacementBar *bar() const { return m_bar; }
    std::optional<QString> noticeText() const;
    bool offersUndo() const { return !std::holds_alternative<std::monostate>(m_undo); }

Q_SIGNALS:
    // The bar opened on a draft, and the bar went (submitted, cancelled or replaced).
    void placementOpened(const ostrel::calendar::CalendarPlacementDraft &draft);
    void placementClosed();

private:
    void openBar(CalendarPlacementDraft draft, const TaskOut &task);
    void closeBar();
    void refreshBarInputs();
    void submitBar();
    CalendarPlacementInputs inputsFor(const TaskOut &task, bool canSchedule);
    std::optional<TaskOut> taskOf(const QString &taskID) const;
    bool canSchedule() const;
    std::vector<WorkSessionOut> sessions() const;
    void showNotice(const QString &text, bool undoable);
    void reload();
    QString systemZone() const;

    TasksCalendarModel &m_model;
    CalendarPlanningServices m_services;
    QVBoxLayout *m_layout;
    QPointer<CalendarPlacementBarModel> m_barModel;
    QPointer<CalendarPlacementBar> m_bar;
    std::function<void(CalendarPlacementBar *bar)> m_barHost;
    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_undoButton;
    std::variant<std::monostate, CalendarSessionUndo, CalendarSessionRemoval, std::function<void()>> m_undo;
};

} // namespace ostrel::calendar
