#include "OstrelKit/Models/AuthReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

AuthorizeStart AuthorizeStart::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AuthorizeStart r;
    readField(node["authorize_url"], r.authorizeURL);
    readField(node["expires_in"], r.expiresIn);
    readField(node["state"], r.state);
    return r;
}

TokenPair TokenPair::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TokenPair r;
    readField(node["access_token"], r.accessToken);
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["refresh_token"], r.refreshToken);
    readField(node["user_id"], r.userID);
    return r;
}

SignupAccepted SignupAccepted::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SignupAccepted r;
    readField(node["email"], r.email);
    readField(node["emailed"], r.emailed);
    readField(node["status"], r.status);
    return r;
}

OAuthProviders OAuthProviders::decode(const JsonNode &node)
{
    wire::requireObject(node);
    OAuthProviders r;
    readField(node["google"], r.google);
    readField(node["microsoft"], r.microsoft);
    return r;
}

ProviderButtons ProviderButtons::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ProviderButtons r;
    readField(node["google"], r.google);
    readField(node["microsoft"], r.microsoft);
    return r;
}

Ok Ok::decode(const JsonNode &node)
{
    wire::requireObject(node);
    Ok r;
    readField(node["ok"], r.ok);
    return r;
}

} // namespace ostrel
