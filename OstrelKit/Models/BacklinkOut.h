#pragma once

// One place in another note or meeting that links here.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <tuple>

namespace ostrel {

struct BacklinkOut {
    std::int64_t position = 0;
    QString snippet;
    QString sourceID;
    DocumentKind sourceKind;
    bool sourceLocked = false;
    QString title;
    Date updatedAt = Date::distantPast();
    QString updatedAtRaw;

    // "<kind>/<source id>#<position>": two links from one document at different places differ.
    QString id() const;
    QString identity() const { return id(); }
    static BacklinkOut decode(const JsonNode &node);
    auto wireFields() const
    {
        return std::tie(position, snippet, sourceID, sourceKind, sourceLocked, title, updatedAt, updatedAtRaw);
    }
};

OSTREL_WIRE_RECORD(BacklinkOut);

} // namespace ostrel
