#pragma once

// The second line of a task row, shared by the tasks list and the calendar's task panel: where the
// task lives and when it matters, as entries in their order (list, schedule, repeat, due, starts).
// Only the due entry takes the due date's colour; the repeat entry is drawn after a repeat symbol.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace ostrel {

struct TaskRowMetadata {
    QStringList entries;
    std::optional<int> repeatEntry;  // index into entries
    std::optional<int> dueEntry;     // index into entries
    friend bool operator==(const TaskRowMetadata &, const TaskRowMetadata &) = default;
};

// listName: set where the row names its list. schedulable: the row offers scheduling, which adds
// the schedule entry ("Scheduled " and plannedTime, else "Unscheduled"). No entries: no line.
TaskRowMetadata taskRowMetadata(const TaskOut &task, const std::optional<QString> &listName, bool schedulable,
                                const std::optional<QString> &plannedTime, Date now, const GregorianCalendar &calendar);

} // namespace ostrel
