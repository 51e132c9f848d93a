#pragma once

// Replies of the sign-in flows. TokenPair carries credentials: never log or persist it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct AuthorizeStart {
    QString authorizeURL;
    std::int64_t expiresIn = 0;
    QString state;

    static AuthorizeStart decode(const JsonNode &node);
    auto wireFields() const { return std::tie(authorizeURL, expiresIn, state); }
};

// Credentials that exist only at run time.
struct TokenPair {
    QString accessToken;
    QString displayName;
    QString email;
    QString refreshToken;
    QString userID;

    static TokenPair decode(const JsonNode &node);
    auto wireFields() const { return std::tie(accessToken, displayName, email, refreshToken, userID); }
};

struct SignupAccepted {
    QString email;
    bool emailed = false;
    QString status;

    static SignupAccepted decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, emailed, status); }
};

struct OAuthProviders {
    bool google = false;
    bool microsoft = false;

    static OAuthProviders decode(const JsonNode &node);
    auto wireFields() const { return std::tie(google, microsoft); }
};

struct ProviderButtons {
    bool google = false;
    bool microsoft = false;

    static ProviderButtons decode(const JsonNode &node);
    auto wireFields() const { return std::tie(google, microsoft); }
};

struct Ok {
    bool ok = false;

    static Ok decode(const JsonNode &node);
    auto wireFields() const { return std::tie(ok); }
};

OSTREL_WIRE_RECORD(AuthorizeStart);
OSTREL_WIRE_RECORD(TokenPair);
OSTREL_WIRE_RECORD(SignupAccepted);
OSTREL_WIRE_RECORD(OAuthProviders);
OSTREL_WIRE_RECORD(ProviderButtons);
OSTREL_WIRE_RECORD(Ok);

} // namespace ostrel
