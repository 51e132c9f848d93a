#pragma once

#include "OstrelKit/Server/Neighbours/ProductTelemetry.h"

namespace ostrel {

// Product telemetry and failure reporting as the server client sees them. Every call goes
// through the program's telemetry front end, so its privacy filter and switches apply.
class SupportTelemetryBridge final : public server::ProductTelemetry {
public:
    std::uint64_t generation() const override;
    std::optional<QString> routeTemplate(const QUrl &url) const override;
    std::optional<server::FailureDetails> classify(std::exception_ptr error) const override;
    std::optional<QString> eventForRequest(const QString &method, const QString &route) const override;
    void capture(const QString &event, const QVariantMap &properties) override;
    bool flag(const QString &name, bool fallback) const override;
    bool analyticsRunning() const override;
    void captureException(const QString &domain, int code, const QVariantMap &properties) override;
    void report(server::FailureOperation operation, std::exception_ptr error, const std::optional<QString> &route,
                const QString &file, unsigned line) override;
};

} // namespace ostrel
