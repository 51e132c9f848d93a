#include "OstrelKit/Base/UndoableDeletion.h"

#include "OstrelKit/Base/TimerSleep.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace ostrel::app {

UndoableDeletion::UndoableDeletion(Scope scope, Sleep sleep, QObject *parent)
    : QObject(parent), m_scope(std::move(scope)), m_sleep(std::move(sleep))
{
    if (!m_sleep)
        m_sleep = timerSleep;
}

bool UndoableDeletion::scopeMatches() const { return m_scope() == m_owner; }

QSet<QString> UndoableDeletion::pendingIDs() const
{
    if (!scopeMatches())
        return {};
    QSet<QString> ids = m_committingIDs;
    for (const auto &[key, entry] : m_entries)
        ids.unite(entry.hiddenIDs);
    return ids;
}

bool UndoableDeletion::hasPending() const { return scopeMatches() && !m_entries.empty(); }

int UndoableDeletion::pendingCount() const
{
    QSet<QString> ids;
    for (const auto &[key, entry] : m_entries)
        ids.unite(entry.hiddenIDs);
    return int(ids.size());
}

void UndoableDeletion::setToken(Uuid token)
{
    m_token = token;
}

bool UndoableDeletion::schedule(const QString &key, const QSet<QString> &hiddenIDs, Commit commit, Completion completion)
{
    const auto scope = m_scope();
    if (!scope)
        return false;
    if (!m_owner || m_owner != scope) {
        clear();
        m_owner = scope;
    }
    m_entries[key] = Entry{hiddenIDs, std::move(commit)};
    const Uuid token = Uuid::random();
    setToken(token);
    Q_EMIT changed();
    runTimer(token, std::move(completion));
    return true;
}

QCoro::Task<> UndoableDeletion::runTimer(Uuid token, Completion completion)
{
    QPointer<UndoableDeletion> self(this);
    co_await m_sleep(kWindowSeconds);
    // A newer deletion, an undo or a clear replaced the token: this window is over.
    if (!self || self->m_token != token)
        co_return;
    co_await commitPending(std::move(completion));
}

QCoro::Task<> UndoableDeletion::commitPending(Completion completion)
{
    QPointer<UndoableDeletion> self(this);
    const auto owner = m_owner;
    if (!owner || !scopeMatches() || m_entries.empty())
        co_return;
    const auto batch = m_entries;
    QSet<QString> ids;
    for (const auto &[key, entry] : batch)
        ids.unite(entry.hiddenIDs);
    m_committingIDs.unite(ids);
    m_entries.clear();
    Q_EMIT changed();
    const auto stillOurs = [&] { return self && self->m_owner == owner && self->scopeMatches(); };
    std::exception_ptr lastError;
    for (const auto &[key, entry] : batch) {
        if (!stillOurs())
            co_return;
        try {
            co_await entry.commit();
        } catch (...) {
            lastError = std::current_exception();
        }
    }
    if (!stillOurs())
        co_return;
    if (completion)
        co_await completion(lastError);
    if (!stillOurs())
        co_return;
    m_committingIDs.subtract(ids);
    Q_EMIT changed();
}

bool UndoableDeletion::cancelPending()
{
    const bool had = hasPending();
    if (had) {
        setToken(Uuid::random());
        m_entries.clear();
        Q_EMIT changed();
    }
    return had;
}

void UndoableDeletion::clear()
{
    setToken(Uuid::random());
    m_entries.clear();
    m_committingIDs.clear();
    m_owner.reset();
    Q_EMIT changed();
}

} // namespace ostrel::app

#include "moc_UndoableDeletion.cpp"
