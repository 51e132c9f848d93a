#pragma once

// One guest of a connected calendar's event as the provider reports it, with its answer in one
// vocabulary for both providers the service relays.

#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <optional>

namespace ostrel {

struct CalendarEventAttendee {
    enum class Response { accepted, declined, tentative, pending, unknown };

    std::optional<QString> name;
    std::optional<QString> email;
    Response response = Response::unknown;

    CalendarEventAttendee() = default;
    // Trims both texts; a name of blanks only becomes empty, not absent.
    CalendarEventAttendee(std::optional<QString> name, std::optional<QString> email, Response response);

    // The provider's answer text, any letter case; absent or unknown words are `unknown`.
    static Response responseFromProvider(const std::optional<QString> &status);
    static std::optional<Response> responseFromRawValue(const QString &raw);
    static QString rawValue(Response response);

    // A provider attendee object: "displayName" before "name", "responseStatus" before
    // "response". Throws std::invalid_argument when one of those keys holds something else than
    // text.
    static CalendarEventAttendee fromProvider(const nlohmann::ordered_json &object);

    // How lists show the guest: the name, else the e-mail, else nothing.
    QString label() const;

    friend bool operator==(const CalendarEventAttendee &, const CalendarEventAttendee &) = default;
};

} // namespace ostrel
