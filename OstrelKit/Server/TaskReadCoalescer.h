#pragma once

// Joins concurrent identical task reads (same request, same account, same outbox state) into one
// request. Nothing is kept after a request ends: the next read of the key starts a new one.
// Main thread only.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct TaskOut;

class TaskReadCoalescer {
public:
    struct Key {
        std::optional<QString> owner;   // the account scope key; none when signed out
        std::int64_t generation = 0;    // the outbox generation
        std::int64_t operations = 0;    // the outbox mutation counter
        QString query;                  // the absolute URL of the request

        friend bool operator==(const Key &, const Key &) = default;
        friend bool operator<(const Key &a, const Key &b)
        {
            return std::tuple(a.owner.has_value(), a.owner.value_or(QString()), a.generation, a.operations, a.query)
                < std::tuple(b.owner.has_value(), b.owner.value_or(QString()), b.generation, b.operations, b.query);
        }
    };
    // The shared fetch is handed the token it runs under: never one reader's, so that no single
    // reader going away cancels the request the others wait for.
    using Fetch = std::function<QCoro::Task<std::vector<TaskOut>>(CancellationToken)>;

    static TaskReadCoalescer &shared();

    // The first read of a key runs `fetch`; equal keys that arrive while it runs share its list or
    // its error. A reader cancelled meanwhile still waits; it then gets CancelledError instead of
    // the list (or the shared error, when the fetch failed).
    QCoro::Task<std::vector<TaskOut>> read(Key key, Fetch fetch, CancellationToken cancellation = {});

    std::size_t flightCount() const { return m_flights.size(); }
    std::int64_t readerCount() const { return m_readerCount; }

private:
    struct Flight;
    static QCoro::Task<> drive(std::shared_ptr<Flight> flight, Fetch fetch);
    void land(const Key &key, const Uuid &id);

    std::map<Key, std::shared_ptr<Flight>> m_flights;
    std::int64_t m_readerCount = 0;
};

} // namespace ostrel
