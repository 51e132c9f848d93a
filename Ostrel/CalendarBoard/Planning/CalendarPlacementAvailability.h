#pragma once

// What else occupies the time a task is being placed in: the events of the days a placement
// covers, loaded for one request at a time (a newer load or a reset drops older results), and the
// pure rules that turn a proposed timing into conflict codes and overlapping events.
// Main thread only.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ostrel::calendar {

inline const QString kConflictBeforeTaskStart = QStringLiteral("before_task_start");
inline const QString kConflictAfterTaskDeadline = QStringLiteral("after_task_deadline");
inline const QString kConflictSessionOverlap = QStringLiteral("session_overlap");
// Shown for a captured time over a busy event; never sent as an override.
inline const QString kConflictCalendarOverlap = QStringLiteral("calendar_overlap");

class CalendarPlacementAvailability : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString owner;      // the account scope key; empty when signed out
        DateInterval range; // whole days
        QString revision;   // changes with anything that decides which events are visible
        friend bool operator==(const Request &, const Request &) = default;
    };
    struct Snapshot {
        std::vector<TaskCalendarEvent> events;
        bool complete = false;
    };
    using FetchResult = std::pair<std::vector<TaskCalendarEvent>, bool>;
    using Fetch = std::function<QCoro::Task<FetchResult>(DateInterval)>;

    using QObject::QObject;

    const std::optional<Request> &request() const { return m_request; }
    const Snapshot &snapshot() const { return m_snapshot; }
    bool loading() const { return m_loading; }
    bool isReady(const Request &request) const { return m_request == request && !m_loading; }

    // Results of a load overtaken by a newer load or a reset, or whose token was cancelled while
    // fetching, are dropped. A failed fetch leaves an empty, incomplete snapshot.
    QCoro::Task<void> load(Request request, Fetch fetch, CancellationToken cancel = {});
    // The held events brought up to date for the same request without a new load, so a submit
    // never waits on it; ignored while loading or for another request. Tells only of a change.
    bool replaceSnapshot(const Request &request, Snapshot snapshot);
    void reset();

    // The request of a draft: from the start of its first day to the start of the day after the
    // one holding the instant just before it ends; the revision joins the parts with ":".
    static std::optional<Request> requestFor(const QString &owner, Date startsAt, Date endsAt, const GregorianCalendar &calendar,
                                             const QUuid &refreshToken, std::int64_t eventRevision,
                                             const QStringList &watchedCalendars, const QStringList &hiddenSources);

Q_SIGNALS:
    void requestChanged();
    void snapshotChanged();
    void loadingChanged();

private:
    void setRequest(std::optional<Request> request);
    void setSnapshot(Snapshot snapshot);
    void setLoading(bool loading);

    std::optional<Request> m_request;
    Snapshot m_snapshot;
    bool m_loading = false;
    QUuid m_generation = QUuid::createUuid();
};

// "before_task_start", "after_task_deadline", "session_overlap" for the timing; task dates are
// compared as stored instants and touching intervals never overlap.
std::set<QString> placementConflicts(const std::optional<TaskOut> &task, const WorkSessionDraft &timing,
                                     const std::vector<WorkSessionOut> &sessions, const std::optional<QString> &excluded);
// Events not marked free that overlap the timing, in their order.
std::vector<TaskCalendarEvent> overlappingEvents(const WorkSessionDraft &timing, const std::vector<TaskCalendarEvent> &events);
// The events without the calendar copies the service made of planned sessions, so that a session
// never collides with its own copy.
std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events,
                                                                   const std::vector<WorkSessionOut> &sessions);

} // namespace ostrel::calendar
