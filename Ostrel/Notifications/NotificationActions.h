#pragma once

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Window/WindowRequests.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace ostrel::app {

// What the user's answers to local notifications do: open a finished meeting, show or reveal a
// task, complete or postpone it, open the meeting settings after a capture problem. They ask the
// window through `requests` (not owned) and reach the tasks through the program's ports. Main
// thread only.
class NotificationActions : public QObject {
    Q_OBJECT
public:
    using TaskReveal = WindowRequests::TaskReveal;

    struct Ports {
        std::function<void()> bringWindowForward;
        std::function<void()> showMainWindow;
        std::function<QCoro::Task<std::optional<QString>>(QString taskID)> completeTask;
        std::function<void(const QString &from, const QString &to)> moveReminder;
        std::function<QCoro::Task<std::optional<std::int64_t>>(QString taskID, Date due)> rescheduleTask;
        std::function<QCoro::Task<std::optional<std::int64_t>>(QString taskID)> taskListOf;
        std::function<void()> refreshTaskReminders;
        std::function<Date()> now;
        // The same ports as the app state's.
        static Ports of(const CaptureNeighbours &n);
    };

    NotificationActions(Ports ports, WindowRequests &requests, QObject *parent = nullptr);

    void openCompletedMeeting(const QString &meetingID);
    static void openMeetingRoute(const QString &meetingID);
    void openTasks();
    void revealTask(const QString &taskID);
    void markTaskDone(const QString &taskID);
    void postponeTask(const QString &taskID, std::optional<Date> date);
    void openCaptureProblem();
    // The next due date of a postponed task: a day after `base`, and whole days more until it is
    // after `now`.
    static Date postponedDue(Date base, Date now);

private:
    Date now() const { return m_ports.now ? m_ports.now() : Date::now(); }

    Ports m_ports;
    WindowRequests &m_requests;
};

} // namespace ostrel::app
