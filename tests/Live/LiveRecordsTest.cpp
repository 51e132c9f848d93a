#include "Ostrel/Live/LiveMeetingAPI.h"
#include "OstrelKit/Meetings/LiveMeetingRecords.h"
#include "Ostrel/Live/LiveRecoveryUpload.h"
#include "audio/OstrelAudioCore/LiveRelayFrame.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::live;

namespace {

const char *const kWord = R"({"id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","epoch_id":"1b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f",)"
                          R"("channel":0,"first_sample":10,"end_sample":20,"speaker":"S","text":"hi","revision":3})";

QByteArray snapshotWith(const std::string &turn, const std::string &tail)
{
    return QByteArray::fromStdString(R"({"state":"live","revision":1,"turns":[)" + turn +
                                     R"(],"gaps":[],"coverage":[[],[]])" + tail + "}");
}

TEST(LiveRecords, RequiredKeysDecideWhetherARecordReads)
{
    struct Case {
        const char *name;
        std::function<void()> decode;
        bool reads;
    };
    const std::vector<Case> cases{
        {"capability without version", [] { LivePolicy::decode(R"({"account_email":"a@b.c"})"); }, true},
        {"capability with null version", [] { LivePolicy::decode(R"({"account_email":"a@b.c","live_transcription_version":null})"); }, true},
        {"capability without account", [] { LivePolicy::decode(R"({"live_transcription_version":1})"); }, false},
        {"snapshot without replaces_all", [] { LiveSnapshot::decode(snapshotWith(kWord, R"(,"next_cursor":"1","has_more":false)")); }, true},
        {"snapshot without next_cursor", [] { LiveSnapshot::decode(snapshotWith(kWord, R"(,"has_more":false)")); }, false},
        {"word whose id is no UUID",
         [] {
             std::string word(kWord);
             word.replace(word.find("0b7d6c4e"), 8, "zzzzzzzz");
             LiveSnapshot::decode(snapshotWith(word, R"(,"next_cursor":"1","has_more":false)"));
         },
         false},
        {"negative generation",
         [] {
             LiveSessionReply::decode(R"({"version":1,"session_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","capture_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","generation":-1,"state":"live","revision":0,"captured_through":0,"maximum_samples":5})");
         },
         false},
        {"generation past 32 bits",
         [] {
             LiveSessionReply::decode(R"({"version":1,"session_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","capture_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","generation":4294967296,"state":"live","revision":0,"captured_through":0,"maximum_samples":5})");
         },
         false},
        // A number that fits the field reads, however it is written; a fraction does not.
        {"generation written as 3.0",
         [] {
             LiveSessionReply::decode(R"({"version":1,"session_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","capture_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","generation":3.0,"state":"live","revision":0,"captured_through":0,"maximum_samples":5})");
         },
         true},
        {"generation of 2.5",
         [] {
             LiveSessionReply::decode(R"({"version":1,"session_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","capture_id":"0b7d6c4e-93a1-4c1e-9f3e-1a2b3c4d5e6f","generation":2.5,"state":"live","revision":0,"captured_through":0,"maximum_samples":5})");
         },
         false},
        {"receipt with three channel lists", [] { LiveRecoveryReceipt::decode(R"({"generation":2,"coverage":[[],[],[]]})"); }, true},
        {"empty body", [] { LiveSpeakersReceipt::decode(""); }, false},
    };
    for (const Case &c : cases) {
        bool read = true;
        try {
            c.decode();
        } catch (const LiveDecodeError &) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.name;
    }
}

TEST(LiveRecords, AGapWritesAndReadsBackTheSameValues)
{
    const LiveGap gap{100, 300, QStringLiteral("expired")};
    EXPECT_EQ(gap.encode().dump(), R"({"end_sample":300,"first_sample":100,"reason":"expired"})");
    EXPECT_EQ(LiveGap::decode(nlohmann::json::parse(gap.encode().dump()), ""), gap);
}

TEST(LiveRecords, EveryErrorHasItsText)
{
    EXPECT_EQ(LiveMeetingError::description(LiveMeetingErrorKind::interrupted),
              QStringLiteral("Transcription was interrupted. Your saved text and notes are safe."));
    for (auto kind : {LiveMeetingErrorKind::unavailable, LiveMeetingErrorKind::identityChanged, LiveMeetingErrorKind::interrupted,
                      LiveMeetingErrorKind::invalidReceipt, LiveMeetingErrorKind::expired})
        EXPECT_FALSE(LiveMeetingError::description(kind).isEmpty());
}

TEST(LiveRecords, OnlyPlainHttpsOriginsGetACatchupAddress)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"https://relay.example.com", "https://relay.example.com/v1/catchup"},
        {"https://relay.example.com:8443/", "https://relay.example.com:8443/v1/catchup"},
        {"HTTPS://relay.example.com", nullptr},
        {"http://relay.example.com", nullptr},
        {"https://relay.example.com/other", nullptr},
        {"https://relay.example.com/?q=1", nullptr},
        {"https://user@relay.example.com", nullptr},
        {"https://relay.example.com/#x", nullptr},
    };
    for (const auto &[origin, expected] : cases) {
        const auto url = LiveRecoveryUpload::catchupURL(QString::fromLatin1(origin));
        if (expected)
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromLatin1(expected)) << origin;
        else
            EXPECT_FALSE(url.has_value()) << origin;
    }
}

TEST(RelayFrame, WhatIsWrittenReadsBackAndDamagedFramesAreRefused)
{
    audio::LiveAudioFrame frame;
    frame.sequence = 7;
    frame.range = {3200, 4800};
    frame.capturedAt = 12.5;
    frame.pcm.assign(4 * 1600, 0x11);
    const std::array<std::uint8_t, 16> epoch{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto bytes = audio::LiveAudioWire::encode(frame, epoch, 9);
    const auto read = audio::LiveAudioWire::decode(bytes.data(), bytes.size());
    EXPECT_EQ(read.frame, frame);
    EXPECT_EQ(read.epochID, epoch);
    EXPECT_EQ(read.generation, 9u);

    const auto refused = [](std::vector<std::uint8_t> b) {
        try {
            audio::LiveAudioWire::decode(b.data(), b.size());
            return false;
        } catch (const audio::LiveAudioError &) {
            return true;
        }
    };
    auto shortOne = bytes;
    shortOne.pop_back();
    auto badMagic = bytes;
    badMagic[0] = 'X';
    auto badCount = bytes;
    badCount[47] = 0xff;   // sample count no longer matches the PCM
    auto hugeStart = bytes;
    std::fill(hugeStart.begin() + 36, hugeStart.begin() + 44, 0xff);
    EXPECT_TRUE(refused(shortOne));
    EXPECT_TRUE(refused(badMagic));
    EXPECT_TRUE(refused(badCount));
    EXPECT_TRUE(refused(hugeStart));
    EXPECT_TRUE(refused({}));
}

} // namespace

namespace {

// A preparation the service never stamped goes without "version"; a stamped one keeps it.
TEST(LiveMeetingBody, APreparationWithoutAVersionLeavesTheKeyOut)
{
    for (const QString &version : {QString(), QStringLiteral("2026-06-10T09:00:00.123456Z")}) {
        app::Job job;
        job.id = QStringLiteral("job-1");
        app::CaptureSelection selection;
        selection.selection = QStringLiteral("selected");
        selection.preparation = app::CapturePreparation{QStringLiteral("p1"), QStringLiteral("- agenda"), version};
        job.captureSelection = selection;
        const auto body = nlohmann::json::parse(LiveMeetingAPI::meetingBody(job).toStdString());
        const auto &preparation = body.at("capture_context").at("preparation");
        EXPECT_EQ(preparation.at("id"), "p1");
        EXPECT_EQ(preparation.at("body_md"), "- agenda");
        if (version.isEmpty())
            EXPECT_FALSE(preparation.contains("version")) << preparation.dump();
        else
            EXPECT_EQ(preparation.at("version"), version.toStdString());
    }
}

} // namespace
