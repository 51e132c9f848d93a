#include "OstrelKit/Models/AuthReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

AuthorizeStart AuthorizeStart::decode(const JsonNode &node)
{
    AuthorizeStart r;
    wire::readObject(node,
                     wire::field("authorize_url", r.authorizeURL),
                     wire::field("expires_in", r.expiresIn),
                     wire::field("state", r.state));
    return r;
}

TokenPair TokenPair::decode(const JsonNode &node)
{
    TokenPair r;
    wire::readObject(node,
                     wire::field("access_token", r.accessToken),
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("refresh_token", r.refreshToken),
                     wire::field("user_id", r.userID));
    return r;
}

SignupAccepted SignupAccepted::decode(const JsonNode &node)
{
    SignupAccepted r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("emailed", r.emailed),
                     wire::field("status", r.status));
    return r;
}

OAuthProviders OAuthProviders::decode(const JsonNode &node)
{
    OAuthProviders r;
    wire::readObject(node,
                     wire::field("google", r.google),
                     wire::field("microsoft", r.microsoft));
    return r;
}

ProviderButtons ProviderButtons::decode(const JsonNode &node)
{
    ProviderButtons r;
    wire::readObject(node,
                     wire::field("google", r.google),
                     wire::field("microsoft", r.microsoft));
    return r;
}

Ok Ok::decode(const JsonNode &node)
{
    Ok r;
    wire::readObject(node,
                     wire::field("ok", r.ok));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(AuthorizeStart)
OSTREL_WIRE_RECORD_DEFINE(TokenPair)
OSTREL_WIRE_RECORD_DEFINE(SignupAccepted)
OSTREL_WIRE_RECORD_DEFINE(OAuthProviders)
OSTREL_WIRE_RECORD_DEFINE(ProviderButtons)
OSTREL_WIRE_RECORD_DEFINE(Ok)

} // namespace ostrel
