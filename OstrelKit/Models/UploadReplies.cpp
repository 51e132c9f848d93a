#include "OstrelKit/Models/UploadReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

UploadCreated UploadCreated::decode(const JsonNode &node)
{
    wire::requireObject(node);
    UploadCreated r;
    readField(node["key"], r.key);
    readField(node["original_key"], r.originalKey);
    return r;
}

UploadMeta UploadMeta::decode(const JsonNode &node)
{
    wire::requireObject(node);
    UploadMeta r;
    readField(node["content_type"], r.contentType);
    readField(node["key"], r.key);
    readField(node["kind"], r.kind);
    readField(node["original_key"], r.originalKey);
    readField(node["size_bytes"], r.sizeBytes);
    return r;
}

UploadText UploadText::decode(const JsonNode &node)
{
    wire::requireObject(node);
    UploadText r;
    readField(node["chars"], r.chars);
    readField(node["key"], r.key);
    return r;
}

UploadURL UploadURL::decode(const JsonNode &node)
{
    wire::requireObject(node);
    UploadURL r;
    readField(node["url"], r.url);
    return r;
}

} // namespace ostrel
