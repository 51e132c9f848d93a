#pragma once

// One durable change of an outbox's two lists, for the hub and for the drain's host alike.

#include "OstrelKit/Sync/SyncOp.h"

#include <utility>
#include <vector>

namespace ostrel {

// Runs `change` on the host's lists and writes the outbox. When it cannot be written, both lists
// are put back as they were and false is returned: nothing stays queued that is not on disk.
// `Host` has queue(), deferred(), setQueue(), setDeferred() and persist() (OpHub, OpDispatchHost).
template <typename Host, typename Change> bool changeOutboxDurably(Host &host, Change &&change)
{
    std::vector<SyncOp> queue = host.queue();
    std::vector<SyncOp> deferred = host.deferred();
    std::forward<Change>(change)();
    if (host.persist())
        return true;
    host.setQueue(std::move(queue));
    host.setDeferred(std::move(deferred));
    return false;
}

// Replaces both lists durably; see changeOutboxDurably.
template <typename Host> bool replaceOutboxDurably(Host &host, std::vector<SyncOp> queue, std::vector<SyncOp> deferred)
{
    return changeOutboxDurably(host, [&] {
        host.setQueue(std::move(queue));
        host.setDeferred(std::move(deferred));
    });
}

} // namespace ostrel
