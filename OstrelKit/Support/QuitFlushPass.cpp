/*
 * Runs one quit flush at a time: run() opens a pass, posts the notification, and waits for ended()
 * if anyone joined. The last participantDone() or the deadline timer calls end(), which releases
 * every waiting caller.
 */
#include "OstrelKit/Support/QuitFlushPass.h"

#include "OstrelKit/Base/NotificationCenter.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QTimer>

namespace ostrel {

QuitFlushPass &QuitFlushPass::shared()
{
    static QuitFlushPass *pass = new QuitFlushPass;
    return *pass;
}

void QuitFlushPass::announce()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrelQuitFlush"));
}

QCoro::Task<> QuitFlushPass::run(std::chrono::milliseconds deadline)
{
    if (m_pass) {
        // A second caller joins the running pass and goes on when it ends, not before.
        co_await qCoro(this, &QuitFlushPass::ended);
        co_return;
    }
    const QUuid id = QUuid::createUuid();
    // Set before the notification, because join() hands out this id while it is being handled.
    m_pass = id;
    m_participants = 0;
    announce();
    if (m_participants == 0) {
        end();
        co_return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this, id] {
        if (m_pass == id)
            end();
    });
    timer.start(deadline);
    m_deadline = &timer;
    if (m_pass == id)
        co_await qCoro(this, &QuitFlushPass::ended);
    // A new pass may have put its own timer here by now; only this run's pointer is cleared.
    if (m_deadline == &timer)
        m_deadline = nullptr;
}

void QuitFlushPass::extend(std::chrono::milliseconds atLeast)
{
    if (!m_pass || !m_deadline)
        return;
    // Only ever lengthens: with 300 ms left, 500 restarts the timer at 500, while 200 changes
    // nothing.
    if (m_deadline->remainingTimeAsDuration() < atLeast)
        m_deadline->start(atLeast);
}

std::optional<QUuid> QuitFlushPass::join()
{
    if (!m_pass)
        return std::nullopt;
    ++m_participants;
    return m_pass;
}

void QuitFlushPass::participantDone(const std::optional<QUuid> &pass)
{
    if (!pass || pass != m_pass)
        return;
    if (--m_participants <= 0)
        end();
}

void QuitFlushPass::end()
{
    m_deadline = nullptr;
    m_pass.reset();
    m_participants = 0;
    emit ended();
}

} // namespace ostrel

#include "moc_QuitFlushPass.cpp"
