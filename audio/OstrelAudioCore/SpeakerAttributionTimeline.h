#pragma once

// Who was talking when, joined with which stretch of host time became which stretch of captured
// audio: the capture worker's speaker evidence in audio time. Fed from several threads; one lock
// serialises them. Every limit drops data silently rather than grow.

#include "audio/OstrelAudioCore/SpeakerAttributionFile.h"

#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::audio {

// One participant seen talking by the speaker observer, stamped with host seconds.
struct TimelineSpeaker {
    double hostSeconds = 0;
    std::string platform;       // "zoom", "teams" or "google_meet"
    std::string participantID;
    std::string name;
    bool isSelf = false;
    friend bool operator==(const TimelineSpeaker &, const TimelineSpeaker &) = default;
};

// One look of the speaker observer. Only `observed` and `noActiveSpeaker` looks change who talks.
struct TimelineSnapshot {
    enum class Status { observed, noActiveSpeaker, other };
    double hostSeconds = 0;
    std::optional<TimelineSpeaker> activeSpeaker;
    std::optional<TimelineSpeaker> fallbackSpeaker;
    Status status = Status::other;
};

// Who talks in the meeting programs' windows, reported from the observer's own thread until
// stop() returns. Here rather than with the worker's sources so that the speaker reader, which
// does not link the worker's library, can implement it.
class SpeakerObservation {
public:
    virtual ~SpeakerObservation() = default;
    virtual void start(std::function<void(const TimelineSnapshot &)> onSnapshot) = 0;
    virtual void stop() = 0;
    // The status name of the latest look ("observed", "noMeeting"...), for the diagnostics.
    virtual std::optional<std::string> currentStatus() const { return std::nullopt; }
};

class SpeakerAttributionError : public std::runtime_error {
public:
    SpeakerAttributionError();
};

// Throws SpeakerAttributionError when the file breaks the evidence rules.
void validateSpeakerEvidence(const SpeakerAttributionFile &file);
// A speaker the evidence may name: known platform, sane name and identifier, not this user.
bool usableTimelineSpeaker(const TimelineSpeaker &speaker);

class SpeakerAttributionTimeline {
public:
    struct Epoch {
        double hostStart = 0;
        double hostEnd = 0;
        double audioStart = 0;
        double audioEnd = 0;
    };
    static constexpr std::size_t kEventLimit = 10000;
    static constexpr std::size_t kEpochLimit = 4096;
    static constexpr std::size_t kSegmentLimit = 12000;

    void record(const TimelineSnapshot &snapshot);
    // Refused silently unless finite, non-empty, and after the last epoch in both clocks.
    void addEpoch(double hostStart, double hostEnd, double audioStart, double audioEnd);
    void closeSpeakers(double hostSeconds);
    // `openEpoch` is the stretch being captured now (not stored). Throws SpeakerAttributionError.
    SpeakerAttributionFile evidence(std::optional<Epoch> openEpoch = std::nullopt);

    std::size_t epochCount() const;

private:
    struct Event {
        double start = 0;
        std::optional<TimelineSpeaker> speaker;
    };
    struct History {
        std::deque<Event> events;
        std::optional<TimelineSpeaker> active;
        double lastSeen = -std::numeric_limits<double>::infinity();
    };
    static void update(History &history, const std::optional<TimelineSpeaker> &candidate, double now, double lead);
    static void close(History &history, double hostSeconds);
    static std::vector<SpeakerAttributionSegment> segments(const History &history, const std::vector<Epoch> &epochs);

    mutable std::mutex m_lock;
    History m_active;
    History m_fallback;
    std::vector<Epoch> m_epochs;
    double m_lastObservation = -std::numeric_limits<double>::infinity();
};

} // namespace ostrel::audio
