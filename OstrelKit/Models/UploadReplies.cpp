/*
 * Fills the upload answer structs from JSON. Each decode starts from a default record and hands
 * its fields, paired with their keys, to wire::readObject, which fails on a node that is not an
 * object.
 */
#include "OstrelKit/Models/UploadReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

UploadCreated UploadCreated::decode(const JsonNode &node)
{
    UploadCreated r;
    wire::readObject(node,
                     wire::field("key", r.key),
                     wire::field("original_key", r.originalKey));
    return r;
}

UploadMeta UploadMeta::decode(const JsonNode &node)
{
    UploadMeta r;
    // An absent or null size_bytes stays empty, while a sent 0 is held as 0.
    wire::readObject(node,
                     wire::field("content_type", r.contentType),
                     wire::field("key", r.key),
                     wire::field("kind", r.kind),
                     wire::field("original_key", r.originalKey),
                     wire::field("size_bytes", r.sizeBytes));
    return r;
}

UploadText UploadText::decode(const JsonNode &node)
{
    UploadText r;
    // Without chars the count stays 0, the same as a sent 0.
    wire::readObject(node,
                     wire::field("chars", r.chars),
                     wire::field("key", r.key));
    return r;
}

UploadURL UploadURL::decode(const JsonNode &node)
{
    UploadURL r;
    wire::readObject(node,
                     wire::field("url", r.url));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(UploadCreated)
OSTREL_WIRE_RECORD_DEFINE(UploadMeta)
OSTREL_WIRE_RECORD_DEFINE(UploadText)
OSTREL_WIRE_RECORD_DEFINE(UploadURL)

} // namespace ostrel
