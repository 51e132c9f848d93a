#pragma once

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>
#include <optional>
#include <string_view>

namespace ostrel {

// The service's timestamps: ISO-8601 internet date-time with a zone, with or without a fraction
// of a second ("2024-05-01T10:00:00Z", "2024-05-01T12:00:00.123456+02:00").
// The parser is our own and keeps no per-thread state, so it is safe on any thread.
class APIDate {
public:
    APIDate() = delete;

    // Absent for absent input and for any text that is not such a timestamp. The parsed date keeps
    // microseconds (further digits are rounded).
    static std::optional<Date> parse(const std::optional<QString> &text);
    static std::optional<Date> parse(const QString &text) { return parse(QStringView(text)); }
    static std::optional<Date> parse(QStringView text);
    static std::optional<Date> parse(std::string_view utf8);
};

// The form the client writes into bodies and caches: UTC, six fractional digits and "Z"
// ("2024-05-01T10:00:00.123457Z"). Empty for a date that cannot be written (not finite).
QString microsecondTimestamp(Date date);

} // namespace ostrel
