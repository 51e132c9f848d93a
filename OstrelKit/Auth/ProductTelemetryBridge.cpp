/*
 * Hands the authentication side's telemetry calls to the program-wide telemetry and translates
 * between their types. Events travel between the two as wire names: eventFor() turns a request
 * into a name, and record() turns a name back into a known event before tracking it. The bridge
 * keeps no state of its own.
 */
#include "OstrelKit/Auth/ProductTelemetryBridge.h"

#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/ProductEvents.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <stdexcept>

namespace ostrel {

std::uint64_t ProductTelemetryBridge::scope() const { return ProductTelemetry::scope(); }

std::optional<QString> ProductTelemetryBridge::routeTemplate(const QUrl &url) const
{
    return RouteTemplates::routeTemplate(url);
}

std::optional<QString> ProductTelemetryBridge::eventFor(const QString &method, const QString &route) const
{
    const auto event = RouteTemplates::eventFor(method, route);
    return event ? std::optional<QString>(productEventWireName(*event)) : std::nullopt;
}

std::optional<AuthTelemetry::Classified> ProductTelemetryBridge::classify(std::exception_ptr failure) const
{
    // A failure without details stays unclassified, so the caller gets nothing instead of an
    // invented code.
    const auto details = FailureDetails::classify(failure);
    if (!details)
        return std::nullopt;
    return Classified{details->code, details->nativeCode};
}

bool ProductTelemetryBridge::isFeatureFlagEnabled(const QString &flag, bool fallback) const
{
    return ProductTelemetry::isFeatureFlagEnabled(flag, fallback);
}

void ProductTelemetryBridge::record(const QString &event, const QVariantMap &properties)
{
    // A name that matches no product event is dropped without a word, so a new event has to be
    // known there first.
    if (const auto known = productEventFromWireName(event))
        ProductTelemetry::track(*known, properties);
}

void ProductTelemetryBridge::reportException(const QString &domain, std::int64_t code, const QVariantMap &properties)
{
    // With no analytics client the report is dropped.
    if (AnalyticsClient *client = ProductTelemetry::client())
        client->captureException(domain, code, properties);
}

void ProductTelemetryBridge::identify(const QString &userID) { ProductTelemetry::identify(userID); }
void ProductTelemetryBridge::signedOut() { ProductTelemetry::signedOut(); }

void ProductTelemetryBridge::installFailureReporting()
{
    // Each operation other than TokenRead is reported as a write, so a new kind needs its own case
    // here.
    setAuthFailureSink([](const AuthFailure &failure) {
        const FailureOperation operation = failure.operation == AuthFailureOperation::TokenRead ? FailureOperation::tokenRead
                                                                                                 : FailureOperation::tokenWrite;
        // The sink receives plain text, while report() is given an exception, so the text is
        // wrapped in one.
        const std::runtime_error error(failure.error.toStdString());
        FailureScope::shared().report(operation, error,
                                      failure.route.isEmpty() ? std::nullopt : std::optional<QString>(failure.route));
    });
}

} // namespace ostrel
