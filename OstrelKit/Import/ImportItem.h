#pragma once

// One note or task to import, already in Markdown. Read strictly: a required key that is missing,
// null or of another kind fails the item and whatever holds it.

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace ostrel {

struct ImportItem {
    QString id;
    QString key;
    QString kind;
    QString title;
    QString body;
    QStringList tags;
    std::optional<QString> list;
    std::optional<QString> parentKey;
    std::optional<QString> dueAt;
    std::optional<QString> doneAt;
    bool completed = false;
    std::int64_t priority = 0;
    std::map<QString, QString> sourceMetadata;

    // A new item with a fresh lower-case id and every other field at its default.
    static ImportItem make(const QString &key, const QString &kind, const QString &title, const QString &body);
    static ImportItem decode(const JsonNode &node);
    // Optional fields are written only when they hold a value.
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const ImportItem &, const ImportItem &) = default;
};

} // namespace ostrel
