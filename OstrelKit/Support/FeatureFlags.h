#pragma once

#include <QtCore/QByteArray>
#include "OstrelKit/Base/Json.h"
#include <stdexcept>

namespace ostrel {

// The optional features the service offers this account ("/api/features"). Until an answer
// arrives, and after any failure, the conservative defaults hold.
struct FeatureFlags {
    bool inviteCodeRequired = true;   // "invite_code_required"
    bool orgs = false;                // "orgs"
    bool oauth = false;               // "oauth"
    bool providerCalendar = false;    // "provider_calendar"
    bool calendarWriteback = false;   // "calendar_writeback"
    bool followupEmail = false;       // "followup_email"

    static const FeatureFlags defaults;

    class DecodeError : public std::runtime_error {
    public:
        DecodeError() : std::runtime_error("feature flags are not a JSON object") {}
    };

    // Throws DecodeError only when the body is not a JSON object; a bad member takes its default.
    static FeatureFlags fromJson(const QByteArray &body);
    // All six keys, in declaration order.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const FeatureFlags &, const FeatureFlags &) = default;
};

} // namespace ostrel
