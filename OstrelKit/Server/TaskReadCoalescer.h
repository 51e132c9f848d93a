#pragma once

// Joins concurrent identical task reads: the same request under the same account and the same
// outbox state shares one fetch. Nothing outlives the fetch: once it ends, the next read of the
// key starts a new one. A reader whose own task is cancelled stops waiting; the fetch runs on for
// the others.

#include "OstrelKit/Base/Coro.h"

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
        std::optional<QString> owner;   // the account scope; none when signed out
        std::int64_t generation = 0;    // the outbox generation
        std::int64_t operations = 0;    // the outbox mutation revision
        QString query;                  // the request's whole URL

        friend bool operator<(const Key &a, const Key &b)
        {
            return std::tie(a.owner, a.generation, a.operations, a.query) < std::tie(b.owner, b.generation, b.operations, b.query);
        }
        friend bool operator==(const Key &, const Key &) = default;
    };
    using Fetch = std::function<QCoro::Task<std::vector<TaskOut>>()>;

    static TaskReadCoalescer &shared();

    QCoro::Task<std::vector<TaskOut>> read(Key key, Fetch fetch, CancellationToken cancellation = {});
    bool isReading(const Key &key) const;

private:
    std::map<Key, std::shared_ptr<SingleFlight<std::vector<TaskOut>>>> m_flights;
};

} // namespace ostrel
