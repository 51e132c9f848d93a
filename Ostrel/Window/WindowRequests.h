#pragma once

#include "OstrelKit/Calendar/CalendarFollowUpContext.h"

#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel::app {

using ostrel::SettingsCategory;
using ostrel::SettingsRevealRequest;

// What the window is asked to show: the settings and their page and row, the tasks, a task or a
// meeting to reveal, a series' follow-ups to plan. Each request is taken (and cleared) by its own
// reader. Main thread only; every setter notifies only on a real change: first its own signal,
// then changed().
class WindowRequests : public QObject {
    Q_OBJECT
public:
    struct TaskReveal {
        QString taskID;
        std::optional<std::int64_t> listID;
        friend bool operator==(const TaskReveal &, const TaskReveal &) = default;
    };

    explicit WindowRequests(QObject *parent = nullptr);

    // Called by openSettings once the settings are asked for; none in tests without a window.
    void setBringWindowForward(std::function<void()> bring) { m_bringWindowForward = std::move(bring); }

    bool showSettings() const { return m_showSettings; }
    std::optional<SettingsCategory> settingsCategory() const { return m_settingsCategory; }
    // The settings row to reveal: a one-shot request the settings window takes and clears.
    const std::optional<SettingsRevealRequest> &settingsRevealRequest() const { return m_settingsRevealRequest; }
    bool showTasks() const { return m_showTasks; }
    const std::optional<TaskReveal> &revealTask() const { return m_revealTask; }
    const std::optional<QString> &revealMeetingID() const { return m_revealMeetingID; }
    // Planning the follow-ups of a meeting series on the Calendar page: set by the asker, taken
    // (and cleared) by the page.
    const std::optional<calendar::CalendarFollowUpContext> &calendarFollowUpRequest() const { return m_calendarFollowUpRequest; }

    void setShowSettings(bool value);
    void setSettingsCategory(std::optional<SettingsCategory> value);
    void setSettingsRevealRequest(const std::optional<SettingsRevealRequest> &value);
    void setShowTasks(bool value);
    void setRevealTask(const std::optional<TaskReveal> &value);
    void setRevealMeetingID(const std::optional<QString> &value);
    void setCalendarFollowUpRequest(const std::optional<calendar::CalendarFollowUpContext> &value);

    // The only maker of reveal requests: opens the settings at the destination's page, brings the
    // window forward and asks for the row.
    void openSettings(SettingsDestination destination);
    // Opens the settings at a page without a row to reveal.
    void openSettingsPage(SettingsCategory category);

Q_SIGNALS:
    void changed();
    void showSettingsChanged();
    void settingsCategoryChanged();
    void settingsRevealRequestChanged();
    void showTasksChanged();
    void revealTaskChanged();
    void revealMeetingIDChanged();
    void calendarFollowUpRequestChanged();

private:
    using Notify = void (WindowRequests::*)();
    template <typename T> void assign(T &member, const T &value, Notify signal);

    std::function<void()> m_bringWindowForward;
    bool m_showSettings = false;
    std::optional<SettingsCategory> m_settingsCategory;
    std::optional<SettingsRevealRequest> m_settingsRevealRequest;
    bool m_showTasks = false;
    std::optional<TaskReveal> m_revealTask;
    std::optional<QString> m_revealMeetingID;
    std::optional<calendar::CalendarFollowUpContext> m_calendarFollowUpRequest;
};

} // namespace ostrel::app
