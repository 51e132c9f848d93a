/*
 * Holds one note revision as a plain value that decode builds from JSON and wireFields exposes as
 * a tuple of references.
 */
#pragma once

// A stored earlier version of a note.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace ostrel {

struct RevisionOut {
    // Optional, so a revision with no body text can be told from one whose body is empty.
    std::optional<QString> bodyMD;
    std::optional<std::int64_t> chars;
    Date createdAt = Date::distantPast();
    std::int64_t id = 0;
    bool noteLocked = false;
    QString title;

    std::int64_t identity() const { return id; }
    static RevisionOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(bodyMD, chars, createdAt, id, noteLocked, title); }
};

OSTREL_WIRE_RECORD(RevisionOut);

} // namespace ostrel
