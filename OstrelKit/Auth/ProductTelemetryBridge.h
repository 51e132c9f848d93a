#pragma once

#include "OstrelKit/Auth/AuthTelemetry.h"

namespace ostrel {

// The authentication client's telemetry through the program's product telemetry: events pass its
// privacy filter, requests are named by route templates, failures by their closed codes.
class ProductTelemetryBridge final : public AuthTelemetry {
public:
    std::uint64_t scope() const override;
    std::optional<QString> routeTemplate(const QUrl &url) const override;
    std::optional<QString> eventFor(const QString &method, const QString &route) const override;
    std::optional<Classified> classify(std::exception_ptr failure) const override;
    bool isFeatureFlagEnabled(const QString &flag, bool fallback) const override;
    void record(const QString &event, const QVariantMap &properties) override;
    void reportException(const QString &domain, std::int64_t code, const QVariantMap &properties) override;
    void identify(const QString &userID) override;
    void signedOut() override;

    // Sends the session store's and Keychain's failure reports to the failure reporting.
    static void installFailureReporting();
};

} // namespace ostrel
