#pragma once

// What the session control and its popover show of the capture in progress or just ended,
// condensed from the app state. Rebuilt whenever a view is drawn; none when there is nothing to
// show.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Window/WindowToolbarSpec.h"

#include <optional>

namespace ostrel::app {
class AppState;
}

namespace ostrel::capture {

struct MeetingSessionStatus {
    // The toolbar's input takes the same kinds.
    using Kind = app::MeetingStatusKind;

    Kind kind = Kind::capture;
    QString title;
    QString label;
    std::optional<QString> elapsed;
    bool paused = false;
    std::optional<QString> warning;
    std::optional<QString> custody;
    bool retryable = false;
    friend bool operator==(const MeetingSessionStatus &, const MeetingSessionStatus &) = default;

    static std::optional<MeetingSessionStatus> make(const app::AppState &state, Date now);
    // A live capture the service has a meeting for, that did not end without conversation.
    static bool isRetryable(const app::Job &job);
};

} // namespace ostrel::capture
