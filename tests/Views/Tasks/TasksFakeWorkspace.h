#pragma once

// A tasks page workspace over memory: cached rows and lists, service answers, a failure to inject.

#include "Ostrel/Tasks/TasksPageModel.h"
#include "TaskFixtures.h"

#include <map>

namespace ostrel::test {

struct FakeService {
    std::map<QString, std::vector<TaskOut>> cached;     // read cache by key
    std::optional<std::vector<TaskListOut>> cachedLists;
    std::map<QString, std::vector<TaskOut>> rows;       // service answers by key
    std::vector<TaskListOut> lists;
    std::optional<std::exception_ptr> failure;          // every service call fails with it
    std::vector<TasksPageModel::NewTask> created;
    std::vector<std::pair<QString, std::optional<QString>>> tagChanges;
    std::int64_t nextListID = 100;
    int reminderRefreshes = 0;
    std::vector<TaskOut> morePage;                      // the next page of completed tasks
    QStringList moreCursor;                             // list, done before, done before id
    Date now = at(2026, 3, 10, 12);

    TasksPageModel::Workspace workspace()
    {
        TasksPageModel::Workspace w;
        w.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        w.cachedRows = [this](const QString &key) -> std::optional<std::vector<TaskOut>> {
            const auto it = cached.find(key);
            return it == cached.end() ? std::nullopt : std::optional(it->second);
        };
        w.cachedLists = [this] { return cachedLists; };
        w.fetchRows = [this](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
            if (failure)
                std::rethrow_exception(*failure);
            // A copy: QCoro moves from an lvalue handed to co_return.
            co_return std::vector<TaskOut>(rows[listID.value_or(QStringLiteral("all"))]);
        };
        w.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> {
            if (failure)
                std::rethrow_exception(*failure);
            co_return std::vector<TaskListOut>(lists);  // a copy, as above
        };
        w.fetchMoreDone = [this](QString listID, QString at, QString id) -> QCoro::Task<std::vector<TaskOut>> {
            moreCursor = {listID, at, id};
            co_return std::vector<TaskOut>(morePage);
        };
        w.createTask = [this](TasksPageModel::NewTask t) -> QCoro::Task<TaskOut> {
            if (failure)
                std::rethrow_exception(*failure);
            created.push_back(t);
            TaskOut out = task(QStringLiteral("new-%1").arg(created.size()), t.title);
            out.listID = t.listID;
            out.tags = std::vector<QString>(t.tags.begin(), t.tags.end());
            out.dueAt = t.dueAt;
            co_return out;
        };
        w.createList = [this](QString name) -> QCoro::Task<TaskListOut> {
            TaskListOut l = list(nextListID++, name);
            lists.push_back(l);
            co_return l;
        };
        w.renameList = [this](std::int64_t id, QString name) -> QCoro::Task<> {
            for (TaskListOut &l : lists)
                if (l.id == id)
                    l.name = name;
            co_return;
        };
        w.deleteList = [this](std::int64_t id) -> QCoro::Task<> {
            std::erase_if(lists, [id](const TaskListOut &l) { return l.id == id; });
            co_return;
        };
        w.changeTag = [this](QString from, std::optional<QString> to) -> QCoro::Task<> {
            tagChanges.emplace_back(from, to);
            co_return;
        };
        w.refreshReminders = [this](bool) { ++reminderRefreshes; };
        w.now = [this] { return now; };
        return w;
    }
};

} // namespace ostrel::test
