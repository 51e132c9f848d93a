/*
 * Holds one session as a value: decode fills it, identity names it by its id, and wireFields lends
 * out all four members as references that last only as long as the record.
 */
#pragma once

// One signed-in session of the account. Read-only reply.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct SessionOut {
    // The distant past stands in until a real time is assigned.
    Date createdAt = Date::distantPast();
    QString deviceName;
    QString id;
    Date lastUsedAt = Date::distantPast();

    const QString &identity() const { return id; }
    static SessionOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(createdAt, deviceName, id, lastUsedAt); }
};

OSTREL_WIRE_RECORD(SessionOut);

} // namespace ostrel
