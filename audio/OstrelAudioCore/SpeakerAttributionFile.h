#pragma once

// Speaker evidence: who spoke when, in seconds of captured audio.

#include "OstrelKit/Base/Json.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::audio {

struct SpeakerAttributionSegment {
    double start = 0;
    double end = 0;
    std::string source;
    std::string platform;
    std::string participantID;
    std::string name;
    bool isSelf = false;
    friend bool operator==(const SpeakerAttributionSegment &, const SpeakerAttributionSegment &) = default;
};

struct SpeakerAttributionFile {
    std::int64_t version = 1;
    std::vector<SpeakerAttributionSegment> segments;
    std::vector<SpeakerAttributionSegment> remoteFallbacks;
    friend bool operator==(const SpeakerAttributionFile &, const SpeakerAttributionFile &) = default;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFieldError on a missing key or a value of the wrong kind.
    static SpeakerAttributionFile fromJson(const nlohmann::json &json);
};

} // namespace ostrel::audio
