#pragma once

// The capture's status at the top of the meetings sidebar: the session control once a capture
// has ended (being prepared, failed, discarded) and, while the service pauses captures, a line
// that says so. Nothing shows while a capture starts or records: the toolbar has it then.

#include "Ostrel/Capture/MeetingSessionPopover.h"
#include "Ostrel/Capture/MeetingSessionStatus.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ostrel {

namespace capture {
class MeetingSessionControl;
}

class MeetingsStatusBlock : public QWidget {
    Q_OBJECT
public:
    struct Source {
        std::function<std::optional<capture::MeetingSessionStatus>()> status;
        // Whether the service's policy lets captures start and notes be edited.
        std::function<bool()> captureAndEditingAllowed;
        capture::MeetingSessionActions actions;
    };
    // Which of the block's parts show for a status and the policy.
    struct Shown {
        bool block = false;
        bool control = false;
        bool pausedNotice = false;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    static Shown shown(const std::optional<capture::MeetingSessionStatus> &status, bool captureAndEditingAllowed);

    explicit MeetingsStatusBlock(Source source, QWidget *parent = nullptr);

    void refresh();
    capture::MeetingSessionControl *control() const { return m_control; }
    QLabel *pausedNotice() const { return m_paused; }

private:
    Source m_source;
    capture::MeetingSessionControl *m_control = nullptr;
    QLabel *m_paused = nullptr;
};

} // namespace ostrel
