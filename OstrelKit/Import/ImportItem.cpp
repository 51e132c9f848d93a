#include "OstrelKit/Import/ImportItem.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportItem ImportItem::decode(const JsonNode &node)
{
    ImportItem item;
    std::vector<QString> tags;
    wire::readObject(node,
                     wire::required("id", item.id),
                     wire::required("key", item.key),
                     wire::required("kind", item.kind),
                     wire::required("title", item.title),
                     wire::required("body", item.body),
                     wire::required("tags", tags),
                     wire::field("list", item.list),
                     wire::required("completed", item.completed),
                     wire::required("priority", item.priority),
                     wire::field("parent_key", item.parentKey),
                     wire::field("due_at", item.dueAt),
                     wire::field("done_at", item.doneAt),
                     wire::required("source_metadata", item.sourceMetadata));
    item.tags = QStringList(tags.begin(), tags.end());
    return item;
}

} // namespace ostrel
