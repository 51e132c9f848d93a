#include "OstrelKit/Server/ImportReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportHistory ImportHistory::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportHistory history;
    readRequired(node["version"], history.version);
    readRequired(node["batches"], history.batches);
    readField(node["supports_batching"], history.supportsBatching);
    return history;
}

ImportProvenance ImportProvenance::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportProvenance provenance;
    readRequired(node["items"], provenance.items);
    return provenance;
}

ImportSourceStart ImportSourceStart::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportSourceStart start;
    readRequired(node["id"], start.id);
    readRequired(node["authorize_url"], start.authorizeURL);
    readRequired(node["state"], start.state);
    return start;
}

ImportSourceContainer ImportSourceContainer::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportSourceContainer container;
    readRequired(node["id"], container.id);
    readRequired(node["title"], container.title);
    readRequired(node["context"], container.context);
    readRequired(node["kind"], container.kind);
    return container;
}

ImportSourceContainers ImportSourceContainers::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportSourceContainers out;
    readRequired(node["containers"], out.containers);
    return out;
}

ImportSourceContent ImportSourceContent::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportSourceContent content;
    readRequired(node["label"], content.label);
    readRequired(node["candidates"], content.candidates);
    return content;
}

} // namespace ostrel
