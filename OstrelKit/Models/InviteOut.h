/*
 * Holds one invitation as plain data, identified by its code, since it carries no separate id.
 */
#pragma once

// One invitation code.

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

struct InviteOut {
    QString code;
    Date createdAt = Date::distantPast();
    std::optional<QString> emailStatus;
    // Absent means no expiry date was read, whereas createdAt is not optional and starts at
    // Date::distantPast.
    std::optional<Date> expiresAt;
    std::optional<QString> recipientEmail;
    bool used = false;
    std::optional<QString> usedBy;

    // Returns a reference into the record, valid only while the record lives and code is
    // unchanged.
    const QString &identity() const { return code; }
    static InviteOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(code, createdAt, emailStatus, expiresAt, recipientEmail, used, usedBy); }
};

OSTREL_WIRE_RECORD(InviteOut);

} // namespace ostrel
