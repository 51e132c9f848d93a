#pragma once

// The record nudges, the notification manager's handlers: offering to record when a meeting
// starts or a call is detected, and to stop when the recorded meeting seems to have ended.
// Owned by the recording's state, whose start and stop the nudges' buttons call.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace ostrel::app {

class AppState;
struct CaptureNeighbours;

class CaptureNudges {
public:
    CaptureNudges(AppState &state, const CaptureNeighbours &neighbours) : m_state(state), m_n(neighbours) {}
    CaptureNudges(const CaptureNudges &) = delete;
    CaptureNudges &operator=(const CaptureNudges &) = delete;

    // Not while signed out; shown while a capture runs (its start then refuses).
    void showMeetingStartingNudge(const QString &headline, const QString &context, const std::optional<QString> &timing,
                                  const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL);
    // Not while signed out or while a capture is busy.
    void showCallNudge(const std::optional<QString> &appName);
    // Only while an armed recording runs unpaused.
    void showMeetingEndingNudge(int seconds);

private:
    AppState &m_state;
    const CaptureNeighbours &m_n;
};

} // namespace ostrel::app
