#pragma once

// A small first-in first-out memo of derived values keyed by plain values: a hit returns the
// stored value without moving it; a miss computes once, appends and drops the oldest entries
// beyond the capacity. Main thread only.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

template <typename Key, typename Value>
class CalendarRenderMemo {
public:
    explicit CalendarRenderMemo(std::size_t capacity) : m_capacity(capacity ? capacity : 1) {}

    template <typename Compute>
    const Value &value(const Key &key, Compute &&compute)
    {
        for (const auto &entry : m_entries)
            if (entry.first == key)
                return entry.second;
        ++m_computations;
        m_entries.emplace_back(key, std::forward<Compute>(compute)());
        while (m_entries.size() > m_capacity)
            m_entries.erase(m_entries.begin());
        return m_entries.back().second;
    }

    // The value of the newest entry whose key passes the test, or null: the last result computed
    // for the same account while the other inputs are not ready.
    template <typename Test>
    const Value *latest(Test &&test) const
    {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            if (test(it->first))
                return &it->second;
        return nullptr;
    }

    const std::vector<std::pair<Key, Value>> &entries() const { return m_entries; }
    std::size_t capacity() const { return m_capacity; }
    // How many times a value was computed: lets the owner show that equal keys cost nothing.
    std::size_t computations() const { return m_computations; }

private:
    std::size_t m_capacity;
    std::vector<std::pair<Key, Value>> m_entries;
    std::size_t m_computations = 0;
};

} // namespace ostrel::calendar
