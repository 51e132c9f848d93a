#include "OstrelKit/Import/ImportItem.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportItem ImportItem::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportItem item;
    readRequired(node["id"], item.id);
    readRequired(node["key"], item.key);
    readRequired(node["kind"], item.kind);
    readRequired(node["title"], item.title);
    readRequired(node["body"], item.body);
    std::vector<QString> tags;
    readRequired(node["tags"], tags);
    item.tags = QStringList(tags.begin(), tags.end());
    readField(node["list"], item.list);
    readRequired(node["completed"], item.completed);
    readRequired(node["priority"], item.priority);
    readField(node["parent_key"], item.parentKey);
    readField(node["due_at"], item.dueAt);
    readField(node["done_at"], item.doneAt);
    readRequired(node["source_metadata"], item.sourceMetadata);
    return item;
}

} // namespace ostrel
