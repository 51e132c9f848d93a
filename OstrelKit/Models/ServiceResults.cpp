#include "OstrelKit/Models/ServiceResults.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TransformResult TransformResult::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TransformResult r;
    readField(node["action"], r.action);
    readField(node["result"], r.result);
    return r;
}

Elaboration Elaboration::decode(const JsonNode &node)
{
    wire::requireObject(node);
    Elaboration r;
    readField(node["grounded"], r.grounded);
    readField(node["result"], r.result);
    return r;
}

LinkPreviewOut LinkPreviewOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LinkPreviewOut r;
    readField(node["description"], r.description);
    readField(node["favicon_url"], r.faviconURL);
    readField(node["image_url"], r.imageURL);
    readField(node["ok"], r.ok);
    readField(node["site_name"], r.siteName);
    readField(node["title"], r.title);
    readField(node["url"], r.url);
    return r;
}

EmailDeliveryOut EmailDeliveryOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    EmailDeliveryOut r;
    readField(node["status"], r.status);
    return r;
}

} // namespace ostrel
