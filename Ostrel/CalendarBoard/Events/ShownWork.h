#pragma once

#include <cstdint>

namespace ostrel::calendar {

// Work a panel's model does only while the panel is shown (polling, following a change). Hiding
// and every restart raise the generation, so a pass still running sees at its next check that it
// is no longer wanted.
class ShownWork {
public:
    // Shown again: the generation the new pass runs under.
    std::uint64_t show()
    {
        m_shown = true;
        return restart();
    }
    void hide()
    {
        m_shown = false;
        stop();
    }
    std::uint64_t restart() { return ++m_generation; }
    void stop() { ++m_generation; }
    bool shown() const { return m_shown; }
    bool current(std::uint64_t generation) const { return m_generation == generation; }

private:
    bool m_shown = false;
    std::uint64_t m_generation = 0;
};

} // namespace ostrel::calendar
