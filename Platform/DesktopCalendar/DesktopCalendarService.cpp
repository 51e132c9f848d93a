#include "Platform/DesktopCalendar/DesktopCalendarService.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Support/AppIdentity.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/MeetingNudgeRecords.h"
#include "OstrelKit/Support/SettingsStore.h"

#include "OstrelKit/Calendar/MeetingLink.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>

#include <cmath>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <utility>

namespace ostrel::calendar {

using platform::DesktopCalendar;
using platform::DesktopCalendarEvent;
using platform::DesktopCalendarStore;

namespace {

constexpr double kDay = 86400.0;
// A window past the held span widens it by this much more, so that windows moving with the clock
// (the refresh's, a year ahead) are read again about once a week rather than after every read.
constexpr double kSpanMargin = 7 * kDay;

QPointer<DesktopCalendarService> &runningService()
{
    static QPointer<DesktopCalendarService> service;
    return service;
}

bool overlaps(const DesktopCalendarEvent &e, Date start, Date end)
{
    return e.start && e.end && *e.start < end && *e.end > start;
}

} // namespace

DesktopCalendarService::DesktopCalendarService(DesktopCalendarStore &store, SettingsStore &settings, UserDefaults &defaults,
                                               std::function<Date()> now, QObject *parent)
    : CalendarService(parent), m_store(&store), m_settings(settings), m_defaults(defaults), m_now(std::move(now))
{
    // Views made before the start (a section restored at launch builds its page with the window)
    // find the service and hear when the store opens.
    runningService() = this;
    const Date t = m_now();
    m_spanStart = t.addingSeconds(-180 * kDay - kSpanMargin);
    m_spanEnd = t.addingSeconds(366 * kDay + kSpanMargin);
    m_refresh.setInterval(30000);
    connect(&m_refresh, &QTimer::timeout, this, &DesktopCalendarService::refreshCurrentEvents);
    connect(&store, &DesktopCalendarStore::stateChanged, this, [this] {
        if (authorized())
            m_accessRefused = false;
        if (const bool nowAuthorized = authorized(); nowAuthorized != m_wasAuthorized) {
            m_wasAuthorized = nowAuthorized;
            ++m_recurringRevision;
            Q_EMIT recurringSnapshotKeyChanged();
        }
        if (m_store && m_store->state() != DesktopCalendarStore::State::opening && !m_accessWaiters.empty()) {
            const bool granted = authorized();
            if (granted) {
                m_settings.setMacCalendarsEnabled(true);
            } else {
                // An asked-for access that failed is a failure of its own, not a plain "no".
                const QString failure = m_store ? m_store->failure() : QString();
                FailureScope::shared().report(FailureOperation::calendarRead, CalendarStoreError(failure));
                qCCritical(Log::calendar(), "calendar access failed: %s", qUtf8Printable(failure));
                m_accessRefused = true;
            }
            for (auto &done : std::exchange(m_accessWaiters, {}))
                if (done)
                    done(granted);
        }
        m_recurringRefreshedAt.reset();
        Q_EMIT authorizationChanged();
        const bool atStart = m_openingAtStart;
        if (m_store && m_store->state() != DesktopCalendarStore::State::opening && m_store->state() != DesktopCalendarStore::State::idle)
            m_openingAtStart = false;
        QVariantMap info;
        if (atStart)
            info.insert(QString::fromLatin1(calendarsOpenedAtStartKey), true);
        NotificationCenter::defaultCenter().post(QString::fromLatin1(calendarsChangedNotification), nullptr, info);
        reload();
    });
    connect(&store, &DesktopCalendarStore::entriesChanged, this, [this] {
        ++m_recurringRevision;
        Q_EMIT recurringSnapshotKeyChanged();
        reload();
    });
    connect(&store, &DesktopCalendarStore::calendarsChanged, this, [this] {
        // Names and colours of the calendars are in the records made from their events.
        m_heldEventMade.assign(m_held.size(), false);
        reload();
    });
    connect(&settings, &SettingsStore::watchedCalendarIDsChanged, this, [this] {
        Q_EMIT recurringSnapshotKeyChanged();
        reload();
    });
    connect(&settings, &SettingsStore::macCalendarsEnabledChanged, this, [this] {
        ++m_recurringRevision;
        Q_EMIT recurringSnapshotKeyChanged();
        reload();
    });
}

DesktopCalendarService::~DesktopCalendarService() = default;

DesktopCalendarService *DesktopCalendarService::running() { return runningService(); }

void DesktopCalendarService::start()
{
    // A demo build shows no calendar of the computer it runs on.
    if (AppIdentity::isDemo())
        return;
    if (m_store)
        m_store->start();
    m_refresh.start();
    // Coming to the front works out the current and next event again, between the timer's beats.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                QMetaObject::invokeMethod(this, &DesktopCalendarService::refreshCurrentEvents, Qt::QueuedConnection);
        });
    refreshCurrentEvents();
}

void DesktopCalendarService::requestAccess(std::function<void(bool)> done)
{
    m_openingAtStart = false;
    if (!m_store || AppIdentity::isDemo()) {
        if (done)
            done(false);
        return;
    }
    switch (m_store->state()) {
    case DesktopCalendarStore::State::open:
        m_settings.setMacCalendarsEnabled(true);
        refreshCurrentEvents();
        NotificationCenter::defaultCenter().post(calendarsChangedNotification);
        if (done)
            done(true);
        return;
    case DesktopCalendarStore::State::idle:
        m_accessWaiters.push_back(std::move(done));
        m_store->start();
        return;
    case DesktopCalendarStore::State::opening:
        m_accessWaiters.push_back(std::move(done));
        return;
    case DesktopCalendarStore::State::unavailable:
        m_accessWaiters.push_back(std::move(done));
        m_store->reopen();
        return;
    }
}

bool DesktopCalendarService::authorized() const { return m_store && m_store->state() == DesktopCalendarStore::State::open; }

bool DesktopCalendarService::canReadCalendars() const
{
    return !AppIdentity::isDemo() && m_settings.macCalendarsEnabled() && authorized();
}

std::vector<DesktopCalendar> DesktopCalendarService::catalog() const
{
    if (!canReadCalendars())
        return {};
    std::vector<DesktopCalendar> calendars = m_store->calendars();
    std::stable_sort(calendars.begin(), calendars.end(), [](const DesktopCalendar &a, const DesktopCalendar &b) {
        return a.title.normalized(QString::NormalizationForm_C).toUcs4() < b.title.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return calendars;
}

QSet<QString> DesktopCalendarService::watchedCalendarIDs() const
{
    QSet<QString> ids;
    const std::vector<DesktopCalendar> calendars = catalog();
    const QStringList &watched = m_settings.watchedCalendarIDs();
    for (const DesktopCalendar &c : calendars)
        if (watched.isEmpty() || watched.contains(c.id))
            ids.insert(c.id);
    return ids;
}

// The watched calendars in the store's order. When every watched calendar is gone the list is
// empty, and nothing is read: an empty list must not read as "all calendars".
QStringList DesktopCalendarService::watchedList() const
{
    QStringList ids;
    if (!canReadCalendars())
        return ids;
    const QStringList &watched = m_settings.watchedCalendarIDs();
    for (const DesktopCalendar &c : m_store->calendars())
        if (watched.isEmpty() || watched.contains(c.id))
            ids << c.id;
    return ids;
}

void DesktopCalendarService::widen(Date start, Date end) const
{
    if (start >= m_spanStart && end <= m_spanEnd)
        return;
    if (start < m_spanStart)
        m_spanStart = start.addingSeconds(-kSpanMargin);
    if (end > m_spanEnd)
        m_spanEnd = end.addingSeconds(kSpanMargin);
    m_reloadWanted = true;
    QMetaObject::invokeMethod(const_cast<DesktopCalendarService *>(this), &DesktopCalendarService::reload, Qt::QueuedConnection);
}

void DesktopCalendarService::reload()
{
    if (m_reading) {
        m_reloadWanted = true;
        return;
    }
    m_reloadWanted = false;
    const QStringList ids = watchedList();
    if (ids.isEmpty() || !m_store) {
        const bool had = !m_held.empty();
        setHeld({});
        refreshCurrentEvents();
        if (had)
            Q_EMIT storeChanged();
        return;
    }
    m_reading = true;
    const Date start = m_spanStart, end = m_spanEnd;
    QPointer<DesktopCalendarService> self(this);
    auto reading = [](QPointer<DesktopCalendarService> self, QPointer<DesktopCalendarStore> store, QStringList ids, Date start,
                      Date end) -> QCoro::Task<> {
        // Awaited into a named value: QCoro 0.8 frees a conditional expression's temporaries early.
        std::vector<DesktopCalendarEvent> events;
        if (store)
            events = co_await store->events(ids, start, end);
        if (!self)
            co_return;
        self->m_reading = false;
        // Watched calendars may have changed while the read ran: keep only what is still watched.
        const QStringList now = self->watchedList();
        std::erase_if(events, [&](const DesktopCalendarEvent &e) { return !now.contains(e.calendarID); });
        std::stable_sort(events.begin(), events.end(), [](const DesktopCalendarEvent &a, const DesktopCalendarEvent &b) {
            return a.start.value_or(Date::distantPast()) < b.start.value_or(Date::distantPast());
        });
        const bool changed = events != self->m_held;
        if (changed)
            self->setHeld(std::move(events));
        self->m_heldStart = start;
        self->m_heldEnd = end;
        self->refreshCurrentEvents();
        if (changed)
            Q_EMIT self->storeChanged();
        if (self->m_reloadWanted)
            self->reload();
    };
    reading(self, m_store, ids, start, end);
}

std::vector<DesktopCalendarEvent> DesktopCalendarService::occurrences(Date start, Date end) const
{
    if (!canReadCalendars())
        return {};
    widen(start, end);
    std::vector<DesktopCalendarEvent> result;
    const QStringList ids = watchedList();
    for (const DesktopCalendarEvent &e : m_held)
        if (overlaps(e, start, end) && ids.contains(e.calendarID))
            result.push_back(e);
    return result;
}

void DesktopCalendarService::setHeld(std::vector<DesktopCalendarEvent> held)
{
    // Other occurrences: the recurring snapshot is built again at the next refresh.
    m_recurringRefreshedAt.reset();
    m_held = std::move(held);
    m_heldEvents.assign(m_held.size(), std::nullopt);
    m_heldEventMade.assign(m_held.size(), false);
    m_longestHeld = 0;
    for (const DesktopCalendarEvent &e : m_held)
        if (e.start && e.end)
            m_longestHeld = std::max(m_longestHeld, e.end->secondsSince(*e.start));
}

std::vector<TaskCalendarEvent> DesktopCalendarService::events(Date start, Date end) const
{
    if (!canReadCalendars())
        return {};
    widen(start, end);
    // Read on the window's thread whenever the calendar refreshes: a window visits only the
    // occurrences that can reach into it, and each record is made once per read of the store.
    const std::vector<DesktopCalendar> calendars = m_store ? m_store->calendars() : std::vector<DesktopCalendar>();
    QHash<QString, const DesktopCalendar *> byID;
    for (const DesktopCalendar &c : calendars)
        byID.insert(c.id, &c);
    const QStringList ids = watchedList();
    const QSet<QString> watched(ids.begin(), ids.end());
    const auto startOf = [](const DesktopCalendarEvent &e) { return e.start.value_or(Date::distantPast()); };
    const Date earliest = start.addingSeconds(-m_longestHeld);
    auto it = std::lower_bound(m_held.begin(), m_held.end(), earliest,
                               [&](const DesktopCalendarEvent &e, Date t) { return startOf(e) < t; });
    std::vector<TaskCalendarEvent> result;
    for (; it != m_held.end() && startOf(*it) < end; ++it) {
        if (!overlaps(*it, start, end) || !watched.contains(it->calendarID))
            continue;
        const std::size_t i = std::size_t(it - m_held.begin());
        if (!m_heldEventMade[i]) {
            m_heldEvents[i] = DesktopCalendarConversion::calendarEvent(*it, byID.value(it->calendarID, nullptr));
            m_heldEventMade[i] = true;
        }
        if (m_heldEvents[i])
            result.push_back(*m_heldEvents[i]);
    }
    return result;
}

std::optional<UpcomingEvent> DesktopCalendarService::upcomingEvent(const DesktopCalendarEvent &event)
{
    if (!event.start || !event.end)
        return std::nullopt;
    const std::vector<std::optional<QString>> texts = DesktopCalendarConversion::joinTexts(event);
    const std::optional<QUrl> link = m_links.link(texts);
    return DesktopCalendarConversion::upcomingEvent(event, link);
}

std::vector<UpcomingEvent> DesktopCalendarService::recurringEvents(Date from, Date to, const std::optional<QString> &seriesKey)
{
    std::vector<UpcomingEvent> result;
    for (const DesktopCalendarEvent &e : occurrences(from, to)) {
        const std::optional<QString> key = DesktopCalendarConversion::localSeriesKey(e);
        if (!key || (seriesKey && *key != *seriesKey))
            continue;
        if (std::optional<UpcomingEvent> u = upcomingEvent(e))
            result.push_back(std::move(*u));
    }
    return result;
}

std::vector<UpcomingEvent> DesktopCalendarService::currentUpcomingSnapshot() const
{
    if (!canReadCalendars() || m_upcomingCalendarIDs != m_settings.watchedCalendarIDs())
        return {};
    return m_upcoming;
}

std::vector<UpcomingEvent> DesktopCalendarService::currentRecurringSnapshot() const
{
    if (!canReadCalendars() || m_recurringCalendarIDs != m_settings.watchedCalendarIDs())
        return {};
    return m_recurring;
}

QString DesktopCalendarService::recurringSnapshotKey() const
{
    QStringList watched = m_settings.watchedCalendarIDs();
    std::sort(watched.begin(), watched.end());
    return QString::number(m_recurringRevision) + QLatin1Char(':')
         + (m_settings.macCalendarsEnabled() ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(':')
         + watched.join(QLatin1Char(','));
}

QStringList DesktopCalendarService::attendeeNames(int daysBack, int daysAhead) const
{
    QStringList names;
    const Date base = m_now();
    for (const DesktopCalendarEvent &e : occurrences(base.addingSeconds(-daysBack * kDay), base.addingSeconds(daysAhead * kDay)))
        names << DesktopCalendarConversion::meetingContext(e).attendees;
    return names;
}

void DesktopCalendarService::refreshRecurringSnapshotIfStale(Date now)
{
    const QStringList watched = m_settings.watchedCalendarIDs();
    if (m_recurringCalendarIDs == watched && m_recurringRefreshedAt && now.secondsSince(*m_recurringRefreshedAt) < 300
        && canReadCalendars())
        return;
    const GregorianCalendar calendar = GregorianCalendar::current();
    const Date from = calendar.addingMonths(now, -6).value_or(now.addingSeconds(-180 * kDay));
    const Date to = calendar.addingMonths(now, 12).value_or(now.addingSeconds(366 * kDay));
    std::vector<UpcomingEvent> recurring = recurringEvents(from, to, std::nullopt);
    ++m_recurringBuilds;
    m_recurringCalendarIDs = watched;
    m_recurringRefreshedAt = canReadCalendars() ? std::optional<Date>(now) : std::nullopt;
    m_recurring = std::move(recurring);
}

void DesktopCalendarService::refreshCurrentEvents()
{
    if (!canReadCalendars())
        m_links.clear();
    const Date t = m_now();
    // Upcoming: the next seven days; recurring: about six months back to a year ahead.
    std::vector<UpcomingEvent> upcoming;
    const Date horizon = t.addingSeconds(7 * kDay);
    for (const DesktopCalendarEvent &e : occurrences(t, horizon))
        if (std::optional<UpcomingEvent> u = upcomingEvent(e); u && u->endsAt > t && u->startsAt < horizon)
            upcoming.push_back(std::move(*u));
    const std::vector<UpcomingEvent> recurringBefore = m_recurring;
    refreshRecurringSnapshotIfStale(t);
    const QStringList watchedNow = m_settings.watchedCalendarIDs();
    const bool snapshots = upcoming != m_upcoming || recurringBefore != m_recurring || watchedNow != m_upcomingCalendarIDs;
    m_upcomingCalendarIDs = watchedNow;
    m_upcoming = std::move(upcoming);

    std::optional<DesktopCalendarEvent> current, next;
    std::vector<DesktopCalendarEvent> today;
    if (canReadCalendars()) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(t.unixSeconds())));
        const Date dayEnd = Date::fromQDateTime(local.date().startOfDay()).addingSeconds(kDay);
        for (const DesktopCalendarEvent &e : occurrences(t.addingSeconds(-14400), dayEnd))
            if (!e.isAllDay)
                today.push_back(e);
        for (const DesktopCalendarEvent &e : today) {
            if (!current && *e.start <= t && *e.end > t)
                current = e;
            if (!next && *e.start > t)
                next = e;
        }
    }
    const bool moved = current != m_current || next != m_next;
    m_current = std::move(current);
    m_next = std::move(next);
    if (snapshots || moved)
        Q_EMIT snapshotsChanged();

    if (!m_settings.meetingNudgeEnabled())
        return;
    auto due = std::find_if(today.begin(), today.end(), [&](const DesktopCalendarEvent &e) {
        return e.start->addingSeconds(-75) <= t && t < e.start->addingSeconds(60);
    });
    if (due == today.end() || due->itemID.isEmpty() || m_nudged.contains(due->itemID))
        return;
    const QString record = meetingNudgeKey(due->itemID, *due->start);
    if (const auto stored = m_defaults.array(QStringLiteral("nudgedMeetingOccurrences"))) {
        for (const DefaultsValue &value : *stored)
            if (const QString *text = value.get<QString>(); text && *text == record)
                return;
    }
    m_nudged.insert(due->itemID);
    const bool near = meetingNudgedNear(*due->start, m_defaults);
    recordMeetingNudge(due->itemID, *due->start, m_defaults);
    if (!near) {
        if (onMeetingStarting)
            onMeetingStarting(*due);
    } else {
        qCInfo(Log::calendar()) << "skipping desktop calendar nudge for" << due->title.value_or(QStringLiteral("meeting"))
                                << "; another source covers it";
    }
}

} // namespace ostrel::calendar

#include "moc_DesktopCalendarService.cpp"
