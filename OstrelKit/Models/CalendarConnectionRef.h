#pragma once

// A connected calendar account in short form: inside a calendar source, and in the
// current user's list of connections. The two share fields, keys and reading.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct CalendarConnectionRef {
    QString email;
    std::int64_t id = 0;
    OAuthProvider provider;
    ConnectionState status;

    std::int64_t identity() const { return id; }
    static CalendarConnectionRef decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, id, provider, status); }
};

struct AccountConnectionRef {
    QString email;
    std::int64_t id = 0;
    OAuthProvider provider;
    ConnectionState status;

    std::int64_t identity() const { return id; }
    static AccountConnectionRef decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, id, provider, status); }
};

OSTREL_WIRE_RECORD(CalendarConnectionRef);
OSTREL_WIRE_RECORD(AccountConnectionRef);

} // namespace ostrel
