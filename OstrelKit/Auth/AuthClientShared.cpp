#include "OstrelKit/Auth/AuthClient.h"

#include "OstrelKit/Auth/CalendarRolloutAccount.h"
#include "OstrelKit/Auth/ProductTelemetryBridge.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtCore/QCoreApplication>

namespace ostrel {

std::function<std::optional<QString>()> CalendarRolloutAccount::account(QPointer<AuthClient> client)
{
    return [client]() -> std::optional<QString> {
        if (!client || !client->isSignedIn())
            return std::nullopt;
        return client->accountUserID();
    };
}

std::function<QCoro::Task<>()> CalendarRolloutAccount::refresh(QPointer<AuthClient> client)
{
    return [client]() -> QCoro::Task<> { return renew(client); };
}

QCoro::Task<> CalendarRolloutAccount::renew(QPointer<AuthClient> client)
{
    if (!client || !client->isSignedIn() || client->accountUserID())
        co_return;
    try {
        co_await client->validAccessToken();
    } catch (const std::exception &) {
        // best effort: the next authorised call renews the token again
    }
}

void CalendarRolloutAccount::installShared(AuthClient *client)
{
    CalendarRollout::setAccountSource(account(client), refresh(client));
}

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
        // Without it the rollout never knows the account and answers false at every check.
        CalendarRolloutAccount::installShared(c);
        return c;
    }();
    return *client;
}

} // namespace ostrel
