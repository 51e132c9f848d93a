#pragma once

// Small helpers the hub's entry points share.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QUuid>
#include "OstrelKit/Base/Json.h"

namespace ostrel::opHubSupport {

// A new identifier as the service keeps them: a random UUID, lower case.
inline QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// A record the fold built locally, read the way the service's answer is read.
template <typename Record> Record decodeRow(const nlohmann::ordered_json &row)
{
    const JsonDocument document(QByteArray::fromStdString(row.dump()));
    return Record::decode(document.root());
}

// No transport yet counts as no connection: the change is kept for later.
inline const SyncTransport &requireTransport(const OpHub &hub)
{
    const SyncTransport *transport = hub.transport();
    if (!transport)
        throw ServerError::connectivity(nullptr, QStringLiteral("The service is not available"));
    return *transport;
}

} // namespace ostrel::opHubSupport
