/*
 * Sends one new task through the workspace port and then has the read model and reminders catch
 * up, all in a single coroutine. The object is checked again after each await, and the account is
 * compared before the create and again before its result is kept. One slot holds the failed
 * attempt, so a later failure replaces an earlier one.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"

#include <QtCore/QPointer>

#include <exception>

namespace ostrel {

TaskCalendarCreate::TaskCalendarCreate(const TaskWorkspacePort &workspace, TaskReadModel &reads,
                                       std::function<std::optional<std::int64_t>()> targetListID, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_reads(reads)
    , m_targetListID(std::move(targetListID))
{
}

TaskCalendarCreate::~TaskCalendarCreate() = default;

QCoro::Task<> TaskCalendarCreate::create(QString title, Date date, std::function<void(bool)> inFlight)
{
    QPointer<TaskCalendarCreate> self(this);
    // With no owner at all the check below is false, so nothing is created and no failure is
    // recorded.
    const std::optional<QString> owner = m_workspace.owner();
    // A result that arrives for another account changes nothing but the progress.
    const auto sameAccount = [self, owner] { return self && owner && self->m_workspace.owner() == owner; };
    inFlight(true);
    if (!m_targetListID()) {
        co_await m_reads.readLists(true);
        if (!self) {
            // The callback is a by-value parameter kept in the coroutine's frame, so it can still
            // be called once the object is gone.
            inFlight(false);
            co_return;
        }
    }
    if (!sameAccount()) {
        inFlight(false);
        co_return;
    }
    // Asked again because the list read above may have supplied it.
    const std::optional<std::int64_t> list = m_targetListID();
    if (!list) {
        m_failed = Failed{title, date};
        inFlight(false);
        Q_EMIT changed();
        co_return;
    }
    TaskWritePort::NewTask task;
    task.title = title;
    task.listID = *list;
    task.dueAt = date;
    task.priority = 0;
    bool created = false;
    try {
        co_await m_workspace.createTask(task);
        created = true;
    } catch (const std::exception &) {
        // `created` stays false: the failed create is kept below for the person to retry
    }
    if (!self) {
        inFlight(false);
        co_return;
    }
    const bool current = sameAccount();
    if (!created) {
        if (current) {
            m_failed = Failed{title, date};
            Q_EMIT changed();
        }
        inFlight(false);
        co_return;
    }
    if (current)
        m_failed.reset();
    // Progress ends once the create is settled; the reads below are not part of it.
    inFlight(false);
    if (!current)
        co_return;
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    co_await m_reads.readAllTasks();
    if (self && m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
}

} // namespace ostrel

#include "moc_TaskCalendarCreate.cpp"
