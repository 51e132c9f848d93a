// What the user's answers to local notifications do: open a finished meeting, show or reveal a
// task, complete or postpone it, open the meeting settings after a capture problem.

#include "Ostrel/App/AppState.h"
#include "Ostrel/App/UrlRouter.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>

namespace ostrel::app {

namespace {
constexpr double kDay = 86400;
}

// Moves a due date on by whole days from `base` until it lies strictly after `now`, so a
// long-overdue task does not come back already late. With `base` two and a half days ago the steps
// give 1.5 days ago, half a day ago, then half a day ahead, which is returned.
Date AppState::postponedDue(Date base, Date now)
{
    Date due = base.addingSeconds(kDay);
    // Written as a negated `now < due` so that a date equal to `now` is moved on too.
    while (!(now < due))
        due = due.addingSeconds(kDay);
    return due;
}

void AppState::openCompletedMeeting(const QString &meetingID)
{
    m_requests.setRevealMeetingID(meetingID);
    if (m_n.showMainWindow)
        m_n.showMainWindow();
}

void AppState::openMeetingRoute(const QString &meetingID)
{
    NotificationCenter::defaultCenter().post(UrlRouter::kOpenRoute, nullptr,
                                             {{QStringLiteral("url"), QStringLiteral("ostrel://meeting/") + meetingID}});
}

void AppState::openTasksFromNotification()
{
    m_requests.setShowTasks(true);
    if (m_n.bringWindowForward)
        m_n.bringWindowForward();
}

void AppState::revealTaskFromNotification(const QString &taskID)
{
    if (m_n.bringWindowForward)
        m_n.bringWindowForward();
    QPointer<AppState> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would go with the temporary lambda once this statement
    // ends.
    [](QPointer<AppState> self, QString taskID) -> QCoro::Task<> {
        std::optional<std::int64_t> listID;
        try {
            if (self && self->m_n.taskListOf)
                listID = co_await self->m_n.taskListOf(taskID);
        } catch (const std::exception &) {
            // Revealed without its list.
        }
        // Checked again, since the app state may have been destroyed during the lookup.
        if (self)
            self->m_requests.setRevealTask(TaskReveal{taskID, listID});
    }(self, taskID);
}

void AppState::markTaskDoneFromNotification(const QString &taskID)
{
    QPointer<AppState> self(this);
    [](QPointer<AppState> self, QString taskID) -> QCoro::Task<> {
        std::optional<QString> spawned;
        try {
            if (self && self->m_n.completeTask)
                spawned = co_await self->m_n.completeTask(taskID);
        } catch (const std::exception &) {
            // The reminders are refreshed either way.
        }
        // Empty when completing threw or returned no value, and then no reminder is moved. The
        // move comes before the refresh below.
        if (self && spawned && self->m_n.moveReminder)
            self->m_n.moveReminder(taskID, *spawned);
        if (self && self->m_n.refreshTaskReminders)
            self->m_n.refreshTaskReminders();
    }(self, taskID);
}

void AppState::postponeTaskFromNotification(const QString &taskID, std::optional<Date> date)
{
    QPointer<AppState> self(this);
    [](QPointer<AppState> self, QString taskID, std::optional<Date> date) -> QCoro::Task<> {
        if (!self)
            co_return;
        // Read once, so the fallback base and the comparison share one instant: with no date
        // given, the task lands exactly one day from now.
        const Date now = self->now();
        const Date due = postponedDue(date.value_or(now), now);
        std::optional<std::int64_t> listID;
        try {
            if (self->m_n.rescheduleTask)
                listID = co_await self->m_n.rescheduleTask(taskID, due);
        } catch (const std::exception &) {
            // Revealed without its list.
        }
        if (!self)
            co_return;
        // Runs also after a failed reschedule, since the exception was caught above.
        if (self->m_n.refreshTaskReminders)
            self->m_n.refreshTaskReminders();
        self->m_requests.setRevealTask(TaskReveal{taskID, listID});
    }(self, taskID, date);
}

void AppState::openCaptureProblem()
{
    if (m_n.bringWindowForward)
        m_n.bringWindowForward();
    m_requests.openSettingsPage(SettingsCategory::meetings);
    if (m_n.bringWindowForward)
        m_n.bringWindowForward();
}

} // namespace ostrel::app
