#pragma once

// One durable change of an outbox's two lists, for the hub and for the drain's host alike.

#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QString>

#include <algorithm>
#include <iterator>
#include <optional>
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

// Drops, durably, every queued or deferred change of a task's work sessions in `scope`, except the
// change in flight (its answer is still coming). Returns what was dropped, or nullopt when the
// outbox could not be written (then nothing changed). `Host` as above, with inFlightHead().
template <typename Host>
std::optional<std::vector<SyncOp::SessionMutation>> dropWorkSessionChanges(Host &host, const QString &scope,
                                                                           const QString &taskID)
{
    const auto &queue = host.queue();
    const std::optional<SyncOp> inFlight =
        host.inFlightHead() && !queue.empty() ? std::optional<SyncOp>(queue.front()) : std::nullopt;
    auto doomed = [&](const SyncOp &op) {
        const auto *session = op.sessionMutation();
        return session && session->scope == scope && session->taskID == taskID && !(inFlight && op == *inFlight);
    };
    std::vector<SyncOp::SessionMutation> dropped;
    for (const auto *list : {&host.deferred(), &host.queue()}) {
        for (const SyncOp &op : *list) {
            if (doomed(op))
                dropped.push_back(*op.sessionMutation());
        }
    }
    auto kept = [&](const std::vector<SyncOp> &ops) {
        std::vector<SyncOp> out;
        std::copy_if(ops.begin(), ops.end(), std::back_inserter(out), [&](const SyncOp &op) { return !doomed(op); });
        return out;
    };
    if (!replaceOutboxDurably(host, kept(host.queue()), kept(host.deferred())))
        return std::nullopt;
    return dropped;
}

} // namespace ostrel
