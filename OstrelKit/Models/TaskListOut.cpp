/*
 * Builds a task list record from a JSON object. Only the colour and the system key go to optional
 * members; the other five are plain values and so cannot show that something was absent.
 */
#include "OstrelKit/Models/TaskListOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TaskListOut TaskListOut::decode(const JsonNode &node)
{
    TaskListOut r;
    wire::readObject(node,
                     wire::field("color", r.color),
                     wire::field("icon", r.icon),
                     wire::field("id", r.id),
                     wire::field("name", r.name),
                     wire::field("open_count", r.openCount),
                     wire::field("sort_order", r.sortOrder),
                     wire::field("system_key", r.systemKey));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(TaskListOut)

} // namespace ostrel
