#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ostrel {

// Thrown where work notices that its caller cancelled it.
class CancelledError : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

class CancellationToken;

// The owner's side: cancel() reaches every token handed out, once.
class CancellationSource {
public:
    CancellationSource();
    CancellationToken token() const;
    void cancel();
    bool isCancelled() const;

private:
    friend class CancellationToken;
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

// The worker's side, checked where the work can stop. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    bool isCancelled() const;
    void throwIfCancelled() const;
    // Runs `callback` once on cancellation (at once when already cancelled). Returns an id for
    // removeCallback; 0 when the token can never be cancelled.
    std::uint64_t onCancel(std::function<void()> callback) const;
    void removeCallback(std::uint64_t id) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<CancellationSource::State> state) : m_state(std::move(state)) {}
    std::shared_ptr<CancellationSource::State> m_state;
};

} // namespace ostrel
