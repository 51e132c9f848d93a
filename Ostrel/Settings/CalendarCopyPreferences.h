#pragma once

// The "Calendar copies" card's content: for each of the desktop's calendars, whether its events
// come from the desktop or from one copy of it connected to the service. Computed afresh from the
// accounts page's sources, the desktop calendars and the stored choices each time it is drawn;
// the choices themselves live in CalendarSourceChoice, per account.

#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Platform/DesktopCalendar/MacCalendarOption.h"
#include "OstrelKit/Models/CalendarSourceOut.h"

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::settings {

// What the card reads of the desktop's calendar store.
struct DesktopCalendars {
    // Full access to the desktop's calendars.
    std::function<bool()> authorized;
    // The catalogue's calendars in its order; none when they cannot be read.
    std::function<std::optional<std::vector<calendar::MacCalendarOption>>()> readCalendars;
    // Calls the function whenever access or the catalogue changes, while `receiver` lives.
    std::function<void(QObject *receiver, std::function<void()>)> observe;
};

struct CalendarCopyMenuItem {
    QString text;
    std::int64_t value = 0;   // 0: the desktop calendar itself; else a connected source's id
    friend bool operator==(const CalendarCopyMenuItem &, const CalendarCopyMenuItem &) = default;
};

struct CalendarCopyPreferencesForm {
    enum class Status { none, loading, failed };

    std::vector<calendar::MacCalendarOption> calendars;
    std::vector<CalendarSourceOut> sources;   // connected copies, filtered and ordered
    calendar::CalendarSourceChoice::Choices choices;
    bool loading = false;
    bool failed = false;

    Status status() const { return loading ? Status::loading : failed ? Status::failed : Status::none; }
    // The calendar's menu: the desktop calendar, each copy, and a stored choice whose copy is gone.
    std::vector<CalendarCopyMenuItem> menuItems(const QString &calendarID) const;
    static QString sourceLabel(const CalendarSourceOut &source);
    static QString menuAccessibleName(const calendar::MacCalendarOption &calendar);
};

class CalendarCopyPreferences {
public:
    struct Environment {
        DesktopCalendars desktop;
        calendar::CalendarSourceChoice *choices = nullptr;
        std::function<std::optional<QString>()> scope;
    };

    // A menu's value: read from the stored choices, written back for the account it was made for.
    struct Selection {
        std::function<std::int64_t()> get;
        std::function<void(std::int64_t)> set;
    };

    CalendarCopyPreferences(Environment environment, std::vector<CalendarSourceOut> sources, bool loading, bool failed);

    // Google calendars that are enabled, read-only, available and whose connection (if any) is
    // active, by name in the order a file browser gives.
    static std::vector<CalendarSourceOut> connectedCopies(const std::vector<CalendarSourceOut> &sources);
    // None: the card is not shown at all.
    std::optional<CalendarCopyPreferencesForm> form() const;
    // Captures the account in effect now; a write made after the account changed is dropped.
    Selection selection(const QString &calendarID) const;

private:
    Environment m_environment;
    std::vector<CalendarSourceOut> m_sources;
    bool m_loading;
    bool m_failed;
};

} // namespace ostrel::settings
