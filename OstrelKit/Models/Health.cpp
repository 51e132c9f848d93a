#include "OstrelKit/Models/Health.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

Health Health::decode(const JsonNode &node)
{
    wire::requireObject(node);
    Health r;
    readField(node["calendar_sync"], r.calendarSync);
    readField(node["db"], r.db);
    readField(node["features"], r.features);
    readField(node["features_unmet"], r.featuresUnmet);
    readField(node["oauth"], r.oauth);
    readRequired(node["oauth_providers"], r.oauthProviders);
    readField(node["ok"], r.ok);
    readField(node["s3"], r.s3);
    readField(node["s3_configured"], r.s3Configured);
    return r;
}

} // namespace ostrel
