/*
 * Encodes and decodes what passes between an audio worker and the process that drives it. Commands
 * travel as one JSON object per line, which takeWorkerCommandLines cuts out of a growing text
 * buffer. Binary frames carry a five-byte header before a control or audio payload;
 * audioWorkerFrame builds them and AudioWorkerTransportBuffer reassembles them from chunks of any
 * split. Both readers keep an unfinished tail for the next call and throw invalidMessage once a
 * size limit is passed. Identifiers are brought to upper-case UUID text, so a reply can be matched
 * to its command by plain string comparison.
 */
#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include "audio/OstrelAudioCore/JsonFields.h"

#include <sys/random.h>

#include <array>
#include <cstring>

namespace ostrel::audio {

namespace {
using ojson = nlohmann::ordered_json;

// These tables are indexed by the numeric value of their enums, so each must keep the enum's order
// and length. The texts are also the wire form: changing one breaks the exchange with a peer that
// still uses the old text.
constexpr std::array kModeNames = {"meeting", "probe", "microphoneMeter", "systemAudioProbe"};
constexpr std::array kActionNames = {"start", "pause", "resume", "stop"};
constexpr std::array kNoticeNames = {"captureFailure", "cleanupHeld",   "micSilence",
                                     "resumeSilence",  "systemLost",    "systemRestored"};
constexpr std::array kErrorNames = {"unavailable", "disconnected", "timedOut", "invalidMessage", "operationFailed"};
// Indexed by the same error kind as kErrorNames, so the two tables must grow together.
constexpr std::array kFailureCodes = {"audioWorkerUnavailable", "audioWorkerDisconnected", "audioWorkerTimeout",
                                      "audioWorkerInvalidMessage", "audioWorkerOperation"};

// The position of the matching name becomes the enum value, the reverse of the lookup in the name
// functions. The match is exact, including case, and an unknown text throws instead of falling
// back to a default.
template <typename Enum, std::size_t N>
Enum enumFromJson(const nlohmann::json &json, std::string_view key, const std::array<const char *, N> &names)
{
    const std::string text = json_fields::requiredString(json, key);
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return Enum(i);
    throw JsonFieldError(std::string(key) + ": unknown value");
}

// Returns the normalized form, not the received text, so a lower-case identifier from the peer
// equals the upper-case one that newUuidText made.
std::string requiredUuid(const nlohmann::json &json, std::string_view key)
{
    auto uuid = normalizedUuid(json_fields::requiredString(json, key));
    if (!uuid)
        throw JsonFieldError(std::string(key) + ": not a UUID");
    return *uuid;
}

ojson snapshotJson(const AudioWorkerSnapshot &s)
{
    ojson json = ojson::object();
    json["workerPID"] = s.workerPID;
    json["micLevel"] = json_fields::floatValue(s.micLevel);
    json["systemLevel"] = json_fields::floatValue(s.systemLevel);
    json["capturesSystemAudio"] = s.capturesSystemAudio;
    json["capturedSystemAudio"] = s.capturedSystemAudio;
    json["isPaused"] = s.isPaused;
    json["systemDeadAfterResume"] = s.systemDeadAfterResume;
    json["micSilenceSeconds"] = json_fields::doubleValue(s.micSilenceSeconds);
    // Diagnostics are left out when absent, and snapshotFromJson accepts a snapshot without them.
    if (s.diagnostics)
        json["diagnostics"] = s.diagnostics->toJson();
    return json;
}

AudioWorkerSnapshot snapshotFromJson(const nlohmann::json &json)
{
    using namespace json_fields;
    object(json, "snapshot");
    AudioWorkerSnapshot s;
    const std::int64_t pid = requiredInteger(json, "workerPID");
    // The range is checked before narrowing; otherwise 4294967297 would become process 1.
    if (pid < INT32_MIN || pid > INT32_MAX)
        throw JsonFieldError("workerPID: out of range");
    s.workerPID = std::int32_t(pid);
    s.micLevel = requiredFloat(json, "micLevel");
    s.systemLevel = requiredFloat(json, "systemLevel");
    s.capturesSystemAudio = requiredBoolean(json, "capturesSystemAudio");
    s.capturedSystemAudio = requiredBoolean(json, "capturedSystemAudio");
    s.isPaused = requiredBoolean(json, "isPaused");
    s.systemDeadAfterResume = requiredBoolean(json, "systemDeadAfterResume");
    s.micSilenceSeconds = requiredNumber(json, "micSilenceSeconds");
    // Diagnostics written for another processing set-up make fromJson throw, which refuses the
    // whole snapshot and the message around it.
    if (const auto *diagnostics = member(json, "diagnostics"))
        s.diagnostics = AudioCaptureDiagnostics::fromJson(*diagnostics);
    return s;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// what() gives the same text for every kind, so callers that need to tell failures apart must use
// kind or failureCode().
AudioWorkerError::AudioWorkerError(AudioWorkerErrorKind k) : std::runtime_error(std::string(kCouldNotStartCapture)), kind(k)
{
}

std::string_view AudioWorkerError::failureCode() const { return kFailureCodes[std::size_t(kind)]; }
std::string_view audioWorkerErrorName(AudioWorkerErrorKind kind) { return kErrorNames[std::size_t(kind)]; }
std::string_view workerModeName(AudioWorkerMode mode) { return kModeNames[std::size_t(mode)]; }
std::string_view workerActionName(AudioWorkerAction action) { return kActionNames[std::size_t(action)]; }
std::string_view workerNoticeName(AudioWorkerNotice notice) { return kNoticeNames[std::size_t(notice)]; }

// Writes compact JSON with the closing line feed that takeWorkerCommandLines looks for. Invalid
// UTF-8, for instance in a name, is replaced rather than making dump() throw.
std::string AudioWorkerCommand::toJsonLine() const
{
    ojson json = ojson::object();
    json["id"] = id;
    json["action"] = workerActionName(action);
    if (start) {
        ojson s = ojson::object();
        s["sessionID"] = start->sessionID;
        s["configuration"] = ojson{{"version", start->configuration.version}};
        s["mode"] = workerModeName(start->mode);
        if (start->noteTakerName)
            s["noteTakerName"] = *start->noteTakerName;
        json["start"] = std::move(s);
    }
    // dump() escapes line feeds inside strings, so the line holds exactly one command.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Malformed JSON throws the parser's own exception, while an unknown action or mode throws
// JsonFieldError, so callers must expect both. The start block is read whenever it is present,
// whatever the action, and its sessionID is taken as it stands, without the UUID check that id
// gets.
AudioWorkerCommand AudioWorkerCommand::fromJson(std::string_view text)
{
    using namespace json_fields;
    const auto json = nlohmann::json::parse(text);
    object(json, "command");
    AudioWorkerCommand command;
    command.id = requiredUuid(json, "id");
    command.action = enumFromJson<AudioWorkerAction>(json, "action", kActionNames);
    if (const auto *s = member(json, "start")) {
        object(*s, "start");
        AudioWorkerStart start;
        start.sessionID = requiredString(*s, "sessionID");
        const auto &configuration = object(required(*s, "configuration"), "configuration");
        start.configuration.version = requiredInteger(configuration, "version");
        start.mode = enumFromJson<AudioWorkerMode>(*s, "mode", kModeNames);
        start.noteTakerName = optionalString(*s, "noteTakerName");
        command.start = std::move(start);
    }
    return command;
}

// Only succeeded is always present; the other fields are written when set, and fromJson reads
// their absence as an empty optional.
std::string AudioWorkerMessage::toJson() const
{
    ojson json = ojson::object();
    if (replyTo)
        json["replyTo"] = *replyTo;
    json["succeeded"] = succeeded;
    if (warning)
        json["warning"] = *warning;
    if (notice)
        json["notice"] = workerNoticeName(*notice);
    if (snapshot)
        json["snapshot"] = snapshotJson(*snapshot);
    // The namespace is needed: inside this member function a plain toJson would find the member
    // itself and hide the free functions.
    if (droppedAudio)
        json["droppedAudio"] = audio::toJson(*droppedAudio);
    if (speakerEvidence)
        json["speakerEvidence"] = speakerEvidence->toJson();
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

AudioWorkerMessage AudioWorkerMessage::fromJson(std::string_view text)
{
    using namespace json_fields;
    const auto json = nlohmann::json::parse(text);
    object(json, "message");
    AudioWorkerMessage message;
    // Testing for the member first makes the field optional but still strict: a missing replyTo is
    // accepted, while one that is not a UUID refuses the message.
    if (member(json, "replyTo"))
        message.replyTo = requiredUuid(json, "replyTo");
    message.succeeded = requiredBoolean(json, "succeeded");
    message.warning = optionalString(json, "warning");
    if (member(json, "notice"))
        message.notice = enumFromJson<AudioWorkerNotice>(json, "notice", kNoticeNames);
    if (const auto *snapshot = member(json, "snapshot"))
        message.snapshot = snapshotFromJson(*snapshot);
    if (const auto *dropped = member(json, "droppedAudio"))
        message.droppedAudio = sampleRangeFromJson(*dropped);
    if (const auto *evidence = member(json, "speakerEvidence"))
        message.speakerEvidence = SpeakerAttributionFile::fromJson(*evidence);
    return message;
}

std::string newUuidText()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // keeps what has arrived and asks for the rest.
    while (filled < bytes.size()) {
        const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0)
            filled += std::size_t(got);
    }
    // Sets the version 4 and variant bits of a random UUID and leaves the other bits random: 0xAB
    // in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping that normalizedUuid
        // expects.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}

// Accepts only the 36-character form with hyphens at fixed places and raises a to f to upper case.
// Version and variant are not examined, so any hexadecimal digits pass; anything else gives
// nullopt.
std::optional<std::string> normalizedUuid(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (out[i] != '-')
                return std::nullopt;
            continue;
        }
        if (hexValue(out[i]) < 0)
            return std::nullopt;
        if (out[i] >= 'a' && out[i] <= 'f')
            out[i] = char(out[i] - 'a' + 'A');
    }
    return out;
}

// The header is one kind byte, 1 for control or 2 for audio, then the payload length with the
// highest byte first: 300 bytes give 0, 0, 1, 44. The payload must not be empty, because the
// transport buffer refuses length 0.
std::vector<std::uint8_t> audioWorkerFrame(const std::uint8_t *payload, std::size_t size, bool audio)
{
    if (size > AudioWorkerLimits::maximumControlPayload)
        throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
    std::vector<std::uint8_t> frame;
    frame.reserve(size + 5);
    frame.push_back(audio ? 2 : 1);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(std::uint8_t(std::uint32_t(size) >> shift));
    frame.insert(frame.end(), payload, payload + size);
    return frame;
}

std::vector<AudioWorkerTransportBuffer::Packet> AudioWorkerTransportBuffer::append(const std::uint8_t *chunk,
                                                                                   std::size_t size)
{
    // Checked before the chunk is stored, so a refused chunk leaves the buffer as it was.
    if (size > AudioWorkerLimits::maximumChunk || pendingBytes() + size > AudioWorkerLimits::maximumPending)
        throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
    // Consumed bytes are removed here and not in the loop below, where erasing would invalidate
    // the header pointer and move the remaining bytes once per packet.
    if (m_offset > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_offset));
        m_offset = 0;
    }
    m_pending.insert(m_pending.end(), chunk, chunk + size);

    std::vector<Packet> packets;
    while (m_pending.size() - m_offset >= 5) {
        const std::uint8_t *header = m_pending.data() + m_offset;
        const std::uint8_t kind = header[0];
        const std::size_t length = std::size_t(header[1]) << 24 | std::size_t(header[2]) << 16 |
                                   std::size_t(header[3]) << 8 | std::size_t(header[4]);
        // The header is judged as soon as its five bytes are there, so an impossible length is
        // refused without waiting for its payload. After this throw m_offset still points at the
        // bad header and later calls fail on it again; packets already cut in this call are not
        // returned.
        if ((kind != 1 && kind != 2) || length == 0 ||
            length > (kind == 1 ? AudioWorkerLimits::maximumControlPayload : AudioWorkerLimits::maximumAudioPayload))
            throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
        // For a 7-byte payload of which 8 bytes have arrived, header included, 12 are needed; the
        // frame stays pending and its header is read again on the next call.
        if (m_pending.size() - m_offset < length + 5)
            break;
        packets.push_back({kind == 1 ? Packet::Kind::control : Packet::Kind::audio,
                           std::vector<std::uint8_t>(header + 5, header + 5 + length)});
        m_offset += length + 5;
    }
    return packets;
}

// Removes the complete lines from pending and returns them without their line feeds. Empty lines
// are skipped and an unfinished last line stays: "a", two line feeds and "b" return "a" and leave
// "b".
std::vector<std::string> takeWorkerCommandLines(std::string &pending)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (;;) {
        const auto feed = pending.find('\n', begin);
        if (feed == std::string::npos)
            break;
        if (feed - begin > AudioWorkerLimits::maximumLineBytes)
            throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
        if (feed > begin)
            lines.emplace_back(pending, begin, feed - begin);
        begin = feed + 1;
    }
    pending.erase(0, begin);
    // The tail has no line feed yet, so it needs its own check; without it, a peer that never ends
    // a line could grow the buffer without bound.
    if (pending.size() > AudioWorkerLimits::maximumLineBytes)
        throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
    return lines;
}

} // namespace ostrel::audio
