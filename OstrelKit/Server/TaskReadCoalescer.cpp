#include "OstrelKit/Server/TaskReadCoalescer.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QCoro/QCoroSignal>

namespace ostrel {

struct TaskReadCoalescer::Flight {
    Uuid id = Uuid::random();
    std::unique_ptr<detail::FlightSignal> signal = std::make_unique<detail::FlightSignal>();
    bool done = false;
    int readers = 0;   // joined and not yet answered
    std::shared_ptr<std::vector<TaskOut>> value;
    std::exception_ptr error;
};

TaskReadCoalescer &TaskReadCoalescer::shared()
{
    static TaskReadCoalescer coalescer;
    return coalescer;
}

QCoro::Task<> TaskReadCoalescer::drive(std::shared_ptr<Flight> flight, Fetch fetch)
{
    try {
        // The coalescer never cancels a flight: it runs to its end even when all its readers left.
        flight->value = std::make_shared<std::vector<TaskOut>>(co_await fetch(CancellationToken()));
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    Q_EMIT flight->signal->finished();
}

void TaskReadCoalescer::land(const Key &key, const Uuid &id)
{
    const auto it = m_flights.find(key);
    if (it != m_flights.end() && it->second->id == id)
        m_flights.erase(it);
}

QCoro::Task<std::vector<TaskOut>> TaskReadCoalescer::read(Key key, Fetch fetch, CancellationToken cancellation)
{
    ++m_readerCount;
    struct Reader {
        std::int64_t &count;
        ~Reader() { --count; }
    } reader{m_readerCount};

    std::shared_ptr<Flight> flight;
    if (const auto it = m_flights.find(key); it != m_flights.end()) {
        flight = it->second;
    } else {
        flight = std::make_shared<Flight>();
        m_flights.emplace(key, flight);
        drive(flight, std::move(fetch));   // runs on by itself; its readers wait for its signal
    }
    ++flight->readers;
    if (!flight->done) {
        // A waiter of this reader's own, woken by the flight's end.
        detail::FlightSignal waiter;
        QObject::connect(flight->signal.get(), &detail::FlightSignal::finished, &waiter, &detail::FlightSignal::finished);
        co_await qCoro(&waiter, &detail::FlightSignal::finished);
    }

    // Once landed no reader joins, so the last one to be answered may take the list itself.
    land(key, flight->id);
    const bool last = --flight->readers == 0;
    if (flight->error)
        std::rethrow_exception(flight->error);
    cancellation.throwIfCancelled();
    // A copy for every reader but the last: a large list is not held twice for one reader.
    std::shared_ptr<std::vector<TaskOut>> held = flight->value;
    if (last)
        flight->value.reset();
    if (held.use_count() == 1) {
        std::vector<TaskOut> tasks = std::move(*held);
        co_return tasks;
    }
    // Copied on the pool (thousands of records would hold the window), which also lets go of
    // the list when it holds it last; meanwhile nothing here changes it.
    auto copy = [held = std::move(held)]() mutable {
        std::vector<TaskOut> out(*held);
        held.reset();
        return out;
    };
    std::vector<TaskOut> tasks = co_await offThread(std::move(copy));
    co_return tasks;
}

} // namespace ostrel
