/*
 * Reads, checks and writes a cited source: a piece of text with its place in a transcript,
 * summary, note or task. decode only fills the record; isValid holds the rules on ids, ranges,
 * hashes and kind, and requestBody, verified and transcriptTurnIndex all call it before going
 * further. requestBody writes the part that identifies a source, and verified accepts a reply only
 * if it equals the source that was sent. transcriptTurnIndex links a citation to a turn of a given
 * transcript by index and hash.
 */
#include "OstrelKit/Models/SeriesSource.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/ChatChecks.h"
#include "OstrelKit/Models/DigestText.h"
#include "OstrelKit/Models/TranscriptTurn.h"
#include "OstrelKit/Models/WireRead.h"

#include <QtCore/QCryptographicHash>

namespace ostrel {

namespace {

constexpr std::int64_t kMaxEndChar = 100000;
constexpr std::int64_t kMaxSpan = 1200;
constexpr std::int64_t kMaxTitleScalars = 240;

// The dereference at the end relies on node.fail not returning, so an unknown kind must leave
// through it as an error.
SeriesSource::Kind decodeKind(const JsonNode &node)
{
    wire::requirePresent(node);
    const auto kind = SeriesSource::kind(node.string());
    if (!kind)
        node.fail(QStringLiteral("unknown source kind"));
    return *kind;
}

} // namespace

std::optional<Date> parseISODate(const QString &text)
{
    return APIDate::parse(text);
}

QString SeriesSource::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::transcript: return QStringLiteral("transcript");
    case Kind::summary: return QStringLiteral("summary");
    case Kind::personalNote: return QStringLiteral("personal_note");
    case Kind::task: return QStringLiteral("task");
    }
    return {};
}

std::optional<SeriesSource::Kind> SeriesSource::kind(const QString &text)
{
    // Looks the text up through rawValue, so the spellings live in one place. The match is exact:
    // "Summary" gives nullopt. A new Kind must be added to this list as well, or its text will not
    // be recognised.
    for (const Kind k : {Kind::transcript, Kind::summary, Kind::personalNote, Kind::task}) {
        if (rawValue(k) == text)
            return k;
    }
    return std::nullopt;
}

SeriesSource::Location SeriesSource::Location::decode(const JsonNode &node)
{
    Location r;
    wire::readObject(node,
                     wire::required("start_char", r.startChar),
                     wire::required("end_char", r.endChar),
                     wire::field("turn_index", r.turnIndex));
    return r;
}

wire::OrderedJson SeriesSource::Location::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "start_char", startChar);
    wire::put(o, "end_char", endChar);
    wire::put(o, "turn_index", turnIndex);
    return o;
}

wire::OrderedJson SeriesSource::Request::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "meeting_id", meeting_id);
    wire::put(o, "source_id", source_id);
    wire::put(o, "source_kind", SeriesSource::rawValue(source_kind));
    wire::put(o, "location", location);
    wire::put(o, "version", version);
    return o;
}

SeriesSource SeriesSource::decode(const JsonNode &node)
{
    SeriesSource r;
    wire::readObject(node,
                     wire::required("meeting_id", r.meetingID),
                     wire::required("meeting_title", r.meetingTitle),
                     wire::required("started_at", r.startedAt),
                     wire::custom("source_kind", [&](const JsonNode &value) { r.sourceKind = decodeKind(value); }),
                     wire::required("source_id", r.sourceID),
                     wire::required("location", r.location),
                     wire::required("version", r.version),
                     wire::required("text", r.text),
                     wire::field("turn_text_sha256", r.turnTextSHA256));
    return r;
}

wire::OrderedJson SeriesSource::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "meeting_id", meetingID);
    wire::put(o, "meeting_title", meetingTitle);
    wire::put(o, "started_at", startedAt);
    wire::put(o, "source_kind", rawValue(sourceKind));
    wire::put(o, "source_id", sourceID);
    wire::put(o, "location", location);
    wire::put(o, "version", version);
    wire::put(o, "text", text);
    wire::put(o, "turn_text_sha256", turnTextSHA256);
    return o;
}

bool SeriesSource::isValid() const
{
    if (!chat::isUuid(meetingID) || !chat::isUuid(sourceID))
        return false;
    if (!parseISODate(startedAt))
        return false;
    const std::int64_t start = location.startChar, end = location.endChar;
    // The range test comes first, so the subtraction runs only on values from 0 to 100000 and
    // cannot overflow. Start 500 with end 1700 passes with a span of 1200; end 1701 fails.
    if (!(0 <= start && start < end && end <= kMaxEndChar) || end - start > kMaxSpan)
        return false;
    // The text must fill the range exactly: start 10 and end 15 need a count of five.
    // QString::size() would not do, as it counts UTF-16 units.
    if (chat::scalarCount(text) != end - start)
        return false;
    if (!isSHA256Hex(version))
        return false;
    if (chat::scalarCount(meetingTitle) > kMaxTitleScalars)
        return false;
    // Except for tasks, the source id must be the meeting's own id; a task may have a different
    // one.
    if (sourceKind != Kind::task && !chat::sameUuid(sourceID, meetingID))
        return false;
    // A transcript source needs a turn index of zero or more and may carry a hash; the other kinds
    // must have neither.
    if (sourceKind == Kind::transcript)
        return location.turnIndex && *location.turnIndex >= 0 && (!turnTextSHA256 || isSHA256Hex(*turnTextSHA256));
    return !location.turnIndex && !turnTextSHA256;
}

std::optional<std::int64_t> SeriesSource::transcriptTurnIndex(const QString &transcript) const
{
    // isValid lets a transcript source go without a hash, but here the hash is needed to confirm
    // that the turn found is the cited one.
    if (!isValid() || sourceKind != Kind::transcript || !turnTextSHA256)
        return std::nullopt;
    const auto turns = TranscriptTurn::parse(transcript);
    const auto turn = TranscriptTurn::find(turns, location.turnIndex, std::nullopt);
    if (!turn)
        return std::nullopt;
    // Hashes the UTF-8 form of the turn's text, not the cited excerpt. If that turn was edited,
    // the digest differs and there is no result, even though the index still exists.
    const QByteArray digest = QCryptographicHash::hash(turn->text.toUtf8(), QCryptographicHash::Sha256);
    if (hexString(digest).join(QString()) != *turnTextSHA256)
        return std::nullopt;
    return turn->id;
}

QByteArray SeriesSource::requestBody() const
{
    if (!isValid())
        throw URLError(URLError::cannotParseResponse);
    // Filled by position: the two ids are both strings, so swapping them would still compile.
    // Title, start time, text and turn hash are left out of the request.
    const Request request{meetingID, sourceID, sourceKind, location, version};
    return QByteArray::fromStdString(request.toJson().dump());
}

SeriesSource SeriesSource::verified(const QByteArray &reply, const SeriesSource &sent)
{
    try {
        const SeriesSource source = decodeWire<SeriesSource>(reply);
        // A well-formed reply is not enough: one that describes another source is rejected too.
        if (!source.isValid() || !(source == sent))
            throw URLError(URLError::cannotParseResponse);
        return source;
    } catch (const JsonError &) {
        throw URLError(URLError::cannotParseResponse);
    }
}
OSTREL_WIRE_RECORD_DEFINE(SeriesSource::Location)
OSTREL_WIRE_RECORD_DEFINE(SeriesSource)

} // namespace ostrel
