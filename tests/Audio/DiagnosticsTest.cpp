#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"
#include "audio/OstrelAudioCore/JsonFields.h"

#include <gtest/gtest.h>

namespace ostrel::audio {
namespace {

using Diag = AudioCaptureDiagnostics;
using F = Diag::Failure;

TEST(Diagnostics, ANewRecordWritesItsFixedFieldsAndNoAbsentKeys)
{
    const auto json = Diag{}.toJson();
    EXPECT_EQ(json.size(), 15u);
    EXPECT_FALSE(json.contains("speakerNamesStatus"));
    EXPECT_EQ(json["status"], "idle");
    EXPECT_TRUE(json["failures"].is_array() && json["failures"].empty());
    EXPECT_EQ(json["processingConfiguration"], std::string(captureProcessingConfiguration));
    for (const char *source : {"microphone", "system"}) {
        EXPECT_EQ(json[source]["packets"], 0);
        EXPECT_FALSE(json[source].contains("nativeFormat"));
        EXPECT_FALSE(json[source].contains("firstPacketAt"));
    }
    EXPECT_EQ(Diag::fromJson(nlohmann::json::parse(json.dump())), Diag::fromJson(nlohmann::json::parse(json.dump())));
}

TEST(Diagnostics, ReadingRefusesAnotherProcessingSetUp)
{
    for (const auto &[key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"schemaVersion", 2}, {"processingSampleRate", 48000}, {"processingChannels", 2},
             {"processingConfiguration", "webrtc-apm-2.1.0-aec3-hpf-16k-mono-v3"}}) {
        auto json = nlohmann::json::parse(Diag{}.toJson().dump());
        json[key] = value;
        try {
            Diag::fromJson(json);
            ADD_FAILURE() << key;
        } catch (const DiagnosticsConfigurationError &error) {
            EXPECT_STREQ(error.what(), "Unsupported audio diagnostic configuration");
        }
    }
}

TEST(Diagnostics, ReadingCleansHardwareAndFoldsFailures)
{
    auto json = nlohmann::json::parse(Diag{}.toJson().dump());
    json["hardware"]["inputDeviceCount"] = -3;
    json["hardware"]["outputDeviceCount"] = 100000;
    json["hardware"]["defaultInputName"] = "Desk\nMic\t1";
    json["hardware"]["defaultOutputName"] = std::string(200, 'x');
    json["failures"] = nlohmann::json::parse(R"([{"failure":"workerExited","count":2},
        {"failure":"captureStartFailed","count":1},{"failure":"workerExited","count":3},
        {"failure":"audioResumeFailed","count":-4},
        {"failure":"finalizationFailed","count":9223372036854775807},{"failure":"finalizationFailed","count":1}])");
    json["speakerNamesStatus"] = "noMeeting";
    const auto d = Diag::fromJson(json);
    EXPECT_EQ(d.hardware.inputDeviceCount, 0);
    EXPECT_EQ(d.hardware.outputDeviceCount, 512);
    EXPECT_EQ(d.hardware.defaultInputName, "DeskMic1");
    EXPECT_EQ(d.hardware.defaultOutputName, std::string(80, 'x'));
    EXPECT_EQ(d.speakerNamesStatus, "noMeeting");
    EXPECT_EQ(d.failures, (std::vector<Diag::FailureCount>{{F::audioResumeFailed, 0},
                                                            {F::captureStartFailed, 1},
                                                            {F::finalizationFailed, INT64_MAX},
                                                            {F::workerExited, 5}}));

    json["failures"] = nlohmann::json::parse(R"([{"failure":"gremlins","count":1}])");
    EXPECT_THROW(Diag::fromJson(json), JsonFieldError);
    json["failures"] = nlohmann::json::array();
    json["speakerNamesStatus"] = "sleepy";
    EXPECT_THROW(Diag::fromJson(json), JsonFieldError);
}

TEST(Diagnostics, RecordingFailuresSortsByNameAndSaturates)
{
    Diag d;
    d.recordFailure(F::workerExited);
    d.recordFailure(F::audioResumeFailed);
    EXPECT_EQ(d.failures, (std::vector<Diag::FailureCount>{{F::audioResumeFailed, 1}, {F::workerExited, 1}}));
    d.failures[1].count = INT64_MAX;
    d.recordFailure(F::workerExited);
    EXPECT_EQ(d.failures[1].count, INT64_MAX);
    EXPECT_EQ(diagnosticsFailureFromText("not a kind"), F::otherCaptureFailure);

    Diag other = d;
    EXPECT_EQ(other, d);
    other.failures[0].count = 2;
    EXPECT_NE(other, d);
}

TEST(Diagnostics, PacketStatisticsCountFormatChangesAndKeepPeaksSane)
{
    Diag::Source s;
    Diag::recordPacket(s, Diag::NativeFormat{48000, 2}, 480, 0.5f, 10);
    Diag::recordPacket(s, Diag::NativeFormat{48000, 2}, 480, -1.0f, 11);
    Diag::recordPacket(s, Diag::NativeFormat{44100, 2}, 441, 0.25f, 12);
    Diag::recordPacket(s, Diag::NativeFormat{0, 2}, 441, 0.1f, 13);
    EXPECT_EQ(s.packets, 4);
    EXPECT_EQ(s.frames, 480 + 480 + 441 + 441);
    EXPECT_EQ(s.formatChanges, 2);
    EXPECT_FALSE(s.nativeFormat);
    EXPECT_FLOAT_EQ(s.maximumPeak, 0.5f);
    EXPECT_EQ(s.firstPacketAt, 10);
    EXPECT_EQ(s.lastPacketAt, 13);
}

TEST(Diagnostics, ExportSortsKeysAndWritesDatesAsText)
{
    Diag d;
    d.updatedAt = 0; // 2001-01-01T00:00:00Z
    d.microphone.firstPacketAt = 86400.75;
    const auto text = d.exportJSON();
    EXPECT_NE(text.find("\"updatedAt\": \"2001-01-01T00:00:00Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"firstPacketAt\": \"2001-01-02T00:00:00Z\""), std::string::npos);
    EXPECT_LT(text.find("\"cleanupHeld\""), text.find("\"failures\""));
    EXPECT_LT(text.find("\"updatedAt\""), text.rfind('}'));
}

} // namespace
} // namespace ostrel::audio
