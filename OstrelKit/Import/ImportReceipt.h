#pragma once

// The service's account of one import batch: its state, one entry per item and optional counts.
// Dates stay the texts the service sent. Read strictly, like the other import records.

#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

struct ImportReceipt {
    struct Entry {
        QString id;
        QString key;
        QString kind;
        QString state;
        std::optional<QString> title;
        std::optional<std::map<QString, QString>> sourceMetadata;
        std::optional<QString> currentTitle;
        std::optional<bool> currentAvailable;
        std::optional<bool> currentArchived;
        std::optional<std::int64_t> currentListID;

        static Entry decode(const JsonNode &node);
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    QString id;
    QString label;
    QString state;
    std::vector<Entry> items;
    QString createdAt;
    std::optional<std::map<QString, std::int64_t>> counts;

    static ImportReceipt decode(const JsonNode &node);
    // Entries in that state (and of that kind): from `counts` when the service sent them, else
    // counted from the entries.
    std::int64_t count(const QString &state, const std::optional<QString> &kind = std::nullopt) const;
    // The whole receipt as JSON under the service's keys, as `decode` reads it back.
    QByteArray encode() const;
    friend bool operator==(const ImportReceipt &, const ImportReceipt &) = default;
};

} // namespace ostrel
