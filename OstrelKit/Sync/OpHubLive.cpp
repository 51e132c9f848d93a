// The live path's bookkeeping and the two queued paths every entry point ends in.

#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/DispatchRules.h"
#include "OstrelKit/Sync/OutboxChange.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {

// True for a task patch that sets "done" to either true or false; a missing or non-boolean value
// does not count.
bool carriesDone(const SyncOp &op)
{
    const auto *patch = op.as<SyncOp::TaskPatch>();
    if (!patch)
        return false;
    const OpFold::Json fields = OpFold::fieldsObject(patch->fields);
    const auto done = fields.find("done");
    return done != fields.end() && done->is_boolean();
}

} // namespace

// Decides whether a failed live op stays queued. A 503 or a 401 does, a 404 or a 409 does not; an
// AuthError does, while a null or unknown error does not.
bool OpHub::isRetryableFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    if (FriendlyError::isConnectivityFailure(error))
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        if (e.kind() == ServerError::Kind::connectivity)
            return true;
        if (e.kind() != ServerError::Kind::http)
            return false;
        const int status = e.status();
        return (status >= 500 && status <= 599) || status == 401 || status == 403 || status == 426;
    } catch (const AuthError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Writes the op to the outbox before it is sent; a failed write throws before any flag changes.
// The op is appended but then treated as the head, so the queue must be empty beforehand. The
// caller passes the returned generation to settleLiveFailure or endLive.
std::int64_t OpHub::journalLive(const SyncOp &op)
{
    const std::int64_t generation = m_generation;
    enqueueDurably(op, Placement::append);
    if (carriesDone(op))
        invalidateTaskPlanning({op.as<SyncOp::TaskPatch>()->id});
    setInFlightHead(true);
    setLiveInFlight(m_liveInFlight + 1);
    return generation;
}

void OpHub::settleLiveFailure(const SyncOp &op, std::int64_t generation, const std::exception_ptr &failure)
{
    // The outbox this op was journalled in has been replaced, so its lists are left alone and the
    // caller sees a cancellation.
    if (m_generation != generation) {
        endLive(generation);
        throw CancelledError();
    }
    if (isRetryableFailure(failure)) {
        applyLocally(op);
        // Set before endLive, whose startDrain therefore finds the hub already parked. The op
        // stays queued and the function returns normally.
        setParked(true);
        if (DispatchRules::isOutage(failure))
            m_heldOffline = true;
        recountPending();
        endLive(generation);
        return;
    }
    // Dropped before endLive, which may start a drain that would otherwise find the refused op
    // still at the front.
    dropLiveHead();
    endLive(generation);
    std::rethrow_exception(failure);
}

void OpHub::dropLiveHead()
{
    std::optional<SyncOp> removed;
    if (!m_queue.empty()) {
        removed = m_queue.front();
        m_queue.erase(m_queue.begin());
        emit queueChanged();
        afterListStore();
    }
    persist();
    // journalLive already adjusted the planning for this change of "done"; taking the op back
    // calls for another refresh.
    if (removed && carriesDone(*removed))
        invalidateTaskPlanning({removed->as<SyncOp::TaskPatch>()->id});
}

// A call from an older generation does nothing, since the flag and the counter now belong to the
// newer one.
void OpHub::endLive(std::int64_t generation)
{
    if (m_generation != generation)
        return;
    setInFlightHead(false);
    setLiveInFlight(m_liveInFlight - 1);
    if (!m_deferred.empty() || !m_queue.empty())
        startDrain();
}

void OpHub::queueOp(const SyncOp &op)
{
    enqueue(op);
    persist();
    applyLocally(op);
    startDrain();
}

// Throws when the write fails, before the cache is touched, so the cache never shows a change that
// the outbox failed to take. queueOp goes on whatever persist() returns, and queueOpSoon leaves
// the write to persistSoon().
void OpHub::queueOpStrictly(const SyncOp &op)
{
    enqueueDurably(op);
    applyLocally(op);
    startDrain();
}

void OpHub::queueOpSoon(const SyncOp &op)
{
    enqueue(op);
    persistSoon();
    applyLocally(op);
    startDrain();
}

void OpHub::enqueueDurably(const SyncOp &op, Placement placement)
{
    const bool written = changeOutboxDurably(*this, [&] {
        // Appending bypasses enqueue() and puts the op unchanged at the end, so the signal and the
        // list bookkeeping are done here.
        if (placement == Placement::append) {
            m_queue.push_back(op);
            emit queueChanged();
            afterListStore();
        } else {
            enqueue(op);
        }
    });
    if (!written)
        throw FileWriteError(outboxPath(), QStringLiteral("the outbox could not be written"));
}

} // namespace ostrel
