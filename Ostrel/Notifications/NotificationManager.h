#pragma once

#include "OstrelKit/Base/Date.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace ostrel {

// The program's one link to the desktop's notifications (org.freedesktop.Notifications on the
// session bus): posts the notices of the running program, routes clicks on them and on their
// buttons to the hooks the app state installs, and relays the in-app prompts (a meeting is about
// to start, a call was detected, the meeting seems to have ended). Main thread only.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    static NotificationManager &shared();
    explicit NotificationManager(QDBusConnection bus, QObject *parent = nullptr);

    // Listens for clicks on the program's notifications. Once, at start-up.
    void registerCategories();

    // The hooks; empty until the app state installs them. An empty hook is skipped.
    std::function<void(const QString &headline, const QString &context, const std::optional<QString> &timing,
                       const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL)>
        onRecordNudge;
    std::function<void(const QString &taskID)> onMarkTaskDone;
    std::function<void()> onOpenTasks;
    std::function<void(const QString &taskID)> onRevealTask;
    std::function<void(const QString &taskID, std::optional<Date> due)> onPostponeTask;
    std::function<void()> onCaptureProblem;
    std::function<void()> onKeepRecording;
    std::function<void()> onStopAndProcess;
    std::function<void(const std::optional<QString> &appName)> onCallNudge;
    std::function<void(int seconds)> onMeetingEnding;
    std::function<void(const QString &meetingID)> onOpenMeeting;
    std::function<void(const QString &title, const QString &meetingID)> onMeetingReady;

    // Notices, shown at once. The capture-problem and still-recording ones replace their
    // predecessor; plain notices never replace each other.
    void postNotice(const QString &title, const QString &body);
    void postCaptureProblem(const QString &body);
    void postStillRecording();
    // Withdraws the notification posted under `identifier` ("still-recording", ...), if any.
    void removeNotifications(const QString &identifier);

    // The relays: call their hook; true when none is installed.
    bool nudgeMeetingStarting(const QString &context, const std::optional<QString> &timing,
                              const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL);
    bool nudgeCall(const std::optional<QString> &appName);
    bool nudgeMeetingEnding(int seconds);

    // A click on a notification ("default") or on one of its buttons (the action's identifier),
    // with the notification's category and user info.
    void route(const QString &action, const QString &category, const QVariantMap &userInfo);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Posted {
        QString identifier;
        QString category;
        QVariantMap userInfo;
    };
    void post(const QString &identifier, const QString &category, const QString &title, const QString &body,
              const QVariantMap &userInfo);
    void closeShown(uint id);

    QDBusConnection m_bus;
    bool m_registered = false;
    // The desktop's ids of what is on screen, and ours of the posts still waiting for their id.
    std::map<uint, Posted> m_shown;
    std::map<QString, uint> m_idOf;
    std::map<QString, int> m_posting;
    std::set<QString> m_withdrawnWhilePosting;
};

} // namespace ostrel
