#include "OstrelKit/Server/ResponseDecoding.h"

#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

#include <QtCore/QFileInfo>

namespace ostrel::detail {

void reportDecodeFailure(std::exception_ptr error, const TransferReply *response, const std::source_location &where)
{
    const auto &telemetry = server::ServerNeighbours::current().telemetry;
    if (!telemetry)
        return;
    std::optional<QString> route;
    if (response && response->url.isValid())
        route = telemetry->routeTemplate(response->url);
    telemetry->report(server::FailureOperation::responseDecode, error, route,
                      QFileInfo(QString::fromUtf8(where.file_name())).fileName(), where.line());
}

} // namespace ostrel::detail
