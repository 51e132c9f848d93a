// What is done to tasks: completion with its undo, deletion with an undo window, deferral, moves
// to another list and within the tree, renaming, field patches, and the notices that announce
// them. A command shows its result at once and sends through the outbox in a task of its own.

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/UndoableDeletion.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskDraft.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

namespace {

// Each notice gets a timer of this length of its own in showToast, so a notice that replaces
// another still has its full time.
constexpr int kToastMilliseconds = 5000;

// A null pointer means the send went through and counts as not cancelled. Callers use this to keep
// quiet about an interrupted send, while still undoing what was shown for it where they do so for
// other failures.
bool cancelled(const std::exception_ptr &error)
{
    return error && FriendlyError::isCancellation(error);
}

QString message(const std::exception_ptr &error)
{
    return FriendlyError::message(error);
}

// A send's failure as a value (a task cannot hold a bare exception pointer as its result).
struct SendOutcome {
    // Null when the send succeeded.
    std::exception_ptr failure;
};

// One task patch whose failure comes back as a value: each caller decides what a failure undoes.
// The port is not touched after the send returns.
QCoro::Task<SendOutcome> patchCatching(const TaskWritePort &port, QString taskID, nlohmann::ordered_json fields)
{
    SendOutcome outcome;
    try {
        co_await port.patchTask(taskID, fields);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

TaskCommandModel::TaskCommandModel(TaskWritePort port, TaskReadModel &reads, Context context, GregorianCalendar calendar,
                                   QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
    , m_reads(reads)
    , m_context(std::move(context))
    , m_calendar(calendar)
{
    // A deletion belongs to one account and one outbox generation: a reset outbox drops it. It is
    // keyed by the sign-in where there is one, whose account's scope may be learnt during the wait.
    auto owner = m_reads.port().owner;
    auto session = m_reads.port().session;
    // These three are copied out of the port, so the key function below holds its own callables
    // and needs nothing from this object.
    auto generation = m_reads.port().outboxGeneration;
    m_deletion = std::make_unique<app::UndoableDeletion>(
        [owner, session, generation]() -> std::optional<QString> {
            // The sign-in is asked first and the owner only without one. With sign-in "s1" and
            // generation 3 the key is "s1:3"; after an outbox reset it is "s1:4", which no longer
            // matches. With neither there is no key at all.
            std::optional<QString> key = session ? session() : std::nullopt;
            if (!key)
                key = owner ? owner() : std::nullopt;
            if (!key)
                return std::nullopt;
            return *key + QLatin1Char(':') + QString::number(generation ? generation() : 0);
        },
        m_port.sleep);
    // Hiding and unhiding tasks works through this signal: the visible list is computed from the
    // pending ids, so whoever shows it has to ask again when they change.
    connect(m_deletion.get(), &app::UndoableDeletion::changed, this, &TaskCommandModel::changed);
    // A new outbox generation: no deletion of the old one can be undone, and its toast goes.
    if (m_reads.port().observeOutboxGeneration)
        m_reads.port().observeOutboxGeneration(this, [this] {
            // Only the notice of the deletion is dismissed, found by its id; a later notice about
            // something else stays up.
            m_deletion->clear();
            if (m_toast && m_deletionToastID && m_toast->id == *m_deletionToastID)
                dismissToast();
        });
}

TaskCommandModel::~TaskCommandModel() = default;

// Tells whether the account of an earlier moment is still the current one. Equal scopes settle it.
// Otherwise the sign-in must be the same and one of the two scopes unknown: a mark with no scope
// and sign-in "s1" still matches scope "a" under "s1", while a mark of scope "a" does not match
// scope "b", even under the same sign-in.
bool TaskCommandModel::stillAccountOf(const AccountMark &mark) const
{
    const AccountMark now = accountMark();
    if (now.scope == mark.scope)
        return true;
    return mark.session && now.session == mark.session && (!mark.scope || !now.scope);
}

bool TaskCommandModel::deletionPending() const
{
    return m_deletion->hasPending();
}

// For a failed send whose shown result has to go: reading the rows again replaces it with what the
// reads hold. The error is set after that read, since a read that goes well clears the page's
// error.
QCoro::Task<> TaskCommandModel::reloadAndSay(std::exception_ptr failure)
{
    QPointer<TaskCommandModel> self(this);
    co_await m_reads.readRows(true);
    if (self && !cancelled(failure))
        m_reads.setLoadError(message(failure));
}

// --- notices ------------------------------------------------------------------------------------

void TaskCommandModel::showToast(TaskToast toast)
{
    // A fresh id replaces whatever the caller put there. The timer below, the deletion notice and
    // the buttons recognise a notice by this id, so code that needs it must read it from m_toast
    // after this call.
    toast.id = Uuid::random();
    const Uuid id = toast.id;
    m_toast = std::move(toast);
    Q_EMIT changed();
    // Five seconds on the continuous clock: a notice shown before a suspend is gone on waking.
    auto *timer = new ContinuousTimer(this);
    timer->setInterval(std::chrono::milliseconds(kToastMilliseconds));
    // The id check protects a newer notice. If A is shown at 0 s and B at 3 s, A's timer fires at
    // 5 s, finds B's id and leaves it alone; B goes at 8 s with its own timer.
    connect(timer, &ContinuousTimer::timeout, this, [this, id, timer] {
        timer->stop();
        timer->deleteLater();
        if (m_toast && m_toast->id == id)
            dismissToast();
    });
    timer->start();
}

void TaskCommandModel::dismissToast()
{
    if (!m_toast)
        return;
    m_toast.reset();
    Q_EMIT changed();
}

// An action takes precedence over opening a task, in the same order as triggerToastAction, so the
// label matches what the button does. No value means the notice has no button.
std::optional<QString> TaskCommandModel::toastButtonLabel(const TaskToast &toast)
{
    if (toast.action)
        return toast.actionLabel;
    if (toast.taskID || toast.target)
        return Strings::Tasks::openTask();
    return std::nullopt;
}

void TaskCommandModel::triggerToastAction()
{
    if (!m_toast)
        return;
    // A copy, because dismissToast destroys the stored notice together with its action. The action
    // may also show a new notice, which must not be dismissed afterwards, so the old one goes
    // first.
    const TaskToast toast = *m_toast;
    dismissToast();
    // Through the window's stack where the step is there, so that Ctrl+Z after it takes back the
    // step before, not this one a second time.
    if (toast.action && toast.undoStep && m_undoStepRunner && m_undoStepRunner(*toast.undoStep))
        return;
    // Reached when the notice has no step, no runner is set, or the runner reports that it did not
    // run the step; the notice's own action then does the work.
    if (toast.action)
        toast.action();
    else if ((toast.taskID || toast.target) && m_context.openToastTask)
        m_context.openToastTask(toast);
}

// For a click on a notice that may have changed under the pointer. It acts only if the notice on
// screen is still the one clicked. If another took its place nothing happens; if there is none
// left and the old one offered Undo, the user is told that it is too late.
void TaskCommandModel::triggerToastAction(const std::optional<Uuid> &shown, bool offeredUndo)
{
    if (shown && m_toast && m_toast->id == *shown) {
        triggerToastAction();
        return;
    }
    if (offeredUndo && !m_toast)
        sayUndoGone();
}

void TaskCommandModel::undoStepUndone(const Uuid &step)
{
    // A notice without a step has an empty value here, which equals no step id, so it stays.
    if (m_toast && m_toast->undoStep == step)
        dismissToast();
}

void TaskCommandModel::sayUndoGone()
{
    TaskToast toast;
    toast.text = Strings::App::thisChangeCanNoLonger();
    toast.symbol = QStringLiteral("clock");
    showToast(std::move(toast));
}

// The text and the way back come from the caller. The step id ties the notice to the window's undo
// stack: with it the button goes through the stack first, and undoing the step from the window
// takes the notice down.
void TaskCommandModel::showUndoToast(const QString &text, std::function<QCoro::Task<>()> undo, std::optional<Uuid> undoStep)
{
    TaskToast toast;
    toast.text = text;
    toast.actionLabel = Strings::Common::undo();
    toast.action = [this, undo] { runUndo(undo); };
    toast.undoStep = undoStep;
    showToast(std::move(toast));
}

// Runs a way back and reads everything again whether it worked or not, since one that failed
// halfway may have sent some of its changes. The function is taken by value: it then lives in this
// coroutine's frame, and a lambda coroutine needs its captures alive until it has finished.
QCoro::Task<> TaskCommandModel::runUndo(std::function<QCoro::Task<>()> undo)
{
    QPointer<TaskCommandModel> self(this);
    std::exception_ptr failure;
    try {
        co_await undo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await reloadAfterChange(true);
    // After the reload, which clears the page's error when it reads well.
    if (self && failure && !cancelled(failure))
        m_reads.setLoadError(message(failure));
}

Uuid TaskCommandModel::addArrangementStep(TaskArrangement undo, TaskArrangement redo, bool today)
{
    // A move is the person's latest step in view: the window's Undo takes it back, Redo makes it
    // again, as the notice's Undo does.
    QPointer<TaskCommandModel> self(this);
    // Marked when the move is made and compared when Undo or Redo is pressed. Task ids of one
    // account mean nothing in another's outbox, so after a change of account nothing is sent and
    // the user is told.
    const AccountMark account = accountMark();
    const auto arrange = [self, account, today](TaskArrangement arrangement) {
        if (!self)
            return;
        if (!self->stillAccountOf(account)) {
            self->sayUndoGone();
            return;
        }
        self->runUndo([self, arrangement, today]() -> QCoro::Task<> {
            if (self)
                co_await self->applyArrangement(arrangement.ids, arrangement.parents, today);
        });
    };
    const UndoStep step{Strings::App::taskMoved(), [arrange, undo] { arrange(undo); }, [arrange, redo] { arrange(redo); }};
    Q_EMIT undoStepAdded(step);
    // Returned so that the caller can put it on its notice, which makes the notice's Undo and the
    // window's Undo one and the same step.
    return step.id;
}

QCoro::Task<> TaskCommandModel::reloadAfterChange(bool lists)
{
    // The object can be destroyed while a read is awaited. The guarded pointer turns null then,
    // and no member may be touched after an await before it has been checked; the other coroutines
    // here follow the same rule.
    QPointer<TaskCommandModel> self(this);
    if (lists) {
        co_await m_reads.readLists(true);
        if (!self)
            co_return;
    }
    co_await m_reads.readRows(true);
}

// --- helpers --------------------------------------------------------------------------------------

std::optional<TaskOut> TaskCommandModel::loadedTask(const QString &taskID) const
{
    // The rows are searched before the index, so where both hold the task the record on screen
    // wins. The result is a copy and stays valid when the lists change.
    for (const std::vector<TaskOut> *tasks : {&m_reads.rows().get(), &m_reads.index().get()}) {
        const auto it = std::find_if(tasks->begin(), tasks->end(), [&](const TaskOut &t) { return t.id == taskID; });
        if (it != tasks->end())
            return *it;
    }
    return std::nullopt;
}

std::shared_ptr<const std::vector<TaskOut>> TaskCommandModel::sharedVisibleTasks() const
{
    QSet<QString> hidden = m_deletion->pendingIDs();
    // With nothing hidden the rows themselves are shown: their snapshot, which a later change of
    // the rows copies away from instead of changing, so no second list of every task is kept.
    // It is not kept here: held, every change of the rows would copy them whole first.
    if (hidden.isEmpty()) {
        m_visible.reset();
        return m_reads.rows().shared();
    }
    // The filtered list is reused while neither the rows' revision nor the hidden ids have
    // changed. Both must match: an edited title raises the revision with the same ids hidden, and
    // an undone deletion changes the ids with the same rows.
    if (m_visible && m_visible->rows == m_reads.rows().revision() && m_visible->hidden == hidden)
        return m_visible->tasks;
    std::vector<TaskOut> out;
    out.reserve(m_reads.rows().size());
    for (const TaskOut &task : m_reads.rows()) {
        if (!hidden.contains(task.id))
            out.push_back(task);
    }
    auto tasks = std::make_shared<const std::vector<TaskOut>>(std::move(out));
    m_visible = VisibleTasks{m_reads.rows().revision(), std::move(hidden), std::move(tasks)};
    return m_visible->tasks;
}

QSet<QString> TaskCommandModel::pendingDeletionIDs() const
{
    return m_deletion->pendingIDs();
}

// Joins the rows with those index records whose ids the rows lack, rows first. The records in this
// tree carry id, parent and completion only, so a title or date read from one of them would be a
// default value, not the task's.
TaskTree TaskCommandModel::fullTree() const
{
    // Its readers walk links only: ids, parents and completion, not whole records.
    const auto link = [](const TaskOut &task) {
        TaskOut out;
        out.id = task.id;
        out.parentID = task.parentID;
        out.done = task.done;
        return out;
    };
    std::vector<TaskOut> all;
    all.reserve(m_reads.rows().size() + m_reads.index().size());
    QSet<QString> have;
    have.reserve(qsizetype(m_reads.rows().size()));
    for (const TaskOut &task : m_reads.rows()) {
        all.push_back(link(task));
        have.insert(task.id);
    }
    for (const TaskOut &task : m_reads.index()) {
        if (!have.contains(task.id))
            all.push_back(link(task));
    }
    return TaskTree(std::move(all));
}

// Returns the ids below a task at any depth, without the task itself; a task with no children
// gives an empty set. The links of rows and index are sorted by parent hash, then the tree is
// walked from the task down, with a binary search for the children of each id reached.
QSet<QString> TaskCommandModel::descendantIDs(const QString &taskID) const
{
    // The child links by their parent's hash, sorted once: a tree of every task (a copy of each
    // record's links and two tables of texts) cost a completion more than ordering the list.
    struct Link {
        std::size_t parentHash;
        const TaskOut *task;
        bool fromIndex;
    };
    std::vector<Link> links;
    const std::vector<TaskOut> &rows = m_reads.rows().get();
    const std::vector<TaskOut> &index = m_reads.index().get();
    links.reserve(rows.size() + index.size());
    for (const std::vector<TaskOut> *tasks : {&rows, &index}) {
        for (const TaskOut &task : *tasks) {
            if (task.parentID)
                links.push_back({qHash(*task.parentID), &task, tasks == &index});
        }
    }
    // The rows' links first within a hash, so that the index's copies of them are passed over.
    std::sort(links.begin(), links.end(), [](const Link &a, const Link &b) {
        return a.parentHash != b.parentHash ? a.parentHash < b.parentHash : a.fromIndex < b.fromIndex;
    });

    // An index record counts only where the rows lack its id, as in the tree.
    std::optional<QSet<QString>> rowIDs;
    // The set of row ids is built on the first question and kept for the rest of the call. Only
    // links from the index ask, so a walk that meets none of them does not pay for it.
    const auto inRows = [&](const QString &id) {
        if (!rowIDs) {
            rowIDs.emplace();
            rowIDs->reserve(qsizetype(rows.size()));
            for (const TaskOut &task : rows)
                rowIDs->insert(task.id);
        }
        return rowIDs->contains(id);
    };
    QSet<QString> below;
    // Ids whose children are still to be looked up. Taking the last one makes the walk depth
    // first; the order does not matter, as the result is a set.
    std::vector<QString> pending{taskID};
    while (!pending.empty()) {
        const QString parent = std::move(pending.back());
        pending.pop_back();
        const std::size_t hash = qHash(parent);
        // Finds the first link of this hash. Links of equal hash lie next to each other, so the
        // loop ends at the first different one.
        auto it = std::lower_bound(links.begin(), links.end(), hash, [](const Link &link, std::size_t h) { return link.parentHash < h; });
        for (; it != links.end() && it->parentHash == hash; ++it) {
            const TaskOut &child = *it->task;
            // Two parents can share a hash, so the id itself is compared. The other two tests end
            // the walk on a cycle: with A under B and B under A, starting at A finds B, then meets
            // A again and skips it.
            if (*child.parentID != parent || child.id == taskID || below.contains(child.id))
                continue;
            // If the rows have a task under Q while the index still has it under P, the row's link
            // counts. Without this test the task would also be found below P and be completed
            // along with it.
            if (it->fromIndex && inRows(child.id))
                continue;
            below.insert(child.id);
            pending.push_back(child.id);
        }
    }
    return below;
}

// For rows changed outside the usual read: they are put in the page's order before they are shown.
void TaskCommandModel::setTasksArranged(std::vector<TaskOut> tasks)
{
    m_reads.rows() = m_reads.ordered(std::move(tasks));
    Q_EMIT changed();
}

// --- completion -----------------------------------------------------------------------------------

void TaskCommandModel::completeTask(const QString &taskID, bool done)
{
    // Nothing happens for a task that neither list holds or that is already in the wanted state,
    // so a repeated click sends nothing twice.
    const std::optional<TaskOut> task = loadedTask(taskID);
    if (!task || task->done == done)
        return;
    // The task itself is first and so is sent first; those below it follow in list order.
    QStringList ids{taskID};
    const QSet<QString> below = descendantIDs(taskID);
    if (!below.isEmpty()) {
        // In the tree's order: the rows, then the index's records the rows lack.
        QSet<QString> inRows;
        for (const TaskOut &t : m_reads.rows()) {
            if (!below.contains(t.id))
                continue;
            inRows.insert(t.id);
            // Only those below that share the task's present state go along. With an open task, an
            // open child A and a finished child B, completing takes the task and A. Undo then
            // reopens those two, and B stays finished.
            if (t.done == task->done)
                ids << t.id;
        }
        for (const TaskOut &t : m_reads.index()) {
            if (t.done == task->done && below.contains(t.id) && !inRows.contains(t.id))
                ids << t.id;
        }
    }
    setCompletion(ids, done, *task, nullptr);
}

// Does the visible half of a completion or reopening and then starts the sending. `undoing` is the
// record of the completion being taken back, null otherwise. The record returned is shared by the
// running send, the notice and the undo step, which is how an undo reaches a completion that is
// still being sent. A caller that passes false for `registerUndo` is itself a step and gives its
// id in `ownStep`.
std::shared_ptr<TaskCommandModel::SpawnedOccurrence> TaskCommandModel::setCompletion(QStringList ids, bool done, TaskOut task,
                                                                                std::shared_ptr<SpawnedOccurrence> undoing,
                                                                                bool registerUndo, std::optional<Uuid> ownStep)
{
    const Date at = now();
    // The records as they were, one per id, with the row's record preferred over the index's. This
    // must be taken before the change is laid over the lists below: a failed send restores the
    // completion state from it.
    std::vector<TaskOut> snapshot;
    for (const std::vector<TaskOut> *tasks : {&m_reads.rows().get(), &m_reads.index().get()}) {
        for (const TaskOut &t : *tasks) {
            if (ids.contains(t.id)
                && std::none_of(snapshot.begin(), snapshot.end(), [&](const TaskOut &s) { return s.id == t.id; }))
                snapshot.push_back(t);
        }
    }
    // The rows of this view that are about to change, still in their old state. An undo puts them
    // back if a read has removed them by then, as happens in a view that does not show finished
    // tasks.
    std::vector<TaskOut> shownBefore;
    for (const TaskOut &t : m_reads.rows().get())
        if (ids.contains(t.id))
            shownBefore.push_back(t);
    // An undo is shown at once: rows a read took away since the completion come back first.
    if (!done && undoing && undoing->shownUnder && undoing->shownUnder == m_reads.fetchKey()) {
        // Only rows missing from the view are added back; one still there would otherwise appear
        // twice. This branch runs only while the same view is fetched as at the completion, as its
        // rows have no place in another. They are appended at the end and get their position from
        // the ordering further down.
        QSet<QString> held;
        for (const TaskOut &t : m_reads.rows().get())
            held.insert(t.id);
        std::vector<TaskOut> missing;
        for (const TaskOut &t : undoing->shownRows)
            if (!held.contains(t.id))
                missing.push_back(t);
        if (!missing.empty()) {
            std::vector<TaskOut> rows = m_reads.rows().get();
            rows.insert(rows.end(), missing.begin(), missing.end());
            m_reads.rows() = std::move(rows);
        }
        // The reads that follow may still lack them (Today's plan is read again later).
        m_reads.holdRows(undoing->shownRows);
    } else {
        // A hold from an earlier undo ends with the next change, so the reads decide again whether
        // the task belongs in the view.
        for (const QString &id : ids)
            m_reads.releaseHeld(id);
    }
    // Set before anything is awaited. The completion's own send looks at it before each id: if
    // five tasks were being completed and two are sent when Undo is pressed, the other three are
    // not sent as done any more.
    if (undoing)
        undoing->undoStarted = true;
    Revisions revisions;
    for (const QString &id : ids) {
        // Each recorded change has a revision, by which the send later settles it once delivered
        // or rolls it back on failure. An id for which none is given has nothing to settle.
        nlohmann::ordered_json fields = TaskPatch::done(done);
        if (const std::optional<std::int64_t> revision = m_reads.scheduleDisplay().record(id, fields, at))
            revisions.emplace_back(id, *revision);
    }
    // Changed where they are (a copy only while a snapshot of them is held), not copied whole.
    m_reads.rows() = m_reads.ordered(m_reads.scheduleDisplay().applied(std::move(m_reads.rows().edit()), std::nullopt));
    m_reads.index() = m_reads.scheduleDisplay().applied(std::move(m_reads.index().edit()), std::nullopt);

    auto occurrence = std::make_shared<SpawnedOccurrence>();
    occurrence->account = accountMark();
    if (done) {
        // The time is kept as text and sent with the completion; an undo sends the same text back.
        // Making it anew at the undo would give a different time.
        occurrence->completionAt = TaskListOrdering::isoTimestamp(at);
        occurrence->shownRows = std::move(shownBefore);
        // Names the view the rows above belong to.
        occurrence->shownUnder = m_reads.fetchKey();
    }

    // The window's step this completion belongs to: the notice's Undo is that step's.
    std::optional<Uuid> stepID = ownStep;
    if (registerUndo) {
        // Undo and redo flip the state; the step remembers the last completion it made, so
        // that undoing it takes back the same completion time.
        struct Flip {
            QStringList ids;
            bool done;
            TaskOut task;
            std::shared_ptr<SpawnedOccurrence> last;
            Uuid step;
        };
        // Undo and redo are two copies of one function, so what they remember lives in this shared
        // object; with a copy each they would disagree about the current state.
        auto state = std::make_shared<Flip>(Flip{ids, done, task, occurrence, Uuid::random()});
        QPointer<TaskCommandModel> self(this);
        auto flip = [self, state] {
            if (!self)
                return;
            if (!self->stillAccountOf(state->last->account)) {
                self->sayUndoGone();
                return;
            }
            // Starting from a completion, the first run goes from done to open and passes the last
            // record as the one to undo. The second goes back to done with no record to undo and
            // stores a new one for the next undo. False for registration keeps these runs from
            // adding further steps, and the step's id is passed on for the notice.
            const bool next = !state->done;
            std::shared_ptr<SpawnedOccurrence> undoing = state->done ? state->last : nullptr;
            state->last = self->setCompletion(state->ids, next, state->task, undoing, false, state->step);
            state->done = next;
        };
        UndoStep step{done ? Strings::Tasks::completeTask() : Strings::Tasks::reopenTask(), flip, flip, state->step};
        stepID = step.id;
        Q_EMIT undoStepAdded(step);
    }

    if (done) {
        // One task with a planned session in the future is enough for the longer text; after the
        // first one found, the rest are not asked.
        bool freed = false;
        if (m_reads.port().hasFutureWorkSession) {
            for (const QString &id : ids)
                freed = freed || m_reads.port().hasFutureWorkSession(id, at);
        }
        TaskToast toast;
        toast.text = freed ? Strings::App::taskCompletedFutureTimeFreed() : Strings::Tasks::taskCompleted();
        toast.actionLabel = Strings::Common::undo();
        QPointer<TaskCommandModel> self(this);
        toast.action = [self, ids, task, occurrence] {
            if (!self)
                return;
            if (self->stillAccountOf(occurrence->account))
                self->setCompletion(ids, false, task, occurrence);
            else
                self->sayUndoGone();
        };
        // With this the notice's button runs the window's step where it can, and undoing the step
        // from the window removes the notice.
        toast.undoStep = stepID;
        showToast(std::move(toast));
    }
    Q_EMIT changed();
    // Last, because a QCoro coroutine starts at once and runs up to its first suspension within
    // this call. The notice and the new state are then already shown if the send fails
    // immediately. The coroutine goes on although the returned task is dropped.
    sendCompletion(ids, done, occurrence, std::move(undoing), std::move(task), std::move(revisions), std::move(snapshot));
    return occurrence;
}

// Sends the change task by task, then deals with the next occurrence of a repeating task, reads
// the lists again and shows what the user should know. The parameters are values, not references,
// because the caller has returned long before the first answer comes.
QCoro::Task<> TaskCommandModel::sendCompletion(QStringList ids, bool done, std::shared_ptr<SpawnedOccurrence> occurrence,
                                             std::shared_ptr<SpawnedOccurrence> undoing, TaskOut task, Revisions revisions,
                                             std::vector<TaskOut> snapshot)
{
    QPointer<TaskCommandModel> self(this);
    bool restoreSkipped = false;
    std::optional<QString> spawnedID;
    for (const QString &id : ids) {
        // Checked before each send: after a change of account the remaining ids would go into the
        // wrong outbox.
        if (!stillAccountOf(occurrence->account))
            co_return;
        // An undo has begun. It sends its own change for the whole group, so completing the rest
        // now would work against it.
        if (occurrence->undoStarted)
            break;
        nlohmann::ordered_json fields = TaskPatch::done(done);
        // A completion carries its own time and an undo the time of the completion it takes back.
        // The record of a reopening has no completion time, so the two fields do not occur
        // together.
        if (occurrence->completionAt)
            fields["completion_at"] = occurrence->completionAt->toStdString();
        if (undoing && undoing->completionAt)
            fields["undo_completion_at"] = undoing->completionAt->toStdString();
        std::optional<TaskOut> answer;
        std::exception_ptr failure;
        try {
            // Without a way to send, the change ends as a cancelled one: the display is rolled
            // back below and no notice appears.
            if (!m_port.patchTask)
                throw CancelledError();
            answer = co_await m_port.patchTask(id, fields);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // One failure ends the whole run. The rollback returns the fields that this revision
            // was still showing; where completion is not among them, the row is left as it is.
            // Otherwise the completion state alone is restored from the snapshot, so other edits
            // made meanwhile survive.
            for (const auto &[taskID, revision] : revisions) {
                const QSet<QString> keys = m_reads.scheduleDisplay().rollback(taskID, revision);
                if (!keys.contains(QStringLiteral("done")))
                    continue;
                const auto before = std::find_if(snapshot.begin(), snapshot.end(), [&, taskID = taskID](const TaskOut &t) { return t.id == taskID; });
                if (before == snapshot.end())
                    continue;
                m_reads.rows() = TaskScheduleDisplay::restore(m_reads.rows(), *before, {QStringLiteral("done")});
                m_reads.index() = TaskScheduleDisplay::restore(m_reads.index(), *before, {QStringLiteral("done")});
            }
            // Restoring the state can change where a row belongs, so the rows are ordered again.
            setTasksArranged(m_reads.rows());
            if (cancelled(failure))
                co_return;
            // Tasks sent before the failing one remain changed, so the rows are read again and not
            // merely restored.
            co_await m_reads.readRows(true);
            if (!self)
                co_return;
            Q_EMIT planningStale();
            TaskToast toast;
            toast.text = Strings::App::couldntUpdateCompletionOpenThe();
            toast.symbol = QStringLiteral("clock");
            showToast(std::move(toast));
            co_return;
        }
        // Handed over: reads from now on carry the change themselves.
        for (const auto &[taskID, revision] : revisions)
            if (taskID == id)
                m_reads.scheduleDisplay().settle(taskID, revision);
        if (answer && answer->workSessionRestoreSkipped > 0)
            restoreSkipped = true;
        // The next occurrence is taken from the answer for the task the command was given for, not
        // from those for the tasks that went along with it.
        if (id == task.id) {
            spawnedID = answer ? answer->spawnedTaskID : std::nullopt;
            occurrence->lifecycleAware = answer && answer->completionLifecycleSupported;
        }
    }
    // Those an undo kept from being sent: the service holds no change of theirs to wait for.
    for (const auto &[taskID, revision] : revisions)
        m_reads.scheduleDisplay().settle(taskID, revision);

    if (undoing) {
        // Covers an undo that overtakes its completion. If the completion is still waiting for an
        // answer that names a next occurrence, it finds this flag afterwards and removes that
        // occurrence itself.
        undoing->cancelled = true;
        // A service that reports support for the completion lifecycle is left to handle the next
        // occurrence. For others it is deleted from here, provided the completion has already
        // stored its id.
        if (!undoing->lifecycleAware && undoing->id) {
            const QString next = *undoing->id;
            // Cleared before the await, so that the id is used for one deletion at most.
            undoing->id.reset();
            // The next occurrence goes only while it is as the service made it: one the user
            // has edited or completed since is kept.
            const std::optional<TaskOut> now = m_reads.port().cachedTask ? m_reads.port().cachedTask(next) : loadedTask(next);
            // The version was stored when the completion finished. If it was "v1" and the cached
            // task is open and still "v1", the task is deleted; an edit that made it "v2", or a
            // completion, keeps it. A task that is not found is treated as untouched, and the
            // deletion is still sent.
            const bool untouched = !now || (!now->done && now->updatedAtRaw == undoing->idVersion);
            if (untouched && m_port.deleteTask) {
                try {
                    co_await m_port.deleteTask(next);
                } catch (...) {
                    // a next occurrence that could not be deleted stays as an ordinary task the person sees
                }
                if (!self)
                    co_return;
            }
        }
    }
    if (spawnedID && done) {
        // In the usual case the reminder moves to the next occurrence and its id is remembered for
        // a later undo. If an undo came first, nothing is moved and the occurrence just created is
        // deleted again, unless the service takes care of that.
        if (!occurrence->cancelled) {
            if (m_port.moveReminder)
                m_port.moveReminder(task.id, *spawnedID);
            occurrence->id = spawnedID;
        } else if (!occurrence->lifecycleAware && m_port.deleteTask) {
            try {
                co_await m_port.deleteTask(*spawnedID);
            } catch (...) {
                // a next occurrence that could not be deleted stays as an ordinary task the person sees
            }
            if (!self)
                co_return;
        }
    }
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    co_await m_reads.readLists(true);
    if (!self)
        co_return;
    Q_EMIT planningStale();
    if (m_port.refreshReminders)
        m_port.refreshReminders(true);
    // The version can be read only now, after the rows were read again and the new task may be
    // known. It is the baseline by which a later undo tells whether the user has touched the next
    // occurrence.
    if (occurrence->id && !occurrence->idVersion) {
        const std::optional<TaskOut> made = m_reads.port().cachedTask ? m_reads.port().cachedTask(*occurrence->id)
                                                                   : loadedTask(*occurrence->id);
        if (made)
            occurrence->idVersion = made->updatedAtRaw;
    }
    if (restoreSkipped) {
        TaskToast toast;
        toast.text = Strings::App::taskReopenedReviewFreedTime();
        toast.taskID = task.id;
        showToast(std::move(toast));
    }
    // The next occurrence exists but is not in the current view, so the notice names its list and
    // offers to open it. Only one notice is held at a time, so this one takes the place of the one
    // about the completion.
    if (spawnedID && done
        && std::none_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == *spawnedID; })) {
        const auto list = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == task.listID; });
        TaskToast toast;
        toast.text = Strings::Tasks::nextOccurrenceText(list == m_reads.lists().end() ? Strings::Tasks::itsList() : list->name);
        toast.taskID = spawnedID;
        toast.target = TaskViewSelection::list(task.listID);
        toast.symbol = QStringLiteral("repeat");
        showToast(std::move(toast));
    }
    Q_EMIT changed();
}

// --- deletion -------------------------------------------------------------------------------------

void TaskCommandModel::deleteTasks(const std::vector<TaskOut> &tasks)
{
    for (const TaskOut &task : tasks)
        m_reads.releaseHeld(task.id);
    // Account and outbox generation are noted now. The error of a deletion that finishes much
    // later is shown only if both still hold.
    const AccountMark account = accountMark();
    const std::int64_t generation = outboxGeneration();
    const TaskTree tree = fullTree();
    QPointer<TaskCommandModel> self(this);
    for (const TaskOut &task : tasks) {
        // What lies below the task is hidden with it, while the deletion sent names the task
        // alone. The task's own id is added separately.
        QSet<QString> ids = tree.descendantIDs(task.id, false);
        ids.insert(task.id);
        const QString id = task.id;
        const bool scheduled = m_deletion->schedule(
            id, ids,
            [self, id]() -> QCoro::Task<> {
                if (!self || !self->m_port.deleteTask)
                    co_return;
                co_await self->m_port.deleteTask(id);
            },
            [self, account, generation](std::exception_ptr error) -> QCoro::Task<> {
                if (self)
                    co_await self->finishTaskDeletion(error, account, generation);
            });
        // The open task is closed also when it is a descendant of the deleted one, since it
        // disappears from the list just the same.
        if (const std::optional<QString> open = openTaskID(); scheduled && open && ids.contains(*open))
            closeTask();
    }
    if (m_context.clearPicks)
        m_context.clearPicks();
    if (m_deletion->hasPending()) {
        TaskToast toast;
        // The count is that of the deletions now pending as a whole, not of the tasks passed to
        // this call.
        toast.text = Strings::App::tasksDeletedText(m_deletion->pendingCount());
        toast.actionLabel = Strings::Common::undo();
        toast.action = [self] {
            if (self)
                self->undoTaskDeletion();
        };
        showToast(std::move(toast));
        // Read back from the stored notice because showToast gives it its id. Through this id the
        // notice is taken down when the deletions are done or the outbox is reset.
        m_deletionToastID = m_toast ? std::optional<Uuid>(m_toast->id) : std::nullopt;
    }
    Q_EMIT changed();
}

// Runs after a deletion, with a null error if it went through. The notice with its Undo is taken
// down only when nothing is pending any more; while another deletion waits, there is still
// something to undo.
QCoro::Task<> TaskCommandModel::finishTaskDeletion(std::exception_ptr error, AccountMark account, std::int64_t generation)
{
    QPointer<TaskCommandModel> self(this);
    if (!m_deletion->hasPending() && m_toast && m_deletionToastID && m_toast->id == *m_deletionToastID)
        dismissToast();
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    co_await m_reads.readLists(true);
    if (!self)
        co_return;
    // After the reloads, which clear the page's error when they read well.
    if (stillAccountOf(account) && outboxGeneration() == generation && error && !cancelled(error))
        m_reads.setLoadError(message(error));
}

void TaskCommandModel::undoTaskDeletion()
{
    // The tasks show again because they are no longer among the pending ids; the deletion's own
    // signal passes the change on.
    m_deletion->cancelPending();
}

// --- deferral ---------------------------------------------------------------------------------------

Date TaskCommandModel::addToTodayDate() const
{
    // 23:59 of the current day, so at 14:20 the result still lies ahead. If the calendar cannot
    // give that time, the end of the day is used.
    return m_calendar.dateOnDay(now(), 23, 59, 0).value_or(m_calendar.endOfDay(now()));
}

Date TaskCommandModel::postponeDate() const
{
    // Tomorrow is found by calendar day, not by adding 24 hours, and then set to 09:00. On Monday
    // at 22:00 the result is Tuesday 09:00. If that time cannot be formed, the same time tomorrow
    // is used.
    const Date tomorrow = m_calendar.addingDays(now(), 1).value_or(now());
    return m_calendar.dateOnDay(tomorrow, 9, 0, 0).value_or(tomorrow);
}

void TaskCommandModel::deferTask(const TaskOut &task, Date until, bool announce)
{
    m_reads.releaseHeld(task.id);
    const std::optional<TaskViewSelection> current = selection();
    // Only Today loses the row at once, and only when the new start is on another day. In other
    // views, or with a start later today, the row stays until the rows are read again.
    if (current && current->kind == TaskViewSelection::Kind::today && !m_calendar.isSameDay(until, now())) {
        if (isOpen(task.id))
            closeTask();
        std::erase_if(m_reads.rows().edit(), [&](const TaskOut &t) { return t.id == task.id; });
        // It leaves the view as a move to another list does.
        m_motionMilliseconds = 150;
        Q_EMIT changed();
        // The duration is meant for the listeners that run within the signal just sent. Taken back
        // directly, it does not slow down the next, unrelated change.
        m_motionMilliseconds.reset();
    }
    sendDeferral(task, until, announce);
}

// Sends the new start date. On failure the rows are read again, which brings back a row taken out
// of Today too early. The undo notice appears only after success and only if the caller wanted it
// announced.
QCoro::Task<> TaskCommandModel::sendDeferral(TaskOut task, Date until, bool announce)
{
    QPointer<TaskCommandModel> self(this);
    nlohmann::ordered_json fields = TaskPatch::deferUntil(until);
    const SendOutcome sent = co_await patchCatching(m_port, task.id, fields);
    const std::exception_ptr failure = sent.failure;
    if (!self)
        co_return;
    if (failure) {
        co_await reloadAndSay(failure);
        co_return;
    }
    co_await m_reads.readRows(true);
    if (!self || !announce)
        co_return;
    const QString text = m_calendar.isSameDay(until, now())
        ? Strings::Tasks::addedToToday()
        : Strings::Tasks::postponedStartsText(TaskDueBadge::text(until, false, now(), m_calendar));
    // The task was copied before the change, so this is its earlier start. It may be empty, and
    // the undo then sends an empty start.
    const std::optional<Date> earlier = task.deferUntil;
    const QString id = task.id;
    showUndoToast(text, [self, id, earlier]() -> QCoro::Task<> {
        if (!self)
            co_return;
        nlohmann::ordered_json restore = TaskPatch::deferUntil(earlier);
        co_await self->m_port.patchTask(id, restore);
    });
}

// --- moves to another list ----------------------------------------------------------------------------

void TaskCommandModel::moveTaskToList(const TaskOut &task, std::int64_t listID, bool announce)
{
    if (task.listID == listID)
        return;
    // The meetings' list holds only what meetings made: nothing is moved into it.
    const auto target = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == listID; });
    if (target != m_reads.lists().end() && target->systemKey == QStringLiteral("from_meetings"))
        return;
    m_reads.releaseHeld(task.id);
    // A search narrows the rows shown, not the list's order: only a filter leaves it unknown.
    std::optional<QStringList> restoreOrder;
    const std::optional<TaskViewSelection> current = selection();
    if (current && current->kind == TaskViewSelection::Kind::list && current->listID == task.listID
        && !(m_context.filtered && m_context.filtered())) {
        // Collected before the rows are removed, with the moved task among them. An undo can
        // therefore put it back at its old place and not just back into the list.
        QStringList ids;
        for (const TaskOut &t : m_reads.rows())
            if (t.listID == task.listID)
                ids << t.id;
        restoreOrder = ids;
    }
    // What lies below the task leaves the view with it, although only the task itself is sent with
    // the new list.
    QSet<QString> leaving = fullTree().descendantIDs(task.id, false);
    leaving.insert(task.id);
    std::erase_if(m_reads.rows().edit(), [&](const TaskOut &t) { return leaving.contains(t.id); });
    if (const std::optional<QString> open = openTaskID(); open && leaving.contains(*open))
        closeTask();
    m_motionMilliseconds = 150;
    Q_EMIT changed();
    m_motionMilliseconds.reset();
    sendMoveToList(task, listID, announce, restoreOrder);
}

// Sends the move, reads lists and rows again in either case, and only after success offers the way
// back. After a failure the reload has put the rows back, so there is nothing to undo.
QCoro::Task<> TaskCommandModel::sendMoveToList(TaskOut task, std::int64_t listID, bool announce,
                                             std::optional<QStringList> restoreOrder)
{
    QPointer<TaskCommandModel> self(this);
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["list_id"] = listID;
    const SendOutcome sent = co_await patchCatching(m_port, task.id, fields);
    const std::exception_ptr failure = sent.failure;
    if (!self)
        co_return;
    co_await reloadAfterChange(true);
    if (self && failure && !cancelled(failure))
        m_reads.setLoadError(message(failure));
    if (!self || failure)
        co_return;
    std::optional<Uuid> stepID;
    {
        // The window's Undo takes the move back as the notice's does; Redo sends it again.
        const AccountMark account = accountMark();
        const auto run = [self, account](std::function<QCoro::Task<>()> step) {
            if (self && self->stillAccountOf(account))
                self->runUndo(std::move(step));
        };
        // Holds the whole task as it was before the move, because the way back needs its list, its
        // parent and its sort position.
        const auto undo = [self, task, restoreOrder]() -> QCoro::Task<> {
            if (self)
                co_await self->undoMoveToList(task, restoreOrder);
        };
        const auto redo = [self, taskID = task.id, listID]() -> QCoro::Task<> {
            if (!self)
                co_return;
            nlohmann::ordered_json moved = nlohmann::ordered_json::object();
            moved["list_id"] = listID;
            co_await self->m_port.patchTask(taskID, moved);
        };
        const UndoStep step{Strings::App::taskMoved(), [run, undo] { run(undo); }, [run, redo] { run(redo); }};
        stepID = step.id;
        // The step is added even for a move that is not announced, so the window's Undo works
        // without a notice.
        Q_EMIT undoStepAdded(step);
    }
    if (!announce)
        co_return;
    const auto list = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == listID; });
    // Without the target list there is no name to show, so no notice appears; the step added above
    // stays.
    if (list == m_reads.lists().end())
        co_return;
    showUndoToast(Strings::Tasks::movedToListText(list->name), [self, task, restoreOrder]() -> QCoro::Task<> {
        if (self)
            co_await self->undoMoveToList(task, restoreOrder);
    }, stepID);
}

// Puts the task back into its old list, under its old parent and at its old position. A top-level
// task gets an explicit null as parent, which is not the same as leaving the field out. The old
// order of the list is sent only if it was known at the move. A failure is thrown on to runUndo,
// which reports it.
QCoro::Task<> TaskCommandModel::undoMoveToList(TaskOut task, std::optional<QStringList> restoreOrder)
{
    QPointer<TaskCommandModel> self(this);
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["list_id"] = task.listID;
    fields["parent_id"] = task.parentID ? nlohmann::ordered_json(task.parentID->toStdString()) : nlohmann::ordered_json(nullptr);
    fields["sort_order"] = task.sortOrder;
    co_await m_port.patchTask(task.id, fields);
    if (self && restoreOrder && !restoreOrder->isEmpty() && m_port.reorderTasks)
        co_await m_port.reorderTasks(*restoreOrder, false);
}

QCoro::Task<> TaskCommandModel::sendTreeMove(std::vector<TaskTreeMove::Change> changes, QString movedID, QStringList order,
                                           TaskArrangement snapshot)
{
    QPointer<TaskCommandModel> self(this);
    // The task that was moved goes last. If A moves under B, which was below A until now, B must
    // have left A first; in the other order the service would for a moment have each below the
    // other.
    std::vector<TaskTreeMove::Change> sequence;
    for (const TaskTreeMove::Change &change : changes) {
        if (change.taskID != movedID)
            sequence.push_back(change);
    }
    for (const TaskTreeMove::Change &change : changes) {
        if (change.taskID == movedID)
            sequence.push_back(change);
    }
    for (const TaskTreeMove::Change &change : sequence) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = change.parentID ? nlohmann::ordered_json(change.parentID->toStdString()) : nlohmann::ordered_json(nullptr);
        const SendOutcome sent = co_await patchCatching(m_port, change.taskID, fields);
        const std::exception_ptr failure = sent.failure;
        if (!self)
            co_return;
        // Ends at the first failure. The remaining changes and the order are not sent, as they
        // build on the one that failed, and the reload shows what did get through.
        if (failure) {
            co_await reloadAndSay(failure);
            co_return;
        }
    }
    if (m_port.reorderTasks && !order.isEmpty())
        co_await m_port.reorderTasks(order, false);
    if (!self)
        co_return;
    // The arrangement after the move, for Redo; the snapshot passed in is the one before it, for
    // Undo.
    TaskArrangement moved{std::vector<QString>(order.begin(), order.end()), {}};
    for (const TaskTreeMove::Change &change : sequence)
        moved.parents.push_back(TaskParentChange{change.taskID, change.parentID});
    const Uuid step = addArrangementStep(snapshot, std::move(moved), false);
    showUndoToast(Strings::App::taskMoved(), [self, snapshot]() -> QCoro::Task<> {
        if (self)
            co_await self->applyArrangement(snapshot.ids, snapshot.parents, false);
    }, step);
    co_await m_reads.readRows(true);
}

// Brings tasks to a given order with given parents: first on the service, then in the rows on
// screen, and last the order is sent. It serves Undo and Redo alike, depending on which
// arrangement is passed. The rows are changed only after the parents were accepted.
QCoro::Task<> TaskCommandModel::applyArrangement(std::vector<QString> ids, std::vector<TaskParentChange> parents, bool today)
{
    QPointer<TaskCommandModel> self(this);
    // Every moved task is made top level first, and only then given its parent, so that no step
    // of the way back builds a cycle on the service. A failed patch ends it here (it throws).
    for (const TaskParentChange &change : parents) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = nullptr;
        co_await m_port.patchTask(change.taskID, fields);
        if (!self)
            co_return;
    }
    for (const TaskParentChange &change : parents) {
        if (!change.parentID)
            continue;
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = change.parentID->toStdString();
        co_await m_port.patchTask(change.taskID, fields);
        if (!self)
            co_return;
    }
    std::vector<TaskOut> restored = TaskArrangement::applyingParents(m_reads.rows().get(), parents);
    {
        QSet<QString> present;
        for (const TaskOut &task : restored)
            present.insert(task.id);
        // Only ids that are on screen can be arranged there. With a, b, c given and b missing, the
        // rows are arranged by a, c, while the numbering further down still counts b. If the
        // arranging gives no result, the rows keep the order they have.
        std::vector<QString> kept;
        for (const QString &id : ids) {
            if (present.contains(id))
                kept.push_back(id);
        }
        if (std::optional<std::vector<TaskOut>> arranged = TaskTree::reorderedInPlace(restored, kept))
            restored = std::move(*arranged);
    }
    // Positions come from the ids as given, the missing ones included.
    m_reads.rows() = TaskListOrdering::renumbered(std::move(restored), ids, today);
    Q_EMIT changed();
    if (m_port.reorderTasks && !ids.empty())
        co_await m_port.reorderTasks(QStringList(ids.begin(), ids.end()), today);
}

// --- titles -------------------------------------------------------------------------------------------

void TaskCommandModel::renameTask(const QString &taskID, const QString &title)
{
    // Spaces at the ends are dropped, and an empty title is ignored, so a task cannot lose its
    // title this way.
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    // A row read away while its title was typed (moved out of view meanwhile) still gets it.
    const std::optional<TaskOut> current = loadedTask(taskID);
    // An unchanged title sends nothing. A task that is not loaded cannot be compared and goes on
    // to be sent.
    if (current && current->title == trimmed)
        return;
    // Only a list that holds the task is written (writing one copies it).
    for (auto *tasks : {&m_reads.rows(), &m_reads.index()}) {
        const auto it = std::find_if(tasks->begin(), tasks->end(), [&](const TaskOut &t) { return t.id == taskID; });
        if (it == tasks->end())
            continue;
        // Taken before the edit, which may move the list to a copy.
        const auto at = std::size_t(it - tasks->begin());
        tasks->edit()[at].title = trimmed;
    }
    Q_EMIT changed();
    sendTitle(taskID, trimmed);
}

QCoro::Task<> TaskCommandModel::sendTitle(QString taskID, QString title)
{
    QPointer<TaskCommandModel> self(this);
    nlohmann::ordered_json fields = TaskPatch::title(title);
    const SendOutcome sent = co_await patchCatching(m_port, taskID, fields);
    const std::exception_ptr failure = sent.failure;
    if (!self || !failure || cancelled(failure))
        co_return;
    // A task the service no longer has (deleted meanwhile) is no failure to report. The row keeps
    // the typed title either way.
    try {
        // An exception pointer cannot be asked for its type; throwing it again and catching it is
        // how a "gone" answer is told apart. Whatever else was thrown falls through both handlers
        // to the report below.
        std::rethrow_exception(failure);
    } catch (const ServerError &error) {
        if (error.isGone())
            co_return;
    } catch (...) {
    }
    m_reads.setLoadError(message(failure));
}

// --- field edits ----------------------------------------------------------------------------------

void TaskCommandModel::patchTaskFields(const QString &taskID, nlohmann::ordered_json fields)
{
    m_reads.releaseHeld(taskID);
    // The record before the edit, copied. If the send fails, the overlaid fields are restored from
    // it. Unknown tasks and empty patches end here.
    const std::optional<TaskOut> before = loadedTask(taskID);
    if (!before || fields.empty())
        return;
    // Noted before the patch is shown, so that after the reload the send can tell a task that has
    // left the view from one that was not in it.
    const bool wasInView = std::any_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == taskID; });
    // A revision comes back only if the patch holds fields the schedule overlay takes care of; the
    // lists are laid over again only then.
    const std::optional<std::int64_t> revision = m_reads.scheduleDisplay().record(taskID, fields, now());
    if (revision) {
        m_reads.rows() = m_reads.scheduleDisplay().applied(m_reads.rows(), std::nullopt);
        m_reads.index() = m_reads.scheduleDisplay().applied(m_reads.index(), std::nullopt);
    }
    // The fields the overlay does not carry show at once too.
    for (std::vector<TaskOut> *tasks : {&m_reads.rows().edit(), &m_reads.index().edit()}) {
        for (TaskOut &task : *tasks) {
            if (task.id != taskID)
                continue;
            // The type is checked because the patch can hold other values, such as null. Those are
            // sent but leave the shown value as it is.
            if (fields.contains("title") && fields["title"].is_string())
                task.title = QString::fromStdString(fields["title"].get<std::string>());
            if (fields.contains("priority") && fields["priority"].is_number_integer())
                task.priority = fields["priority"].get<std::int64_t>();
            // Only an array of texts is shown; anything else is still sent, for the service to judge.
            if (fields.contains("tags") && fields["tags"].is_array()
                && std::all_of(fields["tags"].begin(), fields["tags"].end(), [](const auto &tag) { return tag.is_string(); })) {
                task.tags.clear();
                for (const auto &tag : fields["tags"])
                    task.tags.push_back(QString::fromStdString(tag.get<std::string>()));
            }
        }
    }
    // A title (or a priority the order does not follow) changes what one row shows, not which
    // rows show or where, unless a search may now match differently.
    const bool byPriority = m_context.sortedByPriority && m_context.sortedByPriority();
    bool contentOnly = !revision && !searching();
    for (const auto &item : fields.items())
        contentOnly = contentOnly && (item.key() == "title" || (item.key() == "priority" && !byPriority));
    if (contentOnly)
        Q_EMIT rowContentChanged(taskID);
    Q_EMIT changed();
    sendFieldPatch(*before, std::move(fields), revision, wasInView);
}

// Sends the patch and settles the display with the answer. A failure rolls back the overlaid
// fields. Success leads to a new read, after which a task that has dropped out of the view is
// announced with where it went.
QCoro::Task<> TaskCommandModel::sendFieldPatch(TaskOut before, nlohmann::ordered_json fields, std::optional<std::int64_t> revision,
                                             bool wasInView)
{
    QPointer<TaskCommandModel> self(this);
    // A patch with nothing but tags ends after the send without reading the rows and lists again.
    const bool tagsOnly = fields.size() == 1 && fields.contains("tags");
    std::optional<TaskOut> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_port.patchTask(before.id, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (revision) {
            const QSet<QString> keys = m_reads.scheduleDisplay().rollback(before.id, *revision);
            m_reads.rows() = TaskScheduleDisplay::restore(m_reads.rows(), before, keys);
            m_reads.index() = TaskScheduleDisplay::restore(m_reads.index(), before, keys);
        }
        if (!cancelled(failure))
            m_reads.setLoadError(message(failure));
        Q_EMIT changed();
        co_return;
    }
    // Handed over: the reads below show the service's value, not the typed one.
    if (revision)
        m_reads.scheduleDisplay().settle(before.id, *revision);
    if (tagsOnly)
        co_return;
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    co_await m_reads.readLists(true);
    if (!self)
        co_return;
    // Reminders are refreshed only for patches that the schedule overlay took part in; a change of
    // title alone leaves them be.
    if (revision && m_port.refreshReminders)
        m_port.refreshReminders(true);
    if (answer && wasInView && std::none_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == before.id; })) {
        TaskToast toast;
        toast.text = movedOutText(*answer);
        toast.taskID = answer->id;
        toast.target = TaskViewSelection::list(answer->listID);
        showToast(std::move(toast));
    }
}

// Says why or where to a task left the view. Outside Today the list is named. For Today, with now
// on Monday, a start on Wednesday is named first, even if a due date exists; a start earlier today
// does not count, and the due date is named in its place.
QString TaskCommandModel::movedOutText(const TaskOut &task) const
{
    const auto list = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == task.listID; });
    const QString listName = list != m_reads.lists().end() ? list->name : Strings::Tasks::itsList();
    if (selection() != TaskViewSelection::today())
        return Strings::Tasks::movedToListText(listName);
    // Out of Today: by the start when it lies on a later day, else by the due date, else by the list.
    const Date at = now();
    if (task.deferUntil && at < *task.deferUntil && !m_calendar.isSameDay(*task.deferUntil, at))
        return Strings::Tasks::outOfTodayStartsText(taskDateLabel(*task.deferUntil, false, at, m_calendar));
    if (!task.dueAt)
        return Strings::Tasks::outOfTodayListText(listName);
    // A due date without a time of day is labelled as a day, not with the 23:59 it is stored with.
    return Strings::Tasks::outOfTodayDueText(taskDateLabel(*task.dueAt, !isDateOnlyDue(*task.dueAt, m_calendar), at, m_calendar));
}

void TaskCommandModel::applyTaskSchedule(const QString &taskID, Date due, std::optional<Date> start, TaskReminder reminder)
{
    const std::optional<TaskOut> task = loadedTask(taskID);
    if (!task)
        return;
    nlohmann::ordered_json fields = TaskPatch::due(due);
    // The start goes into the patch only if it differs, while the due date goes in either way.
    // Both travel in one patch, so they are shown and rolled back together.
    if (start != task->deferUntil)
        fields.update(TaskPatch::deferUntil(start));
    patchTaskFields(taskID, std::move(fields));
    // No stored reminder and the default one count as equal. With none stored and the default
    // chosen nothing is written; a change to the default is stored as no reminder.
    if (reminder == taskReminder(taskID).value_or(TaskReminder{}))
        return;
    if (m_port.setReminder)
        m_port.setReminder(taskID, reminder.isDefault() ? std::nullopt : std::optional<TaskReminder>(reminder));
    if (m_port.refreshReminders)
        m_port.refreshReminders(true);
}

std::optional<TaskReminder> TaskCommandModel::taskReminder(const QString &taskID) const
{
    std::optional<TaskReminder> stored = m_port.reminder ? m_port.reminder(taskID) : std::nullopt;
    // A reminder of no lead, no repeat and not muted is no reminder.
    if (stored && stored->isDefault())
        return std::nullopt;
    return stored;
}

bool TaskCommandModel::saveTaskNotes(const QString &taskID, const QString &notes)
{
    const std::optional<TaskOut> task = loadedTask(taskID);
    // A task no longer read (moved or finished elsewhere meanwhile) still gets what was typed.
    if ((task && task->detailMD == notes) || !m_port.saveNotes)
        return true;
    // Notes are saved before they are shown. If saving fails, false is returned, the lists keep
    // the old text, and the caller still has what was typed.
    if (!m_port.saveNotes(taskID, notes))
        return false;
    for (std::vector<TaskOut> *tasks : {&m_reads.rows().edit(), &m_reads.index().edit()})
        *tasks = TaskDetailDisplay::applyingDetail(notes, taskID, std::move(*tasks));
    Q_EMIT changed();
    return true;
}

// --- overdue deadlines ------------------------------------------------------------------------------

void TaskCommandModel::rescheduleOverdueToToday()
{
    const std::optional<TaskViewSelection> current = selection();
    // The flag blocks a second run while the first is being sent; it is cleared on the ways out of
    // the send. The command exists for Today only.
    if (m_reschedulingOverdue || !current || current->kind != TaskViewSelection::Kind::today)
        return;
    DueRecords records;
    // The old due dates are kept with the ids, as the undo of the whole batch needs them.
    for (const TaskOut &task : m_context.overdueTasks ? m_context.overdueTasks() : std::vector<TaskOut>{})
        records.emplace_back(task.id, task.dueAt);
    if (records.empty())
        return;
    m_reschedulingOverdue = true;
    Q_EMIT changed();
    // The due time is worked out once before sending, so a batch that runs past midnight still
    // gives its tasks one and the same day.
    sendOverdueReschedule(std::move(records), TaskPatch::dateText(addToTodayDate()));
}

QCoro::Task<> TaskCommandModel::sendOverdueReschedule(DueRecords records, std::string due)
{
    QPointer<TaskCommandModel> self(this);
    // Another account's outbox never gets the rest, and its page no notice of these.
    const AccountMark account = accountMark();
    // For the ways out before the end: the command becomes available again and the page is told.
    const auto stop = [this] {
        m_reschedulingOverdue = false;
        Q_EMIT changed();
    };
    DueRecords moved;
    int failures = 0;
    for (const auto &record : records) {
        if (!stillAccountOf(account)) {
            stop();
            co_return;
        }
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["due_at"] = due;
        const SendOutcome sent = co_await patchCatching(m_port, record.first, fields);
        const std::exception_ptr failure = sent.failure;
        if (!self)
            co_return;
        if (failure && cancelled(failure)) {
            stop();
            co_return;
        }
        // A failed task does not stop the others; it is counted for the message and left out of
        // the undo, which holds the moved ones only.
        if (failure)
            ++failures;
        else
            moved.push_back(record);
    }
    if (!stillAccountOf(account)) {
        stop();
        co_return;
    }
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    if (!stillAccountOf(account)) {
        stop();
        co_return;
    }
    if (failures > 0)
        m_reads.setLoadError(Strings::Tasks::tasksNotRescheduledText(failures));
    if (!moved.empty()) {
        TaskToast toast;
        toast.text = Strings::Tasks::tasksNowDueTodayText(int(moved.size()));
        toast.symbol = QStringLiteral("calendar");
        toast.actionLabel = Strings::Common::undo();
        toast.action = [self, moved] {
            if (!self)
                return;
            // This lambda captures nothing and gets what it needs as parameters, which live in its
            // coroutine frame. Captures would be gone at the first suspension, because the lambda
            // object is a temporary.
            [](QPointer<TaskCommandModel> page, DueRecords records) -> QCoro::Task<> {
                const AccountMark account = page->accountMark();
                for (const auto &record : records) {
                    if (!page || !page->stillAccountOf(account))
                        co_return;
                    // Sends back the old due date stored for this task.
                    nlohmann::ordered_json fields = TaskPatch::due(record.second);
                    try {
                        co_await page->m_port.patchTask(record.first, fields);
                    } catch (...) {
                        // the rows are read again below, so the list shows each task's real date
                    }
                }
                if (page && page->stillAccountOf(account))
                    co_await page->m_reads.readRows(true);
            }(self, moved);
        };
        showToast(std::move(toast));
    }
    m_reschedulingOverdue = false;
    Q_EMIT changed();
}

// --- drafts -----------------------------------------------------------------------------------------

// --- selection commands -----------------------------------------------------------------------------

void TaskCommandModel::runSelectionCommand(std::vector<TaskOut> tasks, bool clearsSelection, SelectionOperation operation)
{
    // While one command runs, another is dropped, not queued. The outbox generation is noted here
    // and compared throughout the run.
    if (m_selectionBusy)
        return;
    m_selectionBusy = true;
    performSelectionRun(std::move(tasks), clearsSelection, std::move(operation), outboxGeneration());
}

// Applies the operation to the tasks one after another. The operation is held in this coroutine's
// frame, so the captures of the lambda coroutines passed in stay alive while they are awaited. The
// busy flag must be cleared on each way out while the object exists, or no further selection
// command would start.
QCoro::Task<> TaskCommandModel::performSelectionRun(std::vector<TaskOut> tasks, bool clearsSelection,
                                                  SelectionOperation operation, std::int64_t generation)
{
    QPointer<TaskCommandModel> self(this);
    for (const TaskOut &task : tasks) {
        // A new generation means the outbox was reset since the command began; the remaining tasks
        // do not belong in the new one.
        if (outboxGeneration() != generation) {
            m_selectionBusy = false;
            co_return;
        }
        std::exception_ptr failure;
        try {
            co_await operation(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The first failure ends the run. Tasks handled before it stay changed, and the selection
        // is kept.
        if (failure) {
            if (outboxGeneration() == generation)
                m_reads.setLoadError(Strings::App::couldntFinishTheSelectionAction());
            m_selectionBusy = false;
            co_return;
        }
    }
    if (outboxGeneration() != generation) {
        m_selectionBusy = false;
        co_return;
    }
    if (clearsSelection) {
        if (m_context.clearPicks)
            m_context.clearPicks();
        closeTask();
        Q_EMIT changed();
    }
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    co_await m_reads.readLists(true);
    if (self)
        m_selectionBusy = false;
}

void TaskCommandModel::patchSelection(const std::vector<TaskOut> &tasks, nlohmann::ordered_json fields)
{
    QPointer<TaskCommandModel> self(this);
    runSelectionCommand(tasks, false, [self, fields](TaskOut task) -> QCoro::Task<> {
        if (self)
            co_await self->m_port.patchTask(task.id, fields);
    });
}

void TaskCommandModel::setSelectionDue(const std::vector<TaskOut> &tasks, DueChoice due)
{
    nlohmann::ordered_json fields;
    // A day without a time: 23:59 of it, the mark every task surface reads as date-only. Midnight
    // would show "12:00 AM" and make Today's choice overdue at once.
    switch (due) {
    case DueChoice::today:
        fields = TaskPatch::due(m_calendar.endOfDay(now()));
        break;
    case DueChoice::tomorrow:
        fields = TaskPatch::due(m_calendar.endOfDay(m_calendar.addingDays(now(), 1).value_or(now())));
        break;
    case DueChoice::none:
        fields = TaskPatch::due(std::nullopt);
        break;
    }
    patchSelection(tasks, std::move(fields));
}

void TaskCommandModel::setSelectionPriority(const std::vector<TaskOut> &tasks, std::int64_t priority)
{
    nlohmann::ordered_json fields = TaskPatch::priority(priority);
    patchSelection(tasks, std::move(fields));
}

void TaskCommandModel::moveSelection(const std::vector<TaskOut> &tasks, std::int64_t listID)
{
    // Finds the tasks of the selection that do not lie below another selected one. With a parent P
    // and its child C both selected, only P is sent. The tree is built from the visible tasks, so
    // tasks waiting for deletion play no part.
    const TaskTree tree(visibleTasks());
    std::vector<TaskOut> topMost;
    for (const TaskOut &task : tasks) {
        const bool inside = std::any_of(tasks.begin(), tasks.end(), [&](const TaskOut &other) {
            return other.id != task.id && tree.descendantIDs(other.id, false).contains(task.id);
        });
        if (!inside)
            topMost.push_back(task);
    }
    QPointer<TaskCommandModel> self(this);
    runSelectionCommand(std::move(topMost), true, [self, listID](TaskOut task) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->m_port.patchTask(task.id, TaskPatch::list(listID));
    });
}

void TaskCommandModel::addTagToSelection(const std::vector<TaskOut> &tasks, const QString &tag)
{
    QPointer<TaskCommandModel> self(this);
    runSelectionCommand(tasks, false, [self, tag](TaskOut task) -> QCoro::Task<> {
        if (!self)
            co_return;
        // Built from the task's own tags for each task, since the patch replaces the whole list.
        // The set makes a tag that is already there harmless, and sorting gives a fixed order,
        // which a hash set does not have: "b", "a" plus "c" is sent as "a", "b", "c".
        QSet<QString> set(task.tags.begin(), task.tags.end());
        set.insert(tag);
        QStringList sorted(set.begin(), set.end());
        std::sort(sorted.begin(), sorted.end());
        co_await self->m_port.patchTask(task.id, TaskPatch::tags(sorted));
    });
}

void TaskCommandModel::setSelectionDone(const std::vector<TaskOut> &tasks, bool done)
{
    if (tasks.empty())
        return;
    // Those below the selected tasks are included. The set takes care of overlaps: a child that is
    // selected along with its parent is counted once.
    const TaskTree tree(visibleTasks());
    QSet<QString> wanted;
    for (const TaskOut &task : tasks) {
        wanted.insert(task.id);
        wanted.unite(tree.descendantIDs(task.id, false));
    }
    QStringList ids;
    for (const TaskOut &task : m_reads.rows()) {
        // Tasks already in the wanted state are left out, so an undo does not flip them. The order
        // is that of the rows, not that of the selection.
        if (wanted.contains(task.id) && task.done != done)
            ids << task.id;
    }
    setCompletion(ids, done, tasks.front(), nullptr);
}

void TaskCommandModel::duplicateSelection(const std::vector<TaskOut> &tasks)
{
    QPointer<TaskCommandModel> self(this);
    runSelectionCommand(tasks, false, [self](TaskOut task) -> QCoro::Task<> {
        if (self && self->m_port.duplicateTask)
            co_await self->m_port.duplicateTask(task);
    });
}

// One line for each task in the order given, a finished one as "- [x] title" and an open one as "-
// [ ] title". The lines are joined by line breaks, with none at the end.
QString TaskCommandModel::checklistText(const std::vector<TaskOut> &tasks)
{
    QStringList lines;
    for (const TaskOut &task : tasks)
        lines << (task.done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + task.title;
    return lines.join(QLatin1Char('\n'));
}


QCoro::Task<> TaskCommandModel::sendReorder(QStringList ids, bool today, TaskArrangement undo)
{
    QPointer<TaskCommandModel> self(this);
    // The step is added before the first await, so the window's Undo works while the order is
    // still being sent. Redo holds the new order without parent changes, as reordering leaves the
    // parents alone. The notice follows after the reload and carries the same step.
    const Uuid step = addArrangementStep(undo, TaskArrangement{std::vector<QString>(ids.begin(), ids.end()), {}}, today);
    if (m_port.reorderTasks)
        co_await m_port.reorderTasks(ids, today);
    if (!self)
        co_return;
    co_await m_reads.readRows(true);
    if (!self)
        co_return;
    showUndoToast(Strings::App::taskMoved(), [self, undo, today]() -> QCoro::Task<> {
        if (self)
            co_await self->applyArrangement(undo.ids, undo.parents, today);
    }, step);
}

} // namespace ostrel
