#pragma once

namespace ostrel {
class NotificationManager;
namespace app {
class AppState;
class NotificationActions;
struct CaptureNeighbours;
} // namespace app
namespace capture {
class CallDetector;
class MeetingCompletionCenter;
} // namespace capture

// The app state's ports onto the notification manager: its notices, the capture problem and the
// withdrawal of delivered notifications.
void installNotificationPorts(app::CaptureNeighbours &n, NotificationManager &manager);

// Start-up: registers the manager, points the kit's notice handler at it and installs its hooks
// onto the app state and the notification actions (each held weakly), and lets the call
// detector's microphone-only prompt post the still-recording notification.
void installNotificationHooks(NotificationManager &manager, app::AppState &state, app::NotificationActions &actions,
                              capture::CallDetector &detector, capture::MeetingCompletionCenter &completions);

} // namespace ostrel
