/*
 * Keeps the calendar events of one open placement in step with its draft. follow() turns the draft
 * into a request, and when that differs from the held one it cancels the running load and starts
 * another, which ends in events(). settle() refills the held request from the event store without
 * a load, and ready() hands out a snapshot only for a matching draft. Because loads suspend,
 * ownership, cancellation and the object's life are checked again after each wait.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskPlacementAvailability.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventGathering.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <algorithm>

namespace ostrel {

using namespace ostrel::calendar;

TaskPlacementAvailability::TaskPlacementAvailability(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Three signals of the inner object become one changed(), which does not say what moved; a
    // listener has to read the state again.
    connect(&m_availability, &CalendarPlacementAvailability::snapshotChanged, this, &TaskPlacementAvailability::changed);
    connect(&m_availability, &CalendarPlacementAvailability::loadingChanged, this, &TaskPlacementAvailability::changed);
    connect(&m_availability, &CalendarPlacementAvailability::requestChanged, this, &TaskPlacementAvailability::changed);
}

TaskPlacementAvailability::~TaskPlacementAvailability()
{
    // A load still suspended may outlive this object; the cancelled token and the QPointers it
    // holds make it end with an empty result.
    if (m_running)
        m_running->cancel();
}

std::optional<TaskPlacementAvailability::Request> TaskPlacementAvailability::request(const CalendarPlacementDraft &draft) const
{
    const GregorianCalendar calendar = m_services.calendar();
    const WorkSessionDraft timing = draft.workSessionDraft(calendar.timeZoneID());
    QStringList watched = m_services.watchedCalendars ? m_services.watchedCalendars() : QStringList();
    QStringList hidden = m_services.hiddenSources ? m_services.hiddenSources() : QStringList();
    // Requests are compared as a whole, so the same calendars listed in another order would
    // otherwise look like a change and load again.
    std::sort(watched.begin(), watched.end());
    std::sort(hidden.begin(), hidden.end());
    const std::optional<QString> owner = m_services.owner ? m_services.owner() : std::nullopt;
    return CalendarPlacementAvailability::requestFor(owner.value_or(QString()), timing.startsAt, timing.endsAt, calendar,
                                                     m_refreshToken,
                                                     m_services.eventRevision ? m_services.eventRevision() : 0, watched, hidden);
}

void TaskPlacementAvailability::follow(const std::optional<CalendarPlacementDraft> &draft)
{
    const std::optional<Request> wanted = draft ? request(*draft) : std::nullopt;
    if (!wanted) {
        // A retry asked for one placement's read; a later placement keeps to the freshness rule.
        m_forceRefresh = false;
        if (!m_running && !m_availability.request() && !m_availability.loading())
            return;
        // The token is cancelled before the source is dropped, because the load holds a copy and
        // tests it after each wait.
        if (m_running)
            m_running->cancel();
        m_running.reset();
        // The reset tells the bar, which follows the closed placement again from inside it.
        if (m_resetting)
            return;
        // reset() can lead a listener back into follow() with no draft. That inner call stops at
        // the check above instead of resetting again without end.
        m_resetting = true;
        m_availability.reset();
        m_resetting = false;
        return;
    }
    // refresh() changes the token inside the request, so the comparison fails after it and the
    // forced load gets through.
    if (m_availability.request() == wanted)
        return;
    // A new request ends the load of the old one.
    if (m_running)
        m_running->cancel();
    m_running.emplace();
    const CancellationToken token = m_running->token();
    // The flag is used up by this one load; the next request asks the cache for its freshness
    // again.
    const bool force = m_forceRefresh;
    m_forceRefresh = false;
    QPointer<TaskPlacementAvailability> self(this);
    const Request request = *wanted;
    CalendarPlacementAvailability::Fetch fetch = [self, request, force, token](DateInterval range)
        -> QCoro::Task<CalendarPlacementAvailability::FetchResult> {
        if (!self)
            co_return CalendarPlacementAvailability::FetchResult{};
        co_return co_await self->events(range, request, force, token);
    };
    // A QCoro task starts at once and runs on when its handle is dropped, so nothing waits here;
    // the result arrives through the signals of m_availability.
    QCoro::Task<void> load = m_availability.load(request, std::move(fetch), token);
    Q_UNUSED(load);
}

void TaskPlacementAvailability::refresh()
{
    // No placement load starts here. The new token makes the next follow() see a different
    // request, and the flag makes that load skip the freshness check. Both are set before the
    // calendar is told, in case that call leads back to follow().
    m_refreshToken = QUuid::createUuid();
    m_forceRefresh = true;
    if (m_services.refreshCalendar)
        m_services.refreshCalendar();
}

void TaskPlacementAvailability::settle()
{
    const std::optional<Request> &held = m_availability.request();
    // A running load will bring its own result, and a request of another owner must not be filled
    // from this account's store.
    if (!held || m_availability.loading() || !stillOwned(held->owner))
        return;
    const std::optional<CalendarEventScope> scope = storeScope();
    if (!scope)
        return;
    // A copy, so that the request passed on does not depend on what m_availability holds while its
    // snapshot is replaced.
    const Request request = *held;
    CalendarPlacementAvailability::Snapshot now;
    if (m_services.events)
        now.events = m_services.events(request.range, *scope);
    now.complete = m_services.isComplete && m_services.isComplete(request.range);
    m_availability.replaceSnapshot(request, std::move(now));
}

std::optional<CalendarPlacementAvailability::Snapshot> TaskPlacementAvailability::ready(const CalendarPlacementDraft &draft) const
{
    // The request is built anew from the services, so a source hidden since the load gives none
    // here until follow() has loaded again.
    const std::optional<Request> wanted = request(draft);
    if (!wanted || !m_availability.isReady(*wanted))
        return std::nullopt;
    return m_availability.snapshot();
}

std::optional<CalendarEventScope> TaskPlacementAvailability::storeScope() const
{
    const std::optional<QString> account = m_services.accountID ? m_services.accountID() : std::nullopt;
    if (!account)
        return std::nullopt;
    const QString server = m_services.serverURL ? m_services.serverURL() : QString();
    const QUrl url(server);
    // Server text without a scheme, such as "host/path", can parse as a valid relative URL, so the
    // scheme is tested separately.
    if (server.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return CalendarEventScope{server, *account, localCalendarKey(m_services.calendar())};
}

bool TaskPlacementAvailability::stillOwned(const QString &owner) const
{
    const std::optional<QString> now = m_services.owner ? m_services.owner() : std::nullopt;
    // No owner matches nothing, not even the empty owner that request() writes while there is
    // none.
    return now && *now == owner;
}

QCoro::Task<CalendarPlacementAvailability::FetchResult> TaskPlacementAvailability::events(DateInterval range, Request request, bool force,
                                                                                         CancellationToken cancel)
{
    using Result = CalendarPlacementAvailability::FetchResult;
    if (!stillOwned(request.owner))
        co_return Result{};
    const std::optional<CalendarEventScope> scope = storeScope();
    if (!scope)
        co_return Result{};
    QPointer<TaskPlacementAvailability> self(this);
    // The answer after each wait: this object may be gone by then, so self is tested before
    // anything is read through it. A superseded load or a changed owner gives an empty, incomplete
    // result.
    const auto held = [&]() -> Result {
        if (!self || cancel.isCancelled() || !self->stillOwned(request.owner))
            return Result{};
        const Services &s = self->m_services;
        return Result{s.events ? s.events(range, *scope) : std::vector<TaskCalendarEvent>{}, s.isComplete && s.isComplete(range)};
    };
    // The scope is set before isFresh is asked, so that freshness is judged for this account and
    // server.
    if (m_services.setScope)
        m_services.setScope(*scope);
    // Without an isFresh service the range counts as stale and is read.
    const bool read = force || !(m_services.isFresh && m_services.isFresh(range));
    if (!read || !m_services.load || cancel.isCancelled())
        co_return held();
    if (m_services.accessToken) {
        // Without a usable sign-in the service is not asked: what the store holds is the answer.
        try {
            // The token itself is not used here; awaiting it only shows whether one can be had.
            QCoro::Task<QString> token = m_services.accessToken();
            co_await std::move(token);
        } catch (...) {
            co_return held();
        }
        if (!self || cancel.isCancelled() || !self->stillOwned(request.owner))
            co_return held();
        // The store may have been reset to another scope while the token was fetched.
        if (self->m_services.setScope)
            self->m_services.setScope(*scope);
    }
    try {
        // Named first: GCC 12 destroys a temporary made inside a co_await twice.
        QCoro::Task<> loading = self->m_services.load(range, *scope, force, cancel);
        co_await std::move(loading);
    } catch (...) {
        // A failed read leaves what the store holds and its own completeness.
    }
    // Reached after a finished and a failed read alike; held() decides what may still be handed
    // out.
    co_return held();
}

} // namespace ostrel

#include "moc_TaskPlacementAvailability.cpp"
