#pragma once

// The request that asks the service to import a list of items (one per batch), or to cancel the
// batches still queued ("cancel", no items).

#include "OstrelKit/Import/ImportItem.h"

#include <vector>

namespace ostrel {

struct ImportCommand {
    QString operationID;
    QString action;
    QString label;
    std::vector<ImportItem> items;
    std::optional<std::map<QString, QString>> noteKeys;

    // A fresh lower-case operation id, no note keys.
    static ImportCommand make(const QString &action, const QString &label, std::vector<ImportItem> items);

    static ImportCommand decode(const JsonNode &node);
    nlohmann::ordered_json toJson() const;
    // Compact JSON, the form sent and the form import batching measures.
    QByteArray encode() const;
    friend bool operator==(const ImportCommand &, const ImportCommand &) = default;
};

} // namespace ostrel
