#include "OstrelKit/Import/ImportReceipt.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportReceipt::Entry ImportReceipt::Entry::decode(const JsonNode &node)
{
    Entry entry;
    wire::readObject(node,
                     wire::required("id", entry.id),
                     wire::required("key", entry.key),
                     wire::required("kind", entry.kind),
                     wire::required("state", entry.state),
                     wire::field("title", entry.title),
                     wire::field("source_metadata", entry.sourceMetadata),
                     wire::field("current_title", entry.currentTitle),
                     wire::field("current_available", entry.currentAvailable),
                     wire::field("current_archived", entry.currentArchived),
                     wire::field("current_list_id", entry.currentListID));
    return entry;
}

ImportReceipt ImportReceipt::decode(const JsonNode &node)
{
    ImportReceipt receipt;
    wire::readObject(node,
                     wire::required("id", receipt.id),
                     wire::required("label", receipt.label),
                     wire::required("state", receipt.state),
                     wire::required("items", receipt.items),
                     wire::field("counts", receipt.counts),
                     wire::required("created_at", receipt.createdAt));
    return receipt;
}

} // namespace ostrel
