#pragma once

// How well the calendars stay current, as the sync popover shows it when calendar updates need
// attention: "Calendars" with a warning (a failure: an error) icon, one message by kind, and
// "Try again" or "Manage calendars" by the status's action.

#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Ostrel/Shell/SyncStatus.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace ostrel {

// The store's state as the popover's status; none where nothing needs telling (no calendars).
std::optional<calendar::CalendarSyncStatus> upcomingCalendarStatus(UpcomingCalendarState state, bool hasCalendars);
// The rail glyph's calendar part of that status.
CalendarSyncStatus railCalendarStatus(const calendar::CalendarSyncStatus &status);

class UpcomingMeetingStatus : public QWidget {
    Q_OBJECT
public:
    UpcomingMeetingStatus(const calendar::CalendarSyncStatus &status, bool loading, std::function<void()> retry,
                          std::function<void()> connections, QWidget *parent = nullptr);
    static QString message(calendar::CalendarSyncStatus::Kind kind);
    QAbstractButton *actionButton() const { return m_action; }

private:
    QAbstractButton *m_action = nullptr;
};

} // namespace ostrel
