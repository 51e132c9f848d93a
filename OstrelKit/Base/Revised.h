#pragma once

// A value with a revision that moves with every change, so that what is derived from it is kept
// until it changes rather than compared element by element. Read through the const view; every
// change goes through assignment or edit(). Revisions come from one counter for the whole
// program, so two values never share one and 0 is only ever the untouched empty value's.

#include <atomic>
#include <cstdint>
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
    Revised(const Revised &other) : m_value(other.m_value), m_revision(other.m_revision) {}
    Revised &operator=(const Revised &other)
    {
        m_value = other.m_value;
        m_revision = other.m_revision;
        return *this;
    }

    const T &get() const { return m_value; }
    operator const T &() const { return m_value; }
    auto begin() const { return m_value.begin(); }
    auto end() const { return m_value.end(); }
    std::size_t size() const { return m_value.size(); }
    bool empty() const { return m_value.empty(); }
    Revised &operator=(T value)
    {
        m_value = std::move(value);
        m_revision = newRevision();
        return *this;
    }
    T &edit()
    {
        m_revision = newRevision();
        return m_value;
    }
    std::uint64_t revision() const { return m_revision; }

private:
    T m_value{};
    std::uint64_t m_revision = 0;
};

} // namespace ostrel
