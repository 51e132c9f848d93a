#pragma once

// Small helpers the meeting views share: the duration label, the grouping of a meeting's tasks
// by topic and the time-range label.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

namespace MeetingDuration {
QString text(double seconds);
} // namespace MeetingDuration

namespace MeetingTaskTopics {
struct Group {
    std::optional<QString> topic;
    std::vector<VisibleRow> rows;
    QString id() const { return topic.value_or(QString()); }
    friend bool operator==(const Group &, const Group &) = default;
};
std::vector<Group> groups(const std::vector<VisibleRow> &rows, const std::vector<TaskOut> &tasks, const std::optional<QString> &notes);
} // namespace MeetingTaskTopics

namespace MeetingTimeRange {
QString text(Date start, Date end, const GregorianCalendar &calendar, const std::optional<QString> &locale = std::nullopt);
} // namespace MeetingTimeRange

} // namespace ostrel
