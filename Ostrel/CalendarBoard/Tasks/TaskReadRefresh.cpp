/*
 * Reads of one task model are started from three sides here: by setShown and restart, by a
 * repeating timer through tick, and by notifications through the reload lambda in observe. Showing
 * the page puts the observers in place and then lets restart make the first reads. The timer is
 * started only when loops() holds, and tick checks again before it reads. Coroutines reach the
 * object through a QPointer, since it may be destroyed while a read is awaited.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskReadRefresh.h"

#include "Ostrel/Design/SmallViews.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

TaskReadRefresh::TaskReadRefresh(TaskReadModel &reads, Context context, QObject *parent)
    : QObject(parent)
    , m_reads(reads)
    , m_context(std::move(context))
    , m_gate(m_context.gate ? m_context.gate : &ForegroundReadActivity::shared())
    , m_timer(this)
{
    m_timer.setInterval(kRefreshSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &TaskReadRefresh::tick);
    connect(m_gate, &ForegroundReadActivity::allowsRefreshChanged, this, &TaskReadRefresh::gateChanged);
}

// The application's activity is left out here: tick() looks at it when the timer fires.
bool TaskReadRefresh::loops() const
{
    return m_shown && m_context.demand().any() && m_gate->allowsRefresh();
}

void TaskReadRefresh::gateChanged(bool)
{
    // The signal's argument is not enough, as the page must also be shown and need something.
    // start() begins a full interval and reads nothing by itself: a gate that opens at second 100
    // gives the first tick at second 130.
    if (loops())
        m_timer.start();
    else
        m_timer.stop();
}

TaskReadRefresh::~TaskReadRefresh() = default;

void TaskReadRefresh::setShown(bool shown)
{
    // A repeated call must not register the observers again or repeat the reads.
    if (m_shown == shown)
        return;
    m_shown = shown;
    observe(shown);
    // On hiding, restart() finds m_shown false and only stops the timer, so m_shown has to be set
    // before this.
    restart();
}

void TaskReadRefresh::observe(bool on)
{
    // Dropping the scoped observers ends their registrations, so showing again never leaves two
    // sets.
    m_observers.clear();
    if (!on)
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto reload = [this](bool lists, bool rows, bool all) {
        // The coroutine lambda captures nothing and takes all it needs as parameters, which are
        // copied into the coroutine's frame. Captures would live in the lambda object, which is
        // gone once this statement ends, while the reads may still be awaited. The QPointer is
        // tested again before each read because the page may have closed during the one before.
        [](QPointer<TaskReadRefresh> self, bool lists, bool rows, bool all) -> QCoro::Task<> {
            if (self && lists)
                co_await self->m_reads.readLists(true);
            if (self && rows)
                co_await self->m_reads.readRows(true);
            if (self && all)
                co_await self->m_reads.readAllTasks();
        }(QPointer<TaskReadRefresh>(this), lists, rows, all);
    };
    // A task detail whose save met a conflict: its task may have changed under the page.
    m_observers.emplace_back(center, QStringLiteral("ostrel.documentConflicted"), [reload](const Notification &n) {
        if (n.userInfo.value(QStringLiteral("kind")).toString() == QLatin1String("taskDetail"))
            reload(true, true, false);
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.opsDrained"), [this, reload](const Notification &) {
        if (m_context.appActive())
            reload(true, true, true);
    });
    // A list made on this device got its service id: a selection of the temporary one follows it.
    m_observers.emplace_back(center, QStringLiteral("ostrel.taskListRemapped"), [this, reload](const Notification &n) {
        bool tempOK = false;
        bool realOK = false;
        const qint64 temp = n.userInfo.value(QStringLiteral("temp")).toLongLong(&tempOK);
        const qint64 real = n.userInfo.value(QStringLiteral("real")).toLongLong(&realOK);
        // Both ids must have converted: a missing value reads as 0 and could otherwise pass for a
        // list id. Only a selection of exactly the temporary list is moved; the lists are read
        // again in either case.
        if (tempOK && realOK && m_context.selection() == TaskViewSelection::list(temp))
            m_context.select(TaskViewSelection::list(real));
        reload(true, false, false);
    });
    // A task made elsewhere in the program (the capture panel, a copied document): one into the
    // list on screen shows at its top at once; any other makes the lists and rows be read again.
    m_observers.emplace_back(center, QStringLiteral("ostrel.taskCreated"), [this, reload](const Notification &n) {
        const QVariant value = n.userInfo.value(QStringLiteral("task"));
        // Only a payload of exactly this type is used; anything else is dropped without a read.
        if (value.metaType() != QMetaType::fromType<TaskOut>())
            return;
        const TaskOut created = value.value<TaskOut>();
        // A read may have brought the task already; inserting it again would show it twice, so
        // that case goes to the reload below.
        const bool listed = std::any_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == created.id; });
        const std::optional<TaskViewSelection> selection = m_context.selection();
        if (selection && selection->kind == TaskViewSelection::Kind::list && created.listID == selection->listID && !listed) {
            auto &rows = m_reads.rows().edit();
            rows.insert(rows.begin(), created);
            Q_EMIT rowsChanged();
            return;
        }
        reload(true, true, false);
    });
}

void TaskReadRefresh::restart()
{
    if (!m_shown || !m_context.demand().any()) {
        m_timer.stop();
        return;
    }
    // These first reads do not ask the gate, which only governs the timer. The rows do not wait
    // for the lists, while the read of all tasks starts after the lists are done.
    m_reads.readRows(false);
    [](QPointer<TaskReadRefresh> self) -> QCoro::Task<> {
        co_await self->m_reads.readLists(false);
        if (self)
            co_await self->m_reads.readAllTasks();
    }(QPointer<TaskReadRefresh>(this));
    if (loops())
        m_timer.start();
    else
        m_timer.stop();
}

void TaskReadRefresh::tick()
{
    // Once stopped here, the timer stays off until restart() is called or the gate reports a
    // change.
    if (!m_context.appActive() || !m_shown || !m_gate->allowsRefresh()) {
        m_timer.stop();
        return;
    }
    m_reads.reloadAll(false);
}

} // namespace ostrel

#include "moc_TaskReadRefresh.cpp"
