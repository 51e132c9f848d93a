/*
 * Stores what the window is asked to show through one shared path, assign, which drops a value
 * equal to the current one and otherwise stores it and emits two signals; openSettings adds a
 * window raise and a row to reveal on top of openSettingsPage.
 */
#include "Ostrel/Window/WindowRequests.h"

namespace ostrel::app {

WindowRequests::WindowRequests(QObject *parent) : QObject(parent) {}

template <typename T> void WindowRequests::assign(T &member, const T &value, Notify signal)
{
    // Until a reader clears a request to nullopt, asking for an equal one again is silent.
    if (member == value)
        return;
    // Stored before the signals, so a slot that reads the getter sees the new value.
    member = value;
    (this->*signal)();
    Q_EMIT changed();
}

void WindowRequests::setShowSettings(bool value) { assign(m_showSettings, value, &WindowRequests::showSettingsChanged); }
void WindowRequests::setSettingsCategory(std::optional<SettingsCategory> value)
{
    assign(m_settingsCategory, value, &WindowRequests::settingsCategoryChanged);
}
void WindowRequests::setSettingsRevealRequest(const std::optional<SettingsRevealRequest> &value)
{
    assign(m_settingsRevealRequest, value, &WindowRequests::settingsRevealRequestChanged);
}
void WindowRequests::setShowTasks(bool value) { assign(m_showTasks, value, &WindowRequests::showTasksChanged); }
void WindowRequests::setRevealTask(const std::optional<TaskReveal> &value) { assign(m_revealTask, value, &WindowRequests::revealTaskChanged); }
void WindowRequests::setRevealMeetingID(const std::optional<QString> &value)
{
    assign(m_revealMeetingID, value, &WindowRequests::revealMeetingIDChanged);
}
void WindowRequests::setCalendarFollowUpRequest(const std::optional<calendar::CalendarFollowUpContext> &value)
{
    assign(m_calendarFollowUpRequest, value, &WindowRequests::calendarFollowUpRequestChanged);
}

void WindowRequests::openSettings(SettingsDestination destination)
{
    openSettingsPage(SettingsCatalog::category(destination));
    if (m_bringWindowForward)
        m_bringWindowForward();
    // Comes last because openSettingsPage clears the reveal request; set earlier, the row would be
    // lost.
    setSettingsRevealRequest(SettingsRevealRequest::make(destination));
}

void WindowRequests::openSettingsPage(SettingsCategory category)
{
    // A row left over from an earlier request must not be revealed on this page.
    setSettingsRevealRequest(std::nullopt);
    setSettingsCategory(category);
    setShowSettings(true);
}

} // namespace ostrel::app

#include "moc_WindowRequests.cpp"
