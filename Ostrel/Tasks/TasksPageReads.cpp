// When the tasks page reads: while it is shown, every 30 seconds, and when the outbox, the saves
// or another part of the program announce a change under it.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"

namespace ostrel {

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
        const bool listed = std::any_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == created.id; });
        if (m_selection && m_selection->kind == ListSelection::Kind::list && created.listID == m_selection->listID && !listed) {
            m_reads.rows().edit().insert(m_reads.rows().get().begin(), created);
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

} // namespace ostrel
