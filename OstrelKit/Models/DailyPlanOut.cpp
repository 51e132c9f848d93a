/*
 * Reads a plan's six keys into a fresh record, whose two dates stand at Date::distantPast until
 * they are filled; the keys inside sessions and tasks belong to those element types.
 */
#include "OstrelKit/Models/DailyPlanOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

DailyPlanOut DailyPlanOut::decode(const JsonNode &node)
{
    DailyPlanOut r;
    wire::readObject(node,
                     wire::field("day", r.day),
                     wire::field("ends_at", r.endsAt),
                     wire::field("sessions", r.sessions),
                     wire::field("starts_at", r.startsAt),
                     wire::field("tasks", r.tasks),
                     wire::field("time_zone", r.timeZone));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(DailyPlanOut)

} // namespace ostrel
