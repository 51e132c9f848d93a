#include "OstrelKit/Import/ImportReceipt.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportReceipt::Entry ImportReceipt::Entry::decode(const JsonNode &node)
{
    wire::requireObject(node);
    Entry entry;
    readRequired(node["id"], entry.id);
    readRequired(node["key"], entry.key);
    readRequired(node["kind"], entry.kind);
    readRequired(node["state"], entry.state);
    readField(node["title"], entry.title);
    readField(node["source_metadata"], entry.sourceMetadata);
    readField(node["current_title"], entry.currentTitle);
    readField(node["current_available"], entry.currentAvailable);
    readField(node["current_archived"], entry.currentArchived);
    readField(node["current_list_id"], entry.currentListID);
    return entry;
}

ImportReceipt ImportReceipt::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportReceipt receipt;
    readRequired(node["id"], receipt.id);
    readRequired(node["label"], receipt.label);
    readRequired(node["state"], receipt.state);
    readRequired(node["items"], receipt.items);
    readField(node["counts"], receipt.counts);
    readRequired(node["created_at"], receipt.createdAt);
    return receipt;
}

} // namespace ostrel
