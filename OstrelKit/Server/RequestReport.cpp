#include "OstrelKit/Server/RequestReport.h"

#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

namespace ostrel {

QVariantMap RequestReport::properties() const
{
    QVariantMap p;
    p.insert(QStringLiteral("method"), method);
    p.insert(QStringLiteral("route"), route);
    p.insert(QStringLiteral("status_code"), status);
    p.insert(QStringLiteral("duration_ms"), durationMS);
    if (status == 0 || status >= 400) {
        QString code;
        if (failure)
            code = failure->code;
        else if (status == 429)
            code = QStringLiteral("http_throttled");
        else if (status >= 500)
            code = QStringLiteral("http_server");
        else
            code = QStringLiteral("http_rejected");
        p.insert(QStringLiteral("failure_code"), code);
    }
    if (failure && failure->nativeCode)
        p.insert(QStringLiteral("native_error_code"), qint64(*failure->nativeCode));
    if (responseFormat)
        p.insert(QStringLiteral("response_format"), *responseFormat);
    if (requestID)
        p.insert(QStringLiteral("request_id"), *requestID);
    return p;
}

void RequestReport::log() const
{
    const auto &telemetry = server::ServerNeighbours::current().telemetry;
    if (!telemetry || generation != telemetry->generation())
        return;
    const QVariantMap props = properties();
    bool reportFailure = false;
    if (status >= 200 && status <= 299) {
        if (const auto event = telemetry->eventForRequest(method, route))
            telemetry->capture(*event, props);
        return;
    }
    if (status >= 500 || status == 429 || status == 0)
        reportFailure = true;
    else if (status >= 400)
        reportFailure = route.startsWith(QLatin1String("/api/connections")) || route.startsWith(QLatin1String("/api/calendar/"));
    if (!reportFailure)
        return;
    telemetry->capture(QStringLiteral("request_failed"), props);
    if (telemetry->flag(QStringLiteral("ostrel-client-error-reporting"), true) && telemetry->analyticsRunning())
        telemetry->captureException(QStringLiteral("OstrelRequestError"), status, props);
}

} // namespace ostrel
