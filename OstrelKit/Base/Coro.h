#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// Runs a task to completion on a nested event loop (tests, and the few synchronous edges).
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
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

    QCoro::Task<T> run(Factory factory)
    {
        std::shared_ptr<Flight> flight = *m_slot;
        if (!flight) {
            flight = std::make_shared<Flight>();
            *m_slot = flight;
            drive(m_slot, flight, std::move(factory));
        }
        if (!flight->done)
            co_await qCoro(flight->signal.get(), &detail::FlightSignal::finished);
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return *flight->value;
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
