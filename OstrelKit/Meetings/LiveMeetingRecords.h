#pragma once

// The service's and the relay's answers about a live session, the words, gaps and coverage of
// the live transcript, and the live session's errors. Decoding is strict: a required key that
// is missing, null or of the wrong kind fails the whole record.

#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ostrel::live {

enum class LiveMeetingErrorKind { unavailable, identityChanged, interrupted, invalidReceipt, expired };

class LiveMeetingError : public std::runtime_error {
public:
    explicit LiveMeetingError(LiveMeetingErrorKind kind);
    LiveMeetingErrorKind kind;
    // The user-visible text of the case.
    static QString description(LiveMeetingErrorKind kind);
    QString description() const { return description(kind); }
    // The native failure code the failure reports carry ("liveUnavailable", ...).
    static const char *failureCode(LiveMeetingErrorKind kind);
    friend bool operator==(const LiveMeetingError &a, const LiveMeetingError &b) { return a.kind == b.kind; }
};

// A reply that does not have the record's shape; `path` names the key.
class LiveDecodeError : public std::runtime_error {
public:
    explicit LiveDecodeError(const std::string &path);
};

struct LivePolicy {
    std::optional<std::int64_t> liveTranscriptionVersion;
    QString accountEmail;
    static LivePolicy decode(const QByteArray &body);
};

struct LiveSessionReply {
    std::int64_t version = 0;
    Uuid sessionID;
    Uuid captureID;
    std::uint32_t generation = 0;
    QString state;
    std::int64_t revision = 0;
    std::int64_t capturedThrough = 0;
    std::int64_t maximumSamples = 0;
    static LiveSessionReply decode(const QByteArray &body);
};

struct LiveEpochReply {
    std::int64_t version = 0;
    Uuid sessionID;
    Uuid epochID;
    std::uint32_t generation = 0;
    QString relayOrigin;
    QString grant;
    std::int64_t reservedThrough = 0;
    static LiveEpochReply decode(const QByteArray &body);
};

struct LiveCoverageRange {
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    friend bool operator==(const LiveCoverageRange &, const LiveCoverageRange &) = default;
    nlohmann::ordered_json encode() const;
    static LiveCoverageRange decode(const nlohmann::json &json, const std::string &path);
};

struct LiveGap {
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    QString reason;
    friend bool operator==(const LiveGap &, const LiveGap &) = default;
    nlohmann::ordered_json encode() const;
    static LiveGap decode(const nlohmann::json &json, const std::string &path);
};

struct LiveTranscriptWord {
    Uuid id;
    Uuid epochID;
    std::int64_t channel = 0;
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    QString speaker;
    QString text;
    std::int64_t revision = 0;
    friend bool operator==(const LiveTranscriptWord &, const LiveTranscriptWord &) = default;
    static LiveTranscriptWord decode(const nlohmann::json &json, const std::string &path);
};

struct LiveSnapshot {
    QString state;
    std::int64_t revision = 0;
    std::vector<LiveTranscriptWord> turns;
    std::vector<LiveGap> gaps;
    std::vector<std::vector<LiveCoverageRange>> coverage;
    QString nextCursor;
    bool hasMore = false;
    std::optional<bool> replacesAll;
    static LiveSnapshot decode(const QByteArray &body);
};

struct LiveRecoveryReceipt {
    std::uint32_t generation = 0;
    std::vector<std::vector<LiveCoverageRange>> coverage;
    static LiveRecoveryReceipt decode(const QByteArray &body);
};

// The answer to a speakers post.
struct LiveSpeakersReceipt {
    std::int64_t revision = 0;
    static LiveSpeakersReceipt decode(const QByteArray &body);
};

} // namespace ostrel::live
