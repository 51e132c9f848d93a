#include "OstrelKit/Models/TaskListOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TaskListOut TaskListOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TaskListOut r;
    readField(node["color"], r.color);
    readField(node["icon"], r.icon);
    readField(node["id"], r.id);
    readField(node["name"], r.name);
    readField(node["open_count"], r.openCount);
    readField(node["sort_order"], r.sortOrder);
    readField(node["system_key"], r.systemKey);
    return r;
}

} // namespace ostrel
