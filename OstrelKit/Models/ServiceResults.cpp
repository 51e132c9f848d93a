/*
 * Fills four unrelated reply records from JSON objects in one pattern: decode starts from a record
 * with its default values, pairs each JSON key with the member it fills, and returns the record by
 * value. Keys are listed alphabetically, in the same order as the members in the matching
 * wireFields. Each record is named once more in the macros at the end, the counterpart of the
 * declarations in the header.
 */
#include "OstrelKit/Models/ServiceResults.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TransformResult TransformResult::decode(const JsonNode &node)
{
    TransformResult r;
    wire::readObject(node,
                     wire::field("action", r.action),
                     wire::field("result", r.result));
    return r;
}

Elaboration Elaboration::decode(const JsonNode &node)
{
    Elaboration r;
    wire::readObject(node,
                     wire::field("grounded", r.grounded),
                     wire::field("result", r.result));
    return r;
}

LinkPreviewOut LinkPreviewOut::decode(const JsonNode &node)
{
    LinkPreviewOut r;
    // The key strings are the wire contract, and the members may be spelled otherwise, as with
    // favicon_url and faviconURL.
    wire::readObject(node,
                     wire::field("description", r.description),
                     wire::field("favicon_url", r.faviconURL),
                     wire::field("image_url", r.imageURL),
                     wire::field("ok", r.ok),
                     wire::field("site_name", r.siteName),
                     wire::field("title", r.title),
                     wire::field("url", r.url));
    return r;
}

EmailDeliveryOut EmailDeliveryOut::decode(const JsonNode &node)
{
    EmailDeliveryOut r;
    wire::readObject(node,
                     wire::field("status", r.status));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(TransformResult)
OSTREL_WIRE_RECORD_DEFINE(Elaboration)
OSTREL_WIRE_RECORD_DEFINE(LinkPreviewOut)
OSTREL_WIRE_RECORD_DEFINE(EmailDeliveryOut)

} // namespace ostrel
