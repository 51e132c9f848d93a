#pragma once

// The column beside the tasks calendar: a month navigator over a six-week day grid (a click moves
// the calendar to that day), the calendar sources grouped by where they come from with a box each
// that shows or hides their events, the "Tasks" legend with planned tasks and deadlines, the
// calendars' status and a button to the calendar settings. Visibility is the workspace's
// preferences for the account; groups' collapse and the month shown live with the sidebar.

#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "Platform/DesktopCalendar/DesktopCalendarRecords.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {
class SessionScrollMarker;
}

namespace ostrel::calendar {

class DesktopCalendarService;
class ServiceCalendarEventStore;

inline const QString kNoCalendarsSelectedStatus = QStringLiteral("No calendars are selected. Choose calendars in Calendar settings.");
inline const QString kCalendarUpdatesStatus = QStringLiteral("Calendar updates are in progress\u2026");

struct SidebarServerGroup {
    QString id;
    QString title;
    std::vector<CalendarRangeReader::Source> sources;
};

// The enabled sources grouped by provider (lower-cased, from `providers` by source id), else
// "connected" or "subscribed"; groups by key in plain string order, rows by their names.
std::vector<SidebarServerGroup> sidebarServerGroups(const std::optional<CalendarRangeReader::Envelope> &envelope,
                                                    const QHash<std::int64_t, QString> &providers);
// The watched desktop calendars, by title.
std::vector<platform::DesktopCalendar> sidebarDesktopCalendars(const std::vector<platform::DesktopCalendar> &catalog, const QSet<QString> &watched);
// The 42 days of the grid of `month`'s month, from the first weekday of its first week.
std::vector<Date> sidebarMonthDays(Date month, const GregorianCalendar &calendar);

class CalendarWorkspaceSidebar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<Date()> anchorDate;
        std::function<void(Date)> setAnchorDate;
        std::function<QString()> savedView;
        std::function<void(const QString &)> setSavedView;
        std::shared_ptr<CalendarWorkspacePreferenceStore> preferences;
        QPointer<ServiceCalendarEventStore> eventStore;
        QPointer<DesktopCalendarService> calendarService;
        std::function<QHash<std::int64_t, QColor>()> sourceColors;
        std::function<QHash<std::int64_t, QString>()> sourceAccounts;
        std::function<bool()> refreshing;
        std::function<void()> onConnectCalendar;
        std::function<void()> onSelectDay;
        GregorianCalendar calendar = GregorianCalendar::current();
        std::function<Date()> now = [] { return Date::now(); };
    };

    explicit CalendarWorkspaceSidebar(Inputs inputs, QWidget *parent = nullptr);

    Date month() const { return m_month; }
    std::vector<Date> days() const { return sidebarMonthDays(m_month, m_inputs.calendar); }
    const QSet<QString> &collapsedGroups() const { return m_collapsed; }
    bool isUpdating() const;
    std::optional<QString> status() const;

    void moveMonth(int months);
    void selectDay(Date day);
    // The host's anchor date may have changed: when it did, the grid follows it.
    void anchorChanged();
    void setGroupExpanded(const QString &group, bool expanded);
    void setSourceVisible(const QString &key, bool visible);
    void setShowingTaskLegend(bool showing);
    bool showingTaskLegend() const { return m_showingLegend; }
    // Another account's preferences (the signed-in account changed).
    void setPreferences(std::shared_ptr<CalendarWorkspacePreferenceStore> preferences);
    // Reads the inputs again and rebuilds when what they give differs from what is shown.
    void refresh();
    // How many times the widgets were made: equal inputs cost no rebuild.
    int rebuilds() const { return m_rebuilds; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Everything a rebuild shows, as plain values read from the inputs.
    struct ShownRow {
        QString key;
        QString name;
        std::optional<QColor> color;
        friend bool operator==(const ShownRow &, const ShownRow &) = default;
    };
    struct ShownGroup {
        QString id;
        QString title;
        std::vector<ShownRow> rows;
        friend bool operator==(const ShownGroup &, const ShownGroup &) = default;
    };
    struct Shown {
        Date month;
        Date today;
        Date anchor;
        QSet<QString> hidden;
        QSet<QString> collapsed;
        bool plannedTasks = true;
        bool deadlines = true;
        std::vector<ShownGroup> groups;
        bool updating = false;
        std::optional<QString> status;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    Shown shownNow() const;
    void rebuild();
    QWidget *monthBlock();
    QWidget *sourceList();
    QWidget *emptyState();
    void refreshLater();
    // `always`: the grid shows the anchor's month even when the anchor is the one seen before.
    void followAnchor(bool always);

    Inputs m_inputs;
    Date m_month;
    // The anchor the grid last followed.
    Date m_followedAnchor;
    QSet<QString> m_collapsed;
    bool m_showingLegend = false;
    QVBoxLayout *m_layout = nullptr;
    QScrollArea *m_scroll = nullptr;
    SessionScrollMarker *m_scrollMemory = nullptr;
    QPointer<QWidget> m_legendPopup;
    bool m_refreshQueued = false;
    std::optional<Shown> m_shown;
    int m_rebuilds = 0;
};

} // namespace ostrel::calendar
