/*
 * Drives signing out as a chain of coroutines guarded by m_phase: a public call acts only in the
 * phases it belongs to and is ignored in others. The usual path is request(), confirmIntent(),
 * drain(), revokeAndFinish() and finish(), with a stop at Confirming when unsent work remains. The
 * public calls start the coroutines without awaiting them, so the outcome shows through the phase
 * and progress signals.
 */
#include "OstrelKit/Auth/SignOutCoordinator.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Support/Log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDeadlineTimer>

namespace ostrel {

SignOutCoordinator::SignOutCoordinator(std::chrono::milliseconds drainTimeout, Operations operations, QObject *parent)
    : QObject(parent), m_drainTimeout(drainTimeout), m_ops(std::move(operations))
{
}

void SignOutCoordinator::wireAuthClient(Operations &ops, AuthClient &client)
{
    // The lambdas keep a plain pointer, so the client must outlive the operations. performPurge,
    // pendingCount and startSenders are left for the caller to fill in.
    AuthClient *c = &client;
    ops.revokeCurrentSession = [c] { return c->logout(); };
    ops.revokeAllSessions = [c] { return c->logoutAll(); };
    ops.finalizeSignOut = [c] {
        c->markCleanupRequired();
        c->signOutLocally(std::nullopt);
    };
    ops.cleanupSucceeded = [c] { c->clearLocalDataOwner(); };
}

void SignOutCoordinator::setPhase(const Phase &phase)
{
    // An equal value emits nothing. The new one is stored before the signal, so a slot that calls
    // phase() already gets it.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SignOutCoordinator::setProgress(const std::optional<Progress> &progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT drainProgressChanged();
}

void SignOutCoordinator::request(Kind kind)
{
    if (m_phase.value != Phase::Case::Idle)
        return;
    // Set before the phase, so a slot on phaseChanged reads the new kind. Draining and Finishing
    // do not carry it; revokeAndFinish() takes it from here.
    if (m_pendingKind != kind) {
        m_pendingKind = kind;
        Q_EMIT pendingKindChanged();
    }
    setPhase(Phase::confirmingIntent(kind));
}

void SignOutCoordinator::confirmIntent()
{
    if (m_phase.value != Phase::Case::ConfirmingIntent)
        return;
    setPhase(Phase::of(Phase::Case::Draining));
    drainAndFinish();
}

void SignOutCoordinator::signOutAnyway()
{
    if (m_phase.value != Phase::Case::Confirming)
        return;
    setPhase(Phase::of(Phase::Case::Finishing));
    revokeAndFinish();
}

void SignOutCoordinator::cancel()
{
    // Finishing is not in the list: once revoking has begun there is no way back. A drain under
    // way is not interrupted here; it tests the phase at its next poll.
    switch (m_phase.value) {
    case Phase::Case::ConfirmingIntent:
    case Phase::Case::Confirming:
    case Phase::Case::Draining:
        setPhase(Phase::idle());
        break;
    default:
        break;
    }
}

void SignOutCoordinator::retryCleanup()
{
    if (m_phase.value != Phase::Case::CleanupFailed)
        return;
    setPhase(Phase::of(Phase::Case::Finishing));
    finish();
}

QCoro::Task<bool> SignOutCoordinator::drain()
{
    const int total = m_ops.pendingCount();
    if (total <= 0)
        co_return true;
    setProgress(Progress{total, total});
    if (m_ops.startSenders)
        m_ops.startSenders();
    const QDeadlineTimer deadline(m_drainTimeout);   // monotonic
    for (;;) {
        const int remaining = m_ops.pendingCount();
        // The count is read before the deadline is tested, so work that runs out just as the time
        // does still counts as sent. With 5 items at the start and 3 left, the progress becomes
        // {3, 5}.
        if (remaining <= 0 || m_phase.value != Phase::Case::Draining || deadline.hasExpired()) {
            setProgress(std::nullopt);
            co_return remaining <= 0;
        }
        setProgress(Progress{remaining, total});
        co_await QCoro::sleepFor(kPollInterval);
    }
}

QCoro::Task<void> SignOutCoordinator::drainAndFinish()
{
    const bool sent = co_await drain();
    // Tested before the result, because drain() also returns when the phase changes and may then
    // report true; a cancelled sign-out must not go on to revoke.
    if (m_phase.value != Phase::Case::Draining)
        co_return;
    if (sent) {
        setPhase(Phase::of(Phase::Case::Finishing));
        co_await revokeAndFinish();
        co_return;
    }
    // The count is read afresh and may have dropped to 0 by now; the card then shows 1.
    setPhase(Phase::confirming(std::max(1, m_ops.pendingCount())));
}

QCoro::Task<void> SignOutCoordinator::revokeAndFinish()
{
    if (m_pendingKind == Kind::SignOutEverywhere)
        co_await m_ops.revokeAllSessions();
    else
        co_await m_ops.revokeCurrentSession();
    co_await finish();
}

QCoro::Task<void> SignOutCoordinator::finish()
{
    // Runs again on each retryCleanup(), so the operation has to bear being repeated.
    m_ops.finalizeSignOut();
    QString failure;
    bool failed = false;
    try {
        co_await m_ops.performPurge();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (failed) {
        qCWarning(Log::app, "Account cleanup incomplete: %s", qPrintable(failure));
        setPhase(Phase::of(Phase::Case::CleanupFailed));
        co_return;
    }
    // Not reached after a failed purge, so the local data owner stays recorded until a retry
    // succeeds.
    m_ops.cleanupSucceeded();
    setPhase(Phase::idle());
}

} // namespace ostrel

#include "moc_SignOutCoordinator.cpp"
