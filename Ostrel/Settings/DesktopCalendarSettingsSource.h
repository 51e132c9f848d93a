#pragma once

// The "On this computer" section of the calendar settings: whether the program reads the
// desktop's own calendars and which of them feed the schedule and the meeting reminders.

#include "Ostrel/Settings/DesktopCalendarSettingsModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace ostrel {
class UserDefaults;
class CalendarSettingsSource;
}

namespace ostrel::calendar {
class DesktopCalendarService;
}

namespace ostrel::settings {

class DesktopCalendarSettingsSource : public QWidget {
    Q_OBJECT
public:
    DesktopCalendarSettingsSource(calendar::DesktopCalendarService *service, UserDefaults &defaults, QWidget *parent = nullptr);

    const DesktopCalendarSettingsView &view() const { return m_view; }
    std::vector<DesktopCalendarOption> calendars() const;
    bool expanded() const;

    // The user's actions, also used by the tests.
    void requestEnable();
    void setEnabled(bool enabled);
    void chooseMode(bool selected);
    void tick(const QString &id, bool ticked);
    void setExpanded(bool expanded);
    void openCalendarProgram();

private:
    void render();
    QWidget *content();

    QPointer<calendar::DesktopCalendarService> m_service;
    UserDefaults &m_defaults;
    bool m_enabling = false;
    DesktopCalendarSettingsView m_view;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_shown;
};

} // namespace ostrel::settings
