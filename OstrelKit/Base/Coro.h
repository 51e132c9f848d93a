#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "OstrelKit/Base/Cancellation.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace ostrel {

// Runs a task to completion on a nested event loop (tests, and the few synchronous edges);
// an exception the task throws is rethrown here.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.emplace(true);
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = driver();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

namespace detail {
class FlightSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
} // namespace detail

// One task in flight that every caller awaits. A caller that goes away stops waiting; the task
// runs on for the others. When it ends, the next run() starts a fresh one.
template <typename T>
class SingleFlight {
public:
    using Factory = std::function<QCoro::Task<T>()>;

    SingleFlight() : m_slot(std::make_shared<std::shared_ptr<Flight>>()) {}

    // A caller whose token is cancelled stops waiting with CancelledError; the flight goes on.
    QCoro::Task<T> run(Factory factory, CancellationToken cancellation = {})
    {
        std::shared_ptr<Flight> flight = *m_slot;
        if (!flight) {
            flight = std::make_shared<Flight>();
            *m_slot = flight;
            drive(m_slot, flight, std::move(factory));
        }
        if (!flight->done) {
            // A waiter of our own, woken by the flight's end or by this caller's cancellation.
            detail::FlightSignal waiter;
            QObject::connect(flight->signal.get(), &detail::FlightSignal::finished, &waiter,
                             &detail::FlightSignal::finished);
            QPointer<detail::FlightSignal> guard(&waiter);
            const auto callbackId = cancellation.onCancel([guard] {
                QMetaObject::invokeMethod(guard, &detail::FlightSignal::finished, Qt::QueuedConnection);
            });
            co_await qCoro(&waiter, &detail::FlightSignal::finished);
            cancellation.removeCallback(callbackId);
            if (!flight->done)
                throw CancelledError();
        }
        if (flight->error)
            std::rethrow_exception(flight->error);
        // A copy for each caller: GCC moves from a value named in co_return even when it is not a
        // local, which would leave the next caller of the same flight an empty result.
        T result = *flight->value;
        co_return result;
    }

    bool isRunning() const { return static_cast<bool>(*m_slot); }

private:
    struct Flight {
        std::unique_ptr<detail::FlightSignal> signal = std::make_unique<detail::FlightSignal>();
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    using Slot = std::shared_ptr<std::shared_ptr<Flight>>;

    // Holds only shared state, so it may outlive the SingleFlight.
    static QCoro::Task<> drive(Slot slot, std::shared_ptr<Flight> flight, Factory factory)
    {
        try {
            flight->value.emplace(co_await factory());
        } catch (...) {
            flight->error = std::current_exception();
        }
        flight->done = true;
        if (*slot == flight)
            slot->reset();
        Q_EMIT flight->signal->finished();
    }

    Slot m_slot;
};

} // namespace ostrel
