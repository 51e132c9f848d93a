#pragma once

// The answers of the import and import-source endpoints. Read strictly: a required key that is
// missing, null or of another kind fails the answer; keys nobody names are ignored.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Import/ImportCandidate.h"
#include "OstrelKit/Import/ImportReceipt.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

struct ImportHistory {
    std::int64_t version = 0;
    std::vector<ImportReceipt> batches;
    std::optional<bool> supportsBatching;

    static ImportHistory decode(const JsonNode &node);
};

struct ImportProvenance {
    std::vector<ImportReceipt::Entry> items;

    static ImportProvenance decode(const JsonNode &node);
    // {"items": [...]} with the entries' wire keys, as the service sends it.
    QByteArray encode() const;
};

struct ImportSourceStart {
    QString id;
    QString authorizeURL;
    QString state;

    static ImportSourceStart decode(const JsonNode &node);
};

struct ImportSourceContainer {
    QString id;
    QString title;
    QString context;
    QString kind;

    static ImportSourceContainer decode(const JsonNode &node);
    friend bool operator==(const ImportSourceContainer &, const ImportSourceContainer &) = default;
};

struct ImportSourceContainers {
    std::vector<ImportSourceContainer> containers;

    static ImportSourceContainers decode(const JsonNode &node);
};

struct ImportSourceContent {
    QString label;
    std::vector<ImportCandidate> candidates;

    static ImportSourceContent decode(const JsonNode &node);
};

} // namespace ostrel
