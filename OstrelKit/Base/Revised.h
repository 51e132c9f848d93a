#pragma once

// A value with a revision that moves with every change, so that what is derived from it is kept
// until it changes rather than compared element by element. Read through the const view; every
// change goes through assignment or edit(). Revisions come from one counter for the whole
// program, so two values never share one and 0 is only ever the untouched empty value's.
// A snapshot (shared()) keeps the value as it was while this one goes on changing: an edit made
// while one is held copies the value first, so the snapshot can be read on another thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace ostrel {

// A revision no value has had yet.
inline std::uint64_t newRevision()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <typename T>
class Revised {
public:
    Revised() = default;
    // A copy holds the same value under the same revision; there is no move, which would leave
    // the source emptied under its revision.
    Revised(const Revised &other) : m_value(std::make_shared<T>(*other.m_value)), m_revision(other.m_revision) {}
    Revised &operator=(const Revised &other)
    {
        if (this != &other)
            m_value = std::make_shared<T>(*other.m_value);
        m_revision = other.m_revision;
        return *this;
    }

    const T &get() const { return *m_value; }
    operator const T &() const { return *m_value; }
    auto begin() const { return m_value->cbegin(); }
    auto end() const { return m_value->cend(); }
    std::size_t size() const { return m_value->size(); }
    bool empty() const { return m_value->empty(); }
    Revised &operator=(T value)
    {
        m_value = std::make_shared<T>(std::move(value));
        m_revision = newRevision();
        return *this;
    }
    T &edit()
    {
        m_revision = newRevision();
        // An iterator taken before this call may point into the copy left to a snapshot.
        if (m_value.use_count() > 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
        return *m_value;
    }
    // Holds another holder's value in place of an equal one of its own, under a new revision: the
    // two keep one copy, which an edit through either copies first (as for a snapshot).
    void adopt(const std::shared_ptr<T> &value)
    {
        if (!value || value == m_value)
            return;
        m_value = value;
        m_revision = newRevision();
    }
    // The value's storage, for a holder that shares it later without keeping it alive.
    std::weak_ptr<T> storage() const { return m_value; }
    std::uint64_t revision() const { return m_revision; }
    // The value as it is now, safe to read on any thread: later changes here never reach it.
    std::shared_ptr<const T> shared() const { return m_value; }

private:
    std::shared_ptr<T> m_value = std::make_shared<T>();
    std::uint64_t m_revision = 0;
};

} // namespace ostrel
