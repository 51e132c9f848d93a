/*
 * Turns JSON reply bodies about a live session into plain records, and gives the session's errors
 * their user text and report codes. A top-level decode parses the bytes with parseObject, then
 * takes each key through the typed field helpers, which all rest on required(). Nested records
 * receive an already parsed value and a path prefix, so a failure deep inside an array still names
 * its spot. The first bad key throws, so a caller never receives a half-filled record. The
 * functions share no mutable state.
 */
#include "OstrelKit/Meetings/LiveMeetingRecords.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::live {
namespace {

using Json = nlohmann::json;

Json parseObject(const QByteArray &body)
{
    // With exceptions turned off, the parser hands back a discarded value for malformed text, so
    // broken JSON and a top-level array or number all end in the same LiveDecodeError.
    Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw LiveDecodeError("(document)");
    return json;
}

// The returned reference points into `object`, so the parsed document must outlive it. The key is
// appended to the path as it stands: "gaps[2]." and "reason" give "gaps[2].reason" in the error,
// while top-level callers pass an empty path.
const Json &required(const Json &object, const char *key, const std::string &path)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw LiveDecodeError(path + key);
    return *it;
}

std::int64_t int64Field(const Json &object, const char *key, const std::string &path)
{
    const Json &value = required(object, key, path);
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(value.get<std::uint64_t>());
    // A whole number written with a decimal point still fits an integer field; a fraction does not.
    if (value.is_number_float()) {
        // The upper bound is exclusive because 9223372036854775808.0 is 2^63, one more than the
        // largest int64, which itself has no exact double. Casting a value outside the range would
        // be undefined. So 48000.0 becomes 48000, while 48000.5 and 1e19 throw.
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return std::int64_t(number);
    }
    throw LiveDecodeError(path + key);
}

std::uint32_t uint32Field(const Json &object, const char *key, const std::string &path)
{
    // Read as 64 bits first so that the range can be checked before narrowing: 4294967295 passes,
    // while -1 and 4294967296 throw instead of wrapping round.
    const std::int64_t value = int64Field(object, key, path);
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throw LiveDecodeError(path + key);
    return std::uint32_t(value);
}

QString stringField(const Json &object, const char *key, const std::string &path)
{
    const Json &value = required(object, key, path);
    if (!value.is_string())
        throw LiveDecodeError(path + key);
    return QString::fromStdString(value.get<std::string>());
}

bool boolField(const Json &object, const char *key, const std::string &path)
{
    const Json &value = required(object, key, path);
    if (!value.is_boolean())
        throw LiveDecodeError(path + key);
    return value.get<bool>();
}

Uuid uuidField(const Json &object, const char *key, const std::string &path)
{
    const QString text = stringField(object, key, path);
    // The length is tested before parsing, so only the 36-character form with hyphens can pass; 32
    // bare digits fail here whatever Uuid::parse would make of them.
    const auto uuid = text.size() == 36 ? Uuid::parse(text) : std::nullopt;
    if (!uuid)
        throw LiveDecodeError(path + key);
    return *uuid;
}

const Json &arrayField(const Json &object, const char *key, const std::string &path)
{
    const Json &value = required(object, key, path);
    if (!value.is_array())
        throw LiveDecodeError(path + key);
    return value;
}

// The outer vector has one entry per channel, in the order sent, and a channel without ranges
// keeps its empty entry so that later channels do not shift. A bad bound in the first range of the
// second channel is reported as "coverage[1][0].end_sample", a channel that is no array as
// "coverage[1]".
std::vector<std::vector<LiveCoverageRange>> coverageField(const Json &object, const std::string &path)
{
    std::vector<std::vector<LiveCoverageRange>> out;
    const Json &channels = arrayField(object, "coverage", path);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::string at = path + "coverage[" + std::to_string(c) + "]";
        if (!channels[c].is_array())
            throw LiveDecodeError(at);
        std::vector<LiveCoverageRange> ranges;
        for (std::size_t i = 0; i < channels[c].size(); ++i)
            ranges.push_back(LiveCoverageRange::decode(channels[c][i], at + "[" + std::to_string(i) + "]."));
        out.push_back(std::move(ranges));
    }
    return out;
}

// Checks array elements, whose kind the array check has not looked at. The path already ends in a
// dot here, so a number in place of the third turn is reported as "turns[2].".
const Json &objectAt(const Json &value, const std::string &path)
{
    if (!value.is_object())
        throw LiveDecodeError(path);
    return value;
}

} // namespace

// what() keeps the text looked up at construction, while description() looks it up again at each
// call. Code that must tell the cases apart should use `kind`, as the equality operator does.
LiveMeetingError::LiveMeetingError(LiveMeetingErrorKind k) : std::runtime_error(description(k).toStdString()), kind(k) {}

QString LiveMeetingError::description(LiveMeetingErrorKind kind)
{
    // Without a default label, compilers that check enum switches can point out a kind added
    // later. The return after the switch serves values outside the enum.
    switch (kind) {
    case LiveMeetingErrorKind::unavailable:
        return Strings::TextLookup::localizedText("Live transcription is unavailable. You can still take notes.");
    case LiveMeetingErrorKind::identityChanged:
        return Strings::TextLookup::localizedText("Your account changed. Start a new meeting to continue.");
    case LiveMeetingErrorKind::interrupted:
        return Strings::TextLookup::localizedText("Transcription was interrupted. Your saved text and notes are safe.");
    case LiveMeetingErrorKind::invalidReceipt:
        return Strings::TextLookup::localizedText("The live transcription connection could not be verified.");
    case LiveMeetingErrorKind::expired:
        return Strings::TextLookup::localizedText("Some audio expired before it could be transcribed. The transcript marks the gap.");
    }
    return {};
}

// These codes are fixed identifiers and are not localized, unlike the texts of description(). They
// are string literals, so the pointer stays valid for the life of the program.
const char *LiveMeetingError::failureCode(LiveMeetingErrorKind kind)
{
    switch (kind) {
    case LiveMeetingErrorKind::unavailable:
        return "liveUnavailable";
    case LiveMeetingErrorKind::identityChanged:
        return "liveIdentityChanged";
    case LiveMeetingErrorKind::interrupted:
        return "liveInterrupted";
    case LiveMeetingErrorKind::invalidReceipt:
        return "liveInvalidReceipt";
    case LiveMeetingErrorKind::expired:
        return "liveExpired";
    }
    return "";
}

LiveDecodeError::LiveDecodeError(const std::string &path) : std::runtime_error("live reply: bad or missing " + path) {}

LivePolicy LivePolicy::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    LivePolicy out;
    // An absent or null version leaves the optional empty and does not fail the reply. A version
    // that is present must still be a whole number, or int64Field throws.
    if (const auto it = json.find("live_transcription_version"); it != json.end() && !it->is_null())
        out.liveTranscriptionVersion = int64Field(json, "live_transcription_version", "");
    out.accountEmail = stringField(json, "account_email", "");
    return out;
}

LiveSessionReply LiveSessionReply::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    LiveSessionReply out;
    out.version = int64Field(json, "version", "");
    out.sessionID = uuidField(json, "session_id", "");
    out.captureID = uuidField(json, "capture_id", "");
    out.generation = uint32Field(json, "generation", "");
    // The state is kept as the text sent; a value this code has no name for does not fail the
    // decoding.
    out.state = stringField(json, "state", "");
    out.revision = int64Field(json, "revision", "");
    out.capturedThrough = int64Field(json, "captured_through", "");
    out.maximumSamples = int64Field(json, "maximum_samples", "");
    return out;
}

LiveEpochReply LiveEpochReply::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    LiveEpochReply out;
    out.version = int64Field(json, "version", "");
    out.sessionID = uuidField(json, "session_id", "");
    out.epochID = uuidField(json, "epoch_id", "");
    out.generation = uint32Field(json, "generation", "");
    out.relayOrigin = stringField(json, "relay_origin", "");
    out.grant = stringField(json, "grant", "");
    out.reservedThrough = int64Field(json, "reserved_through", "");
    return out;
}

nlohmann::ordered_json LiveCoverageRange::encode() const
{
    // The ordered JSON type keeps insertion order, so the keys are written alphabetically, end
    // before start, although the struct holds them the other way round.
    return {{"end_sample", endSample}, {"first_sample", firstSample}};
}

LiveCoverageRange LiveCoverageRange::decode(const Json &json, const std::string &path)
{
    const Json &object = objectAt(json, path);
    // The values fill the struct by position, so this order must follow the declaration of the
    // fields: both are int64, and a swap would still compile.
    return {int64Field(object, "first_sample", path), int64Field(object, "end_sample", path)};
}

nlohmann::ordered_json LiveGap::encode() const
{
    return {{"end_sample", endSample}, {"first_sample", firstSample}, {"reason", reason.toStdString()}};
}

LiveGap LiveGap::decode(const Json &json, const std::string &path)
{
    const Json &object = objectAt(json, path);
    return {int64Field(object, "first_sample", path), int64Field(object, "end_sample", path), stringField(object, "reason", path)};
}

LiveTranscriptWord LiveTranscriptWord::decode(const Json &json, const std::string &path)
{
    const Json &object = objectAt(json, path);
    LiveTranscriptWord out;
    out.id = uuidField(object, "id", path);
    out.epochID = uuidField(object, "epoch_id", path);
    out.channel = int64Field(object, "channel", path);
    out.firstSample = int64Field(object, "first_sample", path);
    out.endSample = int64Field(object, "end_sample", path);
    out.speaker = stringField(object, "speaker", path);
    out.text = stringField(object, "text", path);
    out.revision = int64Field(object, "revision", path);
    return out;
}

LiveSnapshot LiveSnapshot::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    LiveSnapshot out;
    out.state = stringField(json, "state", "");
    out.revision = int64Field(json, "revision", "");
    // Turns and gaps keep the order of the reply. One malformed element fails the whole snapshot,
    // so no word can go missing unnoticed.
    const Json &turns = arrayField(json, "turns", "");
    for (std::size_t i = 0; i < turns.size(); ++i)
        out.turns.push_back(LiveTranscriptWord::decode(turns[i], "turns[" + std::to_string(i) + "]."));
    const Json &gaps = arrayField(json, "gaps", "");
    for (std::size_t i = 0; i < gaps.size(); ++i)
        out.gaps.push_back(LiveGap::decode(gaps[i], "gaps[" + std::to_string(i) + "]."));
    out.coverage = coverageField(json, "");
    // The cursor and has_more are required in every snapshot, also when nothing more follows.
    out.nextCursor = stringField(json, "next_cursor", "");
    out.hasMore = boolField(json, "has_more", "");
    // Three outcomes stay distinct: absent or null leaves the optional empty, while an explicit
    // false is stored as false. Testing only whether the optional is set would confuse false with
    // true.
    if (const auto it = json.find("replaces_all"); it != json.end() && !it->is_null())
        out.replacesAll = boolField(json, "replaces_all", "");
    return out;
}

LiveRecoveryReceipt LiveRecoveryReceipt::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    LiveRecoveryReceipt out;
    out.generation = uint32Field(json, "generation", "");
    out.coverage = coverageField(json, "");
    return out;
}

LiveSpeakersReceipt LiveSpeakersReceipt::decode(const QByteArray &body)
{
    const Json json = parseObject(body);
    // Only the revision is read; other keys in the reply are ignored.
    return {int64Field(json, "revision", "")};
}

} // namespace ostrel::live
