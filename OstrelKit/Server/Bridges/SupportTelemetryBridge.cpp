/*
 * Translates between the server client's telemetry types and the program's own, and keeps no
 * state. Routes and event names come from fixed lookups, and an unknown one yields none. Events,
 * exceptions and failures are then handed to ProductTelemetry or its client, each after a check
 * that can drop them silently.
 */
#include "OstrelKit/Server/Bridges/SupportTelemetryBridge.h"

#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/ProductEvents.h"
#include "OstrelKit/Support/ProductTelemetry.h"

namespace ostrel {

namespace {

// The two enums are separate types, so a new operation needs a case here. The return after the
// switch covers values outside the enum.
ostrel::FailureOperation supportOperation(server::FailureOperation operation)
{
    switch (operation) {
    case server::FailureOperation::responseDecode: return ostrel::FailureOperation::responseDecode;
    }
    return ostrel::FailureOperation::responseDecode;
}

} // namespace

std::uint64_t SupportTelemetryBridge::generation() const { return ostrel::ProductTelemetry::scope(); }

std::optional<QString> SupportTelemetryBridge::routeTemplate(const QUrl &url) const
{
    return RouteTemplates::routeTemplate(url);
}

std::optional<server::FailureDetails> SupportTelemetryBridge::classify(std::exception_ptr error) const
{
    const auto details = FailureDetails::classify(error);
    if (!details)
        return std::nullopt;
    return server::FailureDetails{details->code, details->nativeCode};
}

// The event travels as its wire name, which capture() turns back into the closed enum.
std::optional<QString> SupportTelemetryBridge::eventForRequest(const QString &method, const QString &route) const
{
    if (const auto event = RouteTemplates::eventFor(method, route))
        return productEventWireName(*event);
    return std::nullopt;
}

void SupportTelemetryBridge::capture(const QString &event, const QVariantMap &properties)
{
    // Only the closed list of product events leaves the machine.
    if (const auto known = productEventFromWireName(event))
        ostrel::ProductTelemetry::track(*known, properties);
}

bool SupportTelemetryBridge::flag(const QString &name, bool fallback) const
{
    return ostrel::ProductTelemetry::isFeatureFlagEnabled(name, fallback);
}

// A client exists only while analytics run, which is why captureException() tests the pointer
// before using it.
bool SupportTelemetryBridge::analyticsRunning() const { return ostrel::ProductTelemetry::client() != nullptr; }

void SupportTelemetryBridge::captureException(const QString &domain, int code, const QVariantMap &properties)
{
    // The client's own hook passes every event through the privacy filter.
    if (AnalyticsClient *client = ostrel::ProductTelemetry::client())
        client->captureException(domain, code, properties);
}

// Drops the failure when reporting is off or when classify() gives none. A bare "Foo.cpp" is
// recorded as "OstrelKit/Foo.cpp", while a name containing a slash goes through sourceFileText.
void SupportTelemetryBridge::report(server::FailureOperation operation, std::exception_ptr error,
                                    const std::optional<QString> &route, const QString &file, unsigned line)
{
    FailureScope &scope = FailureScope::shared();
    if (!scope.isEnabled())
        return;
    const auto details = FailureDetails::classify(error);
    if (!details)
        return;
    // The server client lives in the kit; its places are named like every other kit file.
    const QString place = file.contains(u'/') ? FailureScope::sourceFileText(file.toUtf8().constData())
                                              : QStringLiteral("OstrelKit/") + file;
    ostrel::ProductTelemetry::recordFailure(supportOperation(operation), details->code, details->nativeCode, place, line,
                                    scope.scope(), route);
}

} // namespace ostrel
