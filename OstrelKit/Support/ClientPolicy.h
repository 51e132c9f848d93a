#pragma once

#include "OstrelKit/Support/ClientIdentity.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <cstdint>
#include <map>
#include "OstrelKit/Base/Json.h"
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace ostrel {

class JsonNode;

// A feature every client must stop using during an incident. Declared in wire order.
enum class IncidentFeature { Capture, Uploads, AI, Editing };

QString incidentFeatureRawValue(IncidentFeature feature);
std::optional<IncidentFeature> incidentFeatureFromRawValue(QStringView text);

// The service's client policy: lowest and recommended builds per client platform, and the
// features switched off for everyone.
struct ClientPolicy {
    struct Platform {
        std::int64_t minimumBuild = 0;       // "minimum_build"; 0: no minimum
        std::int64_t recommendedBuild = 0;   // "recommended_build"; 0: no recommendation
        QString updateURL;                   // "update_url"
        QString message;                     // "message", at most 1000 UTF-8 bytes

        friend bool operator==(const Platform &, const Platform &) = default;
    };

    // Thrown by decoding and validation; carries no detail on purpose.
    class PolicyError : public std::runtime_error {
    public:
        PolicyError() : std::runtime_error("invalid client policy") {}
    };

    std::int64_t revision = 0;
    std::map<QString, Platform> platforms;
    std::vector<IncidentFeature> disabledFeatures;   // "disabled_features"

    friend bool operator==(const ClientPolicy &, const ClientPolicy &) = default;

    const Platform *platform(const ClientIdentity &identity) const;
    bool requiresUpdate(const ClientIdentity &identity) const;
    // The same policy, or throws PolicyError.
    ClientPolicy validated() const;
    bool disables(IncidentFeature feature) const;

    static std::optional<QUrl> acceptedUpdateURL(const QString &text, const QString &platformKey);
    static bool isKnownPlatformKey(const QString &key);

    // JSON: all keys required, further keys ignored, an unknown feature fails the whole policy.
    // Throws PolicyError.
    static ClientPolicy fromJson(const QByteArray &bytes);
    static ClientPolicy fromJson(const JsonNode &node);
    nlohmann::ordered_json toJson() const;

    // The hosts the update-address rule accepts (deployment settings).
    static QString websiteHost();
    static QString testFlightHost();
    static QString appStoreHost();
};

// Which requests the client policy governs, and which features a request touches.
namespace IncidentRequest {
bool isGoverned(const QString &path);
std::set<IncidentFeature> features(const QString &method, const QString &path);
} // namespace IncidentRequest

} // namespace ostrel
