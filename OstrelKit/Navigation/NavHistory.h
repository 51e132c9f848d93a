/*
 * Keeps visited entries in a vector and moves a cursor over them. The cursor is -1 while the
 * history is empty and otherwise points at a held entry; every method that changes the history
 * keeps it so. Entry must be copyable and comparable with ==.
 */
#pragma once

// The back and forward history of the main window: visited places, oldest first, and a cursor.
// At most 100 places are kept.

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

template <typename Entry>
class NavHistory {
public:
    static constexpr std::size_t limit = 100;

    const std::vector<Entry> &stack() const { return m_stack; }
    std::int64_t index() const { return m_index; }

    std::optional<Entry> current() const
    {
        if (m_index >= 0 && m_index < std::int64_t(m_stack.size()))
            return m_stack[std::size_t(m_index)];
        return std::nullopt;
    }
    bool canGoBack() const { return m_index > 0; }
    // The size is made signed before subtracting, since an unsigned 0 - 1 would wrap round.
    bool canGoForward() const { return m_index >= 0 && m_index < std::int64_t(m_stack.size()) - 1; }

    void visit(const Entry &entry)
    {
        // Visiting the current place again changes nothing, so the places ahead survive.
        if (const auto now = current(); now && *now == entry)
            return;
        // A new visit drops the places ahead: A, B, C with the cursor on B becomes A, B, D.
        if (m_index < std::int64_t(m_stack.size()) - 1)
            m_stack.erase(m_stack.begin() + (m_index + 1), m_stack.end());
        m_stack.push_back(entry);
        if (m_stack.size() > limit)
            m_stack.erase(m_stack.begin(), m_stack.begin() + std::ptrdiff_t(m_stack.size() - limit));
        m_index = std::int64_t(m_stack.size()) - 1;
    }

    void replaceCurrent(const Entry &entry)
    {
        if (m_index >= 0 && m_index < std::int64_t(m_stack.size()))
            m_stack[std::size_t(m_index)] = entry;
        else
            visit(entry);
    }

    std::optional<Entry> back()
    {
        if (!canGoBack())
            return std::nullopt;
        --m_index;
        return current();
    }

    std::optional<Entry> forward()
    {
        if (!canGoForward())
            return std::nullopt;
        ++m_index;
        return current();
    }

private:
    std::vector<Entry> m_stack;
    std::int64_t m_index = -1;
};

} // namespace ostrel
