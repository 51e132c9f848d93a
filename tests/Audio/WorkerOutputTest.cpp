/*
 * Writes audio blocks, notices and raw payloads through AudioWorkerOutput into a real pipe and
 * checks what arrives at the other end. Appended blocks gather in a batch that leaves as one frame
 * when it is full or flushed. Tests therefore append, flush if the batch is short, drain, and then
 * wait for the collector to have parsed the result. The last test uses a bare pipe without a
 * collector, so that it can block the writer and then break it.
 */
#include "PipeCollector.h"

#include "audio/OstrelAudio/AudioWorkerOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ostrel::audio {
namespace {

// Builds a block whose reference is the negated microphone value, so that swapped or mixed-up
// channels show in the bytes.
AudioCleanupOutput processed(std::int64_t start, std::size_t count, float value = 0.25f)
{
    AudioCleanupOutput block;
    block.startSample = start;
    block.samples.assign(count, value);
    block.render = std::vector<float>(count, -value);
    block.state = AudioCleanupState::processed;
    return block;
}

// Ten blocks of 160 samples make 1600, from 3200 to 4800. There is no flush, because the tenth
// block completes the frame by itself.
TEST(WorkerOutput, GathersTenBlocksIntoOneFrame)
{
    test::PipeCollector pipe;
    {
        AudioWorkerOutput output(pipe.writeFd());
        for (int i = 0; i < 10; ++i)
            output.appendAudio(processed(3200 + 160 * i, 160), 5.0 + i);
        output.drain();
    }
    ASSERT_TRUE(pipe.waitFor([](const auto &, const auto &frames) { return frames.size() == 1; }));
    const auto frame = pipe.frames().front();
    EXPECT_EQ(frame.sequence, 0u);
    EXPECT_EQ(frame.range, (LiveSampleRange{3200, 4800}));
    // The frame takes the time of its first block, 5.0; the later ones, up to 14.0, are not used.
    EXPECT_EQ(frame.capturedAt, 5.0);
    // 1600 samples, two channels, two bytes each: 6400.
    ASSERT_EQ(frame.pcm.size(), 6400u);
    // 0.25 and -0.25 as little-endian 16-bit values.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.pcm.begin(), frame.pcm.begin() + 4),
              (std::vector<std::uint8_t>{0x00, 0x20, 0x00, 0xE0}));
}

TEST(WorkerOutput, RefusesBlocksThatBreakTheBatchOrCarryNoReference)
{
    test::PipeCollector pipe;
    AudioWorkerOutput output(pipe.writeFd());
    output.appendAudio(processed(0, 160), 1.0);
    // The batch ends at 160, so a start at 161 would leave a gap of one sample inside the frame.
    EXPECT_THROW(output.appendAudio(processed(161, 160), 1.0), AudioWorkerError);
    auto noRender = processed(160, 160);
    noRender.render.reset();
    EXPECT_THROW(output.appendAudio(noRender, 1.0), AudioWorkerError);
    auto shortRender = processed(160, 160);
    // The reference now has 159 samples against 160 from the microphone, and the two could not be
    // interleaved.
    shortRender.render->pop_back();
    EXPECT_THROW(output.appendAudio(shortRender, 1.0), AudioWorkerError);
    // The batch was left as it was: the next block in line continues it.
    output.appendAudio(processed(160, 160), 1.0);
    // Two blocks are far from a full frame, so only a flush sends them.
    output.flushAudio();
    output.drain();
    ASSERT_TRUE(pipe.waitFor([](const auto &, const auto &frames) { return frames.size() == 1; }));
    EXPECT_EQ(pipe.frames().front().range, (LiveSampleRange{0, 320}));
}

TEST(WorkerOutput, AShortTailWithoutReferenceGoesOutAsAudioNotAsALoss)
{
    test::PipeCollector pipe;
    AudioWorkerOutput output(pipe.writeFd());
    output.appendAudio(processed(0, 160), 1.0);
    AudioCleanupOutput bypass;
    bypass.startSample = 160;
    bypass.samples.assign(160, 0.5f);
    bypass.state = AudioCleanupState::bypass;
    bypass.failure = AudioCleanupFailure::missingRender;
    // This block has no reference either, but it is declared as bypass with missingRender. That is
    // why it is accepted where the processed block in the test above is refused.
    output.appendAudio(bypass, 2.0);
    output.flushAudio();
    // A notice after everything: once it has arrived, so has anything sent before it.
    output.sendNotice(AudioWorkerNotice::micSilence);
    output.drain();
    ASSERT_TRUE(pipe.waitFor([](const auto &messages, const auto &frames) {
        return !frames.empty() && !messages.empty() && messages.back().notice;
    }));
    // The single message is the notice itself, so no message about lost audio went out before it.
    ASSERT_EQ(pipe.messages().size(), 1u) << "no dropped range for audio that was captured";
    ASSERT_EQ(pipe.frames().size(), 1u);
    const auto frame = pipe.frames().front();
    EXPECT_EQ(frame.range, (LiveSampleRange{0, 320}));
    // Each sample takes four bytes, microphone first, so the tail starts at byte 640. There 0.5
    // becomes 16384, which is 00 40 in little-endian order, followed by two zero bytes.
    ASSERT_EQ(frame.pcm.size(), 4u * 320);
    // The tail keeps its microphone samples (0.5) with a silent reference.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.pcm.begin() + 4 * 160, frame.pcm.begin() + 4 * 161),
              (std::vector<std::uint8_t>{0x00, 0x40, 0x00, 0x00}));

    // Anything else bypassed still fails: a longer stretch, or another cause.
    bypass.startSample = 320;
    // One sample more than a full frame of 1600. The block starts at 320, right after the sent
    // audio, so its length is what gets it refused and not a gap.
    bypass.samples.assign(1601, 0.1f);
    EXPECT_THROW(output.appendAudio(bypass, 2.0), AudioWorkerError);
    bypass.samples.assign(160, 0.1f);
    // The length is back to the accepted 160; only the cause differs.
    bypass.failure = AudioCleanupFailure::timestampGap;
    EXPECT_THROW(output.appendAudio(bypass, 2.0), AudioWorkerError);
}

TEST(WorkerOutput, ConvertsSamplesRoundingHalvesAwayAndClamping)
{
    struct Case {
        float in;
        std::int16_t out;
    };
    // Values are scaled by 32768. So 1.0 would give 32768 and is clamped to 32767, while -1.0 fits
    // exactly. The last two cases land on 1.5 and -1.5 and must move away from zero, to 2 and -2.
    for (const Case c : {Case{0.5f, 16384}, Case{-0.5f, -16384}, Case{1.0f, 32767}, Case{-1.0f, -32768},
                         Case{2.0f, 32767}, Case{1.5f / 32768.0f, 2}, Case{-1.5f / 32768.0f, -2}})
        EXPECT_EQ(AudioWorkerOutput::sampleValue(c.in), c.out) << c.in;
}

TEST(WorkerOutput, BoundsWaitingBytesAndRefusesAllAfterAFailedWrite)
{
    int fds[2];
    // Non-blocking mode lets the filling loop end when the pipe is full. The flag is cleared
    // afterwards, so that the writer waits in its write and does not fail at once.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    // Fill the pipe so the writer blocks on its first frame and nothing leaves the queue.
    std::vector<char> fill(4096, 0);
    while (::write(fds[1], fill.data(), fill.size()) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    {
        // The inner block destroys the output before the descriptor it writes to is closed.
        AudioWorkerOutput output(fds[1]);
        output.send(std::vector<std::uint8_t>(995, 'y'), false); // 1000 bytes framed
        output.send(std::vector<std::uint8_t>(127000 - 5, 'x'), false);
        // Exactly 128000 bytes now wait; one more byte is refused and nothing of it is queued.
        EXPECT_THROW(output.send(std::vector<std::uint8_t>(1, 'z'), false), AudioWorkerError);
        ::close(fds[0]); // the reader goes: the blocked write fails
        // The drain has to return although the queued bytes can no longer be delivered.
        output.drain();
        EXPECT_TRUE(output.hasFailed());
        try {
            output.send(std::vector<std::uint8_t>(3, 'z'), false);
            ADD_FAILURE() << "send after a failed write";
        } catch (const AudioWorkerError &error) {
            EXPECT_EQ(error.kind, AudioWorkerErrorKind::operationFailed);
        }
    }
    ::close(fds[1]);
}

} // namespace
} // namespace ostrel::audio
