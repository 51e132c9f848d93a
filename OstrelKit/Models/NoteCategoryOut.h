/*
 * Declares a plain record that decode() fills from JSON and wireFields() exposes as a tuple of
 * references to its members.
 */
#pragma once

// A category that notes are filed under.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <tuple>

namespace ostrel {

struct NoteCategoryOut {
    // Both dates start at Date::distantPast(), so a default record has a defined date, not an
    // absent one.
    Date createdAt = Date::distantPast();
    bool deleted = false;
    QString id;
    QString key;
    QString name;
    std::int64_t noteCount = 0;
    Date updatedAt = Date::distantPast();
    QString updatedAtRaw;

    const QString &identity() const { return id; }
    static NoteCategoryOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(createdAt, deleted, id, key, name, noteCount, updatedAt, updatedAtRaw); }
};

OSTREL_WIRE_RECORD(NoteCategoryOut);

} // namespace ostrel
