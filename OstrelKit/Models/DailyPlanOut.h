#pragma once

// A day's plan: a time range with its work sessions and tasks.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QString>

#include <tuple>
#include <vector>

namespace ostrel {

struct DailyPlanOut {
    QString day;
    Date endsAt = Date::distantPast();
    std::vector<WorkSessionOut> sessions;
    Date startsAt = Date::distantPast();
    std::vector<TaskOut> tasks;
    QString timeZone;

    static DailyPlanOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(day, endsAt, sessions, startsAt, tasks, timeZone); }
};

OSTREL_WIRE_RECORD(DailyPlanOut);

} // namespace ostrel
