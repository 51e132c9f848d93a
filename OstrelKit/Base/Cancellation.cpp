/*
 * Lets one side ask for a stop and others notice it, by polling or by callback. A source and its
 * tokens share one State, whose mutex guards the callback list, so tokens stay usable after the
 * source is gone.
 */
#include "OstrelKit/Base/Cancellation.h"

#include <algorithm>

namespace ostrel {

CancellationSource::CancellationSource() : m_state(std::make_shared<State>()) {}

CancellationToken CancellationSource::token() const
{
    return CancellationToken(m_state);
}

void CancellationSource::cancel()
{
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        // The first call wins; later ones return without running anything.
        if (m_state->cancelled.exchange(true))
            return;
        callbacks.swap(m_state->callbacks);
    }
    // Run outside the lock, so a callback may itself call onCancel() or removeCallback().
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancellationSource::isCancelled() const
{
    return m_state->cancelled.load();
}

bool CancellationToken::isCancelled() const
{
    return m_state && m_state->cancelled.load();
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

std::uint64_t CancellationToken::onCancel(std::function<void()> callback) const
{
    if (!m_state)
        return 0;
    {
        std::lock_guard lock(m_state->mutex);
        // Checked under the lock that cancel() takes, so a callback is either listed in time or
        // run at once below, on the calling thread.
        if (!m_state->cancelled.load()) {
            const auto id = m_state->nextId++;
            m_state->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

// Does not stop or wait for a callback that cancel() has already taken from the list.
void CancellationToken::removeCallback(std::uint64_t id) const
{
    if (!m_state || id == 0)
        return;
    std::lock_guard lock(m_state->mutex);
    auto &cbs = m_state->callbacks;
    cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [id](const auto &p) { return p.first == id; }), cbs.end());
}

} // namespace ostrel
