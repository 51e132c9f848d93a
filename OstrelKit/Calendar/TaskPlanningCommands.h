#pragma once

// The tasks page's planning over the outbox: the today list as pending work sessions and task
// changes will leave it, a new task with its first work session, and the day review with its
// undo. Main thread only; nothing here suspends, so checks and commit form one step.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class OpHub;

// What a day review changed, kept by the page for its undo action.
struct CalendarDayReviewUndo {
    QString scope;
    QString taskID;
    std::optional<Date> previousStart;   // the task's defer date before the review
    std::optional<Date> nextStart;       // the one the review left it with
    std::vector<WorkSessionOut> sessions;    // the cancelled sessions as they read before
    std::vector<WorkSessionOut> cancelled;   // the same, read again after queueing
    std::vector<WorkSessionOut> overlaps;    // planned sessions in their way at review time
};

class TaskPlanningCommands {
public:
    // `host` is the drain's view of the same hub (the real one is OpHubDispatch).
    TaskPlanningCommands(OpHub &hub, OpDispatchHost &host);

    // Makes every fold of the hub's today list follow pending sessions and task changes, with this
    // object's clock and calendar; it must outlive the hub's use of the rebuild.
    void installTodayRebuild();

    nlohmann::ordered_json rebuildTodayList(const nlohmann::ordered_json &rows, const QSet<QString> &reconsidering) const;
    // The rebuild's removals only, with the sessions read now; it reads nothing when run and
    // outlives this object. Empty when no session scope or day is known.
    std::function<nlohmann::ordered_json(const nlohmann::ordered_json &rows)> todayPruning(const QSet<QString> &reconsidering) const;
    bool keepsTaskInToday(const nlohmann::ordered_json &task, const QSet<QString> &reconsidered,
                          const QSet<QString> &planned) const;

    // Throw WorkSessionStoreFailure.
    TaskOut createTask(const QString &title, std::int64_t listID, std::optional<Date> dueAt,
                       const std::optional<WorkSessionDraft> &session, std::optional<std::int64_t> priority,
                       const QStringList &tags, const std::optional<QString> &recurrence);
    CalendarDayReviewUndo applyDayReview(const QString &taskID, const DateInterval &day, std::optional<Date> nextStart,
                                         Date now);
    void undoDayReview(const CalendarDayReviewUndo &undo, Date now);

    // Tests fix the clock and the user's calendar.
    void setNow(std::function<Date()> now);
    void setCalendar(GregorianCalendar calendar) { m_calendar = std::move(calendar); }

private:
    std::optional<DateInterval> today() const;
    struct TodayKeep {
        QSet<QString> planned, reconsidered;
    };
    TodayKeep todayKeep(const QString &scope, const DateInterval &day, const QSet<QString> &reconsidering) const;
    std::vector<WorkSessionOut> collectSessions(const QString &scope) const;
    bool hasFailedOperation(const QString &scope, const QString &sessionID) const;
    // Appends the ops in one change and writes the outbox; on failure puts the queue back.
    void commitBatch(const std::vector<SyncOp> &ops);

    OpHub &m_hub;
    OpDispatchHost &m_host;
    WorkSessionCommands m_sessions;
    std::function<Date()> m_now = [] { return Date::now(); };
    // The user's calendar, made on first use: the time zone's first reading costs the program's
    // start several milliseconds.
    mutable std::optional<GregorianCalendar> m_calendar;
};

} // namespace ostrel
