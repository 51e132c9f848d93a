#include "OstrelKit/Server/ResponseDecoding.h"

#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

#include <QtCore/QFileInfo>

namespace ostrel {

void reportDecodeFailure(std::exception_ptr error, const std::optional<QString> &route, const char *file, int line)
{
    const auto &telemetry = server::ServerNeighbours::current().telemetry;
    if (!telemetry)
        return;
    telemetry->report(server::FailureOperation::responseDecode, error, route,
                      QFileInfo(QString::fromUtf8(file)).fileName(), unsigned(line));
}

void detail::reportDecodeFailure(std::exception_ptr error, const TransferReply *response,
                                 const ostrel::SourceLocation &where)
{
    const auto &telemetry = server::ServerNeighbours::current().telemetry;
    if (!telemetry)
        return;
    std::optional<QString> route;
    if (response && response->url.isValid())
        route = telemetry->routeTemplate(response->url);
    ostrel::reportDecodeFailure(error, route, where.file_name(), int(where.line()));
}

} // namespace ostrel
