/*
 * Checks how sightings of speakers, stamped in host time, become segments in captured-audio time.
 * The tests feed snapshots to a timeline with record, describe the captured stretches with
 * addEpoch, and compare what evidence returns. The last test leaves the timeline out and hands
 * finished files straight to the validation.
 */
#include "audio/OstrelAudioCore/SpeakerAttributionTimeline.h"

#include <gtest/gtest.h>

namespace ostrel::audio {
namespace {

using Status = TimelineSnapshot::Status;

// The identifier starts with "zoom:" whatever the platform, so a case with another platform
// differs from a usable speaker in that field alone.
TimelineSpeaker speaker(const std::string &name, double at, const std::string &platform = "zoom")
{
    return {at, platform, "zoom:" + name, name, false};
}

// The snapshot's time is separate from the speaker's own, so a test can report a sighting later
// than it was made.
TimelineSnapshot seen(double at, std::optional<TimelineSpeaker> active, Status status = Status::observed,
                      std::optional<TimelineSpeaker> fallback = std::nullopt)
{
    return {at, std::move(active), std::move(fallback), status};
}

std::vector<std::pair<double, double>> spans(const std::vector<SpeakerAttributionSegment> &segments)
{
    std::vector<std::pair<double, double>> out;
    for (const auto &s : segments)
        out.emplace_back(s.start, s.end);
    return out;
}

TEST(SpeakerTimeline, MapsWhoTalkedIntoAudioTimeAcrossEpochs)
{
    SpeakerAttributionTimeline timeline;
    // A speaker talking from host 50 to 110 over two epochs: 60-70 and 70-80 of audio.
    timeline.record(seen(50.5, speaker("Ada", 50.5)));
    // Sightings a second apart stay within the ten seconds a speaker lasts, so they join into one
    // event.
    for (double t = 51; t <= 110; t += 1)
        timeline.record(seen(t, speaker("Ada", t)));
    timeline.record(seen(110, std::nullopt, Status::noActiveSpeaker));
    // Arguments are host start and end, then audio start and end. Speech starts at host 50, half a
    // second before the first sighting. Here host 50-60 becomes audio 60-70; in the next epoch
    // host 100-110 becomes 70-80. Host 60-100 lies in no epoch and gives no segment.
    timeline.addEpoch(0, 60, 10, 70);
    timeline.addEpoch(100, 160, 70, 130);
    const SpeakerAttributionFile file = timeline.evidence();
    EXPECT_EQ(spans(file.segments), (std::vector<std::pair<double, double>>{{60, 70}, {70, 80}}));
    EXPECT_EQ(file.segments[0].source, "system");
    EXPECT_EQ(file.segments[0].name, "Ada");
    EXPECT_TRUE(file.remoteFallbacks.empty());
}

TEST(SpeakerTimeline, ASpeakerLastsTenSecondsPastItsLastSightingAndEventsNeverGoBack)
{
    // No epoch is added here; the one handed to evidence plays the stretch still in progress. The
    // start of 9.5 is the first sighting at 10 less the half-second lead.
    SpeakerAttributionTimeline timeline;
    for (double t = 10; t <= 13; t += 1)
        timeline.record(seen(t, speaker("Ada", t)));
    // Still reported as open: ends 10 s after the last sighting (13 + 10 = 23), not at the epoch's end.
    auto file = timeline.evidence(SpeakerAttributionTimeline::Epoch{0, 100, 0, 100});
    EXPECT_EQ(spans(file.segments), (std::vector<std::pair<double, double>>{{9.5, 23}}));

    // A new speaker reported 0.2 s after the previous one's event starts at that event, not 0.3 s before.
    SpeakerAttributionTimeline close;
    close.record(seen(100.5, speaker("Ada", 100.5))); // event at 100.0
    close.record(seen(100.2 + 0.5, speaker("Bob", 100.2)));
    close.addEpoch(90, 200, 0, 110);
    file = close.evidence();
    ASSERT_EQ(file.segments.size(), 1u); // Ada's event has no length left
    EXPECT_EQ(file.segments[0].name, "Bob");
    EXPECT_EQ(file.segments[0].start, 10.0); // host 100.0, not 99.7
    // The ten seconds count from the snapshot's time, not from Bob's own 100.2: host 110.7 less
    // the epoch's start at 90 gives 20.7.
    EXPECT_DOUBLE_EQ(file.segments[0].end, 20.7); // 10 s after Bob's last sighting at 100.7

    // An older snapshot changes nothing; a stale look only moves the clock.
    SpeakerAttributionTimeline ordered;
    ordered.record(seen(20, speaker("Ada", 20)));
    ordered.record(seen(15, speaker("Bob", 15)));
    ordered.record(seen(21, speaker("Cy", 21), Status::other));
    // The epoch covers all three times, so a segment for Bob or Cy would show up if either had
    // been taken in.
    ordered.addEpoch(0, 40, 0, 40);
    file = ordered.evidence();
    ASSERT_EQ(file.segments.size(), 1u);
    EXPECT_EQ(file.segments[0].name, "Ada");
}

TEST(SpeakerTimeline, UnusableSpeakersCountAsNobodyAndBadEpochsAreRefused)
{
    struct Case {
        const char *what;
        TimelineSpeaker who;
    };
    TimelineSpeaker self = speaker("Me", 10);
    self.isSelf = true;
    TimelineSpeaker longID = speaker("Ada", 10);
    longID.participantID = std::string(201, 'x');
    const std::vector<Case> cases = {
        {"this user", self},
        {"unknown platform", speaker("Ada", 10, "skype")},
        {"blank name", speaker(" \n", 10)},
        {"name of 161 scalars", speaker(std::string(161, 'a'), 10)},
        {"identifier of 201 scalars", longID},
        {"control character", speaker("Ada\x07", 10)},
    };
    // A fresh timeline for each case keeps one speaker from affecting the next.
    for (const Case &c : cases) {
        SpeakerAttributionTimeline timeline;
        timeline.record(seen(10, c.who));
        timeline.addEpoch(0, 60, 0, 60);
        EXPECT_TRUE(timeline.evidence().segments.empty()) << c.what;
    }
    // Together with the refused name of 161 above, this pins the limit from both sides.
    EXPECT_TRUE(usableTimelineSpeaker(speaker(std::string(160, 'a'), 10)));
    EXPECT_TRUE(usableTimelineSpeaker(speaker("Zoë", 10)));

    SpeakerAttributionTimeline timeline;
    timeline.addEpoch(0, 60, 10, 70);
    timeline.addEpoch(59, 100, 70, 110);  // starts before the last ends in host time
    timeline.addEpoch(60, 100, 69, 110);  // ... in audio time
    timeline.addEpoch(100, 100, 80, 90);  // empty
    timeline.addEpoch(100, 120, -1, 90);  // before the capture
    EXPECT_EQ(timeline.epochCount(), 1u);
    // Touching the first epoch at 60 and 70 is allowed; only overlap is refused. That it is
    // accepted also shows the refused epochs left nothing behind.
    timeline.addEpoch(60, 100, 70, 110);
    EXPECT_EQ(timeline.epochCount(), 2u);
}

TEST(SpeakerTimeline, ValidationRefusesEvidenceThatBreaksTheRules)
{
    const SpeakerAttributionSegment system{0, 5, "system", "zoom", "zoom:a", "Ada", false};
    const SpeakerAttributionSegment mic{0, 5, "microphone", "zoom", "zoom:me", "Me", true};
    // Both segments cover 0-5, so overlap between different sources is valid. The bad files below
    // are built from these two.
    EXPECT_NO_THROW(validateSpeakerEvidence({1, {system, mic}, {}}));
    SpeakerAttributionSegment micNotSelf = mic;
    micNotSelf.isSelf = false;
    SpeakerAttributionSegment overlapping = system;
    overlapping.start = 4;
    overlapping.end = 8;
    SpeakerAttributionSegment tooLate = system;
    // Twelve hours are 43200 seconds, so this ends half a second too late.
    tooLate.end = 43200.5;
    // Each file breaks one rule. The microphone segment is valid in the list of segments above, so
    // here it is refused for standing among the fallbacks.
    const std::vector<std::pair<const char *, SpeakerAttributionFile>> bad = {
        {"microphone not self", {1, {micNotSelf}, {}}},
        {"overlapping system segments", {1, {system, overlapping}, {}}},
        {"microphone fallback", {1, {}, {mic}}},
        {"beyond twelve hours", {1, {tooLate}, {}}},
        {"version", {2, {system}, {}}},
    };
    for (const auto &[what, file] : bad)
        EXPECT_THROW(validateSpeakerEvidence(file), SpeakerAttributionError) << what;
}

} // namespace
} // namespace ostrel::audio
