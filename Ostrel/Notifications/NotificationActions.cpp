#include "Ostrel/Notifications/NotificationActions.h"
#include "Ostrel/Window/UrlRouter.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>

namespace ostrel::app {

namespace {
constexpr double kDay = 86400;
}

NotificationActions::Ports NotificationActions::Ports::of(const CaptureNeighbours &n)
{
    return {n.bringWindowForward, n.showMainWindow, n.completeTask, n.moveReminder,
            n.rescheduleTask,     n.taskListOf,     n.refreshTaskReminders, n.now};
}

NotificationActions::NotificationActions(Ports ports, WindowRequests &requests, QObject *parent)
    : QObject(parent), m_ports(std::move(ports)), m_requests(requests)
{
}

Date NotificationActions::postponedDue(Date base, Date now)
{
    Date due = base.addingSeconds(kDay);
    while (!(now < due))
        due = due.addingSeconds(kDay);
    return due;
}

void NotificationActions::openCompletedMeeting(const QString &meetingID)
{
    m_requests.setRevealMeetingID(meetingID);
    if (m_ports.showMainWindow)
        m_ports.showMainWindow();
}

void NotificationActions::openMeetingRoute(const QString &meetingID)
{
    NotificationCenter::defaultCenter().post(UrlRouter::kOpenRoute, nullptr,
                                             {{QStringLiteral("url"), QStringLiteral("ostrel://meeting/") + meetingID}});
}

void NotificationActions::openTasks()
{
    m_requests.setShowTasks(true);
    if (m_ports.bringWindowForward)
        m_ports.bringWindowForward();
}

void NotificationActions::revealTask(const QString &taskID)
{
    if (m_ports.bringWindowForward)
        m_ports.bringWindowForward();
    QPointer<NotificationActions> self(this);
    [](QPointer<NotificationActions> self, QString taskID) -> QCoro::Task<> {
        std::optional<std::int64_t> listID;
        try {
            if (self && self->m_ports.taskListOf)
                listID = co_await self->m_ports.taskListOf(taskID);
        } catch (const std::exception &) {
            // Revealed without its list.
        }
        if (self)
            self->m_requests.setRevealTask(TaskReveal{taskID, listID});
    }(self, taskID);
}

void NotificationActions::markTaskDone(const QString &taskID)
{
    QPointer<NotificationActions> self(this);
    [](QPointer<NotificationActions> self, QString taskID) -> QCoro::Task<> {
        std::optional<QString> spawned;
        try {
            if (self && self->m_ports.completeTask)
                spawned = co_await self->m_ports.completeTask(taskID);
        } catch (const std::exception &) {
            // The reminders are refreshed either way.
        }
        if (self && spawned && self->m_ports.moveReminder)
            self->m_ports.moveReminder(taskID, *spawned);
        if (self && self->m_ports.refreshTaskReminders)
            self->m_ports.refreshTaskReminders();
    }(self, taskID);
}

void NotificationActions::postponeTask(const QString &taskID, std::optional<Date> date)
{
    QPointer<NotificationActions> self(this);
    [](QPointer<NotificationActions> self, QString taskID, std::optional<Date> date) -> QCoro::Task<> {
        if (!self)
            co_return;
        const Date now = self->now();
        const Date due = postponedDue(date.value_or(now), now);
        std::optional<std::int64_t> listID;
        try {
            if (self->m_ports.rescheduleTask)
                listID = co_await self->m_ports.rescheduleTask(taskID, due);
        } catch (const std::exception &) {
            // Revealed without its list.
        }
        if (!self)
            co_return;
        if (self->m_ports.refreshTaskReminders)
            self->m_ports.refreshTaskReminders();
        self->m_requests.setRevealTask(TaskReveal{taskID, listID});
    }(self, taskID, date);
}

void NotificationActions::openCaptureProblem()
{
    if (m_ports.bringWindowForward)
        m_ports.bringWindowForward();
    m_requests.openSettingsPage(SettingsCategory::meetings);
    if (m_ports.bringWindowForward)
        m_ports.bringWindowForward();
}

} // namespace ostrel::app
