#include "OstrelKit/Server/TaskReadCoalescer.h"

#include "OstrelKit/Models/TaskOut.h"

namespace ostrel {

TaskReadCoalescer &TaskReadCoalescer::shared()
{
    static TaskReadCoalescer *instance = new TaskReadCoalescer();
    return *instance;
}

QCoro::Task<std::vector<TaskOut>> TaskReadCoalescer::read(Key key, Fetch fetch, CancellationToken cancellation)
{
    auto &slot = m_flights[key];
    if (!slot)
        slot = std::make_shared<SingleFlight<std::vector<TaskOut>>>();
    const auto flight = slot;
    // Keys whose fetch has ended go, so old outbox states do not pile up.
    for (auto it = m_flights.begin(); it != m_flights.end();) {
        if (it->second != flight && !it->second->isRunning())
            it = m_flights.erase(it);
        else
            ++it;
    }
    co_return co_await flight->run(std::move(fetch), std::move(cancellation));
}

bool TaskReadCoalescer::isReading(const Key &key) const
{
    const auto it = m_flights.find(key);
    return it != m_flights.end() && it->second->isRunning();
}

} // namespace ostrel
