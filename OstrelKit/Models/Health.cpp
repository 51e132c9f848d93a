/*
 * Decodes the health report, mixing plain flags and texts with maps keyed by names that come from
 * the reply.
 */
#include "OstrelKit/Models/Health.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

Health Health::decode(const JsonNode &node)
{
    Health r;
    wire::readObject(node,
                     wire::field("calendar_sync", r.calendarSync),
                     wire::field("db", r.db),
                     wire::field("features", r.features),
                     wire::field("features_unmet", r.featuresUnmet),
                     wire::field("oauth", r.oauth),
                     wire::required("oauth_providers", r.oauthProviders),
                     wire::field("ok", r.ok),
                     wire::field("s3", r.s3),
                     wire::field("s3_configured", r.s3Configured));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(Health)

} // namespace ostrel
