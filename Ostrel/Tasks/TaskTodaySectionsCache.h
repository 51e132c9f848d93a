#pragma once

// The three sections of the Today list (captured here today, overdue, the rest), kept until the
// tasks or the captured ids change, the next local midnight passes, or the clock goes back.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct TaskTodaySections {
    std::vector<TaskOut> captured;
    std::vector<TaskOut> overdue;
    std::vector<TaskOut> other;
    friend bool operator==(const TaskTodaySections &, const TaskTodaySections &) = default;
};

class TaskTodaySectionsCache {
public:
    explicit TaskTodaySectionsCache(GregorianCalendar calendar = GregorianCalendar::current())
        : m_calendar(std::move(calendar)) {}

    const TaskTodaySections &sections(const std::vector<TaskOut> &tasks, const std::vector<QString> &captureIDs, Date now);
    // The sections of another zone's day: built again on the next call.
    void setCalendar(GregorianCalendar calendar);
    int builds() const { return m_builds; }

private:
    GregorianCalendar m_calendar;
    std::vector<TaskOut> m_tasks;
    std::vector<QString> m_captureIDs;
    Date m_nextDeadline = Date::distantPast();
    Date m_builtAt = Date::distantFuture();
    std::optional<TaskTodaySections> m_value;
    int m_builds = 0;
};

} // namespace ostrel
