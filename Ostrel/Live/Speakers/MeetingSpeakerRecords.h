#pragma once

// What one look at a meeting program yields: the accessibility scene read from its window (plain
// copies, no live objects), and the speaker snapshot the interpreter makes of it.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::live {

struct MeetingSpeakerAXLimits {
    std::int64_t maximumNodes = 600;
    std::int64_t maximumDepth = 32;
    std::int64_t maximumChildren = 80;
    std::int64_t maximumCharacters = 32768;
    std::int64_t maximumAttributeCharacters = 512;
    std::int64_t maximumParticipants = 128;
    double maximumSeconds = 0.25;
    float messagingTimeoutSeconds = 0.025f;
    friend bool operator==(const MeetingSpeakerAXLimits &, const MeetingSpeakerAXLimits &) = default;
};

struct MeetingSpeakerAXNode {
    QString role;
    QString identifier;
    QString title;
    QString value;
    QString description;
    QStringList classes;
    std::vector<MeetingSpeakerAXNode> children;
    friend bool operator==(const MeetingSpeakerAXNode &, const MeetingSpeakerAXNode &) = default;
};

struct MeetingSpeakerAXScene {
    QString bundleID;
    QString windowID;
    std::optional<QString> documentURL;
    double observedHostSeconds = 0;
    MeetingSpeakerAXNode root;
    std::optional<QString> accountDisplayName;
    std::optional<std::int64_t> participantCount;
    // Field by field; a time that is not a number never equals anything.
    friend bool operator==(const MeetingSpeakerAXScene &, const MeetingSpeakerAXScene &) = default;
};

struct MeetingSpeakerObservation {
    double hostSeconds = 0;
    QString platform;         // "zoom", "teams" or "google_meet"
    QString participantID;    // platform ":" 64 hex digits
    QString name;
    bool isSelf = false;
    friend bool operator==(const MeetingSpeakerObservation &, const MeetingSpeakerObservation &) = default;
    nlohmann::ordered_json toJson() const;
    // Throws std::runtime_error for a missing key or one of the wrong kind.
    static MeetingSpeakerObservation fromJson(const nlohmann::json &json);
};

enum class MeetingSpeakerStatus {
    observed,
    noActiveSpeaker,
    accessibilityUnavailable,
    noMeeting,
    ambiguousMeeting,
    ambiguousSpeaker,
    unsupportedLayout,
    stale,
    budgetExceeded,
    unavailable,
};
QString speakerStatusName(MeetingSpeakerStatus status);
std::optional<MeetingSpeakerStatus> speakerStatusNamed(const QString &name);

struct MeetingSpeakerSnapshot {
    double hostSeconds = 0;
    std::optional<MeetingSpeakerObservation> activeSpeaker;
    std::optional<MeetingSpeakerObservation> selfParticipant;
    MeetingSpeakerStatus status = MeetingSpeakerStatus::noMeeting;
    std::optional<MeetingSpeakerObservation> fallbackSpeaker;
    friend bool operator==(const MeetingSpeakerSnapshot &, const MeetingSpeakerSnapshot &) = default;
    nlohmann::ordered_json toJson() const;
    static MeetingSpeakerSnapshot fromJson(const nlohmann::json &json);
};

} // namespace ostrel::live
