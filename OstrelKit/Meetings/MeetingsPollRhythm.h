#pragma once

// How often the meetings list is read again while its section exists: every 30 seconds, every 5
// while the shown meeting is still uploading, queued or processing. With foreground reads stopped
// such a meeting stays urgent for 1800 seconds from the first wait that saw them stopped; after
// that the 5-second waits go on without reads until reads come back or the meeting completes.

#include <optional>

namespace ostrel {

class MeetingsPollRhythm {
public:
    static constexpr double kIdleSeconds = 30;
    static constexpr double kInFlightSeconds = 5;
    static constexpr double kUrgentWithoutReadsSeconds = 1800;

    // Starts one wait at `now` (seconds of a clock that counts through sleep); gives its length.
    double beginWait(bool selectedInFlight, bool allowsRefresh, double now);
    // After the wait, at `now`: whether the list is read again.
    bool readDue(bool meetingsShown, bool allowsRefresh, double now) const;
    // Whether the shown meeting was in the service's hands when the last wait began.
    bool wasInFlight() const { return m_wasInFlight; }

private:
    std::optional<double> m_since;
    bool m_wasInFlight = false;
};

} // namespace ostrel
