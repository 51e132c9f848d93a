/*
 * Suspends a coroutine for a delay that cancellation cuts short, in which case it ends by throwing
 * instead of returning.
 */
#include "OstrelKit/Server/ServerSleep.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace ostrel::server {

QCoro::Task<> sleepFor(std::chrono::milliseconds delay, CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guard(&timer);
    const auto callbackId = cancellation.onCancel([guard] {
        // Fire the timer at once, on its own thread.
        QMetaObject::invokeMethod(guard.data(), [guard] { if (guard) guard->start(0); }, Qt::QueuedConnection);
    });
    timer.start(delay);
    co_await timer;
    cancellation.removeCallback(callbackId);
    // The timer fires both when the delay is over and on cancellation, so the token is asked which
    // it was.
    cancellation.throwIfCancelled();
}

} // namespace ostrel::server
