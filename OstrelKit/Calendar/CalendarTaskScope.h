#pragma once

// Which tasks the calendar's task panel lists: a scope (a group of tasks), a search text and the
// panel's filters; and the lists a task made from the calendar may go into.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QSet>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::calendar {

struct CalendarTaskScope {
    struct Unscheduled {
        friend bool operator==(const Unscheduled &, const Unscheduled &) = default;
    };
    struct Due {
        Date date;
        friend bool operator==(const Due &, const Due &) = default;
    };
    struct Today {
        friend bool operator==(const Today &, const Today &) = default;
    };
    struct All {
        friend bool operator==(const All &, const All &) = default;
    };
    struct List {
        std::int64_t id = 0;
        friend bool operator==(const List &, const List &) = default;
    };
    struct Series {
        QString id;
        friend bool operator==(const Series &, const Series &) = default;
    };
    std::variant<Unscheduled, Due, Today, All, List, Series> value = All{};
    friend bool operator==(const CalendarTaskScope &, const CalendarTaskScope &) = default;
};

struct CalendarTaskFilters {
    enum class Deadline { any, today, week, date };
    static std::optional<Deadline> deadlineFromRaw(const QString &raw);
    static QString rawValue(Deadline deadline);

    bool noUpcomingTime = false;
    Deadline deadline = Deadline::any;
    Date date;
    friend bool operator==(const CalendarTaskFilters &, const CalendarTaskFilters &) = default;
};

// The open tasks of the scope whose titles contain the trimmed query, in the given order.
// `foldedTitles`, when given, holds foldedForSearch of each task's title in the same order.
std::vector<TaskOut> tasksInScope(const std::vector<TaskOut> &tasks, const CalendarTaskScope &scope, const QString &query,
                                  const std::vector<WorkSessionOut> &sessions, const QSet<QString> &followUps, Date now,
                                  const GregorianCalendar &calendar, const std::vector<QString> *foldedTitles = nullptr);

// The same as places in `tasks`, ascending.
std::vector<std::size_t> tasksInScopeIndices(const std::vector<TaskOut> &tasks, const CalendarTaskScope &scope, const QString &query,
                                             const std::vector<WorkSessionOut> &sessions, const QSet<QString> &followUps, Date now,
                                             const GregorianCalendar &calendar, const std::vector<QString> *foldedTitles = nullptr);

// The lists without the one the service fills with meetings' action items.
std::vector<TaskListOut> excludingFromMeetings(const std::vector<TaskListOut> &lists);

} // namespace ostrel::calendar
