// The reads of the tasks section: rows of the selection, the lists and the index of all tasks,
// each shown from the read cache first and then from the service, with the cached copy kept on
// screen when the service cannot be reached.

#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Calendar/CalendarFollowUpContext.h"
#include "Ostrel/CalendarBoard/Tasks/TaskRecordPool.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/ReleaseOffThread.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <tuple>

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

// What a service answer of a selection's rows is laid over: all of it values, so that the
// merging can run on any thread.
struct LandingInputs {
    std::shared_ptr<const std::vector<TaskOut>> previous;
    std::uint64_t previousRevision = 0;
    QSet<QString> pending;
    TaskScheduleDisplay display;
    TaskScheduleDisplay::ReadMark mark;
    // Completed tasks of pages read earlier may stay (a list shown from this read target).
    bool keepsOlderDone = false;
    // No drafts of the window: the rows are put in the selection's order.
    bool orders = true;
    TaskListOrdering::Scope scope = TaskListOrdering::Scope::all;
    // The list of all tasks another reader holds, whose equal records the answer takes.
    std::shared_ptr<TaskRecordPool::Tasks> pooled;

    bool sameAs(const LandingInputs &other) const
    {
        return previousRevision == other.previousRevision && pending == other.pending
            && display.revision() == other.display.revision() && display.edits().isSharedWith(other.display.edits())
            && keepsOlderDone == other.keepsOlderDone && orders == other.orders && scope == other.scope;
    }
};

struct Landed {
    std::vector<TaskOut> rows;
    bool unchanged = false;
    int answeredDone = 0;
    bool equalsPooled = false;
};

Landed landedRows(std::vector<TaskOut> answer, const LandingInputs &in)
{
    const std::vector<TaskOut> &previous = *in.previous;
    Landed out;
    out.answeredDone = completedCount(answer);
    std::optional<Date> oldestDone;
    for (const TaskOut &task : answer) {
        if (task.done && task.doneAt && (!oldestDone || *task.doneAt < *oldestDone))
            oldestDone = task.doneAt;
    }
    std::vector<TaskOut> merged = TaskDraft::mergingPending(std::move(answer), previous, in.pending);
    if (in.keepsOlderDone && out.answeredDone >= TaskReadModel::kCompletedPage && oldestDone) {
        // Completed tasks of pages read earlier stay, but only those older than the oldest
        // completed task of this full page: a newer one the answer lacks was deleted or moved.
        QSet<QString> have;
        for (const TaskOut &task : merged)
            have.insert(task.id);
        for (const TaskOut &task : previous) {
            if (task.done && !have.contains(task.id) && task.doneAt && *task.doneAt < *oldestDone)
                merged.push_back(task);
        }
    }
    merged = in.display.applied(std::move(merged), in.mark);
    if (in.orders)
        merged = TaskListOrdering::ordered(std::move(merged), in.scope, in.pending);
    out.unchanged = merged == previous;
    if (in.pooled && !out.unchanged)
        out.equalsPooled = TaskRecordPool::interned(merged, *in.pooled);
    out.rows = std::move(merged);
    return out;
}

} // namespace

TaskReadModel::TaskReadModel(TaskReadPort port, Context context, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
    , m_context(std::move(context))
{
}

TaskReadModel::~TaskReadModel() = default;

bool TaskReadModel::selectionIsList() const
{
    const std::optional<TaskViewSelection> current = selection();
    return current && current->kind == TaskViewSelection::Kind::list;
}

void TaskReadModel::holdRows(const std::vector<TaskOut> &tasks)
{
    const std::optional<QString> key = fetchKey();
    if (m_heldUnder != key)
        m_held.clear();
    m_heldUnder = key;
    for (const TaskOut &task : tasks) {
        std::erase_if(m_held, [&](const TaskOut &t) { return t.id == task.id; });
        m_held.push_back(task);
    }
}

void TaskReadModel::releaseHeld(const QString &taskID)
{
    std::erase_if(m_held, [&](const TaskOut &t) { return t.id == taskID; });
}

void TaskReadModel::keepHeld(const QString &key)
{
    if (m_held.empty())
        return;
    if (m_heldUnder != key) {
        m_held.clear();
        return;
    }
    QSet<QString> shown;
    for (const TaskOut &task : m_rows)
        shown.insert(task.id);
    QSet<QString> done;
    for (const TaskOut &task : m_index)
        if (task.done)
            done.insert(task.id);
    std::vector<TaskOut> back;
    std::vector<TaskOut> kept;
    for (const TaskOut &task : m_held) {
        if (shown.contains(task.id) || done.contains(task.id))
            continue;
        kept.push_back(task);
        back.push_back(task);
    }
    m_held = std::move(kept);
    if (back.empty())
        return;
    // As the rows now have them: a done one (a later change) is not put back.
    back = m_scheduleDisplay.applied(std::move(back), std::nullopt);
    std::erase_if(back, [](const TaskOut &t) { return t.done; });
    if (back.empty())
        return;
    std::vector<TaskOut> rows = m_rows.get();
    rows.insert(rows.end(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
    setRowsOf(key, ordered(std::move(rows)));
}

void TaskReadModel::selectionMoved()
{
    m_held.clear();
    showCachedSelection();
    m_loadError.reset();
    ++m_readEpoch;
}

std::optional<TaskReadModel::ReadTarget> TaskReadModel::readTarget(const std::optional<TaskViewSelection> &selection)
{
    if (!selection)
        return std::nullopt;
    switch (selection->kind) {
    case TaskViewSelection::Kind::list:
        return ReadTarget{QString::number(selection->listID), QString::number(selection->listID)};
    case TaskViewSelection::Kind::today:
        return ReadTarget{QStringLiteral("today"), QStringLiteral("today")};
    case TaskViewSelection::Kind::tag:
    case TaskViewSelection::Kind::calendar:
        return ReadTarget{std::nullopt, QStringLiteral("all")};
    }
    return std::nullopt;
}

std::optional<QString> TaskReadModel::fetchKey() const
{
    const std::optional<ReadTarget> target = readTarget(selection());
    return target ? std::optional<QString>(target->key) : std::nullopt;
}

TaskListOrdering::Scope TaskReadModel::orderingScope() const
{
    const std::optional<TaskViewSelection> current = selection();
    if (current && current->kind == TaskViewSelection::Kind::list)
        return TaskListOrdering::Scope::list;
    if (current && current->kind == TaskViewSelection::Kind::today)
        return TaskListOrdering::Scope::today;
    return TaskListOrdering::Scope::all;
}

QSet<QString> TaskReadModel::pendingIDs() const
{
    QSet<QString> ids = m_port.pendingTaskIDs ? m_port.pendingTaskIDs() : QSet<QString>();
    ids.unite(m_draftIDs);
    return ids;
}

std::vector<TaskOut> TaskReadModel::ordered(std::vector<TaskOut> tasks) const
{
    return TaskListOrdering::ordered(std::move(tasks), orderingScope(), pendingIDs());
}

void TaskReadModel::setRows(std::vector<TaskOut> tasks)
{
    if (tasks == m_rows.get())
        return;
    m_rows = std::move(tasks);
    Q_EMIT changed();
}

void TaskReadModel::setLists(std::vector<TaskListOut> lists)
{
    if (lists == m_lists)
        return;
    m_lists = std::move(lists);
    Q_EMIT changed();
}

void TaskReadModel::setLoadError(std::optional<QString> error)
{
    if (error == m_loadError)
        return;
    m_loadError = std::move(error);
    Q_EMIT changed();
}

void TaskReadModel::showCachedSelection()
{
    const std::optional<ReadTarget> target = readTarget(selection());
    if (!target)
        return;
    std::optional<std::vector<TaskOut>> cached = m_port.cachedRows ? m_port.cachedRows(target->key) : std::nullopt;
    const bool isList = selectionIsList();
    m_canLoadMoreDone = isList && cached && completedCount(*cached) >= kCompletedPage;
    if (!cached)
        m_loadedFetchIDs.remove(target->key);
    // A list never read yet shows its tasks the index holds at once, not after the service answers.
    m_standInListID.reset();
    if (!cached && (cached = listFromIndex(selection())))
        m_standInListID = target->key;
    m_loadedListID = cached ? std::optional<QString>(target->key) : std::nullopt;
    std::vector<TaskOut> rows = ordered(m_scheduleDisplay.applied(cached ? std::move(*cached) : std::vector<TaskOut>{}, std::nullopt));
    if (pools(target->key))
        m_port.records->land(m_rows, std::move(rows));
    else
        m_rows = std::move(rows);
}

std::optional<TaskReadModel::IndexMark> TaskReadModel::indexMark() const
{
    if (!m_port.mutationRevision)
        return std::nullopt;
    return IndexMark{currentScope(), m_port.outboxGeneration ? m_port.outboxGeneration() : 0, m_port.mutationRevision()};
}

std::optional<std::vector<TaskOut>> TaskReadModel::listFromIndex(const std::optional<TaskViewSelection> &selection) const
{
    if (m_calendarPage || !selection || selection->kind != TaskViewSelection::Kind::list || m_index.empty() || !m_indexMark
        || m_indexMark != indexMark())
        return std::nullopt;
    std::vector<TaskOut> rows;
    for (const TaskOut &task : m_index.get()) {
        if (task.listID == selection->listID)
            rows.push_back(task);
    }
    if (rows.empty())
        return std::nullopt;
    return rows;
}

QCoro::Task<std::optional<std::vector<TaskOut>>> TaskReadModel::storedListFromAll(std::int64_t listID)
{
    std::optional<std::vector<TaskOut>> all;
    const QString key = QStringLiteral("all");
    if (m_port.cachedRowsOffThread)
        all = co_await m_port.cachedRowsOffThread(key);
    else if (m_port.cachedRows)
        all = m_port.cachedRows(key);
    if (!all)
        co_return std::nullopt;
    std::vector<TaskOut> rows;
    for (TaskOut &task : *all) {
        if (task.listID == listID)
            rows.push_back(std::move(task));
    }
    if (rows.empty())
        co_return std::nullopt;
    co_return rows;
}

bool TaskReadModel::pools(const QString &key) const
{
    return m_port.records && key == QStringLiteral("all");
}

void TaskReadModel::setRowsOf(const QString &key, std::vector<TaskOut> tasks)
{
    if (!pools(key)) {
        setRows(std::move(tasks));
        return;
    }
    if (tasks == m_rows.get())
        return;
    m_port.records->land(m_rows, std::move(tasks));
    Q_EMIT changed();
}

void TaskReadModel::setIndex(std::vector<TaskOut> tasks)
{
    // In the order the Calendar page shows all tasks in, so that its rows and this index can be one list.
    tasks = TaskListOrdering::ordered(std::move(tasks), TaskListOrdering::Scope::all, pendingIDs());
    // An answer equal to what is held keeps it: the cached list is not kept beside its equal.
    if (tasks == m_index.get())
        return;
    if (m_port.records)
        m_port.records->land(m_index, std::move(tasks));
    else
        m_index = std::move(tasks);
}

std::optional<calendar::CalendarTaskReadFreshness::Key> TaskReadModel::readIdentity(ReadCache::Kind kind, const QString &key) const
{
    const std::optional<QString> owner = currentScope();
    if (!m_calendarPage || !owner)
        return std::nullopt;
    calendar::CalendarTaskReadFreshness::Key identity;
    identity.owner = *owner;
    identity.generation = m_port.outboxGeneration ? m_port.outboxGeneration() : 0;
    identity.collection = ReadCache::rawValue(kind) + u':' + key;
    if (m_port.cacheRevision)
        identity.revision = m_port.cacheRevision(kind);
    identity.operations = m_port.mutationRevision ? m_port.mutationRevision() : 0;
    return identity;
}

QCoro::Task<> TaskReadModel::readRows(bool force)
{
    QPointer<TaskReadModel> self(this);
    co_await readSelectionRows(force);
    if (self)
        mergeFollowUps();
}

QCoro::Task<> TaskReadModel::readSelectionRows(bool force, int staleRereads)
{
    if (!demand().rows)
        co_return;
    const std::optional<ReadTarget> target = readTarget(selection());
    if (!target)
        co_return;
    // Only the Calendar page's reads have an identity; the Tasks section reads on every trigger.
    const std::optional<calendar::CalendarTaskReadFreshness::Key> identity = readIdentity(ReadCache::Kind::tasks, target->key);
    const std::optional<QString> openTask = m_context.openTaskID ? m_context.openTaskID() : std::nullopt;
    if (!force && m_loadedListID == target->key
        && (!openTask || !m_port.pendingDetail || !m_port.pendingDetail(*openTask))
        && m_readFreshness.isFresh(identity, now()))
        co_return;
    QPointer<TaskReadModel> self(this);
    const std::int64_t epoch = m_readEpoch;
    const TaskScheduleDisplay::ReadMark mark = m_scheduleDisplay.readMark();

    const auto shownFromCache = [&] { return m_loadedListID == target->key && !m_rows.empty(); };
    const bool today = target->key == QStringLiteral("today");
    // The cached list is read and decoded at most once here: at 10,000 tasks the today list's
    // read folds the whole task list in, and the window waits for it at start.
    std::optional<std::optional<std::vector<TaskOut>>> cachedOnce;
    const auto cachedRows = [&]() -> std::optional<std::vector<TaskOut>> & {
        if (!cachedOnce)
            cachedOnce = m_port.cachedRows(target->key);
        return *cachedOnce;
    };
    if (m_port.fromOutbox && m_port.cachedRows && !dragging() && (today || (!m_calendarPage && !shownFromCache()))
        && !cachedRows()) {
        // Never read here: what waits in the outbox is all there is to show, offline or not yet answered.
        std::vector<TaskOut> queued = m_scheduleDisplay.applied(m_port.fromOutbox(target->key), std::nullopt);
        setRows(today ? std::move(queued) : ordered(std::move(queued)));
    }
    if (!dragging() && !shownFromCache() && m_calendarPage && m_port.cachedRowsOffThread) {
        std::optional<std::vector<TaskOut>> cached = co_await m_port.cachedRowsOffThread(target->key);
        if (!self || !self->demand().rows)
            co_return;
        const std::optional<ReadTarget> now = readTarget(selection());
        // Another read may have shown this target (or the service's answer) meanwhile.
        if (cached && now && now->key == target->key && epoch == m_readEpoch && !dragging() && !shownFromCache()) {
            setRowsOf(target->key, ordered(m_scheduleDisplay.applied(std::move(*cached), std::nullopt)));
            m_loadedListID = target->key;
        }
    } else if (!dragging() && !shownFromCache() && m_port.cachedRows) {
        if (std::optional<std::vector<TaskOut>> cached = std::move(cachedRows())) {
            const bool isList = selectionIsList();
            m_canLoadMoreDone = isList && completedCount(*cached) >= kCompletedPage;
            setRowsOf(target->key, ordered(m_scheduleDisplay.applied(std::move(*cached), std::nullopt)));
            m_loadedListID = target->key;
        }
    }
    if (!dragging() && !shownFromCache() && !m_calendarPage && selectionIsList() && m_port.cachedRows && !cachedRows()) {
        // A list shown once from the index may never have been answered before the program
        // ended: its tasks in the stored copy of all tasks stand in for its own copy.
        std::optional<TaskViewSelection> wanted = selection();
        std::optional<std::vector<TaskOut>> fromIndex = listFromIndex(wanted);
        if (!fromIndex) {
            const std::int64_t listID = wanted->listID;
            fromIndex = co_await storedListFromAll(listID);
        }
        if (!self || !self->demand().rows)
            co_return;
        const std::optional<ReadTarget> now = readTarget(selection());
        if (fromIndex && now && now->key == target->key && epoch == m_readEpoch && !dragging() && !shownFromCache()) {
            setRowsOf(target->key, ordered(m_scheduleDisplay.applied(std::move(*fromIndex), std::nullopt)));
            m_loadedListID = m_standInListID = target->key;
        }
    }
    if (!m_port.fetchRows)
        co_return;
    // The open task's notes are saved first: the answer then carries their version.
    if (const std::optional<QString> open = m_context.openTaskID ? m_context.openTaskID() : std::nullopt;
        open && m_port.waitForDetailSave) {
        co_await m_port.waitForDetailSave(*open, kDetailSaveWaitMs);
        if (!self || !self->demand().rows)
            co_return;
    }

    // What the answer must still fit: a read of another account, outbox generation or set of
    // local changes is given up by the client as cancelled.
    const auto localState = [this] {
        return std::make_tuple(currentScope(), m_port.outboxGeneration ? m_port.outboxGeneration() : 0,
                               m_port.mutationRevision ? m_port.mutationRevision() : 0);
    };
    const auto askedUnder = localState();
    std::vector<TaskOut> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_port.fetchRows(target->listID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->demand().rows)
        co_return;
    const std::optional<ReadTarget> current = readTarget(selection());
    const bool sameTarget = current && current->key == target->key && epoch == m_readEpoch;

    if (!failure) {
        if (!sameTarget || dragging() || editingRow())
            co_return;
        const bool isList = selectionIsList();
        const auto inputs = [&] {
            LandingInputs in;
            in.previous = m_rows.shared();
            in.previousRevision = m_rows.revision();
            in.pending = pendingIDs();
            in.display = m_scheduleDisplay;
            in.mark = mark;
            // Rows standing in from all tasks are no page of this list read earlier.
            in.keepsOlderDone = m_loadedListID == target->key && m_standInListID != target->key && isList;
            in.orders = m_draftIDs.isEmpty();
            in.scope = orderingScope();
            if (pools(target->key))
                in.pooled = m_port.records->held();
            return in;
        };
        LandingInputs in = inputs();
        Landed landed;
        bool landedHere = false;
        if (m_calendarPage) {
            // At 10,000 tasks merging, ordering and comparing the answer would hold the window:
            // it runs on the pool, over a snapshot of the rows it is laid on.
            auto answered = std::make_shared<const std::vector<TaskOut>>(std::move(answer));
            for (int attempt = 0; attempt < 3 && !landedHere; ++attempt) {
                // The job lets go of what it holds before it ends, so the window frees nothing of it.
                auto work = [job = std::make_shared<LandingInputs>(in), copied = answered]() mutable {
                    Landed out = landedRows(*copied, *job);
                    job.reset();
                    copied.reset();
                    return out;
                };
                landed = co_await offThread(std::move(work));
                if (!self || !self->demand().rows)
                    co_return;
                const std::optional<ReadTarget> now = readTarget(selection());
                if (!now || now->key != target->key || epoch != m_readEpoch || dragging() || editingRow())
                    co_return;
                LandingInputs current = inputs();
                // The rows, the waiting tasks or the schedule edits moved meanwhile: it is done again over them.
                landedHere = current.sameAs(in);
                in = std::move(current);
            }
            if (!landedHere) {
                releaseOffThread(std::make_shared<std::vector<TaskOut>>(std::move(landed.rows)));
                answer = *answered;
            }
            releaseOffThread(std::move(answered));
        }
        if (!landedHere)
            landed = landedRows(std::move(answer), in);
        m_canLoadMoreDone = isList && landed.answeredDone >= kCompletedPage;
        if (!landed.unchanged) {
            std::shared_ptr<const std::vector<TaskOut>> old = m_rows.shared();
            if (pools(target->key))
                m_port.records->landInterned(m_rows, std::move(landed.rows), in.pooled, landed.equalsPooled);
            else
                m_rows = std::move(landed.rows);
            Q_EMIT changed();
            in.previous.reset();
            releaseOffThread(std::move(old));
        } else {
            releaseOffThread(std::make_shared<std::vector<TaskOut>>(std::move(landed.rows)));
        }
        in.previous.reset();
        in.pooled.reset();
        m_loadedListID = target->key;
        m_standInListID.reset();
        keepHeld(target->key);
        if (m_port.adoptBaseVersions)
            m_port.adoptBaseVersions(m_rows);
        setLoadError(std::nullopt);
        if (identity)
            m_readFreshness.record(*identity, now());
        if (m_context.refreshReminders)
            m_context.refreshReminders(false);
        m_loadedFetchIDs.insert(target->key);
        Q_EMIT changed();
        co_return;
    }

    // Given up because the local state moved under it (a sign-in settling, a change queued): the
    // selection's rows are read again, or they would stay as the cache had them.
    constexpr int kStaleRereads = 3;
    bool cancelled = false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        cancelled = isCancellation(error);
    } catch (...) {
    }
    if (cancelled && sameTarget && staleRereads < kStaleRereads && currentScope() && localState() != askedUnder) {
        co_await readSelectionRows(true, staleRereads + 1);
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        if (isCancellation(error) || !sameTarget)
            co_return;
        m_readFreshness.forget(identity);
        const bool connectivity = FriendlyError::isConnectivityFailure(error);
        if (connectivity && !dragging() && !editingRow() && m_port.cachedRows) {
            if (std::optional<std::vector<TaskOut>> cached = m_port.cachedRows(target->key)) {
                setRowsOf(target->key, ordered(m_scheduleDisplay.applied(std::move(*cached), mark)));
                m_loadedListID = target->key;
                m_standInListID.reset();
                keepHeld(target->key);
                m_loadedFetchIDs.insert(target->key);
                co_return;
            }
        }
        if (connectivity && m_loadedListID == target->key && !m_rows.empty()) {
            m_loadedFetchIDs.insert(target->key);
            co_return;
        }
        setLoadError(FriendlyError::message(error));
        if (m_context.refreshReminders)
            m_context.refreshReminders(false);
        m_loadedFetchIDs.insert(target->key);
    }
}

QCoro::Task<> TaskReadModel::readLists(bool force)
{
    if (!demand().lists)
        co_return;
    const std::optional<calendar::CalendarTaskReadFreshness::Key> identity =
        readIdentity(ReadCache::Kind::taskLists, QStringLiteral("all"));
    if (!force && !m_lists.empty() && m_readFreshness.isFresh(identity, now()))
        co_return;
    QPointer<TaskReadModel> self(this);
    if (m_lists.empty() && m_port.cachedLists) {
        if (std::optional<std::vector<TaskListOut>> cached = m_port.cachedLists())
            setLists(std::move(*cached));
    }
    if (!m_port.fetchLists)
        co_return;
    // The outbox's waiting changes are folded into the answer when it arrives: one asked before a
    // change left the outbox (or another came in) may still count the list as before it, and
    // shown it would put a count back that the next read takes away again.
    const auto localState = [this] {
        return std::make_tuple(currentScope(), m_port.outboxGeneration ? m_port.outboxGeneration() : 0,
                               m_port.mutationRevision ? m_port.mutationRevision() : 0);
    };
    constexpr int kStaleRereads = 3;
    for (int attempt = 0;; ++attempt) {
        const auto askedUnder = localState();
        bool stale = false;
        try {
            std::vector<TaskListOut> answer = co_await m_port.fetchLists();
            if (!self || !demand().lists)
                co_return;
            stale = localState() != askedUnder && attempt < kStaleRereads;
            if (!stale) {
                setLists(std::move(answer));
                if (identity)
                    m_readFreshness.record(*identity, now());
                setLoadError(std::nullopt);
                if (m_context.listsAnswered)
                    m_context.listsAnswered();
            }
        } catch (const std::exception &error) {
            if (!self || !demand().lists || isCancellation(error))
                co_return;
            m_readFreshness.forget(identity);
            const bool connectivity = FriendlyError::isConnectivityFailure(error);
            if (connectivity) {
                if (m_port.cachedLists) {
                    if (std::optional<std::vector<TaskListOut>> cached = m_port.cachedLists()) {
                        setLists(std::move(*cached));
                        co_return;
                    }
                }
                if (!m_lists.empty())
                    co_return;
            }
            setLoadError(FriendlyError::message(error));
        }
        if (!stale)
            co_return;
    }
}

std::optional<QString> TaskReadModel::signInKey() const
{
    std::optional<QString> key = m_port.session ? m_port.session() : std::nullopt;
    return key ? key : currentScope();
}

QCoro::Task<> TaskReadModel::addPlannedToday()
{
    const QString today = QStringLiteral("today");
    const auto wanted = [this, &today] {
        const std::optional<TaskViewSelection> current = selection();
        return current && current->kind == TaskViewSelection::Kind::today && m_loadedListID == today && !dragging()
               && !editingRow() && demand().rows;
    };
    if (!wanted() || !(m_port.cachedRows || m_port.cachedRowsOffThread))
        co_return;
    QPointer<TaskReadModel> self(this);
    const std::int64_t epoch = m_readEpoch;
    std::optional<std::vector<TaskOut>> cached;
    if (m_port.cachedRowsOffThread) {
        cached = co_await m_port.cachedRowsOffThread(today);
        if (!self || epoch != m_readEpoch || !wanted())
            co_return;
    } else {
        cached = m_port.cachedRows(today);
    }
    if (!cached)
        co_return;
    QSet<QString> shown;
    for (const TaskOut &task : m_rows)
        shown.insert(task.id);
    // The index just read is the newest word on a task: one it lacks or holds done is not added.
    QSet<QString> open;
    for (const TaskOut &task : m_index)
        if (!task.done)
            open.insert(task.id);
    std::vector<TaskOut> added;
    for (TaskOut &task : m_scheduleDisplay.applied(std::move(*cached), std::nullopt))
        if (!shown.contains(task.id) && open.contains(task.id) && !task.done)
            added.push_back(std::move(task));
    if (added.empty())
        co_return;
    std::vector<TaskOut> rows = m_rows.get();
    rows.insert(rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    setRowsOf(today, ordered(std::move(rows)));
    Q_EMIT changed();
}

QCoro::Task<> TaskReadModel::readAllTasks()
{
    if (!demand().tags)
        co_return;
    QPointer<TaskReadModel> self(this);
    const TaskScheduleDisplay::ReadMark mark = m_scheduleDisplay.readMark();
    if (m_index.empty() && m_port.cachedRows) {
        if (std::optional<std::vector<TaskOut>> cached = m_port.cachedRows(QStringLiteral("all"))) {
            setIndex(m_scheduleDisplay.applied(std::move(*cached), std::nullopt));
            // The cached copy is read with the queued changes folded in: it fits the state now.
            m_indexMark = indexMark();
            Q_EMIT changed();
        }
    }
    if (!m_port.fetchRows)
        co_return;
    try {
        std::vector<TaskOut> answer = co_await m_port.fetchRows(std::nullopt);
        if (!self || !demand().tags)
            co_return;
        setIndex(m_scheduleDisplay.applied(std::move(answer), mark));
        // An answer is only handed over while no change was queued since it was asked for.
        m_indexMark = indexMark();
        Q_EMIT changed();
        // Today's copy takes the tasks planned for today from the list of all tasks; a Today read
        // before the first such list of a sign-in (a fresh one) lacked them. Only then, and only
        // adding: rows shown stay as they are, a reopened one included.
        const std::optional<QString> signIn = signInKey();
        if (m_indexAnsweredFor != signIn) {
            m_indexAnsweredFor = signIn;
            co_await addPlannedToday();
        }
    } catch (const std::exception &error) {
        if (!self || !demand().tags || isCancellation(error) || !m_port.cachedRows)
            co_return;
        if (std::optional<std::vector<TaskOut>> cached = m_port.cachedRows(QStringLiteral("all"))) {
            setIndex(m_scheduleDisplay.applied(std::move(*cached), mark));
            m_indexMark = indexMark();
            Q_EMIT changed();
        }
    }
}

QCoro::Task<> TaskReadModel::loadMoreDone()
{
    const std::optional<TaskViewSelection> current = selection();
    if (!m_canLoadMoreDone || m_loadingMoreDone || !m_port.fetchMoreDone || !current
        || current->kind != TaskViewSelection::Kind::list)
        co_return;
    // The service's own completion text and the id, as its pages are ordered.
    const std::optional<std::pair<QString, QString>> cursor = DoneLogbook::nextCursor(m_rows);
    if (!cursor)
        co_return;
    const QString listID = QString::number(current->listID);
    const QString cursorAt = cursor->first;
    const QString cursorID = cursor->second;
    const std::int64_t epoch = m_readEpoch;
    QPointer<TaskReadModel> self(this);
    m_loadingMoreDone = true;
    Q_EMIT changed();
    try {
        std::vector<TaskOut> page = co_await m_port.fetchMoreDone(listID, cursorAt, cursorID);
        if (!self)
            co_return;
        m_loadingMoreDone = false;
        if (epoch != m_readEpoch)
            co_return;
        m_canLoadMoreDone = DoneLogbook::hasMore(page);
        setRows(ordered(DoneLogbook::appendingPage(page, m_rows)));
        Q_EMIT changed();
    } catch (const std::exception &) {
        // Nothing is said: "Load more" stays for another try.
        if (!self)
            co_return;
        m_loadingMoreDone = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> TaskReadModel::reloadAll(bool force)
{
    QPointer<TaskReadModel> self(this);
    co_await readLists(force);
    if (!self)
        co_return;
    co_await readRows(force);
    if (!self)
        co_return;
    co_await readAllTasks();
}

// --- follow-ups of a meeting series -----------------------------------------------------------

std::vector<QuickAddParser::ListRef> TaskReadModel::quickAddLists() const
{
    std::vector<QuickAddParser::ListRef> refs;
    for (const TaskListOut &list : m_lists)
        refs.push_back({list.id, list.name, list.systemKey == QStringLiteral("from_meetings")});
    return refs;
}

void TaskReadModel::setCalendarPage(CalendarPageState *state)
{
    m_calendarPage = state;
    if (!m_port.followUpSeries)
        return;
    m_followUpStore = std::make_unique<MeetingSeriesStore>(*m_port.followUpSeries);
    connect(m_followUpStore.get(), &MeetingSeriesStore::tasksChanged, this, [this] {
        mergeFollowUps();
        Q_EMIT changed();
    });
    connect(m_followUpStore.get(), &MeetingSeriesStore::isLoadingChanged, this, &TaskReadModel::changed);
    connect(m_followUpStore.get(), &MeetingSeriesStore::errorChanged, this, &TaskReadModel::changed);
}

void TaskReadModel::mergeFollowUps()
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
        m_port.queuedMeetingTasks && !meetings.isEmpty() ? m_port.queuedMeetingTasks(meetings) : std::vector<TaskOut>{};
    setRows(m_scheduleDisplay.applied(calendar::mergeFollowUpTasks(m_rows, m_followUpStore->tasks(), queued), std::nullopt));
}

QSet<QString> TaskReadModel::followUpTaskIDs() const
{
    QSet<QString> ids;
    if (!m_followUpStore)
        return ids;
    for (const TaskOut &task : m_followUpStore->tasks())
        ids.insert(task.id);
    const QSet<QString> meetings = m_followUpStore->meetingIDs();
    if (m_port.queuedMeetingTasks && !meetings.isEmpty())
        for (const TaskOut &task : m_port.queuedMeetingTasks(meetings))
            ids.insert(task.id);
    return ids;
}

QCoro::Task<> TaskReadModel::syncFollowUpStore()
{
    if (!m_calendarPage || !m_followUpStore)
        co_return;
    const calendar::CalendarTaskScope scope = m_calendarPage->taskScope();
    const auto *series = std::get_if<calendar::CalendarTaskScope::Series>(&scope.value);
    if (!series) {
        m_followUpStore->reset();
        co_return;
    }
    m_followUpStore->setScope(m_port.accountUserID ? m_port.accountUserID() : std::nullopt, series->id);
    mergeFollowUps();
    co_await refreshFollowUps();
}

QCoro::Task<> TaskReadModel::refreshFollowUps()
{
    if (!m_followUpStore)
        co_return;
    QPointer<TaskReadModel> self(this);
    QCoro::Task<> refreshing = m_followUpStore->refresh();
    co_await refreshing;
    if (self)
        mergeFollowUps();
}

} // namespace ostrel
