#include "OstrelKit/Server/ServerSleep.h"

#include "OstrelKit/Base/Coro.h"

#include <QCoro/QCoroSignal>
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
    // Awaited through a plain signal: awaiting QTimer::timeout itself binds its private-signal tag
    // to a null reference (undefined behaviour, an abort under the sanitizers).
    ostrel::detail::FlightSignal fired;
    QObject::connect(&timer, &QTimer::timeout, &fired, &ostrel::detail::FlightSignal::finished);
    timer.start(delay);
    co_await qCoro(&fired, &ostrel::detail::FlightSignal::finished);
    cancellation.removeCallback(callbackId);
    cancellation.throwIfCancelled();
}

} // namespace ostrel::server
