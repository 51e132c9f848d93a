#pragma once

// The capture worker's speaker observation: a speaker observer over the desktop's meeting
// windows whose snapshots reach the recorder's speaker timeline.

#include "Ostrel/Live/Speakers/MeetingSpeakerObserver.h"
#include "audio/OstrelAudioCore/SpeakerAttributionTimeline.h"

#include <functional>
#include <memory>

namespace ostrel::live {

audio::TimelineSnapshot timelineSnapshot(const MeetingSpeakerSnapshot &snapshot);

class MeetingSpeakerFeed final : public audio::SpeakerObservation {
public:
    // A new random namespace each time: participant identifiers are salted per capture.
    MeetingSpeakerFeed(std::shared_ptr<MeetingSpeakerAXSource> source, std::optional<QString> profileName);

    void start(std::function<void(const audio::TimelineSnapshot &)> onSnapshot) override;
    void stop() override;
    std::optional<std::string> currentStatus() const override;

private:
    MeetingSpeakerObserver m_observer;
};

// The worker's factory: one feed per meeting capture, reading the desktop's accessibility tree
// within `limits`.
std::function<std::unique_ptr<audio::SpeakerObservation>(const std::optional<std::string> &noteTakerName)>
desktopSpeakerObservations(MeetingSpeakerAXLimits limits = {});

} // namespace ostrel::live
