// Packet times of a recording stream, and the silence filled in for a quiet output.

#include "audio/OstrelAudioDevices/StreamTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::audio {
namespace {

constexpr double kRate = 48000;
constexpr std::int64_t kStep = 480; // 10 ms

struct Track {
    StreamTimeline timeline{kRate, 100.0};
    std::int64_t frames = 0;
    double end = 0;
    double largestLead = -1; // how far the track's end ran past the clock

    void real(double now, std::int64_t n = kStep)
    {
        const auto placed = timeline.place(n, now);
        add(placed.time, n - placed.skippedFrames, now);
    }
    void filler(double now)
    {
        for (const double start : timeline.fill(now, kStep))
            add(start, kStep, now);
    }
    void add(double start, std::int64_t n, double now)
    {
        if (n <= 0)
            return;
        if (frames > 0) {
            EXPECT_NEAR(start, end, 1e-6) << "the timeline has a gap or an overlap";
        }
        frames += n;
        end = start + double(n) / kRate;
        largestLead = std::max(largestLead, end - now);
    }
};

TEST(StreamTimeline, AStalledReadOfARunningOutputIsCountedOnceNotAsSilenceAndAgainAsAudio)
{
    // 10 ms packets on time for a second; then the reading thread stalls 350 ms while the filler
    // runs every 20 ms; then the output's audio for the stall arrives at once. Three times.
    Track track;
    double now = 100.0;
    for (int stall = 0; stall < 3; ++stall) {
        for (int i = 0; i < 100; ++i) {
            now += 0.01;
            track.real(now);
            track.filler(now);
        }
        const double stalledFrom = now;
        while (now < stalledFrom + 0.35) {
            now += 0.02;
            track.filler(now);
        }
        for (int i = 0; i < 35; ++i)
            track.real(now);
    }
    for (int i = 0; i < 100; ++i) {
        now += 0.01;
        track.real(now);
        track.filler(now);
    }
    EXPECT_LT(track.largestLead, 0.03);
    // The track holds the time that passed: nothing twice, nothing lost.
    EXPECT_NEAR(double(track.frames) / kRate, now - 100.0, 0.03);
}

TEST(StreamTimeline, ASuspendedOutputIsFilledWithSilenceAndItsReturningAudioIsKept)
{
    Track track;
    double now = 100.0;
    for (int i = 0; i < 50; ++i) {
        now += 0.01;
        track.real(now);
    }
    // Suspended for two seconds: silence up to 10 ms behind the clock.
    for (int i = 0; i < 100; ++i) {
        now += 0.02;
        track.filler(now);
    }
    EXPECT_NEAR(track.end, now - 0.01, 0.011);
    const auto before = track.frames;
    // Playing again, in real time: every frame of it is kept.
    for (int i = 0; i < 100; ++i) {
        now += 0.01;
        track.real(now);
        track.filler(now);
    }
    EXPECT_EQ(track.frames - before, 100 * kStep);
    EXPECT_LT(track.largestLead, 0.03);
}

TEST(StreamTimeline, AnOutputSilentFromItsStartIsFilledFromAFifthOfASecondBack)
{
    StreamTimeline timeline(kRate, 100.0);
    EXPECT_TRUE(timeline.fill(100.1, kStep).empty()); // not yet a fifth of a second
    const auto starts = timeline.fill(100.3, kStep);
    ASSERT_FALSE(starts.empty());
    EXPECT_NEAR(starts.front(), 100.1, 1e-9);
    EXPECT_LE(starts.back() + 0.01, 100.3 - 0.01 + 1e-9);
}

TEST(StreamTimeline, LateAudioWithoutFilledSilenceIsNeverDropped)
{
    // A reading thread that stalls before the filler's fifth of a second: the audio comes late
    // and whole, and lies behind the clock.
    Track track;
    double now = 100.0;
    for (int i = 0; i < 50; ++i) {
        now += 0.01;
        track.real(now);
    }
    now += 0.15;
    track.filler(now);
    for (int i = 0; i < 15; ++i)
        track.real(now);
    EXPECT_EQ(track.frames, 65 * kStep);
}

TEST(StreamTimeline, ASourceThatRendersAheadIsAnchoredNearItsFirstArrivalAndNeverJumps)
{
    // A generated tone: two seconds at once when the stream opens, then two-second bursts that
    // each arrive well before their audio could have been captured.
    constexpr double rate = 44100;
    constexpr std::int64_t burst = 88200;
    StreamTimeline timeline(rate, 50.0, 0.05);
    const auto first = timeline.place(88200, 50.0);
    EXPECT_NEAR(first.time, 49.95, 1e-9);
    double end = first.time + 88200 / rate;
    for (int i = 0; i < 10; ++i) {
        const double arrival = 50.0 + 2.0 * i;
        const auto placed = timeline.place(burst, arrival);
        EXPECT_EQ(placed.skippedFrames, 0); // a microphone's audio is never thrown away
        // Drawn toward the clock by at most one sample per burst, never by 50 ppm of it.
        EXPECT_LE(std::fabs(placed.time - end), 1.0 / rate + 1e-9) << "burst " << i;
        end = placed.time + burst / rate;
    }
}

} // namespace
} // namespace ostrel::audio
