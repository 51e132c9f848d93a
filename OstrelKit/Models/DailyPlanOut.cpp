#include "OstrelKit/Models/DailyPlanOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

DailyPlanOut DailyPlanOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    DailyPlanOut r;
    readField(node["day"], r.day);
    readField(node["ends_at"], r.endsAt);
    readField(node["sessions"], r.sessions);
    readField(node["starts_at"], r.startsAt);
    readField(node["tasks"], r.tasks);
    readField(node["time_zone"], r.timeZone);
    return r;
}

} // namespace ostrel
