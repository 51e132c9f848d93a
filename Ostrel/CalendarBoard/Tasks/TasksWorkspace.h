#pragma once

// The tasks page's data port over the real pieces: the read cache, the service and the outbox.

#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"

#include <QCoro/QCoroTask>

namespace ostrel {

class OpHub;
class TaskReminderRefresh;

namespace TasksWorkspace {

// Rows of a key from the read cache with the outbox folded over them; none when absent or
// unreadable (an unreadable file is left where it is).
std::optional<std::vector<TaskOut>> cachedRows(const QString &key);
// The rows the outbox alone gives a key: its queued creations there, over an empty list.
std::vector<TaskOut> outboxRows(OpHub &hub, const QString &key);
// The task lists the read cache holds for the hub; none when absent or unreadable.
std::optional<std::vector<TaskListOut>> cachedLists(OpHub &hub);
// The read half over the read cache, the service and the outbox; the write half through the
// outbox and the saves; and both, as the tasks page takes them.
TaskReadPort liveReads();
TaskWritePort liveWrites(TaskReminderRefresh *reminders, OpHub &hub);
// The same, with the decoding on a pool thread.
QCoro::Task<std::optional<std::vector<TaskOut>>> cachedRowsOffThread(QString key);
TaskWorkspacePort live(TaskReminderRefresh *reminders);

} // namespace TasksWorkspace

} // namespace ostrel
