/*
 * Passes each call straight on to the session scope, the session records or one of the two
 * policies, and keeps no state of its own.
 */
#include "OstrelKit/Calendar/WorkPlanningNeighbour.h"

#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

namespace ostrel {

std::optional<QString> WorkPlanningNeighbour::currentScope() const
{
    return WorkSessionScope::current();
}

void WorkPlanningNeighbour::validate(const WorkSessionOut &session, const QString &sessionID, const QString &taskID) const
{
    WorkSessionRecords::validate(session, sessionID, taskID);
}

void WorkPlanningNeighbour::setWorkCalendarBlocking(const QString &scope, bool enabled)
{
    // The policy remembers a single scope, so recording a second account makes isAvailable false
    // for the first.
    WorkCalendarBlockingPolicy::record(scope, enabled);
}

void WorkPlanningNeighbour::setCalendarEventEditing(const QString &scope, bool enabled)
{
    CalendarEventEditingPolicy::record(scope, enabled);
}

} // namespace ostrel
