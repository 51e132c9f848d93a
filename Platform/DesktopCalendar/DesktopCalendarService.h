#pragma once

// The desktop's own calendars as the program reads them: whether they may be read, the catalogue
// of calendars, the watched ones, their events of a range, the event happening now and the next,
// the meeting-starting nudge, and two ready lists of upcoming and recurring meetings. Reads are
// answered from occurrences held in memory; the store is read again in the background whenever
// it changes, the watched calendars change or a range outside the held span is asked for.

#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "Platform/DesktopCalendar/DesktopCalendarConversion.h"
#include "Platform/DesktopCalendar/DesktopCalendarStore.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

namespace ostrel {
class SettingsStore;
class UserDefaults;
}

namespace ostrel::calendar {

class DesktopCalendarService : public CalendarService {
    Q_OBJECT
public:
    DesktopCalendarService(platform::DesktopCalendarStore &store, SettingsStore &settings, UserDefaults &defaults,
                           std::function<Date()> now, QObject *parent = nullptr);

    ~DesktopCalendarService() override;
    // Opens the store and starts the 30-second refresh.
    void start();
    // The program's service (the one made last), for the calendar views made without a handle on it.
    static DesktopCalendarService *running();
    // Asks for the desktop's calendars: opens the store again when it was unavailable; once it
    // answers, switches them on for the program. `done` runs with the outcome.
    void requestAccess(std::function<void(bool granted)> done = {});
    // The person asked for the calendars and the store did not open: a refusal, not a first start.
    bool accessRefused() const { return m_accessRefused; }
    bool accessPending() const { return m_store && m_store->state() == platform::DesktopCalendarStore::State::opening; }
    SettingsStore &settings() { return m_settings; }

    bool canReadCalendars() const override;
    QSet<QString> watchedCalendarIDs() const override;
    bool authorized() const override;
    std::vector<TaskCalendarEvent> events(Date start, Date end) const override;

    // The calendars sorted by title (by code points); empty when they may not be read.
    std::vector<platform::DesktopCalendar> catalog() const;
    // The held occurrences of the watched calendars overlapping the interval, by start.
    std::vector<platform::DesktopCalendarEvent> occurrences(Date start, Date end) const;
    std::optional<UpcomingEvent> upcomingEvent(const platform::DesktopCalendarEvent &event);

    const std::optional<platform::DesktopCalendarEvent> &currentEvent() const { return m_current; }
    const std::optional<platform::DesktopCalendarEvent> &nextEvent() const { return m_next; }
    const std::vector<UpcomingEvent> &upcomingSnapshot() const { return m_upcoming; }
    const std::vector<UpcomingEvent> &recurringSnapshot() const { return m_recurring; }
    // The watched list each snapshot was built for.
    const QStringList &upcomingCalendarIDs() const { return m_upcomingCalendarIDs; }
    const QStringList &recurringCalendarIDs() const { return m_recurringCalendarIDs; }
    // The snapshots as readers take them: empty while the calendars may not be read or while a
    // snapshot was built for another choice of watched calendars than the settings' one.
    std::vector<UpcomingEvent> currentUpcomingSnapshot() const;
    std::vector<UpcomingEvent> currentRecurringSnapshot() const;
    // How often the recurring snapshot was built; it is built again only when stale.
    int recurringBuilds() const { return m_recurringBuilds; }
    std::vector<UpcomingEvent> recurringEvents(Date from, Date to, const std::optional<QString> &seriesKey);
    QString recurringSnapshotKey() const;
    QStringList attendeeNames(int daysBack, int daysAhead) const;

    void refreshCurrentEvents();

    // Called with a meeting about to start, unless a nudge near its start was given already.
    std::function<void(const platform::DesktopCalendarEvent &)> onMeetingStarting;

Q_SIGNALS:
    void snapshotsChanged();
    // Every move of the recurring revision (a store change, a change of access) and every change
    // of the settings the key names, also when the snapshot's contents stay the same.
    void recurringSnapshotKeyChanged();

private:
    void reload();
    void widen(Date start, Date end) const;
    QStringList watchedList() const;

    QPointer<platform::DesktopCalendarStore> m_store;
    SettingsStore &m_settings;
    UserDefaults &m_defaults;
    std::function<Date()> m_now;
    QTimer m_refresh;
    // Held occurrences, in start order, and the span they cover; the span only grows.
    std::vector<platform::DesktopCalendarEvent> m_held;
    void setHeld(std::vector<platform::DesktopCalendarEvent> held);
    // The calendar's records of the held occurrences, in the same order, each made the first time
    // a window reaches it after a read or a change of calendars, not on every read; the longest
    // occurrence bounds how far before a window one can start and still reach into it.
    mutable std::vector<std::optional<TaskCalendarEvent>> m_heldEvents;
    mutable std::vector<bool> m_heldEventMade;
    double m_longestHeld = 0;
    mutable Date m_spanStart;
    mutable Date m_spanEnd;
    Date m_heldStart;
    Date m_heldEnd;
    mutable bool m_reloadWanted = false;
    bool m_reading = false;
    qint64 m_recurringRevision = 0;
    // Whether the store was open at its last state change: a change of access moves the revision.
    bool m_wasAuthorized = false;
    // The recurring snapshot stays for 300 seconds unless the watched list, the access or the
    // held occurrences change meanwhile.
    QStringList m_recurringCalendarIDs;
    std::optional<Date> m_recurringRefreshedAt;
    int m_recurringBuilds = 0;
    void refreshRecurringSnapshotIfStale(Date now);
    std::optional<platform::DesktopCalendarEvent> m_current;
    std::optional<platform::DesktopCalendarEvent> m_next;
    std::vector<UpcomingEvent> m_upcoming;
    QStringList m_upcomingCalendarIDs;
    std::vector<UpcomingEvent> m_recurring;
    QSet<QString> m_nudged;
    // Join links found in event texts, by those texts; at most 128.
    MeetingLink::Cache m_links;
    std::vector<std::function<void(bool)>> m_accessWaiters;
    // Until the store first settles after the start (or someone asks for access), its state
    // changes are the start-up opening, not a change of which calendars may be read.
    bool m_openingAtStart = true;
    bool m_accessRefused = false;
};

} // namespace ostrel::calendar
