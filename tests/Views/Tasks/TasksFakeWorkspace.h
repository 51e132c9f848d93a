#pragma once

// A tasks page workspace over memory: cached rows and lists, service answers, a failure to inject.

#include "Ostrel/Tasks/TasksPageModel.h"
#include "TaskFixtures.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <map>
#include <memory>

namespace ostrel::test {

struct FakeService {
    std::map<QString, std::vector<TaskOut>> cached;     // read cache by key
    std::optional<std::vector<TaskListOut>> cachedLists;
    std::map<QString, std::vector<TaskOut>> outbox;     // what the outbox alone gives a key
    std::map<QString, std::vector<TaskOut>> rows;       // service answers by key
    QStringList rowReads;                               // the keys of the rows read, cached or asked for, in order
    std::vector<TaskListOut> lists;
    std::optional<std::exception_ptr> failure;          // every service call fails with it
    std::vector<TasksPageModel::NewTask> created;
    std::vector<std::pair<QString, std::optional<QString>>> tagChanges;
    std::int64_t nextListID = 100;
    std::exception_ptr listFailure;                     // making a list fails with it
    int listDelayMs = 0;                                // a list is made this late
    int reminderRefreshes = 0;
    std::vector<TaskOut> morePage;                      // the next page of completed tasks
    QStringList moreCursor;                             // list, done before, done before id
    std::exception_ptr moreFailure;                     // the next page of completed tasks fails with it
    int moreDelayMs = 0;                                // the next page comes this late
    Date now = at(2026, 3, 10, 12);
    std::optional<QString> account = QStringLiteral("acct");
    std::optional<QString> session;                     // the sign-in in force, when the test gives one
    std::function<void()> beforePatch;                  // runs as each task patch reaches the outbox
    std::function<void(TaskOut &)> keeps;               // what the service makes of a task it stores a patch for
    std::function<int(const nlohmann::ordered_json &)> patchDelayMs; // how late a task patch is answered
    std::int64_t generation = 1;                        // the outbox's generation
    // Task commands: what reached the outbox, in order.
    QStringList sent;                                   // "patch id {json}", "delete id", "reorder list a,b"
    std::map<QString, TaskOut> answers;                 // patch answers by task id
    int failPatchAt = -1;                               // the n-th patch (from 0) fails with `patchFailure`
    std::exception_ptr patchFailure;
    std::map<QString, TaskOut> cachedTasks;             // the outbox's copies of tasks
    std::vector<std::pair<QString, QString>> movedReminders;
    std::map<QString, TaskReminder> reminders;          // the reminders kept on this computer
    int reminderWrites = 0;
    QStringList duplicated;
    // The deletion window ends when it fires (held by pointer so the fake stays movable).
    std::shared_ptr<QTimer> deletionWindow = std::make_shared<QTimer>();
    void endDeletionWindow()
    {
        deletionWindow->start(0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    FakeService() = default;
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;
    // A window still open ends with the fake, so that no deletion waits on it past the test.
    ~FakeService()
    {
        if (deletionWindow->isActive())
            endDeletionWindow();
    }
    int patches = 0;

    // As the service does: a patch handed over is kept, so that the next read (or the read cache)
    // shows it.
    void storePatch(const QString &id, const nlohmann::ordered_json &fields)
    {
        const auto date = [](const nlohmann::ordered_json &value) -> std::optional<Date> {
            return value.is_string() ? APIDate::parse(std::string_view(value.get_ref<const std::string &>())) : std::nullopt;
        };
        const auto apply = [&](TaskOut &t) {
            if (const auto f = fields.find("title"); f != fields.end() && f->is_string())
                t.title = QString::fromStdString(f->get<std::string>());
            if (const auto f = fields.find("priority"); f != fields.end() && f->is_number_integer())
                t.priority = f->get<std::int64_t>();
            if (const auto f = fields.find("due_at"); f != fields.end())
                t.dueAt = date(*f);
            if (const auto f = fields.find("defer_until"); f != fields.end())
                t.deferUntil = date(*f);
            if (const auto f = fields.find("recurrence"); f != fields.end())
                t.recurrence = f->is_string() ? std::optional(QString::fromStdString(f->get<std::string>())) : std::nullopt;
            if (const auto f = fields.find("done"); f != fields.end() && f->is_boolean()) {
                t.done = f->get<bool>();
                const auto given = fields.find("completion_at");
                const std::optional<Date> at = given != fields.end() ? date(*given) : std::optional(now);
                t.doneAt = t.done ? at : std::nullopt;
                t.doneAtRaw = t.done && t.doneAt ? TaskListOrdering::isoTimestamp(*t.doneAt) : QString();
            }
        };
        for (auto *store : {&rows, &cached})
            for (auto &[key, tasks] : *store)
                for (TaskOut &t : tasks)
                    if (t.id == id) {
                        apply(t);
                        if (keeps)
                            keeps(t);
                    }
    }

    TasksPageModel::Workspace workspace()
    {
        TasksPageModel::Workspace w;
        w.owner = [this] { return account; };
        w.session = [this] { return session; };
        w.outboxGeneration = [this] { return generation; };
        w.cachedRows = [this](const QString &key) -> std::optional<std::vector<TaskOut>> {
            rowReads << key;
            const auto it = cached.find(key);
            return it == cached.end() ? std::nullopt : std::optional(it->second);
        };
        w.cachedLists = [this] { return cachedLists; };
        w.fromOutbox = [this](const QString &key) { return outbox[key]; };
        w.fetchRows = [this](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
            rowReads << listID.value_or(QStringLiteral("all"));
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
            if (moreDelayMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(moreDelayMs));
            if (moreFailure)
                std::rethrow_exception(moreFailure);
            co_return std::vector<TaskOut>(morePage);
        };
        w.queueTask = [this](TasksPageModel::NewTask t) {
            if (failure)
                std::rethrow_exception(*failure);
            created.push_back(t);
            TaskOut out = task(QStringLiteral("new-%1").arg(created.size()), t.title);
            out.listID = t.listID;
            out.tags = std::vector<QString>(t.tags.begin(), t.tags.end());
            out.dueAt = t.dueAt;
            return out;
        };
        w.createTask = [queue = w.queueTask](TasksPageModel::NewTask t) -> QCoro::Task<TaskOut> { co_return queue(t); };
        w.createList = [this](QString name, QString icon, std::optional<QString> color) -> QCoro::Task<TaskListOut> {
            if (listDelayMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(listDelayMs));
            if (failure)
                std::rethrow_exception(*failure);
            if (listFailure)
                std::rethrow_exception(listFailure);
            TaskListOut l = list(nextListID++, name);
            l.icon = icon;
            l.color = color;
            lists.push_back(l);
            co_return l;
        };
        w.patchList = [this](std::int64_t id, nlohmann::ordered_json fields) -> QCoro::Task<> {
            if (failure)
                std::rethrow_exception(*failure);
            sent << QStringLiteral("patch list %1 %2").arg(id).arg(QString::fromStdString(fields.dump()));
            co_return;
        };
        w.renameList = [this](std::int64_t id, QString name) -> QCoro::Task<> {
            if (failure)
                std::rethrow_exception(*failure);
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
            // As the service does: every task it holds has the tag renamed or dropped.
            for (auto &[id, tasks] : rows)
                for (TaskOut &t : tasks)
                    t.tags = TaskTagName::renaming(from, to, t.tags);
            co_return;
        };
        w.refreshReminders = [this](bool) { ++reminderRefreshes; };
        w.now = [this] { return now; };
        w.patchTask = [this](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
            if (beforePatch)
                beforePatch();
            if (patches++ == failPatchAt)
                std::rethrow_exception(patchFailure);
            sent << QStringLiteral("patch %1 %2").arg(id, QString::fromStdString(fields.dump()));
            // Kept in the order received; only the answer is late.
            storePatch(id, fields);
            if (const int late = patchDelayMs ? patchDelayMs(fields) : 0; late > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(late));
            const auto it = answers.find(id);
            co_return it == answers.end() ? std::nullopt : std::optional<TaskOut>(it->second);
        };
        w.deleteTask = [this](QString id) -> QCoro::Task<> {
            sent << QStringLiteral("delete %1").arg(id);
            co_return;
        };
        w.reorderTasks = [this](QStringList ids, bool today) -> QCoro::Task<> {
            sent << QStringLiteral("reorder %1 %2").arg(today ? QStringLiteral("today") : QStringLiteral("list"), ids.join(','));
            // As the service does: the positions from 1 in the order sent, kept for the next read.
            for (auto &[key, tasks] : rows) {
                for (TaskOut &t : tasks) {
                    if (const qsizetype at = ids.indexOf(t.id); at >= 0)
                        (today ? t.todaySortOrder : t.sortOrder) = at + 1;
                }
            }
            co_return;
        };
        w.duplicateTask = [this](TaskOut source) -> QCoro::Task<> {
            duplicated << source.id;
            co_return;
        };
        w.moveReminder = [this](QString from, QString to) { movedReminders.emplace_back(from, to); };
        w.reminder = [this](QString id) -> std::optional<TaskReminder> {
            const auto it = reminders.find(id);
            return it == reminders.end() ? std::nullopt : std::optional(it->second);
        };
        w.setReminder = [this](QString id, std::optional<TaskReminder> reminder) {
            ++reminderWrites;
            if (reminder)
                reminders[id] = *reminder;
            else
                reminders.erase(id);
        };
        w.cachedTask = [this](QString id) -> std::optional<TaskOut> {
            const auto it = cachedTasks.find(id);
            return it == cachedTasks.end() ? std::nullopt : std::optional<TaskOut>(it->second);
        };
        deletionWindow->setSingleShot(true);
        // Waits until the test restarts the timer with no interval.
        w.sleep = [window = deletionWindow](double) -> QCoro::Task<> {
            window->start(3600 * 1000);
            co_await window.get();
        };
        return w;
    }
};

} // namespace ostrel::test
