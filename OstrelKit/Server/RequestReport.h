#pragma once

#include "OstrelKit/Server/Neighbours/ProductTelemetry.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <optional>

namespace ostrel {

// The diagnostics of one request that has a route, handed to telemetry once it is over.
struct RequestReport {
    QString method;
    QString route;
    int status = 0;                 // 0: no HTTP answer
    double durationMS = 0;
    std::uint64_t generation = 0;   // the telemetry generation when the request started
    std::optional<server::FailureDetails> failure;
    std::optional<QString> responseFormat;
    std::optional<QString> requestID;

    // The property set telemetry receives.
    QVariantMap properties() const;
    // Sends the product event of a success, or reports a failure; nothing when telemetry changed
    // since the request started.
    void log() const;
};

} // namespace ostrel
