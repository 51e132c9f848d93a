/*
 * Turns the service's feature answer into a flat set of booleans and writes such a set back under
 * the same keys. Parsing is strict about the root, which must be an object, and lenient about
 * members, where a wrong type falls back. JSON errors leave as DecodeError, so a caller has one
 * type to catch.
 */
#include "OstrelKit/Support/FeatureFlags.h"

#include "OstrelKit/Base/JsonReader.h"

namespace ostrel {

const FeatureFlags FeatureFlags::defaults{};

namespace {

// A member that is missing, null or not a boolean gives the fallback.
bool member(const JsonNode &object, std::string_view key, bool fallback)
{
    const JsonNode node = object[key];
    if (!node.isPresent() || node.isNull() || !node.element().is_bool())
        return fallback;
    return node.boolean(fallback);
}

} // namespace

FeatureFlags FeatureFlags::fromJson(const QByteArray &body)
{
    try {
        JsonDocument document(body);
        const JsonNode root = document.root();
        if (!root.isObject())
            throw DecodeError();
        FeatureFlags flags;
        // These fallbacks repeat the struct's initialisers, so a new default has to be set in both
        // places. With {"orgs": 1}, orgs stays false, because a number is not a boolean.
        flags.inviteCodeRequired = member(root, "invite_code_required", true);
        flags.orgs = member(root, "orgs", false);
        flags.oauth = member(root, "oauth", false);
        flags.providerCalendar = member(root, "provider_calendar", false);
        flags.calendarWriteback = member(root, "calendar_writeback", false);
        flags.followupEmail = member(root, "followup_email", false);
        return flags;
    } catch (const JsonError &) {
        throw DecodeError();
    }
}

nlohmann::ordered_json FeatureFlags::toJson() const
{
    return {{"invite_code_required", inviteCodeRequired}, {"orgs", orgs},
            {"oauth", oauth}, {"provider_calendar", providerCalendar},
            {"calendar_writeback", calendarWriteback}, {"followup_email", followupEmail}};
}

} // namespace ostrel
