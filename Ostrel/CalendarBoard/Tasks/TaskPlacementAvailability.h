#pragma once

// The events of the days an open placement covers, loaded for that placement alone: the request
// names the account, the whole days of the block and everything that decides which events show
// (the placement's own refresh token, pending event writes, the watched desktop calendars, hidden
// sources), so that any change of them loads again. The calendar's periodic re-read is not one of
// them: what it brings for the same days is laid into the held events without a new load, so it
// never holds up a submit. The load reads the service only when forced or when its cache is not
// fresh for those days, and nothing read under one account is kept for another. Main thread.

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace ostrel {

class TaskPlacementAvailability : public QObject {
    Q_OBJECT
public:
    using Request = calendar::CalendarPlacementAvailability::Request;
    struct Services {
        std::function<std::optional<QString>()> owner;       // the account scope key
        std::function<std::optional<QString>()> accountID;
        std::function<QString()> serverURL;
        std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
        std::function<std::int64_t()> eventRevision;
        // The bar's refresh asks the calendar beside it to read again too.
        std::function<void()> refreshCalendar;
        std::function<QStringList()> watchedCalendars;
        std::function<QStringList()> hiddenSources;
        // The service's event store: its scope, freshness, an awaited read and completeness.
        std::function<void(const calendar::CalendarEventScope &)> setScope;
        std::function<bool(const DateInterval &)> isFresh;
        // The signed-in account's access token; throws without one (then nothing is read).
        std::function<QCoro::Task<QString>()> accessToken;
        // Ends early once the token is cancelled (a newer request superseded this one).
        std::function<QCoro::Task<>(DateInterval, calendar::CalendarEventScope, bool force, CancellationToken)> load;
        std::function<bool(const DateInterval &)> isComplete;
        // Every shown event of the range (desktop and service, pending writes laid over, chosen
        // and visible sources only).
        std::function<std::vector<calendar::TaskCalendarEvent>(const DateInterval &, const calendar::CalendarEventScope &)> events;
    };

    explicit TaskPlacementAvailability(Services services, QObject *parent = nullptr);
    ~TaskPlacementAvailability() override;

    calendar::CalendarPlacementAvailability &availability() { return m_availability; }
    const calendar::CalendarPlacementAvailability &availability() const { return m_availability; }

    std::optional<Request> request(const calendar::CalendarPlacementDraft &draft) const;
    // Loads for the draft's request unless that load is already held or running; none (a closed
    // placement) stops the load and forgets what it held.
    void follow(const std::optional<calendar::CalendarPlacementDraft> &draft);
    // The bar's refresh: a new refresh token, whose load reads the service even from a fresh cache.
    void refresh();
    // After the event store or the calendars changed under a held request: the held events again
    // from what the store has now, with no read and no loading state.
    void settle();
    const QUuid &refreshToken() const { return m_refreshToken; }
    // The loaded snapshot when it was loaded for this very draft and no load runs.
    std::optional<calendar::CalendarPlacementAvailability::Snapshot> ready(const calendar::CalendarPlacementDraft &draft) const;

    // The loader: the events of the range and whether they are complete; never throws.
    QCoro::Task<calendar::CalendarPlacementAvailability::FetchResult> events(DateInterval range, Request request, bool force,
                                                                            CancellationToken cancel);

Q_SIGNALS:
    void changed();

private:
    std::optional<calendar::CalendarEventScope> storeScope() const;
    bool stillOwned(const QString &owner) const;

    Services m_services;
    calendar::CalendarPlacementAvailability m_availability;
    QUuid m_refreshToken = QUuid::createUuid();
    bool m_forceRefresh = false;
    bool m_resetting = false;
    std::optional<CancellationSource> m_running;
};

} // namespace ostrel
