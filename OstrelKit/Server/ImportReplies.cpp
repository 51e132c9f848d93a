/*
 * Turns service answers into plain values. Each decode fills a fresh object through
 * wire::readObject and returns it only if the read succeeded, so a failed answer leaves nothing
 * half filled. Provenance can also be written back to JSON.
 */
#include "OstrelKit/Server/ImportReplies.h"

#include "OstrelKit/Models/WireRead.h"

#include <nlohmann/json.hpp>

namespace ostrel {

// "supports_batching" is read as an optional field, so an answer without it leaves
// supportsBatching unset, which differs from false.
ImportHistory ImportHistory::decode(const JsonNode &node)
{
    ImportHistory history;
    wire::readObject(node,
                     wire::required("version", history.version),
                     wire::required("batches", history.batches),
                     wire::field("supports_batching", history.supportsBatching));
    return history;
}

ImportProvenance ImportProvenance::decode(const JsonNode &node)
{
    ImportProvenance provenance;
    wire::readObject(node,
                     wire::required("items", provenance.items));
    return provenance;
}

// Borrows the receipt's encoder so that the wire keys of an entry are defined in one place.
QByteArray ImportProvenance::encode() const
{
    // The entries are written as a receipt writes them; only they are kept.
    ImportReceipt receipt;
    receipt.items = items;
    // The receipt is encoded, parsed again and stripped to "items"; its other keys hold only
    // defaults here and must not reach the result.
    nlohmann::ordered_json written = nlohmann::ordered_json::parse(receipt.encode().toStdString());
    const nlohmann::ordered_json out = {{"items", std::move(written["items"])}};
    return QByteArray::fromStdString(out.dump());
}

ImportSourceStart ImportSourceStart::decode(const JsonNode &node)
{
    ImportSourceStart start;
    wire::readObject(node,
                     wire::required("id", start.id),
                     wire::required("authorize_url", start.authorizeURL),
                     wire::required("state", start.state));
    return start;
}

ImportSourceContainer ImportSourceContainer::decode(const JsonNode &node)
{
    ImportSourceContainer container;
    wire::readObject(node,
                     wire::required("id", container.id),
                     wire::required("title", container.title),
                     wire::required("context", container.context),
                     wire::required("kind", container.kind));
    return container;
}

ImportSourceContainers ImportSourceContainers::decode(const JsonNode &node)
{
    ImportSourceContainers out;
    wire::readObject(node,
                     wire::required("containers", out.containers));
    return out;
}

// Both keys are required, so an answer with a label but no "candidates" fails instead of giving an
// empty list.
ImportSourceContent ImportSourceContent::decode(const JsonNode &node)
{
    ImportSourceContent content;
    wire::readObject(node,
                     wire::required("label", content.label),
                     wire::required("candidates", content.candidates));
    return content;
}

} // namespace ostrel
