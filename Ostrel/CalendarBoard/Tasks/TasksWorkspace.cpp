#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"

#include "Ostrel/CalendarBoard/Planning/LiveWorkSessions.h"
#include "Ostrel/CalendarBoard/Tasks/TaskRecordPool.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Calendar/TaskPlanningCommands.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/SyncEngine.h"
#include "OstrelKit/Tasks/TaskReminder.h"

namespace ostrel::TasksWorkspace {

namespace {

// The cached list with the outbox's waiting changes already folded in; nothing for a document that is no list.
std::optional<std::vector<TaskOut>> decodedRows(const QByteArray &folded)
{
    try {
        const JsonDocument document(folded);
        if (!document.root().isArray())
            return std::nullopt;
        return document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); });
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<TaskOut>> cachedRows(const QString &key)
{
    OpHub &hub = OpHub::shared();
    ReadCache *cache = hub.readCache();
    if (!cache)
        return std::nullopt;
    const std::optional<QByteArray> bytes = cache->data(ReadCache::Kind::tasks, key);
    if (!bytes)
        return std::nullopt;
    return decodedRows(hub.foldPending(*bytes, ReadCache::Kind::tasks, key));
}

QCoro::Task<std::optional<std::vector<TaskOut>>> cachedRowsOffThread(QString key)
{
    OpHub &hub = OpHub::shared();
    ReadCache *cache = hub.readCache();
    if (!cache)
        co_return std::nullopt;
    // The file is read away from the window; the caller checks its read is still wanted after.
    auto read = [path = cache->path(ReadCache::Kind::tasks, key),
                 settle = cache->settling(ReadCache::Kind::tasks, key)]() -> std::optional<QByteArray> {
        // An answer still being stored is read as stored.
        settle();
        QByteArray out;
        if (!readWholeFile(path, out))
            return std::nullopt;
        return out;
    };
    std::optional<QByteArray> bytes = co_await offThread(std::move(read));
    if (!bytes)
        co_return std::nullopt;
    // The outbox is the window thread's: its changes are folded in here, the decoding goes away.
    const auto decode = [folded = hub.foldPending(*bytes, ReadCache::Kind::tasks, key)] { return decodedRows(folded); };
    co_return co_await offThread(decode);
}

std::vector<TaskOut> outboxRows(OpHub &hub, const QString &key)
{
    if (key == QStringLiteral("today"))
        return hub.taskChanges().todayTasks();
    try {
        const JsonDocument document(hub.foldPending(QByteArrayLiteral("[]"), ReadCache::Kind::tasks, key));
        if (document.root().isArray())
            return document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); });
    } catch (const std::exception &) {
        // only a view of the outbox, which keeps its changes: no waiting rows are shown this time
    }
    return {};
}

std::optional<std::vector<TaskListOut>> cachedLists(OpHub &hub)
{
    ReadCache *cache = hub.readCache();
    if (!cache)
        return std::nullopt;
    const std::optional<QByteArray> bytes = cache->data(ReadCache::Kind::taskLists, QStringLiteral("all"));
    if (!bytes)
        return std::nullopt;
    // Not folded again: the outbox applied its changes to this file and folds them into every
    // answer before it is cached, and a second fold counts a waiting task twice.
    try {
        const JsonDocument document(*bytes);
        if (!document.root().isArray())
            return std::nullopt;
        return document.root().list<TaskListOut>([](const JsonNode &row) { return TaskListOut::decode(row); });
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

// Sends a task's notes against the version the client last saw; answers the new version.
SaveHub::Writer notesWriter(const QString &taskID)
{
    return [taskID](QString body, std::optional<QString> base) -> QCoro::Task<std::optional<QString>> {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["detail_md"] = body.toStdString();
        const ServerClient client;
        const TaskOut answer = co_await client.patchTask(taskID, std::move(fields), base);
        co_return answer.updatedAtRaw;
    };
}

QCoro::Task<> duplicateTask(TaskOut source)
{
    const QString id = Uuid::random().lowercaseString();
    const TaskOut copy = co_await OpHub::shared().taskChanges().createTask(
        source.title, source.listID, source.dueAt, std::nullopt, std::nullopt, source.priority, std::nullopt,
        QStringList(source.tags.begin(), source.tags.end()), std::nullopt, id, std::nullopt);
    SaveHub *saves = OpHub::shared().saveHub();
    if (!saves)
        co_return;
    // Unsaved notes of the source win over its last saved ones.
    const QString notes = saves->pendingContent(SaveHub::Kind::taskDetail, source.id).value_or(source.detailMD.toString());
    if (notes.isEmpty())
        co_return;
    const QString copyID = copy.id;
    saves->save(notes, SaveHub::Kind::taskDetail, copyID, std::nullopt, notesWriter(copyID));
}

} // namespace

TaskReadPort liveReads()
{
    TaskReadPort w;
    w.owner = [] { return OpHub::currentAccountScope(); };
    w.session = []() -> std::optional<QString> {
        AuthClient &auth = AuthClient::shared();
        return auth.isSignedIn() ? std::optional<QString>(auth.sessionGeneration().uuidString()) : std::nullopt;
    };
    w.cachedRows = cachedRows;
    w.cachedRowsOffThread = cachedRowsOffThread;
    w.cachedLists = [] { return cachedLists(OpHub::shared()); };
    w.fetchRows = [](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        const ServerClient client;
        co_return co_await client.listTasks(listID, std::nullopt, std::nullopt, std::nullopt, false);
    };
    w.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> {
        const ServerClient client;
        co_return co_await client.listTaskLists();
    };
    w.fetchMoreDone = [](QString listID, QString doneBefore, QString doneBeforeID) -> QCoro::Task<std::vector<TaskOut>> {
        const ServerClient client;
        // Named before the await: GCC 12 destroys a braced temporary in an awaiting statement twice.
        std::optional<ServerClient::TaskCursor> cursor = ServerClient::TaskCursor{std::move(doneBefore), std::move(doneBeforeID)};
        co_return co_await client.listTasks(listID, std::nullopt, std::nullopt, std::move(cursor), false);
    };
    w.pendingTaskIDs = [] { return OpHub::shared().pendingTaskCreateIDs(); };
    w.fromOutbox = [](const QString &key) { return outboxRows(OpHub::shared(), key); };
    w.adoptBaseVersions = [](const std::vector<TaskOut> &tasks) {
        SaveHub *saves = OpHub::shared().saveHub();
        if (!saves)
            return;
        std::vector<std::pair<QString, std::optional<QString>>> versions;
        versions.reserve(tasks.size());
        for (const TaskOut &task : tasks)
            versions.emplace_back(task.id, task.updatedAtRaw);
        saves->adoptBaseVersions(versions, SaveHub::Kind::taskDetail);
    };
    w.outboxGeneration = [] { return OpHub::shared().generation(); };
    w.observeOutboxGeneration = [](QObject *receiver, std::function<void()> changed) {
        QObject::connect(&OpHub::shared(), &OpHub::generationChanged, receiver, std::move(changed));
    };
    w.mutationRevision = [] { return OpHub::shared().mutationRevision(); };
    w.cacheRevision = [](ReadCache::Kind kind) {
        ReadCache *cache = OpHub::shared().readCache();
        return cache ? cache->revision(kind) : ReadCache::Revision{};
    };
    w.pendingDetail = [](QString taskID) {
        SaveHub *saves = OpHub::shared().saveHub();
        return saves && saves->pendingContent(SaveHub::Kind::taskDetail, taskID).has_value();
    };
    w.waitForDetailSave = [](QString taskID, int timeoutMs) -> QCoro::Task<> {
        if (SaveHub *saves = OpHub::shared().saveHub())
            co_await saves->waitForSave(SaveHub::Kind::taskDetail, std::move(taskID), timeoutMs);
    };
    w.now = [] { return Date::now(); };
    w.cachedTask = [](QString id) { return OpHub::shared().taskChanges().cachedTask(id); };
    // Planned sessions only, as the outbox and the cache of read ranges hold them now.
    auto sessions = std::make_shared<calendar::LiveWorkSessions>();
    w.hasFutureWorkSession = [sessions](QString taskID, Date from) {
        for (const WorkSessionOut &session : sessions->store.sessions(taskID, false))
            if (session.startsAt >= from)
                return true;
        return false;
    };
    w.followUpSeries = MeetingSeriesStore::Environment::production();
    w.accountUserID = [] { return AuthClient::shared().accountUserID(); };
    w.queuedMeetingTasks = [](const QSet<QString> &meetingIDs) { return OpHub::shared().taskChanges().tasks(meetingIDs); };
    // One for the program: the Tasks section and the Calendar page each take their reads from here.
    static const std::shared_ptr<TaskRecordPool> records = std::make_shared<TaskRecordPool>();
    w.records = records;
    return w;
}

TaskWritePort liveWrites(TaskReminderRefresh *reminders, OpHub &outbox)
{
    TaskWritePort w;
    OpHub *hub = &outbox;
    w.createTask = [hub](TaskWritePort::NewTask task) -> QCoro::Task<TaskOut> {
        // Named before the await: the compiler destroys a conditional's temporary inside a
        // co_await twice, which freed the tags of every quick-added task that had some.
        const std::optional<QStringList> tags = task.tags.isEmpty() ? std::nullopt : std::optional<QStringList>(task.tags);
        const QString id = Uuid::random().lowercaseString();
        TaskOut created = co_await hub->taskChanges().createTask(task.title, task.listID, task.dueAt, task.deferUntil, std::nullopt,
                                                             task.priority, task.recurrence, tags, std::nullopt, id, std::nullopt);
        co_return created;
    };
    w.queueTask = [hub](TaskWritePort::NewTask task) {
        return hub->taskChanges().createQuickTask(task.title, task.listID, task.dueAt, task.deferUntil, task.priority,
                                                  task.recurrence, task.tags);
    };
    w.watchQueuedWrites = [hub](QObject *context, std::function<void(std::optional<QString>)> told) {
        QObject::connect(hub, &OpHub::outboxUnwrittenChanged, context, [hub, told = std::move(told)] {
            if (!hub->outboxUnwritten())
                return told(std::nullopt);
            const FileWriteError error(hub->outboxPath(), QStringLiteral("the outbox could not be written"));
            told(FriendlyError::message(error));
        });
    };
    w.createList = [hub](QString name, QString icon, std::optional<QString> color) -> QCoro::Task<TaskListOut> {
        co_return co_await hub->taskChanges().createTaskList(name, icon, color);
    };
    w.patchList = [hub](std::int64_t id, nlohmann::ordered_json fields) -> QCoro::Task<> {
        co_await hub->taskChanges().patchTaskList(id, std::move(fields));
    };
    w.renameList = [hub](std::int64_t id, QString name) -> QCoro::Task<> {
        OpFields fields = OpFields::object();
        fields["name"] = name.toStdString();
        co_await hub->taskChanges().patchTaskList(id, std::move(fields));
    };
    w.deleteList = [hub](std::int64_t id) -> QCoro::Task<> { co_await hub->taskChanges().deleteTaskList(id); };
    w.changeTag = [hub](QString from, std::optional<QString> to) -> QCoro::Task<> {
        co_await hub->taskChanges().changeTaskTag(from, to);
    };
    w.patchTask = [hub](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
        co_return co_await hub->taskChanges().patchTask(id, std::move(fields));
    };
    QPointer<TaskReminderRefresh> refresh(reminders);
    w.refreshReminders = [refresh](bool force) {
        if (refresh)
            refresh->refresh(force);
    };
    w.deleteTask = [hub](QString id) -> QCoro::Task<> { co_await hub->taskChanges().deleteTask(id); };
    w.reorderTasks = [hub](QStringList ids, bool today) -> QCoro::Task<> { co_await hub->taskChanges().reorderTasks(ids, today); };
    w.duplicateTask = duplicateTask;
    w.moveReminder = [](QString from, QString to) { ReminderStore::shared().moveReminder(from, to); };
    w.reminder = [](QString taskID) { return ReminderStore::shared().reminder(taskID); };
    w.setReminder = [](QString taskID, std::optional<TaskReminder> reminder) {
        ReminderStore::shared().setReminder(reminder, taskID);
    };
    w.saveNotes = [hub](QString taskID, QString notes) {
        SaveHub *saves = hub->saveHub();
        if (!saves)
            return false;
        return saves->save(notes, SaveHub::Kind::taskDetail, taskID, std::nullopt, notesWriter(taskID));
    };
    w.queueTaskWithSession = [](TaskWritePort::NewTask task, WorkSessionDraft session) {
        return SyncEngine::planning().createTask(task.title, task.listID, task.dueAt, session, task.priority, task.tags,
                                                 task.recurrence);
    };
    w.createDraft = [hub](TaskOut draft, std::optional<QString> insertAfter) -> QCoro::Task<TaskOut> {
        co_return co_await hub->taskChanges().createTask(draft.title, draft.listID, draft.dueAt, draft.deferUntil, draft.parentID,
                                                      std::nullopt, std::nullopt, std::nullopt, insertAfter, draft.id,
                                                      std::nullopt);
    };
    return w;
}

TaskWorkspacePort live(TaskReminderRefresh *reminders)
{
    TaskWorkspacePort w;
    static_cast<TaskReadPort &>(w) = liveReads();
    static_cast<TaskWritePort &>(w) = liveWrites(reminders, OpHub::shared());
    return w;
}

} // namespace ostrel::TasksWorkspace
