/*
 * Turns the service's JSON policy into build minimums per platform and a list of disabled
 * features, and answers questions about them. fromJson() checks only shape, types and feature
 * names; validated() checks ranges, platform keys and update addresses, so a parsed policy has to
 * pass through it before those can be relied on. Both report failure by throwing PolicyError.
 * requiresUpdate() compares a ClientIdentity with its platform's entry, while
 * IncidentRequest::features() maps a request to the features that disables() can be asked about.
 */
#include "OstrelKit/Support/ClientPolicy.h"

#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/JsonReader.h"

namespace ostrel {
namespace {

constexpr std::int64_t kMaxMessageBytes = 1000;

// Case-sensitive: methods must arrive in upper case, or a read is treated as a write.
bool isReadMethod(const QString &method)
{
    return method == QLatin1String("GET") || method == QLatin1String("HEAD") || method == QLatin1String("OPTIONS");
}

// The parts of an address exactly as written, which QUrl would normalise.
struct RawParts {
    QString authority;
    QString path;
};

// Splits without decoding: after "://", the text "h:443/a/b?q#f" gives authority "h:443" and path
// "/a/b". Text without "://" leaves both parts empty.
RawParts rawParts(const QString &text)
{
    RawParts parts;
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return parts;
    qsizetype i = schemeEnd + 3;
    qsizetype authorityEnd = i;
    while (authorityEnd < text.size() && text[authorityEnd] != u'/' && text[authorityEnd] != u'?' && text[authorityEnd] != u'#')
        ++authorityEnd;
    parts.authority = text.mid(i, authorityEnd - i);
    qsizetype pathEnd = authorityEnd;
    while (pathEnd < text.size() && text[pathEnd] != u'?' && text[pathEnd] != u'#')
        ++pathEnd;
    parts.path = text.mid(authorityEnd, pathEnd - authorityEnd);
    return parts;
}

std::int64_t requiredInteger(const JsonNode &node, std::string_view key)
{
    const JsonNode value = node[key];
    if (value.isNull())
        throw ClientPolicy::PolicyError();
    return value.integer();
}

// Empty text passes, which an entry without a minimum build needs for its update_url.
QString requiredString(const JsonNode &node, std::string_view key)
{
    const JsonNode value = node[key];
    if (value.isNull() || !value.isString())
        throw ClientPolicy::PolicyError();
    return value.string();
}

} // namespace

// These words are the JSON form: toJson() writes them and fromJson() reads them back, so changing
// one breaks policies already written with it.
QString incidentFeatureRawValue(IncidentFeature feature)
{
    switch (feature) {
    case IncidentFeature::Capture: return QStringLiteral("capture");
    case IncidentFeature::Uploads: return QStringLiteral("uploads");
    case IncidentFeature::AI: return QStringLiteral("ai");
    case IncidentFeature::Editing: return QStringLiteral("editing");
    }
    return {};
}

// A new feature must be added to this list as well as to the switch above; otherwise its name is
// refused when a policy is read.
std::optional<IncidentFeature> incidentFeatureFromRawValue(QStringView text)
{
    for (auto f : {IncidentFeature::Capture, IncidentFeature::Uploads, IncidentFeature::AI, IncidentFeature::Editing})
        if (text == incidentFeatureRawValue(f))
            return f;
    return std::nullopt;
}

namespace {
// An absent or non-text setting names no host, so no address of that kind is accepted.
QString hostSetting(const char *key)
{
    return InfoDictionary::string(QString::fromLatin1(key)).value_or(QString());
}
} // namespace

QString ClientPolicy::websiteHost() { return hostSetting(InfoDictionary::kWebsiteHost); }
QString ClientPolicy::testFlightHost() { return hostSetting(InfoDictionary::kTestFlightHost); }
QString ClientPolicy::appStoreHost() { return hostSetting(InfoDictionary::kAppStoreHost); }

// These are the keys validated() allows. A new platform also needs a branch in
// acceptedUpdateURL(), which refuses keys it does not know.
bool ClientPolicy::isKnownPlatformKey(const QString &key)
{
    return key == QLatin1String("linux") || key == QLatin1String("mac") || key == QLatin1String("ios_testflight")
           || key == QLatin1String("ios_app_store");
}

// The pointer leads into platforms, so it must not be kept beyond this policy or a change to that
// map. Null means the policy has no entry for the client.
const ClientPolicy::Platform *ClientPolicy::platform(const ClientIdentity &identity) const
{
    const auto it = platforms.find(identity.platformKey());
    return it == platforms.end() ? nullptr : &it->second;
}

bool ClientPolicy::requiresUpdate(const ClientIdentity &identity) const
{
    // Platform and channel are checked here because platformKey() alone is too coarse: it ignores
    // the channel on desktops and gives any other platform an "ios_" key.
    const bool desktop = (identity.platform == QLatin1String("linux") || identity.platform == QLatin1String("mac"))
                         && identity.channel == QLatin1String("release");
    const bool phone = identity.platform == QLatin1String("ios")
                       && (identity.channel == QLatin1String("testflight") || identity.channel == QLatin1String("app_store"));
    if (desktop || phone) {
        const Platform *entry = platform(identity);
        if (!entry || entry->minimumBuild <= 0)
            return false;
        // With a minimum of 120, build 119 must update and 120 need not. An unreadable build
        // counts as 0 and so falls below any positive minimum.
        return identity.build < entry->minimumBuild;
    }
    // A client the policy cannot place must update as soon as any platform has a minimum.
    for (const auto &[key, entry] : platforms)
        if (entry.minimumBuild > 0)
            return true;
    return false;
}

bool ClientPolicy::disables(IncidentFeature feature) const
{
    return std::find(disabledFeatures.begin(), disabledFeatures.end(), feature) != disabledFeatures.end();
}

// Throws at the first broken rule and otherwise returns a copy, so a caller can chain it directly
// after fromJson().
ClientPolicy ClientPolicy::validated() const
{
    if (revision < 0)
        throw PolicyError();
    for (const auto &[key, entry] : platforms) {
        if (!isKnownPlatformKey(key))
            throw PolicyError();
        if (entry.minimumBuild < 0)
            throw PolicyError();
        // A recommended build of 0 is accepted beside any minimum; otherwise it may not be lower.
        // With a minimum of 50, both 0 and 50 pass and 40 fails.
        if (entry.recommendedBuild < 0 || (entry.recommendedBuild != 0 && entry.recommendedBuild < entry.minimumBuild))
            throw PolicyError();
        // The limit counts UTF-8 bytes, not characters: an accented letter such as "é" takes two.
        if (entry.message.toUtf8().size() > kMaxMessageBytes)
            throw PolicyError();
        // Whoever is forced to update needs somewhere to go, so a minimum requires an address;
        // empty text fails here. Without a minimum the address may be empty, but one that is given
        // must still be acceptable.
        if (entry.minimumBuild != 0 && !acceptedUpdateURL(entry.updateURL, key))
            throw PolicyError();
        if (!entry.updateURL.isEmpty() && !acceptedUpdateURL(entry.updateURL, key))
            throw PolicyError();
    }
    return *this;
}

std::optional<QUrl> ClientPolicy::acceptedUpdateURL(const QString &text, const QString &platformKey)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    // QUrl decodes escapes, so "/%64ownload" would read as "/download". Comparing the path as
    // written refuses that spelling.
    const RawParts raw = rawParts(text);
    const qsizetype at = raw.authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = raw.authority.left(at);
        if (userInfo.contains(u':') || !userInfo.isEmpty())
            return std::nullopt;   // a user name, or any password (an empty one too)
    }
    // QUrl reports -1 when the address names no port; 443 is the https default written out.
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;
    if (url.hasFragment())
        return std::nullopt;
    // Lowered before the comparison, while the host settings are compared as they stand, so those
    // must be in lower case to match.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;   // never matches a host setting, not even an empty one
    const QString &path = raw.path;
    if (platformKey == QLatin1String("linux") || platformKey == QLatin1String("mac")) {
        if (host != websiteHost() || path != QLatin1String("/download"))
            return std::nullopt;
    } else if (platformKey == QLatin1String("ios_testflight")) {
        // "/join/" has six characters, so the size check demands at least one more after it.
        if (host != testFlightHost() || !path.startsWith(QLatin1String("/join/")) || path.size() <= 6)
            return std::nullopt;
    } else if (platformKey == QLatin1String("ios_app_store")) {
        if (host != appStoreHost() || !path.contains(QLatin1String("/app/")))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return url;
}

ClientPolicy ClientPolicy::fromJson(const QByteArray &bytes)
{
    try {
        JsonDocument document(bytes);
        return fromJson(document.root());
    } catch (const JsonError &) {
        throw PolicyError();
    }
}

ClientPolicy ClientPolicy::fromJson(const JsonNode &node)
{
    try {
        if (!node.isObject())
            throw PolicyError();
        ClientPolicy policy;
        policy.revision = requiredInteger(node, "revision");
        const JsonNode platforms = node["platforms"];
        if (!platforms.isObject())
            throw PolicyError();
        platforms.forEachMember([&](std::string_view key, const JsonNode &value) {
            if (!value.isObject())
                throw PolicyError();
            Platform entry;
            entry.minimumBuild = requiredInteger(value, "minimum_build");
            entry.recommendedBuild = requiredInteger(value, "recommended_build");
            entry.updateURL = requiredString(value, "update_url");
            entry.message = requiredString(value, "message");
            // The key is stored unchecked here; an unknown one is refused in validated().
            policy.platforms[QString::fromUtf8(key.data(), qsizetype(key.size()))] = std::move(entry);
        });
        const JsonNode features = node["disabled_features"];
        if (!features.isArray())
            throw PolicyError();
        features.forEach([&](const JsonNode &item) {
            if (!item.isString())
                throw PolicyError();
            const auto feature = incidentFeatureFromRawValue(item.string());
            // One unknown feature name rejects the whole policy rather than being skipped.
            if (!feature)
                throw PolicyError();
            policy.disabledFeatures.push_back(*feature);
        });
        return policy;
    } catch (const JsonError &) {
        throw PolicyError();
    }
}

// Uses the field names fromJson() requires, so the result can be read back.
nlohmann::ordered_json ClientPolicy::toJson() const
{
    nlohmann::ordered_json platformsJson = nlohmann::ordered_json::object();
    for (const auto &[key, entry] : platforms) {
        platformsJson[key.toStdString()] = {
            {"minimum_build", entry.minimumBuild},
            {"recommended_build", entry.recommendedBuild},
            {"update_url", entry.updateURL.toStdString()},
            {"message", entry.message.toStdString()},
        };
    }
    nlohmann::ordered_json features = nlohmann::ordered_json::array();
    for (IncidentFeature f : disabledFeatures)
        features.push_back(incidentFeatureRawValue(f).toStdString());
    return {{"revision", revision}, {"platforms", std::move(platformsJson)}, {"disabled_features", std::move(features)}};
}

namespace IncidentRequest {

// Decides which writes count as editing. The client-policy path is exempt only as an exact match,
// while auth and admin are exempt with everything beneath them.
bool isGoverned(const QString &path)
{
    return path.startsWith(QLatin1String("/api/")) && path != QLatin1String("/api/client-policy")
           && !path.startsWith(QLatin1String("/api/auth/")) && !path.startsWith(QLatin1String("/api/admin/"));
}

// One request can need several features: POST "/api/meetings" gives editing and capture, and POST
// "/api/meetings/7/chat" gives editing and AI. Reads give an empty set.
std::set<IncidentFeature> features(const QString &method, const QString &path)
{
    std::set<IncidentFeature> out;
    if (isReadMethod(method))
        return out;
    if (isGoverned(path))
        out.insert(IncidentFeature::Editing);
    if (method == QLatin1String("POST") && path == QLatin1String("/api/meetings"))
        out.insert(IncidentFeature::Capture);
    if (path.startsWith(QLatin1String("/api/uploads/")))
        out.insert(IncidentFeature::Uploads);
    // Matched at the end of the path, so these actions count as AI wherever they sit, not just
    // under "/api/ai/".
    static const char *const aiSuffixes[] = {"/chat", "/followup", "/elaborate", "/regenerate", "/retry"};
    bool ai = path.startsWith(QLatin1String("/api/ai/"));
    for (const char *suffix : aiSuffixes)
        ai = ai || path.endsWith(QLatin1String(suffix));
    if (ai)
        out.insert(IncidentFeature::AI);
    return out;
}

} // namespace IncidentRequest
} // namespace ostrel
