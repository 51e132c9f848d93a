#include "OstrelKit/Models/TaskReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

PromotedTask PromotedTask::decode(const JsonNode &node)
{
    wire::requireObject(node);
    PromotedTask r;
    readField(node["id"], r.id);
    readField(node["title"], r.title);
    return r;
}

PromoteResult PromoteResult::decode(const JsonNode &node)
{
    wire::requireObject(node);
    PromoteResult r;
    readField(node["created"], r.created);
    readField(node["found"], r.found);
    readField(node["skipped"], r.skipped);
    readField(node["task_ids"], r.taskIds);
    readField(node["tasks"], r.tasks);
    return r;
}

ReorderResult ReorderResult::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ReorderResult r;
    readField(node["skipped"], r.skipped);
    readField(node["updated"], r.updated);
    return r;
}

} // namespace ostrel
