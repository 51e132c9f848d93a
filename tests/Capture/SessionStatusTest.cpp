/*
 * Checks what MeetingSessionStatus::make reports for an AppState at a given time, and which jobs
 * isRetryable accepts. The first test moves a single AppState through its phases, so the order of
 * its steps matters: a flag set for one expectation has to be cleared before the next phase is
 * checked. The second test fills in one Job step by step until it qualifies, then gives it the
 * outcome that rules it out.
 */
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Capture/MeetingSessionStatus.h"

#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

using Kind = MeetingSessionStatus::Kind;

TEST(SessionStatus, FollowsThePhaseOfTheCapture)
{
    // Declared before the state that receives it, so it is destroyed after the state.
    app::WindowRequests requests;
    app::AppState state(app::CaptureBackend{}, app::CaptureNeighbours{}, nullptr, nullptr, requests);
    const Date started = Date::fromUnixSeconds(1.7e9);
    EXPECT_EQ(MeetingSessionStatus::make(state, started), std::nullopt); // nothing since launch

    state.setPhase(app::AppPhase::recording(started));
    // 3599 seconds are 59 minutes and 59 seconds, the last value shown without hours; one second
    // more gives "1:00:00".
    auto status = MeetingSessionStatus::make(state, started.addingSeconds(3599));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, Kind::capture);
    EXPECT_EQ(status->label, QStringLiteral("Taking notes"));
    EXPECT_EQ(status->title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(status->elapsed, QStringLiteral("59:59"));
    EXPECT_EQ(MeetingSessionStatus::make(state, started.addingSeconds(3600))->elapsed, QStringLiteral("1:00:00"));
    // A time before the start, here by five seconds, reads as zero and not as a negative duration.
    EXPECT_EQ(MeetingSessionStatus::make(state, started.addingSeconds(-5))->elapsed, QStringLiteral("00:00"));
    state.setCaptureWarning(QStringLiteral("System audio is not being captured."));
    state.setActiveMeetingTitle(QStringLiteral("Weekly sync"));
    status = MeetingSessionStatus::make(state, started);
    EXPECT_EQ(status->warning, QStringLiteral("System audio is not being captured."));
    EXPECT_EQ(status->title, QStringLiteral("Weekly sync"));

    state.setIsStarting(true); // starting wins over the phase
    EXPECT_EQ(MeetingSessionStatus::make(state, started)->label, QStringLiteral("Starting…"));
    // While this flag is set it hides the phase, so the stages below could not be seen.
    state.setIsStarting(false);

    const std::vector<std::pair<app::PipelineStage, QString>> stages = {
        {app::PipelineStage::transcribe, QStringLiteral("Preparing the transcript…")},
        {app::PipelineStage::enhance, QStringLiteral("Writing the meeting notes…")},
        {app::PipelineStage::write, QStringLiteral("Finalizing meeting")},
    };
    // The stages share one kind and differ only in their label.
    for (const auto &[stage, label] : stages) {
        state.setPhase(app::AppPhase::processing(stage));
        status = MeetingSessionStatus::make(state, started);
        EXPECT_EQ(status->kind, Kind::preparation);
        EXPECT_EQ(status->label, label);
    }

    state.setPhase(app::AppPhase::error(app::PipelineStage::transcribe, QStringLiteral("boom")));
    status = MeetingSessionStatus::make(state, started);
    EXPECT_EQ(status->kind, Kind::failure);
    EXPECT_EQ(status->label, QStringLiteral("Couldn't start taking notes"));
    EXPECT_FALSE(status->retryable);
    state.setMeetingStatusAcknowledged(true);
    EXPECT_EQ(MeetingSessionStatus::make(state, started), std::nullopt);
    // Acknowledging hid the failure just above; the flag is cleared so that the next phase is
    // judged without it.
    state.setMeetingStatusAcknowledged(false);

    state.setPhase(app::AppPhase::noConversation());
    EXPECT_EQ(MeetingSessionStatus::make(state, started)->kind, Kind::noConversation);
    state.setPhase(app::AppPhase::done(QUrl()));
    EXPECT_EQ(MeetingSessionStatus::make(state, started), std::nullopt);
}

TEST(SessionStatus, OnlyLiveCapturesWithAServiceMeetingCanBeRetried)
{
    // A fresh job has neither a live capture nor a service meeting; the two are added one at a
    // time to show that the first is not enough.
    app::Job job;
    EXPECT_FALSE(MeetingSessionStatus::isRetryable(job));
    job.liveCaptureID = Uuid::random();
    EXPECT_FALSE(MeetingSessionStatus::isRetryable(job)); // no service meeting
    job.serverMeetingID = QStringLiteral("m");
    EXPECT_TRUE(MeetingSessionStatus::isRetryable(job));
    for (auto outcome : {app::CaptureOutcome::complete, app::CaptureOutcome::failed, app::CaptureOutcome::notesOnly}) {
        job.outcome = outcome;
        EXPECT_TRUE(MeetingSessionStatus::isRetryable(job));
    }
    // Both identifiers are still set here, so the outcome alone turns the answer to false.
    job.outcome = app::CaptureOutcome::noConversation;
    EXPECT_FALSE(MeetingSessionStatus::isRetryable(job));
}

} // namespace
} // namespace ostrel::capture
