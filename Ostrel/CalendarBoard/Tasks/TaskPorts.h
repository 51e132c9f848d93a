#pragma once

// The tasks section's data port in its two halves: what the reads take from the read cache, the
// service and the outbox, and what the commands send. The tasks page takes both as one
// Workspace; each half alone runs the part of the page that needs only it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskReminder.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class TaskRecordPool;

struct TaskReadPort {
    std::function<std::optional<QString>()> owner;
    // The sign-in in force (none while signed out). It stays while the owner is learnt after a
    // start, so a command made before that still belongs to the account of its sign-in.
    std::function<std::optional<QString>()> session;
    std::function<std::optional<std::vector<TaskOut>>(const QString &key)> cachedRows;
    // The same rows decoded off the window's thread; the Calendar page shows its board
    // meanwhile. Without it, cachedRows serves.
    std::function<QCoro::Task<std::optional<std::vector<TaskOut>>>(QString key)> cachedRowsOffThread;
    std::function<std::optional<std::vector<TaskListOut>>()> cachedLists;
    std::function<QCoro::Task<std::vector<TaskOut>>(std::optional<QString> listID)> fetchRows;
    std::function<QCoro::Task<std::vector<TaskListOut>>()> fetchLists;
    // Completed tasks of a list older than the cursor (its raw completion text and id).
    std::function<QCoro::Task<std::vector<TaskOut>>(QString listID, QString doneBefore, QString doneBeforeID)> fetchMoreDone;
    // Tasks whose creation still waits in the outbox.
    std::function<QSet<QString>()> pendingTaskIDs;
    // The rows of a key folded from the outbox alone, for a key the read cache holds nothing of
    // (Today at a first start, a list never read): the tasks waiting to be created there.
    std::function<std::vector<TaskOut>(const QString &key)> fromOutbox;
    std::function<void(const std::vector<TaskOut> &)> adoptBaseVersions;
    std::function<std::int64_t()> outboxGeneration;
    // Calls `changed` (while `receiver` lives) each time the outbox starts a new generation.
    std::function<void(QObject *receiver, std::function<void()> changed)> observeOutboxGeneration;
    // With the generation, what tells the Calendar page that a read made moments ago would answer
    // the same: the outbox's queued changes, the read cache's revision of a kind, and whether a
    // task's notes still wait to be saved.
    std::function<std::int64_t()> mutationRevision;
    std::function<ReadCache::Revision(ReadCache::Kind)> cacheRevision;
    std::function<bool(QString taskID)> pendingDetail;
    // Waits (at most the milliseconds given) for the task's notes to be saved, so that a read after
    // them answers with the saved notes' version.
    std::function<QCoro::Task<>(QString taskID, int timeoutMs)> waitForDetailSave;
    std::function<Date()> now;
    // The task as the outbox's cached lists hold it now.
    std::function<std::optional<TaskOut>(QString id)> cachedTask;
    // Whether the task has a work session that starts at or after the time.
    std::function<bool(QString taskID, Date from)> hasFutureWorkSession;
    // The Calendar page's follow-ups: where a meeting series' open action items are read, the
    // signed-in user they are read for, and the tasks the outbox still holds for meetings.
    std::optional<MeetingSeriesStore::Environment> followUpSeries;
    std::function<std::optional<QString>()> accountUserID;
    std::function<std::vector<TaskOut>(const QSet<QString> &meetingIDs)> queuedMeetingTasks;
    // Shared by every reader of all the account's tasks, so that they hold one list of them.
    std::shared_ptr<TaskRecordPool> records;
};

struct TaskWritePort {
    struct NewTask {
        QString title;
        std::int64_t listID = 0;
        std::optional<Date> dueAt;
        std::optional<Date> deferUntil;
        std::optional<std::int64_t> priority;
        std::optional<QString> recurrence;
        QStringList tags;
    };
    std::function<QCoro::Task<TaskOut>(NewTask)> createTask;
    // Queues a new task in the outbox and gives it as the local change shows it, before any
    // request is sent or the outbox is written; throws when it cannot be queued.
    std::function<TaskOut(NewTask)> queueTask;
    // Tells `told`, while `context` lives, what to say each time the outbox could not be written
    // (what queueTask queued stays queued and the write is tried again), and none once it is.
    std::function<void(QObject *context, std::function<void(std::optional<QString> failure)> told)> watchQueuedWrites;
    std::function<QCoro::Task<TaskListOut>(QString name, QString icon, std::optional<QString> color)> createList;
    std::function<QCoro::Task<>(std::int64_t id, nlohmann::ordered_json fields)> patchList;
    std::function<QCoro::Task<>(std::int64_t id, QString name)> renameList;
    std::function<QCoro::Task<>(std::int64_t id)> deleteList;
    std::function<QCoro::Task<>(QString from, std::optional<QString> to)> changeTag;
    std::function<QCoro::Task<std::optional<TaskOut>>(QString id, nlohmann::ordered_json fields)> patchTask;
    std::function<void(bool force)> refreshReminders;
    std::function<QCoro::Task<>(QString id)> deleteTask;
    std::function<QCoro::Task<>(QStringList ids, bool today)> reorderTasks;
    // A copy of the task (title, list, due, priority, tags and notes) as a new top-level task.
    std::function<QCoro::Task<>(TaskOut source)> duplicateTask;
    std::function<void(QString from, QString to)> moveReminder;
    // The task's reminder kept on this computer; none (or the default) removes it.
    std::function<std::optional<TaskReminder>(QString taskID)> reminder;
    std::function<void(QString taskID, std::optional<TaskReminder> reminder)> setReminder;
    // Queues the creation of a row's draft under its own id, after the task it was added below.
    std::function<QCoro::Task<TaskOut>(TaskOut draft, std::optional<QString> insertAfter)> createDraft;
    // Saves a task's notes as its detail document (written to disk first, sent when it can be).
    std::function<bool(QString taskID, QString notes)> saveNotes;
    // The deletion window's wait (a timer unless a test hands its own).
    std::function<QCoro::Task<>(double seconds)> sleep;
    // Queues a new task with its first planned session through the outbox; throws when it
    // cannot (an empty title, an invalid block, an unwritable outbox).
    std::function<TaskOut(NewTask task, WorkSessionDraft session)> queueTaskWithSession;
};

// Both halves, as the tasks page takes them.
struct TaskWorkspacePort : TaskReadPort, TaskWritePort {};

} // namespace ostrel
