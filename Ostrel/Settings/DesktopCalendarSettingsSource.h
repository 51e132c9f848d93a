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
    // In onboarding (`onboarding`) the section starts collapsed every time, keeps that in memory
    // only, and reads the calendars once after it shows (and on each store change).
    DesktopCalendarSettingsSource(calendar::DesktopCalendarService *service, UserDefaults &defaults, bool onboarding = false,
                                  QWidget *parent = nullptr);
    bool onboarding() const { return m_onboarding; }

    const DesktopCalendarSettingsView &view() const { return m_view; }
    std::vector<DesktopCalendarOption> calendars() const;
    bool expanded() const;
    // What the section shows now: the setup row, the card, or (onboarding, calendars not read
    // yet) an empty widget.
    QWidget *shown() const { return m_shown; }

    // The user's actions, also used by the tests.
    void requestEnable();
    void setEnabled(bool enabled);
    void chooseMode(bool selected);
    void tick(const QString &id, bool ticked);
    void setExpanded(bool expanded);
    void openCalendarProgram();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void loadLater();
    std::vector<DesktopCalendarOption> catalogOptions() const;
    QWidget *content();

    QPointer<calendar::DesktopCalendarService> m_service;
    UserDefaults &m_defaults;
    bool m_enabling = false;
    // Keyboard focus the next drawing gives: the enable control, or the mode picker.
    bool m_focusEnable = false;
    bool m_focusMode = false;
    // The mode choice just clicked, which the drawing it causes focuses.
    QString m_focusChoice;
    DesktopCalendarSettingsView m_view;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_shown;
    bool m_onboarding;
    bool m_onboardingExpanded = false;
    std::optional<std::vector<DesktopCalendarOption>> m_loaded;
    int m_loadTicket = 0;
};

} // namespace ostrel::settings
