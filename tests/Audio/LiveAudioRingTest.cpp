#include "audio/OstrelAudioCore/LiveAudioRing.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ostrel::audio {
namespace {

LiveAudioFrame ringFrame(std::uint64_t sequence, std::int64_t start, std::int64_t end, double capturedAt)
{
    LiveAudioFrame frame;
    frame.sequence = sequence;
    frame.range = {start, end};
    frame.capturedAt = capturedAt;
    frame.pcm.assign(std::size_t(4 * (end - start)), 0x11);
    return frame;
}

std::optional<LiveAudioErrorKind> ringErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const LiveAudioError &error) {
        return error.kind;
    }
    return std::nullopt;
}

using Ranges = std::vector<LiveSampleRange>;

TEST(LiveAudioRing, AnEmptyRingHasNothingToSendAndCountsFromZero)
{
    LiveAudioRing ring;
    EXPECT_EQ(ring.nextRange(0, 1000, 1), std::nullopt);
    EXPECT_EQ(ring.frameAfter(0, 1), std::nullopt);
    EXPECT_EQ(ring.state(1), (LiveAudioRing::State{0, 0, 0, std::nullopt}));
}

TEST(LiveAudioRing, AppendRefusesFramesThatDoNotContinueTheRing)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        LiveAudioFrame frame;
        double now;
    };
    // The ring holds [0,160) with sequence 7 captured at 10.
    const std::vector<Case> refused = {
        {"gap before it", ringFrame(8, 200, 360, 10.1), 11},
        {"overlap", ringFrame(8, 100, 260, 10.1), 11},
        {"sequence jump", ringFrame(9, 160, 320, 10.1), 11},
        {"sequence repeat", ringFrame(7, 160, 320, 10.1), 11},
        {"capture time going back", ringFrame(8, 160, 320, 9.9), 11},
        {"captured after now", ringFrame(8, 160, 320, 11.5), 11},
        {"3201 samples", ringFrame(8, 160, 3361, 10.1), 11},
        {"infinite now", ringFrame(8, 160, 320, 10.1), inf},
    };
    for (const auto &c : refused) {
        LiveAudioRing ring;
        ring.append(ringFrame(7, 0, 160, 10), 10);
        EXPECT_EQ(ringErrorOf([&] { ring.append(c.frame, c.now); }), LiveAudioErrorKind::invalidFrame) << c.name;
        EXPECT_EQ(ring.state(11).capturedThrough, 160) << c.name;
    }
    auto shortPcm = ringFrame(8, 160, 320, 10.1);
    shortPcm.pcm.pop_back();
    LiveAudioRing ring;
    ring.append(ringFrame(7, 0, 160, 10), 10);
    EXPECT_EQ(ringErrorOf([&] { ring.append(shortPcm, 11); }), LiveAudioErrorKind::invalidFrame);
    ring.append(ringFrame(8, 160, 3360, 10.1), 11); // 3200 samples is the largest frame
    EXPECT_EQ(ring.state(11).capturedThrough, 3360);
}

TEST(LiveAudioRing, TheLastSampleIndexIsTwelveHours)
{
    LiveAudioRing ring;
    ring.skip(0, LiveAudioFormat::maximumSample - 100, 1);
    EXPECT_EQ(ringErrorOf([&] { ring.append(ringFrame(0, LiveAudioFormat::maximumSample - 100, LiveAudioFormat::maximumSample + 1, 1), 1); }),
              LiveAudioErrorKind::invalidFrame);
    ring.append(ringFrame(0, LiveAudioFormat::maximumSample - 100, LiveAudioFormat::maximumSample, 1), 1);
}

TEST(LiveAudioRing, FramesAreKeptUntilBothListsConfirmThemOrTheyAreTwoMinutesOld)
{
    LiveAudioRing ring;
    EXPECT_EQ(ringErrorOf([&] { ring.append(ringFrame(0, 0, 160, 0), 120); }), LiveAudioErrorKind::expired);
    ring.append(ringFrame(0, 0, 160, 0.1), 120);
    ring.append(ringFrame(1, 160, 320, 1), 120);
    ring.append(ringFrame(2, 320, 480, 2), 120);

    ring.confirm(0, 0, 320, 120);
    EXPECT_EQ(ring.state(120).frameCount, 3); // one list is not enough
    ring.confirm(1, 0, 160, 120);
    EXPECT_EQ(ring.state(120).retained, (LiveSampleRange{160, 480}));
    EXPECT_EQ(ring.takeExpired(120), Ranges{}); // a confirmed frame leaves silently

    EXPECT_EQ(ring.state(121).frameCount, 1); // [160,320) turned 120 s old
    EXPECT_EQ(ring.takeExpired(121), (Ranges{{160, 320}}));
    EXPECT_EQ(ring.takeExpired(121), Ranges{}); // reported once
    EXPECT_EQ(ring.drainExpired(121), (Ranges{{320, 480}}));
    EXPECT_EQ(ring.state(121), (LiveAudioRing::State{0, 0, 480, std::nullopt}));
    ring.append(ringFrame(3, 480, 640, 121), 121); // numbering goes on after the drain
}

TEST(LiveAudioRing, ConfirmRefusesBadListsAndSamplesNotYetCaptured)
{
    LiveAudioRing ring;
    ring.append(ringFrame(0, 0, 160, 1), 1);
    for (auto [list, start, end] : std::vector<std::tuple<int, std::int64_t, std::int64_t>>{
             {0, 0, 161}, {2, 0, 160}, {-1, 0, 160}, {0, 10, 10}, {1, -5, 10}}) {
        EXPECT_EQ(ringErrorOf([&, list = list, start = start, end = end] { ring.confirm(list, start, end, 1); }),
                  LiveAudioErrorKind::invalidAcknowledgment)
            << list << " " << start << " " << end;
    }
    EXPECT_EQ(ring.state(1).frameCount, 1);
}

TEST(LiveAudioRing, MakingRoomEvictsTheOldestAndReportsItLost)
{
    LiveAudioRing ring;
    const auto frames = LiveAudioFormat::maximumRetainedFrames;
    for (std::int64_t i = 0; i < frames; ++i)
        ring.append(ringFrame(std::uint64_t(i), i * 10, i * 10 + 10, 5), 5);
    EXPECT_EQ(ring.state(5).frameCount, frames);
    ring.append(ringFrame(std::uint64_t(frames), frames * 10, frames * 10 + 10, 5), 5);
    const auto state = ring.state(5);
    EXPECT_EQ(state.frameCount, frames);
    EXPECT_EQ(state.retained, (LiveSampleRange{10, frames * 10 + 10}));
    EXPECT_EQ(ring.takeExpired(5), (Ranges{{0, 10}}));

    // The byte limit: 120 s of audio in 3200-sample frames, then one more.
    LiveAudioRing full;
    const std::int64_t count = LiveAudioFormat::maximumRetainedBytes / (4 * 3200);
    for (std::int64_t i = 0; i <= count; ++i)
        full.append(ringFrame(std::uint64_t(i), i * 3200, i * 3200 + 3200, 5), 5);
    EXPECT_EQ(full.state(5).bytes, LiveAudioFormat::maximumRetainedBytes);
    EXPECT_EQ(full.takeExpired(5), (Ranges{{0, 3200}}));
}

TEST(LiveAudioRing, NextRangeJoinsContiguousFramesAndStopsAtAHole)
{
    LiveAudioRing ring;
    ring.append(ringFrame(0, 0, 160, 1), 1);
    ring.append(ringFrame(1, 160, 320, 1), 1);
    EXPECT_EQ(ring.nextRange(150, 1000, 1), (LiveSampleRange{150, 320}));
    EXPECT_EQ(ring.nextRange(0, 200, 1), (LiveSampleRange{0, 200}));
    ring.skip(320, 480, 1);
    ring.append(ringFrame(2, 480, 640, 1), 1);
    EXPECT_EQ(ring.nextRange(300, 1000, 1), (LiveSampleRange{300, 320}));
    EXPECT_EQ(ring.nextRange(320, 1000, 1), (LiveSampleRange{480, 640}));
    EXPECT_EQ(ring.nextRange(640, 1000, 1), std::nullopt);
    EXPECT_EQ(ringErrorOf([&] { ring.nextRange(0, 0, 1); }), LiveAudioErrorKind::invalidFrame);
    EXPECT_EQ(ring.frameAfter(320, 1)->range, (LiveSampleRange{480, 640}));
    EXPECT_EQ(ring.takeExpired(1), (Ranges{{320, 480}}));
    EXPECT_EQ(ringErrorOf([&] { ring.skip(700, 800, 1); }), LiveAudioErrorKind::invalidFrame);
}

// Lookups after the oldest frames left (the slots compact once 1024 are consumed) and across a
// hole: a cursor before what is held finds the oldest frame, one inside a frame finds that frame.
TEST(LiveAudioRing, LookupsFindTheFirstHeldFrameEndingAfterTheCursor)
{
    LiveAudioRing ring;
    for (std::int64_t i = 0; i < 1500; ++i)
        ring.append(ringFrame(std::uint64_t(i), i * 10, i * 10 + 10, 1), 1);
    ring.skip(15000, 15100, 1);
    ring.append(ringFrame(1500, 15100, 15110, 1), 1);
    ring.confirm(0, 0, 11005, 1);
    ring.confirm(1, 0, 11000, 1);   // the frame at 11000 is confirmed on one list only: it stays
    EXPECT_EQ(ring.state(1).retained, (LiveSampleRange{11000, 15110}));
    struct Case {
        std::int64_t cursor;
        std::optional<std::int64_t> frameStart;
        std::optional<LiveSampleRange> run;
    };
    const Case cases[] = {
        {0, 11000, LiveSampleRange{11000, 11100}},       {10999, 11000, LiveSampleRange{11000, 11100}},
        {11000, 11000, LiveSampleRange{11000, 11100}},   {11005, 11000, LiveSampleRange{11005, 11105}},
        {11010, 11010, LiveSampleRange{11010, 11110}},   {14995, 14990, LiveSampleRange{14995, 15000}},
        {15000, 15100, LiveSampleRange{15100, 15110}},   {15105, 15100, LiveSampleRange{15105, 15110}},
        {15110, std::nullopt, std::nullopt},             {99999, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto frame = ring.frameAfter(c.cursor, 1);
        EXPECT_EQ(frame ? std::optional(frame->range.start) : std::nullopt, c.frameStart) << c.cursor;
        EXPECT_EQ(ring.nextRange(c.cursor, 100, 1), c.run) << c.cursor;
    }
    // List 0 still lacks half of the frame at 11000: it stays until list 0 has the rest, and what
    // list 0 confirmed of it before the trims still counts then.
    ring.confirm(1, 11000, 11020, 1);
    EXPECT_EQ(ring.state(1).retained, (LiveSampleRange{11000, 15110}));
    ring.confirm(0, 11005, 11020, 1);
    EXPECT_EQ(ring.state(1).retained, (LiveSampleRange{11020, 15110}));
}

TEST(LiveRangeSet, MergesTouchingRangesAndKeepsAtMost4096)
{
    LiveRangeSet set;
    set.insert(0, 10);
    set.insert(10, 20);
    set.insert(30, 40);
    set.insert(5, 32);
    EXPECT_EQ(set.ranges(), (Ranges{{0, 40}}));
    EXPECT_TRUE(set.covers(3, 40));
    EXPECT_FALSE(set.covers(3, 41));
    set.trim(25);
    EXPECT_EQ(set.ranges(), (Ranges{{25, 40}}));

    LiveRangeSet many;
    for (std::int64_t i = 0; i < 4096; ++i)
        many.insert(i * 10, i * 10 + 5);
    const auto before = many;
    EXPECT_EQ(ringErrorOf([&] { many.insert(100000, 100005); }), LiveAudioErrorKind::queueLimit);
    EXPECT_EQ(many, before);
    EXPECT_EQ(ringErrorOf([&] { many.insert(5, 5); }), LiveAudioErrorKind::invalidAcknowledgment);
}

} // namespace
} // namespace ostrel::audio
