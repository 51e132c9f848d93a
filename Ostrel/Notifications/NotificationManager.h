#pragma once

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/ReminderSchedule.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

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
    // A notice the desktop refused or could not take (no notification service): shown in the
    // window instead, so that what sync and saves report is not lost.
    std::function<void(const QString &title, const QString &body)> onNoticeRefused;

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

    // What a delivered notification carried.
    struct Delivered {
        QString identifier;
        QString category;
        QString title;
        QString body;
        QVariantMap userInfo;
    };

    // A click on a notification ("default") or on one of its buttons (the action's identifier),
    // with the notification's category and user info.
    void route(const QString &action, const QString &category, const QVariantMap &userInfo);
    void route(const QString &action, const Delivered &delivered);

    // Task reminders. The desktop schedules nothing: pending reminders and snoozes live in our
    // own table (a file, so they survive restarts) and fire while the program runs.
    // Brings the pending reminders in step with the task list just read.
    void syncTaskReminders(const std::vector<TaskOut> &tasks);
    // The same, with the plans worked out on the thread pool (a large task list would hold the
    // window); dropped when another sync or a withdrawal came meanwhile.
    QCoro::Task<> syncTaskRemindersOffThread(std::vector<TaskOut> tasks);
    // Shows the delivered reminder again ten minutes from now.
    void snoozeTask(const Delivered &delivered, const QString &taskID);
    // Sign-out: withdraws every pending task reminder and closes the delivered ones, whose titles
    // and buttons belong to the account that is leaving.
    void withdrawTaskReminders();
    // Where the pending table lives (the support folder unless set); before first use.
    void setScheduleDirectory(const QString &directory) { m_scheduleDirectory = directory; }
    NoticeSchedule &schedule();
    // Fires what is due now and re-arms the timer (also after the machine wakes).
    void fireDue();
    // The clock the schedule reads (tests).
    std::function<Date()> now = [] { return Date::now(); };

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    using Posted = Delivered;
    void post(const QString &identifier, const QString &category, const QString &title, const QString &body,
              const QVariantMap &userInfo);
    void arm();
    void closeShown(uint id);
    struct TaskReminderSight {
        std::map<QString, ReminderStore::TaskReminderPlan> plans;
        // Open tasks that are not muted (no stored reminder counts as active): their snoozes stay.
        std::set<QString> active;
    };
    // Reads the reminder store, which any thread may use.
    static TaskReminderSight taskReminderSight(const std::vector<TaskOut> &tasks, Date at, const GregorianCalendar &calendar);
    void applyTaskReminders(const TaskReminderSight &sight, Date at, const GregorianCalendar &calendar);

    QDBusConnection m_bus;
    bool m_registered = false;
    // The desktop's ids of what is on screen, and ours of the posts still waiting for their id.
    std::map<uint, Posted> m_shown;
    std::map<QString, uint> m_idOf;
    std::map<QString, int> m_posting;
    std::set<QString> m_withdrawnWhilePosting;
    QString m_scheduleDirectory;
    std::unique_ptr<NoticeSchedule> m_schedule;
    QTimer m_fireTimer;
    // Moves with every sync and withdrawal of task reminders: a sync worked out meanwhile is stale.
    std::uint64_t m_taskReminderGeneration = 0;
};

} // namespace ostrel
