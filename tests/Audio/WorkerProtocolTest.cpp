/*
 * Checks the formats that pass between the client and its worker: binary frames one way, JSON
 * command lines the other, and the audio payload inside a frame. A frame is a kind byte, a
 * four-byte length with the highest byte first, and the payload. The helpers build such frames by
 * hand, so the parser is not tested against the encoder it belongs with. Many tests sit right on a
 * limit, with the largest accepted size next to the first refused one.
 */
#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ostrel::audio {
namespace {

// The casts keep the lowest byte of each shift. A length of 131072, which is 0x00020000, becomes
// 0, 2, 0, 0.
std::vector<std::uint8_t> header(std::uint8_t kind, std::uint32_t length)
{
    return {kind, std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length)};
}

// The result is five bytes longer than the given length, which counts the payload only.
std::vector<std::uint8_t> frameOf(std::uint8_t kind, std::size_t length, std::uint8_t fill = 'x')
{
    auto bytes = header(kind, std::uint32_t(length));
    bytes.insert(bytes.end(), length, fill);
    return bytes;
}

// Returns the kind of the AudioWorkerError that the call throws; other exceptions pass through. If
// nothing is thrown, the test is already marked as failed and the returned value is only a filler.
AudioWorkerErrorKind errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AudioWorkerError &error) {
        return error.kind;
    }
    ADD_FAILURE() << "no AudioWorkerError";
    return AudioWorkerErrorKind::unavailable;
}

TEST(TransportBuffer, ReassemblesFramesSplitAnywhere)
{
    AudioWorkerTransportBuffer buffer;
    const auto frame = frameOf(1, 7, 'a');
    // Five bytes are exactly the header. It is kept, and no packet comes out before the payload
    // does.
    EXPECT_TRUE(buffer.append(frame.data(), 5).empty());
    auto packets = buffer.append(frame.data() + 5, 7);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, AudioWorkerTransportBuffer::Packet::Kind::control);
    EXPECT_EQ(packets[0].payload, std::vector<std::uint8_t>(7, 'a'));

    // Two whole frames and three bytes of a third.
    std::vector<std::uint8_t> chunk = frameOf(2, 36, 'b');
    const auto second = frameOf(1, 2, 'c');
    chunk.insert(chunk.end(), second.begin(), second.end());
    const auto third = frameOf(1, 4, 'd');
    // Three bytes do not even complete the header, so the length of this frame is still unknown
    // when the chunk ends.
    chunk.insert(chunk.end(), third.begin(), third.begin() + 3);
    packets = buffer.append(chunk.data(), chunk.size());
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].kind, AudioWorkerTransportBuffer::Packet::Kind::audio);
    EXPECT_EQ(packets[1].payload, std::vector<std::uint8_t>(2, 'c'));
    EXPECT_EQ(buffer.pendingBytes(), 3u);
    // The remaining six bytes of the nine finish the frame, so the three kept ones must have been
    // joined in front.
    packets = buffer.append(third.data() + 3, third.size() - 3);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].payload, std::vector<std::uint8_t>(4, 'd'));
}

TEST(TransportBuffer, RefusesBrokenHeadersAndAcceptsTheLimits)
{
    struct Case {
        std::uint8_t kind;
        std::uint32_t length;
        bool accepted;
    };
    // Only headers are fed in, so a bad kind or length must be refused before any payload arrives.
    // An audio frame may hold 12832 bytes: 32 of header and 3200 samples of four bytes.
    for (const Case c : {Case{3, 10, false}, Case{1, 0, false}, Case{1, 131073, false}, Case{2, 12833, false},
                         Case{1, 131072, true}, Case{2, 12832, true}}) {
        // Each case gets a new buffer, because an accepted header stays pending and would swallow
        // the next one as payload.
        AudioWorkerTransportBuffer buffer;
        const auto bytes = header(c.kind, c.length);
        if (c.accepted)
            EXPECT_NO_THROW(buffer.append(bytes.data(), bytes.size())) << int(c.kind) << " " << c.length;
        else
            EXPECT_EQ(errorOf([&] { buffer.append(bytes.data(), bytes.size()); }), AudioWorkerErrorKind::invalidMessage)
                << int(c.kind) << " " << c.length;
    }
}

TEST(TransportBuffer, BoundsChunksAndPendingBytes)
{
    const std::vector<std::uint8_t> big(65537, 0);
    AudioWorkerTransportBuffer buffer;
    EXPECT_EQ(errorOf([&] { buffer.append(big.data(), big.size()); }), AudioWorkerErrorKind::invalidMessage);

    // 65536 bytes of whole frames are fine.
    std::vector<std::uint8_t> frames;
    // 63 frames of 1029 bytes fit and make 64827. The filler frame takes the remaining 709 bytes,
    // of which 704 are payload.
    while (frames.size() + 1029 <= 65536) {
        const auto f = frameOf(1, 1024);
        frames.insert(frames.end(), f.begin(), f.end());
    }
    const auto filler = frameOf(1, 65536 - frames.size() - 5);
    frames.insert(frames.end(), filler.begin(), filler.end());
    ASSERT_EQ(frames.size(), 65536u);
    EXPECT_NO_THROW(buffer.append(frames.data(), frames.size()));

    // The largest control frame lacking its last byte: pending plus chunk may reach 196608.
    const auto largest = frameOf(1, 131072);
    AudioWorkerTransportBuffer full;
    full.append(largest.data(), 65536);
    full.append(largest.data() + 65536, 65536);
    // 65536 + 65536 + 4 gives 131076 of the frame's 131077 bytes. The frame is sent in three parts
    // because a single chunk may not exceed 65536.
    full.append(largest.data() + 131072, 4);
    ASSERT_EQ(full.pendingBytes(), 131076u);
    std::vector<std::uint8_t> rest{'x'};
    // The missing byte and this frame of 65531 bytes make a chunk of 65532, which with the 131076
    // pending reaches exactly 196608. The byte pushed on at the end goes one over.
    const auto next = frameOf(1, 65532 - 1 - 5);
    rest.insert(rest.end(), next.begin(), next.end());
    rest.push_back(1);
    EXPECT_EQ(errorOf([&] { full.append(rest.data(), 65533); }), AudioWorkerErrorKind::invalidMessage);
    // The refused chunk left nothing behind, so the same data less its last byte is accepted next
    // and completes both frames.
    EXPECT_EQ(full.pendingBytes(), 131076u);
    EXPECT_EQ(full.append(rest.data(), 65532).size(), 2u);
    EXPECT_EQ(full.pendingBytes(), 0u);
}

TEST(WorkerFrame, FramesUpToTheControlLimit)
{
    const std::vector<std::uint8_t> payload(131072, 1);
    // The limit applies to the payload; the five header bytes come on top.
    EXPECT_EQ(audioWorkerFrame(payload, false).size(), 131077u);
    const auto frame = audioWorkerFrame(std::vector<std::uint8_t>{9, 8}, true);
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{2, 0, 0, 0, 2, 9, 8}));
    const std::vector<std::uint8_t> over(131073, 1);
    EXPECT_EQ(errorOf([&] { audioWorkerFrame(over, false); }), AudioWorkerErrorKind::invalidMessage);
}

TEST(CommandLines, SplitsSkipsEmptyLinesAndBoundsLength)
{
    // The empty line is dropped and the carriage return is kept as part of its line. The
    // unfinished "thr" stays in the string, to be completed by later input.
    std::string pending = "one\n\ntwo\r\nthr";
    EXPECT_EQ(takeWorkerCommandLines(pending), (std::vector<std::string>{"one", "two\r"}));
    EXPECT_EQ(pending, "thr");

    // The line end does not count toward the limit of 131072.
    std::string exact(131072, 'a');
    exact += '\n';
    EXPECT_EQ(takeWorkerCommandLines(exact).size(), 1u);
    std::string over(131073, 'a');
    over += '\n';
    EXPECT_EQ(errorOf([&] { takeWorkerCommandLines(over); }), AudioWorkerErrorKind::invalidMessage);
    // A line that is too long is refused even before its end arrives, so a sender that never ends
    // its line cannot make the pending text grow without bound.
    std::string unterminated(131073, 'a');
    EXPECT_EQ(errorOf([&] { takeWorkerCommandLines(unterminated); }), AudioWorkerErrorKind::invalidMessage);
}

TEST(WorkerJson, CommandsRoundTripAndStartIsOptional)
{
    AudioWorkerCommand command{newUuidText(), AudioWorkerAction::start,
                               AudioWorkerStart{"S-1", {2}, AudioWorkerMode::probe, "Ada\nLovelace"}};
    const auto line = command.toJsonLine();
    // The name contains a line break, which must be escaped in the JSON. The first line break
    // found is therefore the last character, and the command stays one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(AudioWorkerCommand::fromJson(line), command);

    // The id is turned into upper case on reading. A start command may also come without its start
    // data; refusing that is left to whoever handles the command.
    const auto lower = AudioWorkerCommand::fromJson(R"({"id":"0a1b2c3d-0000-4000-8000-00000000abcd","action":"start"})");
    EXPECT_EQ(lower.id, "0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_FALSE(lower.start);

    // In order: no id, an id that is no UUID, an unknown action, a configuration without a
    // version, an unknown mode, and text that is not JSON.
    for (const char *bad : {R"({"action":"stop"})", R"({"id":"x","action":"stop"})",
                            R"({"id":"0A1B2C3D-0000-4000-8000-00000000ABCD","action":"jump"})",
                            R"({"id":"0A1B2C3D-0000-4000-8000-00000000ABCD","action":"start","start":{"sessionID":"s","configuration":{},"mode":"meeting"}})",
                            R"({"id":"0A1B2C3D-0000-4000-8000-00000000ABCD","action":"start","start":{"sessionID":"s","configuration":{"version":2},"mode":"radio"}})",
                            "not json"})
        EXPECT_ANY_THROW(AudioWorkerCommand::fromJson(bad)) << bad;
}

TEST(WorkerJson, MessagesLeaveAbsentKeysOutAndRequireSucceeded)
{
    AudioWorkerMessage notice;
    notice.notice = AudioWorkerNotice::micSilence;
    // The success flag is written even when nobody set it, because the reader below refuses a
    // message without it.
    EXPECT_EQ(notice.toJson(), R"({"succeeded":true,"notice":"micSilence"})");
    EXPECT_EQ(AudioWorkerMessage::fromJson(notice.toJson()), notice);
    EXPECT_ANY_THROW(AudioWorkerMessage::fromJson(R"({"notice":"micSilence"})"));

    AudioWorkerMessage reply;
    reply.replyTo = newUuidText();
    reply.warning = "quiet";
    reply.snapshot = AudioWorkerSnapshot{42, 0.1f, 0.5f, true, true, false, true, 3.25, AudioCaptureDiagnostics{}};
    reply.droppedAudio = LiveSampleRange{160, 320};
    SpeakerAttributionFile evidence;
    evidence.segments.push_back({0, 5, "system", "zoom", "p1", "Grace", false});
    reply.speakerEvidence = evidence;
    const auto json = reply.toJson();
    // The float is written in its short form. Widened to a double first, it would come out as
    // 0.10000000149.
    EXPECT_NE(json.find(R"("micLevel":0.1,)"), std::string::npos) << json;
    EXPECT_EQ(AudioWorkerMessage::fromJson(json), reply);

    // A level that is not a number is never sent.
    AudioWorkerMessage broken;
    // JSON has no way to write NaN, so the encoder must throw and not produce text that the other
    // side cannot read.
    broken.snapshot = AudioWorkerSnapshot{};
    broken.snapshot->micLevel = std::numeric_limits<float>::quiet_NaN();
    EXPECT_ANY_THROW(broken.toJson());
}

// Four bytes per sample hold two 16-bit channels, so count sets both the range and the size of the
// data.
LiveAudioFrame frameWith(std::int64_t start, std::int64_t count)
{
    LiveAudioFrame frame;
    frame.sequence = 7;
    frame.range = {start, start + count};
    frame.capturedAt = 12.5;
    frame.pcm.assign(std::size_t(4 * count), 3);
    return frame;
}

TEST(AudioPayload, EncodesAndDecodesWithinItsLimits)
{
    const auto frame = frameWith(1600, 1600);
    const auto payload = LiveAudioWire::encodePipePayload(frame);
    EXPECT_EQ(payload.size(), 32u + 6400u);
    EXPECT_EQ(LiveAudioWire::decodePipePayload(payload), frame);
    // 704 is 64 bytes of header and 640 of samples, against a header of 32 in the pipe form.
    EXPECT_EQ(LiveAudioWire::encode(frameWith(0, 160), {}, 16909060).size(), 704u);
    // 16909060 is 0x01020304, so its four bytes differ and show the order. The length at byte 60
    // is 640, or 0x0280.
    const auto relay = LiveAudioWire::encode(frameWith(0, 160), {}, 16909060);
    EXPECT_EQ(std::vector<std::uint8_t>(relay.begin() + 8, relay.begin() + 12), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<std::uint8_t>(relay.begin() + 60, relay.begin() + 64), (std::vector<std::uint8_t>{0, 0, 2, 0x80}));

    auto withFormat2 = payload;
    withFormat2[23] = 2;
    auto shortSamples = payload;
    shortSamples.pop_back();
    auto infinite = payload;
    // The capture time fills bytes 24 to 31, highest byte first. The loop overwrites it with
    // infinity, which the decoder must refuse.
    const auto inf = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
    for (int i = 0; i < 8; ++i)
        infinite[std::size_t(24 + i)] = std::uint8_t(inf >> (56 - 8 * i));
    for (const auto &bad : {withFormat2, shortSamples, infinite, std::vector<std::uint8_t>(31, 0)})
        EXPECT_THROW(LiveAudioWire::decodePipePayload(bad), LiveAudioError);

    // The last sample index allowed is 691199999, so one sample starting there still fits.
    EXPECT_NO_THROW(LiveAudioWire::decodePipePayload(LiveAudioWire::encodePipePayload(frameWith(691199999, 1))));
    auto beyond = LiveAudioWire::encodePipePayload(frameWith(691199999, 1));
    beyond[19] = 2; // count 2 with 8 sample bytes would end after the last sample index
    beyond.insert(beyond.end(), 4, 0);
    EXPECT_THROW(LiveAudioWire::decodePipePayload(beyond), LiveAudioError);
    EXPECT_THROW(LiveAudioWire::encodePipePayload(frameWith(0, 3201)), LiveAudioError);
    auto odd = frameWith(0, 10);
    // 39 bytes cannot hold ten samples, so the encoder must notice that the range and the data
    // disagree.
    odd.pcm.pop_back();
    EXPECT_THROW(LiveAudioWire::encodePipePayload(odd), LiveAudioError);
}

} // namespace
} // namespace ostrel::audio
