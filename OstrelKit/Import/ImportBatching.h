#pragma once

// Cuts the selected items of an import into parts the service takes in one request (at most
// 1000 items, under 6,000,000 bytes of JSON), parents ahead of their children, each item stamped
// with the import's job, each part carrying the staged assets its bodies refer to.

#include "OstrelKit/Import/ImportCommand.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QSet>

#include <stdexcept>
#include <vector>

namespace ostrel {

struct ImportPart {
    QString id;
    ImportCommand command;
    std::vector<SyncOp::ImportAsset> assets;

    static ImportPart decode(const JsonNode &node);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const ImportPart &, const ImportPart &) = default;
};

namespace ImportBatching {

inline constexpr int maximumItems = 1000;
inline constexpr qint64 maximumBytes = 6'000'000;

class Failure : public std::runtime_error {
public:
    enum class Kind { itemTooLarge, invalidHierarchy };
    Failure(Kind kind, const QString &title = {});
    Kind kind;
    QString title;
    QString message;
};

// The note's key hash carried in `noteKeys`: SHA-256 of the key after its first ".zip/" (else
// after its first ".textpack/", else whole), 64 lower-case hex digits.
QString noteKeyHash(const QString &key);

std::vector<ImportPart> parts(const std::vector<ImportItem> &items, const QString &label, const QString &operationID,
                              const std::vector<SyncOp::ImportAsset> &assets, int maximumItems, qint64 maximumBytes,
                              const QSet<QString> &knownTaskKeys);

} // namespace ImportBatching
} // namespace ostrel
