#pragma once

// Makes the task rows of a column from the visible rows of its tree: title, depth, the second
// line, whether it is overdue or selected.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Tasks/TaskColumnRow.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

class TaskRowMaker {
public:
    // `listNames`: set where the rows name their task's list (tasks of several lists meet there).
    TaskRowMaker(Date now, const GregorianCalendar &calendar, std::optional<QString> selectedTaskID = std::nullopt,
                 std::optional<QHash<std::int64_t, QString>> listNames = std::nullopt);
    TaskColumnRow make(const VisibleRow &visible, bool separator) const;
    // A row outside a list page (a meeting's action items): no list name, nothing selected.
    static TaskColumnRow plain(const VisibleRow &visible, Date now, const GregorianCalendar &calendar);

private:
    Date m_now;
    GregorianCalendar m_calendar;
    std::optional<QString> m_selectedTaskID;
    std::optional<QHash<std::int64_t, QString>> m_listNames;
};

} // namespace ostrel
