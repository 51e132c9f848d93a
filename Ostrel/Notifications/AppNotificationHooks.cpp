#include "Ostrel/Notifications/AppNotificationHooks.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Notifications/NotificationActions.h"
#include "Ostrel/Capture/CallDetector.h"
#include "Ostrel/Capture/MeetingCompletionCenter.h"
#include "Ostrel/Notifications/NotificationManager.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {

void installNotificationPorts(app::CaptureNeighbours &n, NotificationManager &manager)
{
    QPointer<NotificationManager> m(&manager);
    n.postNotice = [m](const QString &title, const QString &body) {
        if (m)
            m->postNotice(title, body);
    };
    n.postCaptureProblem = [m](const QString &body) {
        if (m)
            m->postCaptureProblem(body);
    };
    n.removeNotifications = [m](const QString &identifier) {
        if (m)
            m->removeNotifications(identifier);
    };
}

void installNotificationHooks(NotificationManager &manager, app::AppState &state, app::NotificationActions &actions,
                              capture::CallDetector &detector, capture::MeetingCompletionCenter &completions)
{
    manager.registerCategories();
    QPointer<NotificationManager> m(&manager);
    OpHub::setNoticeHandler([m](const QString &title, const QString &body) {
        if (m)
            m->postNotice(title, body);
    });

    QPointer<app::AppState> s(&state);
    QPointer<app::NotificationActions> a(&actions);
    QPointer<capture::MeetingCompletionCenter> c(&completions);
    manager.onRecordNudge = [s](const QString &headline, const QString &context, const std::optional<QString> &timing,
                                const std::optional<QString> &eventID, const std::optional<QUrl> &url) {
        if (s)
            s->nudges().showMeetingStartingNudge(headline, context, timing, eventID, url);
    };
    manager.onCallNudge = [s](const std::optional<QString> &appName) {
        if (s)
            s->nudges().showCallNudge(appName);
    };
    manager.onMeetingEnding = [s](int seconds) {
        if (s)
            s->nudges().showMeetingEndingNudge(seconds);
    };
    manager.onMeetingReady = [c](const QString &title, const QString &meetingID) {
        if (c)
            c->deliver(meetingID, title);
    };
    manager.onOpenMeeting = [](const QString &meetingID) { app::NotificationActions::openMeetingRoute(meetingID); };
    manager.onMarkTaskDone = [a](const QString &taskID) {
        if (a)
            a->markTaskDone(taskID);
    };
    manager.onOpenTasks = [a] {
        if (a)
            a->openTasks();
    };
    manager.onRevealTask = [a](const QString &taskID) {
        if (a)
            a->revealTask(taskID);
    };
    manager.onPostponeTask = [a](const QString &taskID, std::optional<Date> due) {
        if (a)
            a->postponeTask(taskID, due);
    };
    manager.onCaptureProblem = [a] {
        if (a)
            a->openCaptureProblem();
    };
    manager.onKeepRecording = [s] {
        if (s)
            s->keepRecording();
    };
    // Stop from a prompt: an armed automatic stop stops at once; the microphone-only prompt is
    // confirmed through the detector, which then stops.
    manager.onStopAndProcess = [s] {
        if (!s)
            return;
        if (s->autoStopArmed())
            s->stopCapture();
        else
            s->confirmMicOnlyStop();
    };
    detector.onMicOnlyPrompt = [s, m] {
        if (s && m && s->phase().kind == app::AppPhase::Case::recording && !s->isPaused())
            m->postStillRecording();
    };
}

} // namespace ostrel
