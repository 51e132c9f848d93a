#pragma once

// Sending the quick-add row's task: the row's parse, the list and tags it resolves to in the
// view's scope, and the capture block's planned session when a time was picked for it; the new
// task goes among the rows at once where the view's list takes it. The tasks page sends through
// it and then opens the task; the Calendar page's submit is here whole. Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

class CalendarPageState;

class TaskQuickAddSubmit : public QObject {
    Q_OBJECT
public:
    // What the view adds to the row's own words.
    struct Scope {
        // The list being viewed: a task without a list of its own goes there, and only a task
        // made there joins its rows.
        std::optional<std::int64_t> listID;
        std::optional<QString> impliedTag;
        // Today: the task starts today.
        bool today = false;
        // The Calendar page: a failed create says the change is kept rather than why.
        bool calendar = false;
    };

    TaskQuickAddSubmit(const TaskWorkspacePort &workspace, TaskReadModel &reads, TaskQuickAddModel &quickAdd,
                       GregorianCalendar calendar, QObject *parent = nullptr);
    ~TaskQuickAddSubmit() override;
    // The system's zone moved: a line sent from now on counts its days there.
    void setCalendar(GregorianCalendar calendar) { m_calendar = std::move(calendar); }

    // The created task, none when nothing was made: no title, no list, a capture block that
    // cannot be planned (the text stays for the user to mend), or a failed create (the text
    // comes back unless something was typed meanwhile, and the error line says so). A queued
    // task whose outbox write fails later keeps its row; the error line says so until it is written.
    QCoro::Task<std::optional<TaskOut>> send(Scope scope);
    // The Calendar page's submit: a send in the list the task panel is scoped to (none when it
    // shows no list or the meetings' list), without a tag of its own; the capture
    // row closes with its time, the drawer's task stays open, and the reminders, the lists and
    // the rows are read again.
    QCoro::Task<> submitOnCalendar(CalendarPageState *page);

Q_SIGNALS:
    // submitOnCalendar() made the task, which is now among the rows.
    void submittedOnCalendar(const QString &taskID, std::int64_t listID);

private:
    const TaskWorkspacePort &m_workspace;
    TaskReadModel &m_reads;
    TaskQuickAddModel &m_quickAdd;
    GregorianCalendar m_calendar;
    // Something was queued here, and the last queue was the Calendar page's.
    bool m_queued = false;
    bool m_queuedOnCalendar = false;
    // The error line this shows while the outbox is unwritten.
    std::optional<QString> m_unwrittenShown;
};

} // namespace ostrel
