#include "OstrelKit/Auth/AuthClient.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QCoreApplication>

namespace ostrel {

AuthClient &AuthClient::shared()
{
    static AuthClient *client = [] {
        auto transfer = std::make_shared<HttpTransfer>();
        Transport transport = [transfer](TransferRequest request, CancellationToken cancellation) {
            return transfer->send(std::move(request), std::move(cancellation));
        };
        return new AuthClient(std::make_shared<TokenStore::FileStorage>(TokenStore::FileStorage::standardPath()),
                              [] { return Date::now(); }, &UserDefaults::standard(), UserDefaults::standard(),
                              std::move(transport), AuthEnvironment::standard(), nullptr, QCoreApplication::instance());
    }();
    return *client;
}

} // namespace ostrel
