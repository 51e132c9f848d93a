#include "Ostrel/Live/Speakers/MeetingSpeakerFeed.h"

#include "Ostrel/Live/Speakers/AccessibilitySceneReader.h"
#include "Ostrel/Live/Speakers/AtspiAccessibilityTree.h"

namespace ostrel::live {
namespace {

std::optional<audio::TimelineSpeaker> feedSpeaker(const std::optional<MeetingSpeakerObservation> &observation)
{
    if (!observation)
        return std::nullopt;
    return audio::TimelineSpeaker{observation->hostSeconds, observation->platform.toStdString(), observation->participantID.toStdString(),
                                  observation->name.toStdString(), observation->isSelf};
}

} // namespace

audio::TimelineSnapshot timelineSnapshot(const MeetingSpeakerSnapshot &snapshot)
{
    using Status = audio::TimelineSnapshot::Status;
    const Status status = snapshot.status == MeetingSpeakerStatus::observed          ? Status::observed
                          : snapshot.status == MeetingSpeakerStatus::noActiveSpeaker ? Status::noActiveSpeaker
                                                                                     : Status::other;
    return {snapshot.hostSeconds, feedSpeaker(snapshot.activeSpeaker), feedSpeaker(snapshot.fallbackSpeaker), status};
}

MeetingSpeakerFeed::MeetingSpeakerFeed(std::shared_ptr<MeetingSpeakerAXSource> source, std::optional<QString> profileName)
    : m_observer(std::move(source), QUuid::createUuid(), std::move(profileName))
{
}

void MeetingSpeakerFeed::start(std::function<void(const audio::TimelineSnapshot &)> onSnapshot)
{
    m_observer.start([onSnapshot = std::move(onSnapshot)](const MeetingSpeakerSnapshot &snapshot) { onSnapshot(timelineSnapshot(snapshot)); });
}

void MeetingSpeakerFeed::stop()
{
    m_observer.stop();
}

std::optional<std::string> MeetingSpeakerFeed::currentStatus() const
{
    return speakerStatusName(m_observer.currentStatus()).toStdString();
}

std::function<std::unique_ptr<audio::SpeakerObservation>(const std::optional<std::string> &)>
desktopSpeakerObservations(MeetingSpeakerAXLimits limits)
{
    // One connection to the accessibility bus and one Teams preparation for the worker's life; a
    // fresh reader per capture, so an account name read in one meeting does not carry over.
    auto tree = std::make_shared<AtspiAccessibilityTree>();
    auto teams = std::make_shared<TeamsSpeakerAccessibilityPreparation>();
    return [tree, teams, limits](const std::optional<std::string> &noteTakerName) -> std::unique_ptr<audio::SpeakerObservation> {
        std::optional<QString> profileName;
        if (noteTakerName)
            profileName = QString::fromStdString(*noteTakerName);
        auto reader = std::make_shared<AccessibilitySceneReader>(tree, limits, teams);
        return std::make_unique<MeetingSpeakerFeed>(std::move(reader), std::move(profileName));
    };
}

} // namespace ostrel::live
