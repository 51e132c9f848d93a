#include "Ostrel/Meetings/MeetingProcessingState.h"

#include <gtest/gtest.h>

using namespace ostrel;
using S = MeetingProcessingState;
using K = app::MeetingStatusKind;
using Stage = app::PipelineStage;
using Outcome = app::CaptureOutcome;

TEST(MeetingProcessingState, TheStageOfACapture)
{
    struct Case {
        const char *name;
        MeetingProcessing::Input input;
        std::optional<S> state;
    };
    const auto current = [](std::optional<K> status, std::optional<Stage> stage = std::nullopt, bool queued = false) {
        MeetingProcessing::Input in;
        in.hasJob = true;
        in.isCurrentCapture = true;
        in.status = status;
        in.processingStage = stage;
        in.processingQueued = queued;
        return in;
    };
    const auto earlier = [](std::optional<Outcome> outcome) {
        MeetingProcessing::Input in;
        in.hasJob = true;
        in.outcome = outcome;
        return in;
    };
    auto recording = current(std::nullopt);
    recording.phaseRecording = true;
    const std::vector<Case> cases = {
        {"no job", {}, std::nullopt},
        {"queued", current(K::preparation, Stage::enhance, true), S::queued},
        {"transcribing", current(K::preparation, Stage::transcribe), S::transcribing},
        {"writing", current(K::preparation, Stage::enhance), S::writing},
        {"finalizing", current(K::preparation, Stage::write), S::finalizing},
        {"preparing, no stage", current(K::preparation), S::writing},
        {"failure", current(K::failure), S::failed},
        {"ready", current(K::ready), S::ready},
        {"no conversation", current(K::noConversation), S::noConversation},
        {"capturing", current(K::capture), std::nullopt},
        {"recording without status", recording, std::nullopt},
        {"earlier complete", earlier(Outcome::complete), S::ready},
        {"earlier notes only", earlier(Outcome::notesOnly), std::nullopt},
        {"earlier failed", earlier(Outcome::failed), S::failed},
        {"earlier unknown", earlier(std::nullopt), S::failed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeetingProcessing::state(c.input), c.state) << c.name;
}

TEST(MeetingProcessingState, SlowAfterTwoMinutesAndItsTexts)
{
    const Date start(1000);
    EXPECT_EQ(MeetingProcessing::displayed(S::writing, start, start.addingSeconds(119)), S::writing);
    EXPECT_EQ(MeetingProcessing::displayed(S::writing, start, start.addingSeconds(120)), S::slow);
    EXPECT_EQ(MeetingProcessing::displayed(S::queued, std::nullopt, start.addingSeconds(99999)), S::queued);
    EXPECT_EQ(MeetingProcessing::displayed(S::failed, start, start.addingSeconds(99999)), S::failed);
    EXPECT_EQ(MeetingProcessing::texts(S::ready, false).title, QStringLiteral("Notes are ready"));
    EXPECT_EQ(MeetingProcessing::texts(S::failed, true).detail, QStringLiteral("Retry the notes from the saved transcript."));
    EXPECT_EQ(MeetingProcessing::texts(S::writing, false).title, QStringLiteral("Preparing meeting notes"));
}
