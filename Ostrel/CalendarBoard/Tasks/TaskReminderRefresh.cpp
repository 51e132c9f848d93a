/*
 * Each request passes through refresh, which refuses it, joins the running read or starts run as a
 * coroutine. m_read holds the one current read and m_lastSuccess the scope and time of the last
 * list handed on; invalidate clears both. After its fetch, run checks with stillWanted that the
 * result still fits, and finish clears m_read only for the read that owns it. Sleep, wake and
 * sign-in changes lead into the same path.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

namespace ostrel {

TaskReminderRefresh::TaskReminderRefresh(ScopeFn scope, Fetch fetch, Apply apply, Clock now, QObject *parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_fetch(std::move(fetch))
    , m_apply(std::move(apply))
    , m_now(now ? std::move(now) : Clock([] { return Date::now(); }))
{
}

TaskReminderRefresh::~TaskReminderRefresh()
{
    if (m_read)
        m_read->cancellation.cancel();
    if (m_center && m_authObserver)
        m_center->removeObserver(*m_authObserver);
    // Another instance may have been installed since; only this one's own entry is taken out.
    if (shared() == this)
        installShared(nullptr);
}

namespace {
QPointer<TaskReminderRefresh> &installed()
{
    // A QPointer turns null by itself when the instance is destroyed, so shared() never returns a
    // dangling pointer.
    static QPointer<TaskReminderRefresh> refresh;
    return refresh;
}
} // namespace

TaskReminderRefresh *TaskReminderRefresh::shared()
{
    return installed();
}

void TaskReminderRefresh::installShared(TaskReminderRefresh *refresh)
{
    installed() = refresh;
}

void TaskReminderRefresh::startObserving(QObject *sleepMonitor, NotificationCenter &center)
{
    if (m_observing)
        return;
    m_observing = true;
    if (sleepMonitor) {
        // Connected by name, so the monitor can be any QObject that has these two signals.
        connect(sleepMonitor, SIGNAL(willSleep()), this, SLOT(willSleep()));
        connect(sleepMonitor, SIGNAL(didWake()), this, SLOT(didWake()));
    }
    // Kept by address for the destructor's removeObserver call, so the center must outlive this
    // object.
    m_center = &center;
    QPointer<TaskReminderRefresh> self(this);
    m_authObserver = center.addObserver(AuthClient::kAuthChanged, [self](const Notification &) {
        if (self)
            self->authChanged();
    });
}

std::optional<Uuid> TaskReminderRefresh::readInFlight() const
{
    return m_read ? std::optional<Uuid>(m_read->id) : std::nullopt;
}

std::optional<Date> TaskReminderRefresh::lastSuccessAt() const
{
    return m_lastSuccess ? std::optional<Date>(m_lastSuccess->second) : std::nullopt;
}

std::optional<Uuid> TaskReminderRefresh::refresh(bool force)
{
    const std::optional<Scope> scope = m_scope ? m_scope() : std::nullopt;
    if (!scope) {
        // Without a scope there is no one to read for: a running read is cancelled and the last
        // success forgotten.
        invalidate();
        return std::nullopt;
    }
    // Nothing to hand a list to yet: no read.
    if (m_sleeping || !m_apply)
        return std::nullopt;
    // Even a forced request joins a running read of the same scope.
    if (m_read && m_read->scope == *scope)
        return m_read->id;
    if (!force && m_lastSuccess && m_lastSuccess->first == *scope) {
        // A clock set back gives a negative age: that success tells nothing about freshness now,
        // so only an age from 0 up to the quiet period skips the read.
        const double age = m_now().secondsSince(m_lastSuccess->second);
        // With a success at second 100, a request at 120 is skipped (age 20), one at 130 reads
        // (age 30), and one at 95 reads as well (age -5).
        if (age >= 0 && age < kQuietSeconds)
            return std::nullopt;
    }
    if (m_read)
        m_read->cancellation.cancel();
    const Uuid id = Uuid::random();
    m_read = Read{};
    m_read->id = id;
    m_read->scope = *scope;
    // run may finish before this call returns, for instance when there is no fetch function, and
    // m_read is then already empty; hence the id is returned from the local copy.
    run(QPointer<TaskReminderRefresh>(this), id, *scope, m_read->cancellation.token());
    return id;
}

void TaskReminderRefresh::invalidate()
{
    if (m_read)
        m_read->cancellation.cancel();
    m_read.reset();
    m_lastSuccess.reset();
}

void TaskReminderRefresh::setSleeping(bool sleeping)
{
    // Set before refresh(true), which would return without reading while the flag still says
    // asleep.
    m_sleeping = sleeping;
    if (sleeping)
        invalidate();
    else
        refresh(true);
}

void TaskReminderRefresh::authChanged()
{
    invalidate();
    refresh(true);
}

bool TaskReminderRefresh::stillWanted(const Scope &scope, const CancellationToken &cancelled) const
{
    if (cancelled.isCancelled() || m_sleeping)
        return false;
    const std::optional<Scope> now = m_scope ? m_scope() : std::nullopt;
    return now && *now == scope;
}

void TaskReminderRefresh::finish(const Uuid &id)
{
    // A replaced read can end after its successor began. If read A was cancelled for read B, A's
    // late finish finds B's id here and leaves it alone.
    if (m_read && m_read->id == id)
        m_read.reset();
}

// Static, with all parameters by value: the coroutine's frame owns them, so they stay valid when
// the object or m_read goes away during the fetch.
QCoro::Task<> TaskReminderRefresh::run(QPointer<TaskReminderRefresh> self, Uuid id, Scope scope, CancellationToken cancelled)
{
    if (!self)
        co_return;
    if (!self->stillWanted(scope, cancelled) || !self->m_fetch) {
        self->finish(id);
        co_return;
    }
    std::vector<TaskOut> tasks;
    try {
        tasks = co_await self->m_fetch();
    } catch (const std::exception &error) {
        // Left as it was; the next request reads again.
        qCDebug(Log::app()) << "task reminder read failed:" << error.what();
        if (self)
            self->finish(id);
        co_return;
    }
    if (!self)
        co_return;
    // Cancelling does not have to stop the fetch itself, and the account, outbox or session may
    // have changed meanwhile, so a list that arrives is checked before it is handed on.
    if (!self->stillWanted(scope, cancelled)) {
        self->finish(id);
        co_return;
    }
    if (self->m_apply)
        self->m_apply(std::move(tasks));
    // Recorded only after a list was handed on; failed or dropped reads do not start a quiet
    // period.
    self->m_lastSuccess = std::make_pair(scope, self->m_now());
    self->finish(id);
}

} // namespace ostrel

#include "moc_TaskReminderRefresh.cpp"
