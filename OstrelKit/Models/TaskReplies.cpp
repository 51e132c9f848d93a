/*
 * Builds three reply records from JSON objects by pairing keys with the members of a default-made
 * record. A promotion reply carries both bare ids and small task records; the two lists come from
 * separate keys and are read independently of each other.
 */
#include "OstrelKit/Models/TaskReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

PromotedTask PromotedTask::decode(const JsonNode &node)
{
    PromotedTask r;
    wire::readObject(node,
                     wire::field("id", r.id),
                     wire::field("title", r.title));
    return r;
}

PromoteResult PromoteResult::decode(const JsonNode &node)
{
    PromoteResult r;
    wire::readObject(node,
                     wire::field("created", r.created),
                     wire::field("found", r.found),
                     wire::field("skipped", r.skipped),
                     wire::field("task_ids", r.taskIds),
                     wire::field("tasks", r.tasks));
    return r;
}

ReorderResult ReorderResult::decode(const JsonNode &node)
{
    ReorderResult r;
    wire::readObject(node,
                     wire::field("skipped", r.skipped),
                     wire::field("updated", r.updated));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(PromotedTask)
OSTREL_WIRE_RECORD_DEFINE(PromoteResult)
OSTREL_WIRE_RECORD_DEFINE(ReorderResult)

} // namespace ostrel
