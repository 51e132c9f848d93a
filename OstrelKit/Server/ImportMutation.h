#pragma once

// One queued content import as the sync queue hands it to the transport. The transport sends
// `fields` (the import's JSON object) unchanged to the batch named by `batchID`; the queue keeps
// the import's staged assets with the operation itself.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace ostrel::server {

struct ImportMutation {
    QString scope;
    QString batchID;
    QString operationID;
    QByteArray fields;
    std::optional<QString> assetBatchID;
};

} // namespace ostrel::server
