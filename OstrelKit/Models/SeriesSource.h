#pragma once

// One excerpt cited by a series answer, and the reply of the series source check. Read
// strictly, written for the check request and for the local chat archive.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace ostrel {

// An internet date-time with or without fractional seconds; absent otherwise.
std::optional<Date> parseISODate(const QString &text);

struct SeriesSource {
    // The document an excerpt comes from; a closed set (unlike the open SeriesSourceKind).
    enum class Kind {
        transcript,
        summary,
        personalNote,
        task,
    };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kind(const QString &rawValue);

    // Offsets in Unicode scalars.
    struct Location {
        std::int64_t startChar = 0;
        std::int64_t endChar = 0;
        std::optional<std::int64_t> turnIndex;  // transcript excerpts: the cited turn's id

        static Location decode(const JsonNode &node);
        wire::OrderedJson toJson() const;
        auto wireFields() const { return std::tie(startChar, endChar, turnIndex); }
    };

    // The body of the series source check: the identity of a source without its content.
    struct Request {
        QString meeting_id;
        QString source_id;
        Kind source_kind = Kind::transcript;
        Location location;
        QString version;

        wire::OrderedJson toJson() const;
    };

    QString meetingID;
    QString meetingTitle;
    QString startedAt;  // ISO-8601 text, read with parseISODate when needed
    Kind sourceKind = Kind::transcript;
    QString sourceID;
    Location location;
    QString version;  // 64 hexadecimal digits
    QString text;
    std::optional<QString> turnTextSHA256;

    bool isValid() const;
    // The id of the cited transcript turn, when the turn still holds exactly the cited text.
    std::optional<std::int64_t> transcriptTurnIndex(const QString &transcript) const;
    // Throws URLError(cannotParseResponse) for a source that is not valid.
    QByteArray requestBody() const;
    // The check's reply, accepted only when valid and equal to the source sent; throws
    // URLError(cannotParseResponse) otherwise.
    static SeriesSource verified(const QByteArray &reply, const SeriesSource &sent);

    static SeriesSource decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
    auto wireFields() const
    {
        return std::tie(meetingID, meetingTitle, startedAt, sourceKind, sourceID, location, version, text, turnTextSHA256);
    }
};

OSTREL_WIRE_RECORD(SeriesSource::Location);
OSTREL_WIRE_RECORD(SeriesSource);

} // namespace ostrel
