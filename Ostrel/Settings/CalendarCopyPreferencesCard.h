#pragma once

// The collapsible "Calendar copies" card of the calendar accounts page: one menu per desktop
// calendar choosing the desktop copy or a connected one. Redrawn from CalendarCopyPreferences
// whenever the page's sources, the desktop calendars or the stored choices change; absent (hidden)
// when there is nothing to offer. Its expansion starts collapsed and lives as long as the card.

#include "Ostrel/Settings/CalendarCopyPreferences.h"

#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace ostrel {
class AppDisclosureGroup;
class QuietStateView;
}

namespace ostrel::settings {

class CalendarCopyPreferencesCard : public QWidget {
    Q_OBJECT
public:
    CalendarCopyPreferencesCard(CalendarCopyPreferences::Environment environment, std::function<void()> retry, QWidget *parent = nullptr);

    void setSources(std::vector<CalendarSourceOut> sources, bool loading, bool failed);
    void refresh();

    AppDisclosureGroup *disclosure() const { return m_disclosure; }
    // The menu of a desktop calendar, by its id; null when not shown.
    QComboBox *menu(const QString &calendarID) const;
    QLabel *statusLabel() const { return m_status; }
    QuietStateView *failure() const { return m_failure; }

private:
    CalendarCopyPreferences::Environment m_environment;
    std::function<void()> m_retry;
    std::vector<CalendarSourceOut> m_sources;
    bool m_loading = false;
    bool m_failed = false;
    AppDisclosureGroup *m_disclosure;
    QLabel *m_status;
    QuietStateView *m_failure;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
};

} // namespace ostrel::settings
