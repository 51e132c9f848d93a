// The tasks page's reads: rows of the selection, the lists and the index of all tasks, each shown
// from the read cache first and then from the service, with the cached copy kept on screen when
// the service cannot be reached.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "Ostrel/CalendarBoard/Planning/CalendarFollowUpContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"

#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"

namespace ostrel {

namespace {

bool isCancellation(const std::exception &error)
{
    return dynamic_cast<const CancelledError *>(&error) != nullptr;
}

int completedCount(const std::vector<TaskOut> &tasks)
{
    return static_cast<int>(std::count_if(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.done; }));
}

} // namespace

std::optional<TasksPageModel::ReadTarget> TasksPageModel::readTarget(const std::optional<ListSelection> &selection)
{
    if (!selection)
        return std::nullopt;
    switch (selection->kind) {
    case ListSelection::Kind::list:
        return ReadTarget{QString::number(selection->listID), QString::number(selection->listID)};
    case ListSelection::Kind::today:
        return ReadTarget{QStringLiteral("today"), QStringLiteral("today")};
    case ListSelection::Kind::tag:
    case ListSelection::Kind::calendar:
        return ReadTarget{std::nullopt, QStringLiteral("all")};
    }
    return std::nullopt;
}

std::optional<QString> TasksPageModel::fetchKey() const
{
    const std::optional<ReadTarget> target = readTarget(m_selection);
    return target ? std::optional<QString>(target->key) : std::nullopt;
}

TaskListOrdering::Scope TasksPageModel::orderingScope() const
{
    if (m_selection && m_selection->kind == ListSelection::Kind::list)
        return TaskListOrdering::Scope::list;
    if (m_selection && m_selection->kind == ListSelection::Kind::today)
        return TaskListOrdering::Scope::today;
    return TaskListOrdering::Scope::all;
}

QSet<QString> TasksPageModel::pendingIDs() const
{
    QSet<QString> ids = m_workspace.pendingTaskIDs ? m_workspace.pendingTaskIDs() : QSet<QString>();
    ids.unite(m_draftIDs);
    return ids;
}

std::vector<TaskOut> TasksPageModel::ordered(std::vector<TaskOut> tasks) const
{
    return TaskListOrdering::ordered(std::move(tasks), orderingScope(), pendingIDs());
}

void TasksPageModel::setTasks(std::vector<TaskOut> tasks)
{
    if (tasks == m_tasks.get())
        return;
    m_tasks = std::move(tasks);
    Q_EMIT changed();
}

void TasksPageModel::setLists(std::vector<TaskListOut> lists)
{
    if (lists == m_lists)
        return;
    m_lists = std::move(lists);
    Q_EMIT changed();
}

void TasksPageModel::setLoadError(std::optional<QString> error)
{
    if (error == m_loadError)
        return;
    m_loadError = std::move(error);
    Q_EMIT changed();
}

void TasksPageModel::showCachedSelection()
{
    const std::optional<ReadTarget> target = readTarget(m_selection);
    if (!target)
        return;
    std::optional<std::vector<TaskOut>> cached = m_workspace.cachedRows ? m_workspace.cachedRows(target->key) : std::nullopt;
    const bool isList = m_selection->kind == ListSelection::Kind::list;
    m_canLoadMoreDone = isList && cached && completedCount(*cached) >= kCompletedPage;
    m_loadedListID = cached ? std::optional<QString>(target->key) : std::nullopt;
    if (!cached)
        m_loadedFetchIDs.remove(target->key);
    m_tasks = ordered(m_scheduleDisplay.applied(cached ? std::move(*cached) : std::vector<TaskOut>{}, std::nullopt));
}

std::optional<calendar::CalendarTaskReadFreshness::Key> TasksPageModel::readIdentity(ReadCache::Kind kind, const QString &key) const
{
    const std::optional<QString> owner = currentScope();
    if (!m_calendarPage || !owner)
        return std::nullopt;
    calendar::CalendarTaskReadFreshness::Key identity;
    identity.owner = *owner;
    identity.generation = m_workspace.outboxGeneration ? m_workspace.outboxGeneration() : 0;
    identity.collection = ReadCache::rawValue(kind) + u':' + key;
    if (m_workspace.cacheRevision)
        identity.revision = m_workspace.cacheRevision(kind);
    identity.operations = m_workspace.mutationRevision ? m_workspace.mutationRevision() : 0;
    return identity;
}

QCoro::Task<> TasksPageModel::readRows(bool force)
{
    QPointer<TasksPageModel> self(this);
    co_await readSelectionRows(force);
    if (self)
        mergeFollowUps();
}

QCoro::Task<> TasksPageModel::readSelectionRows(bool force)
{
    if (!readDemand().rows)
        co_return;
    const std::optional<ReadTarget> target = readTarget(m_selection);
    if (!target)
        co_return;
    // Only the Calendar page's reads have an identity; the Tasks section reads on every trigger.
    const std::optional<calendar::CalendarTaskReadFreshness::Key> identity = readIdentity(ReadCache::Kind::tasks, target->key);
    if (!force && m_loadedListID == target->key
        && (!m_selectedTaskID || !m_workspace.pendingDetail || !m_workspace.pendingDetail(*m_selectedTaskID))
        && m_readFreshness.isFresh(identity, now()))
        co_return;
    QPointer<TasksPageModel> self(this);
    const std::int64_t epoch = m_readEpoch;
    const TaskScheduleDisplay::ReadMark mark = m_scheduleDisplay.readMark();

    const auto shownFromCache = [&] { return m_loadedListID == target->key && !m_tasks.empty(); };
    const bool today = target->key == QStringLiteral("today");
    if (m_workspace.fromOutbox && m_workspace.cachedRows && (today || (!m_calendarPage && !m_dragging && !shownFromCache()))
        && !m_workspace.cachedRows(target->key)) {
        // Never read here: what waits in the outbox is all there is to show, offline or not yet answered.
        std::vector<TaskOut> queued = m_scheduleDisplay.applied(m_workspace.fromOutbox(target->key), std::nullopt);
        setTasks(today ? std::move(queued) : ordered(std::move(queued)));
    }
    if (!m_dragging && !shownFromCache() && m_calendarPage && m_workspace.cachedRowsOffThread) {
        std::optional<std::vector<TaskOut>> cached = co_await m_workspace.cachedRowsOffThread(target->key);
        if (!self || !self->readDemand().rows)
            co_return;
        const std::optional<ReadTarget> now = readTarget(m_selection);
        // Another read may have shown this target (or the service's answer) meanwhile.
        if (cached && now && now->key == target->key && epoch == m_readEpoch && !m_dragging && !shownFromCache()) {
            setTasks(ordered(m_scheduleDisplay.applied(std::move(*cached), std::nullopt)));
            m_loadedListID = target->key;
        }
    } else if (!m_dragging && !shownFromCache() && m_workspace.cachedRows) {
        if (std::optional<std::vector<TaskOut>> cached = m_workspace.cachedRows(target->key)) {
            const bool isList = m_selection && m_selection->kind == ListSelection::Kind::list;
            m_canLoadMoreDone = isList && completedCount(*cached) >= kCompletedPage;
            setTasks(ordered(m_scheduleDisplay.applied(std::move(*cached), std::nullopt)));
            m_loadedListID = target->key;
        }
    }
    if (!m_workspace.fetchRows)
        co_return;

    std::vector<TaskOut> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_workspace.fetchRows(target->listID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->readDemand().rows)
        co_return;
    const std::optional<ReadTarget> current = readTarget(m_selection);
    const bool sameTarget = current && current->key == target->key && epoch == m_readEpoch;

    if (!failure) {
        if (!sameTarget || m_dragging || m_editingRowTaskID)
            co_return;
        const bool isList = m_selection && m_selection->kind == ListSelection::Kind::list;
        const int answeredDone = completedCount(answer);
        std::optional<Date> oldestDone;
        for (const TaskOut &task : answer) {
            if (task.done && task.doneAt && (!oldestDone || *task.doneAt < *oldestDone))
                oldestDone = task.doneAt;
        }
        std::vector<TaskOut> merged = TaskDraft::mergingPending(std::move(answer), m_tasks, pendingIDs());
        if (m_loadedListID == target->key && isList && answeredDone >= kCompletedPage && oldestDone) {
            // Completed tasks of pages read earlier stay, but only those older than the oldest
            // completed task of this full page: a newer one the answer lacks was deleted or moved.
            QSet<QString> have;
            for (const TaskOut &task : merged)
                have.insert(task.id);
            for (const TaskOut &task : m_tasks) {
                if (task.done && !have.contains(task.id) && task.doneAt && *task.doneAt < *oldestDone)
                    merged.push_back(task);
            }
        }
        merged = m_scheduleDisplay.applied(std::move(merged), mark);
        if (m_draftIDs.isEmpty())
            merged = ordered(std::move(merged));
        m_canLoadMoreDone = isList && answeredDone >= kCompletedPage;
        setTasks(std::move(merged));
        m_loadedListID = target->key;
        if (m_workspace.adoptBaseVersions)
            m_workspace.adoptBaseVersions(m_tasks);
        setLoadError(std::nullopt);
        if (identity)
            m_readFreshness.record(*identity, now());
        if (m_workspace.refreshReminders)
            m_workspace.refreshReminders(false);
        m_loadedFetchIDs.insert(target->key);
        Q_EMIT changed();
        co_return;
    }

    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        if (isCancellation(error) || !sameTarget)
            co_return;
        m_readFreshness.forget(identity);
        const bool connectivity = FriendlyError::isConnectivityFailure(error);
        if (connectivity && !m_dragging && !m_editingRowTaskID && m_workspace.cachedRows) {
            if (std::optional<std::vector<TaskOut>> cached = m_workspace.cachedRows(target->key)) {
                setTasks(ordered(m_scheduleDisplay.applied(std::move(*cached), mark)));
                m_loadedListID = target->key;
                m_loadedFetchIDs.insert(target->key);
                co_return;
            }
        }
        if (connectivity && m_loadedListID == target->key && !m_tasks.empty()) {
            m_loadedFetchIDs.insert(target->key);
            co_return;
        }
        setLoadError(FriendlyError::message(error));
        if (m_workspace.refreshReminders)
            m_workspace.refreshReminders(false);
        m_loadedFetchIDs.insert(target->key);
    }
}

QCoro::Task<> TasksPageModel::readLists(bool force)
{
    if (!readDemand().lists)
        co_return;
    const std::optional<calendar::CalendarTaskReadFreshness::Key> identity =
        readIdentity(ReadCache::Kind::taskLists, QStringLiteral("all"));
    if (!force && !m_lists.empty() && m_readFreshness.isFresh(identity, now()))
        co_return;
    QPointer<TasksPageModel> self(this);
    if (m_lists.empty() && m_workspace.cachedLists) {
        if (std::optional<std::vector<TaskListOut>> cached = m_workspace.cachedLists())
            setLists(std::move(*cached));
    }
    if (!m_workspace.fetchLists)
        co_return;
    try {
        std::vector<TaskListOut> answer = co_await m_workspace.fetchLists();
        if (!self || !readDemand().lists)
            co_return;
        setLists(std::move(answer));
        if (identity)
            m_readFreshness.record(*identity, now());
        setLoadError(std::nullopt);
        if (m_selection && m_selection->kind == ListSelection::Kind::list && !selectedList())
            select(ListSelection::today());
    } catch (const std::exception &error) {
        if (!self || !readDemand().lists || isCancellation(error))
            co_return;
        m_readFreshness.forget(identity);
        const bool connectivity = FriendlyError::isConnectivityFailure(error);
        if (connectivity) {
            if (m_workspace.cachedLists) {
                if (std::optional<std::vector<TaskListOut>> cached = m_workspace.cachedLists()) {
                    setLists(std::move(*cached));
                    co_return;
                }
            }
            if (!m_lists.empty())
                co_return;
        }
        setLoadError(FriendlyError::message(error));
    }
}

QCoro::Task<> TasksPageModel::readAllTasks()
{
    if (!readDemand().tags)
        co_return;
    QPointer<TasksPageModel> self(this);
    const TaskScheduleDisplay::ReadMark mark = m_scheduleDisplay.readMark();
    if (m_allTasks.empty() && m_workspace.cachedRows) {
        if (std::optional<std::vector<TaskOut>> cached = m_workspace.cachedRows(QStringLiteral("all"))) {
            m_allTasks = m_scheduleDisplay.applied(std::move(*cached), std::nullopt);
            Q_EMIT changed();
        }
    }
    if (!m_workspace.fetchRows)
        co_return;
    try {
        std::vector<TaskOut> answer = co_await m_workspace.fetchRows(std::nullopt);
        if (!self || !readDemand().tags)
            co_return;
        m_allTasks = m_scheduleDisplay.applied(std::move(answer), mark);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        if (!self || !readDemand().tags || isCancellation(error) || !m_workspace.cachedRows)
            co_return;
        if (std::optional<std::vector<TaskOut>> cached = m_workspace.cachedRows(QStringLiteral("all"))) {
            m_allTasks = m_scheduleDisplay.applied(std::move(*cached), mark);
            Q_EMIT changed();
        }
    }
}

QCoro::Task<> TasksPageModel::loadMoreDone()
{
    if (!m_canLoadMoreDone || m_loadingMoreDone || !m_workspace.fetchMoreDone || !m_selection
        || m_selection->kind != ListSelection::Kind::list)
        co_return;
    // The service's own completion text and the id, as its pages are ordered.
    const std::optional<std::pair<QString, QString>> cursor = DoneLogbook::nextCursor(m_tasks);
    if (!cursor)
        co_return;
    const QString listID = QString::number(m_selection->listID);
    const QString cursorAt = cursor->first;
    const QString cursorID = cursor->second;
    const std::int64_t epoch = m_readEpoch;
    QPointer<TasksPageModel> self(this);
    m_loadingMoreDone = true;
    Q_EMIT changed();
    try {
        std::vector<TaskOut> page = co_await m_workspace.fetchMoreDone(listID, cursorAt, cursorID);
        if (!self)
            co_return;
        m_loadingMoreDone = false;
        if (epoch != m_readEpoch)
            co_return;
        m_canLoadMoreDone = DoneLogbook::hasMore(page);
        setTasks(ordered(DoneLogbook::appendingPage(page, m_tasks)));
        Q_EMIT changed();
    } catch (const std::exception &) {
        // Nothing is said: "Load more" stays for another try.
        if (!self)
            co_return;
        m_loadingMoreDone = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> TasksPageModel::reloadAll(bool force)
{
    QPointer<TasksPageModel> self(this);
    co_await readLists(force);
    if (!self)
        co_return;
    co_await readRows(force);
    if (!self)
        co_return;
    co_await readAllTasks();
}

void TasksPageModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    observe(shown);
    restartReads();
    if (shown && m_calendarPage) {
        m_syncedScope = m_calendarPage->taskScope();
        syncFollowUpStore();
    }
}

void TasksPageModel::observe(bool on)
{
    m_observers.clear();
    if (!on)
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto reload = [this](bool lists, bool rows, bool all) {
        [](QPointer<TasksPageModel> self, bool lists, bool rows, bool all) -> QCoro::Task<> {
            if (self && lists)
                co_await self->readLists(true);
            if (self && rows)
                co_await self->readRows(true);
            if (self && all)
                co_await self->readAllTasks();
        }(QPointer<TasksPageModel>(this), lists, rows, all);
    };
    // A task detail whose save met a conflict: its task may have changed under the page.
    m_observers.emplace_back(center, QStringLiteral("ostrel.documentConflicted"), [reload](const Notification &n) {
        if (n.userInfo.value(QStringLiteral("kind")).toString() == QLatin1String("taskDetail"))
            reload(true, true, false);
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.opsDrained"), [this, reload](const Notification &) {
        if (m_appActive)
            reload(true, true, true);
    });
    // A list made on this device got its service id: a selection of the temporary one follows it.
    m_observers.emplace_back(center, QStringLiteral("ostrel.taskListRemapped"), [this, reload](const Notification &n) {
        bool tempOK = false;
        bool realOK = false;
        const qint64 temp = n.userInfo.value(QStringLiteral("temp")).toLongLong(&tempOK);
        const qint64 real = n.userInfo.value(QStringLiteral("real")).toLongLong(&realOK);
        if (tempOK && realOK && m_selection == ListSelection::list(temp))
            select(ListSelection::list(real));
        reload(true, false, false);
    });
    // A task made elsewhere in the program (the capture panel, a copied document): one into the
    // list on screen shows at its top at once; any other makes the lists and rows be read again.
    m_observers.emplace_back(center, QStringLiteral("ostrel.taskCreated"), [this, reload](const Notification &n) {
        const QVariant value = n.userInfo.value(QStringLiteral("task"));
        if (value.metaType() != QMetaType::fromType<TaskOut>())
            return;
        const TaskOut created = value.value<TaskOut>();
        const bool listed = std::any_of(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == created.id; });
        if (m_selection && m_selection->kind == ListSelection::Kind::list && created.listID == m_selection->listID && !listed) {
            m_tasks.edit().insert(m_tasks.get().begin(), created);
            Q_EMIT changed();
            return;
        }
        reload(true, true, false);
    });
}

void TasksPageModel::restartReads()
{
    if (!m_shown || !readDemand().any()) {
        m_refreshTimer.stop();
        return;
    }
    readRows(false);
    [](QPointer<TasksPageModel> self) -> QCoro::Task<> {
        co_await self->readLists(false);
        if (self)
            co_await self->readAllTasks();
    }(QPointer<TasksPageModel>(this));
    m_refreshTimer.start();
}

void TasksPageModel::tick()
{
    if (!m_appActive || !m_shown) {
        m_refreshTimer.stop();
        return;
    }
    reloadAll(false);
}

// --- follow-ups of a meeting series -----------------------------------------------------------

void TasksPageModel::mergeFollowUps()
{
    if (!m_calendarPage || !m_followUpStore)
        return;
    // Only the open follow-up of the signed-in account lays its items over the rows.
    const std::optional<calendar::CalendarFollowUpContext> &context = m_calendarPage->followUpContext();
    if ((context ? std::optional<QString>(context->scope) : std::nullopt) != currentScope())
        return;
    m_followUpStore->restoreCached();
    const QSet<QString> meetings = m_followUpStore->meetingIDs();
    const std::vector<TaskOut> queued =
        m_workspace.queuedMeetingTasks && !meetings.isEmpty() ? m_workspace.queuedMeetingTasks(meetings) : std::vector<TaskOut>{};
    setTasks(m_scheduleDisplay.applied(calendar::mergeFollowUpTasks(m_tasks, m_followUpStore->tasks(), queued), std::nullopt));
}

QSet<QString> TasksPageModel::followUpTaskIDs() const
{
    QSet<QString> ids;
    if (!m_followUpStore)
        return ids;
    for (const TaskOut &task : m_followUpStore->tasks())
        ids.insert(task.id);
    const QSet<QString> meetings = m_followUpStore->meetingIDs();
    if (m_workspace.queuedMeetingTasks && !meetings.isEmpty())
        for (const TaskOut &task : m_workspace.queuedMeetingTasks(meetings))
            ids.insert(task.id);
    return ids;
}

QCoro::Task<> TasksPageModel::syncFollowUpStore()
{
    if (!m_calendarPage || !m_followUpStore)
        co_return;
    const calendar::CalendarTaskScope scope = m_calendarPage->taskScope();
    const auto *series = std::get_if<calendar::CalendarTaskScope::Series>(&scope.value);
    if (!series) {
        m_followUpStore->reset();
        co_return;
    }
    m_followUpStore->setScope(m_workspace.accountUserID ? m_workspace.accountUserID() : std::nullopt, series->id);
    mergeFollowUps();
    co_await refreshFollowUps();
}

QCoro::Task<> TasksPageModel::refreshFollowUps()
{
    if (!m_followUpStore)
        co_return;
    QPointer<TasksPageModel> self(this);
    QCoro::Task<> refreshing = m_followUpStore->refresh();
    co_await refreshing;
    if (self)
        mergeFollowUps();
}

} // namespace ostrel
