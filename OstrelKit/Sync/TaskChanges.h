#pragma once

// The hub's entry points for tasks and task lists, the task lists as the pages read them (the
// unsent changes laid over the cache) and the work sessions task answers carry. Owned by the hub
// and sharing its lifetime; every change goes through the hub's queue and live path.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class OpHub;
struct TaskListOut;
struct TaskOut;
struct WorkSessionOut;

class TaskChanges {
public:
    explicit TaskChanges(OpHub &hub) : m_hub(hub) {}
    TaskChanges(const TaskChanges &) = delete;
    TaskChanges &operator=(const TaskChanges &) = delete;

    TaskOut createMeetingTask(const QString &title, std::int64_t listID, const QString &meetingID,
                              const QString &meetingTitle, std::optional<Date> due, std::int64_t priority,
                              const std::optional<QString> &insertAfter, const QString &id);
    TaskOut createQuickTask(const QString &title, std::int64_t listID, std::optional<Date> due,
                            std::optional<Date> deferUntil, std::optional<std::int64_t> priority,
                            const std::optional<QString> &recurrence, const QStringList &tags);
    QCoro::Task<TaskOut> createTask(QString title, std::int64_t listID, std::optional<Date> due,
                                    std::optional<Date> deferUntil, std::optional<QString> parentID,
                                    std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                    std::optional<QStringList> tags, std::optional<QString> insertAfter, QString id,
                                    std::optional<QString> meetingID);
    QCoro::Task<std::optional<TaskOut>> patchTask(QString id, OpFields fields);
    enum class DeleteAcceptance { delivered, queued };
    QCoro::Task<DeleteAcceptance> deleteTask(QString id);
    QCoro::Task<> changeTaskTag(QString from, std::optional<QString> to);
    std::optional<TaskOut> cachedTask(const QString &id) const;

    QCoro::Task<TaskListOut> createTaskList(QString name, QString icon, std::optional<QString> color);
    QCoro::Task<> patchTaskList(std::int64_t id, OpFields fields);
    QCoro::Task<> deleteTaskList(std::int64_t id);
    // A negative id for a list made here, distinct from every earlier one of this run.
    std::int64_t newTemporaryListID();

    QCoro::Task<> reorderTasks(QStringList ids, bool today);
    // The one-by-one form of a reorder, for a service without the reorder route.
    QCoro::Task<> sendReorder(QStringList ids, bool today);

    // Work sessions a task answer carries, stored under the scope that was current when sent.
    void storeWorkSessionChanges(const TaskOut &task, const std::optional<QString> &scope);
    // After a task deletion was accepted: its queued session changes, failure records and cached sessions go.
    void forgetWorkSessions(const QString &taskID);
    // The work-session store's check and cache form (installed by the planning side).
    struct WorkSessionCodec {
        std::function<void(const WorkSessionOut &session, const QString &taskID)> validate;
        std::function<QByteArray(const WorkSessionOut &session)> encode;
    };
    void setWorkSessionCodec(WorkSessionCodec codec) { m_workSessionCodec = std::move(codec); }

    // --- cached task lists as the pages see them: the unsent changes laid over them ---
    std::vector<TaskOut> allTasks();
    std::vector<TaskOut> todayTasks();
    // One meeting's cached tasks with the pending ops folded in.
    std::vector<TaskOut> meetingTasks(const QString &meetingID);
    // The tasks of those meetings whose create has not reached the service yet.
    std::vector<TaskOut> tasks(const QSet<QString> &forMeeting);

private:
    OpHub &m_hub;
    WorkSessionCodec m_workSessionCodec;
    std::int64_t m_lastTemporaryListID = 0;
};

} // namespace ostrel
