#pragma once

// The live status under the capture document's header while it shows the program's current
// capture: what the capture does now and for how long, a warning with the way into the audio
// settings, the live transcript's line, the paused hint, the capture's controls and the
// meeting-ended banner. It keeps no state: everything comes from the status it is given, and
// every control is the program's action.

#include "Ostrel/Capture/MeetingSessionStatus.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel {

struct MeetingCaptureStatusInput {
    std::optional<capture::MeetingSessionStatus> status;
    bool hasLiveCapture = false;   // the page's job records live audio
    bool notesPane = true;
    std::optional<transcript::LiveTranscriptStatus> liveTranscript;
    bool isPaused = false;         // the program's own paused flag
    bool phaseRecording = false;
    bool autoStopArmed = false;
};

struct MeetingCaptureStatusView {
    enum class Controls { none, cancel, capture };
    QString symbol;
    bool redIcon = false;
    QString label;
    std::optional<QString> elapsed;
    std::optional<QString> warning;   // shown with "Audio settings"
    std::optional<QString> liveLine;
    bool pausedHint = false;
    Controls controls = Controls::none;
    bool resume = false;              // the first capture control resumes
    bool banner = false;
    friend bool operator==(const MeetingCaptureStatusView &, const MeetingCaptureStatusView &) = default;

    // None when no status can be built: the block takes no space.
    static std::optional<MeetingCaptureStatusView> make(const MeetingCaptureStatusInput &input);
    static QString symbolFor(const capture::MeetingSessionStatus &status);
};

class MeetingCaptureStatusBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStackSpacing = 10;
    struct Actions {
        std::function<void()> pause;
        std::function<void()> resume;
        std::function<void()> stop;
        std::function<void()> cancelStart;
        std::function<void()> audioSettings;
        std::function<void()> keepRecording;
    };

    explicit MeetingCaptureStatusBlock(Actions actions, QWidget *parent = nullptr);

    void setView(const std::optional<MeetingCaptureStatusView> &view);
    const std::optional<MeetingCaptureStatusView> &view() const { return m_view; }

private:
    void rebuild();

    Actions m_actions;
    std::optional<MeetingCaptureStatusView> m_view;
    QWidget *m_content = nullptr;
};

} // namespace ostrel
