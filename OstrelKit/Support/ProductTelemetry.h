#pragma once

#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/ProductEvents.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class AnalyticsClient;
class UserDefaults;

// The one front end through which the program talks to product analytics. Main thread only.
// Telemetry runs only in release and development builds with an accepted token and host and
// once the user has chosen it; otherwise there is no client and every call does nothing.
namespace ProductTelemetry {

inline constexpr auto kOptOutKey = "productTelemetryOptOut";
inline constexpr auto kErrorReportingFlag = "ostrel-client-error-reporting";

// What telemetry needs to know of the signed-in account (installed by the authentication client).
struct AccountSource {
    std::function<bool()> isSignedIn;
    std::function<std::optional<QString>()> accountUserID;
};
void setAccountSource(AccountSource source);

void configure();
void reconfigure();
void track(ProductEvent event, const QVariantMap &properties = {});
void identify(const QString &userID);
void signedOut();
void suspendForPurge();
void setEnabled(bool enabled);
// Whether the person chose to share usage data: off until they say so (no stored choice is off).
bool isEnabledByUser();
bool isFeatureFlagEnabled(const QString &flag, bool fallback);
QString featureFlagValue(const QString &flag, const QString &fallback);
QCoro::Task<bool> calendarRolloutEnabled();
void recordFailure(FailureOperation operation, const QString &code, std::optional<std::int64_t> nativeCode,
                   const QString &file, std::uint32_t line, std::uint64_t scope, const std::optional<QString> &route);
void reportCalendarSyncTimeout();
void reportSignInProviderDiscoveryFailure();
void flush();
bool isConfigured();
// The product event a successful request stands for.
inline std::optional<ProductEvent> event(const QString &method, const QString &route) { return RouteTemplates::eventFor(method, route); }
AnalyticsClient *client();
std::uint64_t scope();
std::optional<QString> identifiedUserID();

// The environment of a bundle identifier: "production", "dev", or nullopt (no telemetry).
std::optional<QString> environmentFor(const QString &bundleIdentifier);
// The accepted project token and host of the information keys, or nullopt.
std::optional<QString> acceptedProjectToken(const std::optional<QVariant> &value);
std::optional<QUrl> acceptedHost(const std::optional<QVariant> &value);
// The fixed prefix of every project token of our analytics service.
inline constexpr auto kProjectTokenPrefix = "otk_";

// Tests: a transport for the client, the continuous clock in milliseconds, and a full reset of
// the process-wide state.
struct TestHooks {
    std::function<std::int64_t()> nowMs;
    UserDefaults *defaults = nullptr;
};
void setTestHooks(TestHooks hooks);
void resetForTesting();

} // namespace ProductTelemetry
} // namespace ostrel
