#include "OstrelKit/Auth/AuthClient.h"

#include "OstrelKit/Auth/ProductTelemetryBridge.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtCore/QCoreApplication>

namespace ostrel {

AuthClient &AuthClient::shared()
{
    static AuthClient *client = [] {
        auto transfer = std::make_shared<HttpTransfer>();
        Transport transport = [transfer](TransferRequest request, CancellationToken cancellation) {
            return transfer->send(std::move(request), std::move(cancellation));
        };
        static ProductTelemetryBridge telemetry;
        ProductTelemetryBridge::installFailureReporting();
        auto *c = new AuthClient(std::make_shared<TokenStore::FileStorage>(TokenStore::FileStorage::standardPath()),
                                 [] { return Date::now(); }, &UserDefaults::standard(), UserDefaults::standard(),
                                 std::move(transport), AuthEnvironment::standard(), &telemetry,
                                 QCoreApplication::instance());
        ProductTelemetry::setAccountSource({[c] { return c->isSignedIn(); }, [c] { return c->accountUserID(); }});
        return c;
    }();
    return *client;
}

} // namespace ostrel
