/*
 * Runs a coroutine body at once up to its first suspension, keeps the task alive until it ends,
 * and logs exceptions so that waiters resume either way.
 */
#include "Ostrel/Recording/AppTask.h"

#include "OstrelKit/Support/Log.h"

namespace ostrel::app {

std::shared_ptr<AppTask> AppTask::start(Body body)
{
    auto task = std::make_shared<AppTask>();
    drive(task, std::move(body));
    return task;
}

QCoro::Task<> AppTask::drive(std::shared_ptr<AppTask> self, Body body)
{
    try {
        co_await body(self);
    } catch (const std::exception &e) {
        qCCritical(Log::app()) << "capture step ended with an error:" << e.what();
    } catch (...) {
        qCCritical(Log::app()) << "capture step ended with an error";
    }
    // Set before the signal, so a later finished() returns at once instead of waiting for a signal
    // already sent.
    self->m_finished = true;
    Q_EMIT self->ended();
}

QCoro::Task<> AppTask::finished()
{
    if (m_finished)
        co_return;
    co_await qCoro(this, &AppTask::ended);
}

} // namespace ostrel::app

#include "moc_AppTask.cpp"
