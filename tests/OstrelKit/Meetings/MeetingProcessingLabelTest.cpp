// The step a meetings-list row names while the service works on a meeting.

#include "OstrelKit/Meetings/MeetingProcessingLabel.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

StageOut stage(const char *name, const char *state)
{
    StageOut s;
    s.stage = StageName(QString::fromLatin1(name));
    s.state = StageState(QString::fromLatin1(state));
    return s;
}

} // namespace

TEST(MeetingProcessingLabel, StatusAndTheFirstRunningStage)
{
    struct Case {
        const char *status;
        std::vector<StageOut> stages;
        std::optional<QString> label;
    };
    // An upload hides the stages, even a running one. While processing, the first running stage in
    // list order decides, not the furthest one: write before transcribe gives "Finalizing
    // meeting". Stages that succeeded or are pending are passed over. A running diarize has no
    // text of its own and gives the general "Preparing meeting"; the search does not go on to
    // enhance behind it. Statuses are compared with case, so "Processing" gets no label, and
    // neither do complete and failed meetings.
    const Case cases[] = {
        {"uploading", {stage("write", "running")}, QStringLiteral("Uploading audio")},
        {"queued", {}, QStringLiteral("Waiting to transcribe")},
        {"processing", {}, QStringLiteral("Preparing meeting")},
        {"processing", {stage("transcribe", "succeeded"), stage("enhance", "running"), stage("write", "pending")},
         QStringLiteral("Writing meeting notes")},
        {"processing", {stage("write", "running"), stage("transcribe", "running")}, QStringLiteral("Finalizing meeting")},
        {"processing", {stage("transcribe", "running")}, QStringLiteral("Preparing transcript")},
        {"processing", {stage("diarize", "running"), stage("enhance", "running")}, QStringLiteral("Preparing meeting")},
        {"complete", {stage("enhance", "running")}, std::nullopt},
        {"Processing", {stage("enhance", "running")}, std::nullopt},
        {"failed", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meetingProcessingLabel(MeetingStatus(QString::fromLatin1(c.status)), c.stages), c.label) << c.status;
}
