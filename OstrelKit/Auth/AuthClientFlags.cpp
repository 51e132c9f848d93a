// The service's feature flags, loaded through the authentication client's metadata request.
#include "OstrelKit/Auth/AuthClient.h"

#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Support/FeatureFlags.h"

namespace ostrel {

QCoro::Task<FeatureFlags> AuthClient::loadFeatureFlags(bool force)
{
    if (!force && m_featureFlags)
        co_return FeatureFlags(*m_featureFlags);
    const Uuid metadataID = m_metadataSessionID;
    const QUrl url(m_env.serverURL() + APIRoutes::features, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        co_return FeatureFlags::defaults;
    TransferRequest request;
    bool built = false;
    try {
        request = co_await metadataRequest(url);
        built = true;
    } catch (...) {
        // no request could be built: the default flags below
    }
    if (!built)
        co_return FeatureFlags::defaults;
    TransferReply reply;
    bool sent = false;
    try {
        reply = co_await send(std::move(request));
        sent = true;
    } catch (...) {
        // unreachable service: the default flags below, asked again next time
    }
    if (!sent || m_metadataSessionID != metadataID || reply.status != 200)
        co_return FeatureFlags::defaults;
    try {
        auto flags = std::make_shared<const FeatureFlags>(FeatureFlags::fromJson(reply.body));
        m_featureFlags = flags;
        co_return FeatureFlags(*flags);
    } catch (const std::exception &) {
        co_return FeatureFlags::defaults;
    }
}

FeatureFlags AuthClient::currentFeatureFlags() const
{
    return m_featureFlags ? *m_featureFlags : FeatureFlags::defaults;
}

} // namespace ostrel
