/*
 * Reads the upcoming events of the current scope and raises a nudge for those that began less than
 * a minute ago. A timer and sign-in changes drive refresh(), which asks the budget for permission,
 * awaits the fetch and then runs nudgePass() over the sorted list. Each change of scope gets a new
 * generation, and an answer that belongs to an older one is dropped. Nudged events are remembered
 * in memory and in the user defaults, so repeated passes do not raise them again.
 */
#include "Ostrel/App/ServerCalendarNudger.h"

#include "OstrelKit/Base/Uuid.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/MeetingNudgeRecords.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel::app {

ServerCalendarNudger::ServerCalendarNudger(Providers providers, QObject *parent) : QObject(parent), m_p(std::move(providers)) {}

void ServerCalendarNudger::start()
{
    // The timer doubles as the started flag, so a second call adds no second timer or observer.
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::seconds(60));
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(false); });
    m_timer->start();
    // The observer holds a QPointer, and the queued call tests it again when it runs, since the
    // object may be gone by then. Queuing also lets the poster of the notification finish first.
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [self = QPointer<ServerCalendarNudger>(this)](const Notification &) {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->refresh(false);
        }, Qt::QueuedConnection);
    });
    refresh(false);
}

QCoro::Task<> ServerCalendarNudger::refresh(bool force, CancellationToken cancellation)
{
    QPointer<ServerCalendarNudger> self(this);
    const std::optional<QString> scope = m_p.scope();
    // The list, the nudged ids and the budget belong to one scope, so a change drops them all
    // together. The new generation marks any fetch still running as outdated.
    if (m_owner != scope) {
        m_owner = scope;
        m_generation = QUuid::createUuid();
        m_upcoming.clear();
        m_nudgedIDs.clear();
        m_budget = Budget{};
        Q_EMIT changed();
        if (!scope)
            co_return;
    } else if (!scope) {
        co_return;
    }
    const QUuid generation = m_generation;
    const Date now = m_p.clock();
    // Even when no read is due, events already held may have just started, so they are still
    // checked.
    if (!m_budget.beginRead(now, m_p.foreground(), m_p.reminders(), force)) {
        if (m_p.reminders())
            nudgePass();
        co_return;
    }
    Q_EMIT changed();
    std::optional<std::vector<UpcomingEvent>> result;
    bool cancelled = false;
    try {
        result = co_await m_p.fetch(cancellation);
        // Drops an answer that arrived although the read had been cancelled meanwhile.
        cancellation.throwIfCancelled();
    } catch (...) {
        result.reset();
        cancelled = FriendlyError::isCancellation(std::current_exception());
    }
    // The object may be destroyed during the await, so no member may be touched before this test.
    if (!self)
        co_return;
    // Both tests are needed. The generation changes only when refresh() runs, so a scope that
    // changed without one is caught by the second; a scope that changed and came back is caught by
    // the first.
    const bool current = m_generation == generation && m_p.scope() == scope;
    if (result && current) {
        std::stable_sort(result->begin(), result->end(),
                         [](const UpcomingEvent &a, const UpcomingEvent &b) { return a.startsAt < b.startsAt; });
        m_upcoming = std::move(*result);
        finishRead(generation, true);
        if (m_p.reminders())
            nudgePass();
    } else {
        // A read given up on is no failure: it must not stretch the next read's spacing.
        finishRead(generation, false, cancelled);
        // After a failed read the earlier list is kept, and its events can still be nudged.
        if (!result && current && m_p.reminders())
            nudgePass();
    }
}

void ServerCalendarNudger::finishRead(const QUuid &generation, bool succeeded, bool cancelled)
{
    // The budget was replaced along with the generation, so an old read must not be booked on the
    // new one.
    if (generation != m_generation)
        return;
    m_budget.finishRead(succeeded, cancelled);
    Q_EMIT changed();
}

void ServerCalendarNudger::nudgePass()
{
    const Date now = m_p.clock();
    UserDefaults &defaults = m_p.defaults ? *m_p.defaults : UserDefaults::standard();
    for (const UpcomingEvent &event : m_upcoming) {
        // For a start at 10:00:00, passes from 10:00:00 up to but not including 10:01:00 qualify.
        // The window is as long as the timer's interval.
        if (event.startsAt > now || now.secondsSince(event.startsAt) >= 60.0)
            continue;
        if (m_nudgedIDs.count(event.id()))
            continue;
        // The stored record is keyed by id and start and outlives the process, unlike m_nudgedIDs,
        // so a restart within the minute does not nudge twice.
        const QString record = meetingNudgeKey(event.id(), event.startsAt);
        const auto records = defaults.array(QString::fromLatin1(kNudgedMeetingOccurrencesKey));
        if (records && std::any_of(records->begin(), records->end(), [&](const DefaultsValue &v) {
                const QString *text = v.get<QString>();
                return text && *text == record;
            }))
            continue;
        m_nudgedIDs.insert(event.id());
        // Asked before this event's own record is written, or that record could be taken for
        // another source's nudge. A covered event is recorded too, so later passes skip it.
        const bool covered = meetingNudgedNear(event.startsAt, defaults);
        recordMeetingNudge(event.id(), event.startsAt, defaults);
        if (covered) {
            qCInfo(Log::calendar()).noquote() << QStringLiteral("skipping server nudge for %1; another source covers it").arg(event.title);
            continue;
        }
        qCInfo(Log::calendar()).noquote() << "server calendar nudge:" << event.title;
        // An all-day event has no time range worth showing, so the callback gets an empty
        // optional.
        const std::optional<QString> time =
            event.isAllDay ? std::nullopt
                           : std::optional<QString>(MeetingTimeRange::text(event.startsAt, event.endsAt, GregorianCalendar::current()));
        if (m_p.raise)
            m_p.raise(event.title, time, QLatin1String(kNudgePrefix) + event.id());
    }
    Q_EMIT changed();
}

// Relies on refresh() having sorted the list by start. The first event that has not ended is
// returned, which may be one already under way.
std::optional<UpcomingEvent> ServerCalendarNudger::nextUpcomingEvent() const
{
    const Date now = Date::now();
    for (const UpcomingEvent &event : m_upcoming)
        if (event.endsAt > now)
            return event;
    return std::nullopt;
}

// Keeps the order of the reply; refresh() does the sorting. An empty array gives an empty list,
// while any other kind of root is reported as an error.
std::vector<UpcomingEvent> ServerCalendarNudger::decodeUpcoming(const QByteArray &body)
{
    const JsonDocument document(body);
    const JsonNode root = document.root();
    if (!root.isArray())
        root.fail(QStringLiteral("not a list"));
    // The events in the form every calendar page of the service uses, so that a nudge names the
    // same occurrence, series and calendar as the meetings pages do.
    std::vector<UpcomingEvent> out;
    root.forEach([&](const JsonNode &node) { out.push_back(UpcomingEvent::decode(node)); });
    return out;
}

QCoro::Task<std::vector<UpcomingEvent>> ServerCalendarNudger::fetchUpcoming(int hours, CancellationToken cancellation)
{
    const ServerClient client(std::move(cancellation));
    QueryItems query;
    query.append({QString::fromLatin1("hours"), QString::number(hours)});
    ServerRequest request = co_await client.authedRequest(APIRoutes::calendarUpcoming, std::move(query));
    const TransferReply reply = co_await client.perform(std::move(request));
    // Only 200 is decoded; any other status, even another success code such as 204, is thrown to
    // the awaiting caller.
    if (reply.status != 200)
        throw ServerError::http(reply.status, QString());
    co_return decodeUpcoming(reply.body);
}

} // namespace ostrel::app

#include "moc_ServerCalendarNudger.cpp"
