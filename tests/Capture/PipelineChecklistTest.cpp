/*
 * Checks how service records become the steps of a three-row checklist and how those rows are then
 * shown. The first test feeds a job status and stage records through PipelineSteps::rows and
 * compares the resulting steps. The second takes single rows through PipelineSteps::look, then
 * builds PipelineChecklist widgets and finds their children by object name. Those names, the stage
 * ids and the English labels are therefore part of what is pinned here.
 */
#include "Ostrel/Capture/PipelineChecklist.h"

#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

using PipelineSteps::Step;

// Fills in just the stage and state words. They are wrapped as given, with no check against known
// names, so a case can use a stage outside the table or a differently capitalised state.
StageOut record(const char *stage, const char *state)
{
    StageOut r;
    r.stage = StageName(QString::fromLatin1(stage));
    r.state = StageState(QString::fromLatin1(state));
    return r;
}

// Reduces the rows to their steps in row order, so a case can compare the whole checklist with one
// vector; ids and labels are checked separately.
std::vector<Step> steps(const QString &status, const std::vector<StageOut> &records)
{
    std::vector<Step> result;
    for (const auto &row : PipelineSteps::rows(status, records))
        result.push_back(row.step);
    return result;
}

TEST(PipelineChecklist, DerivesEachStageFromTheServiceRecords)
{
    struct Case {
        const char *what;
        QString status;
        std::vector<StageOut> records;
        std::vector<Step> expected;
    };
    // Expected steps follow the order transcribe, enhance, write. Successes move the active stage
    // on: with transcribe failed and then succeeded, row one stays failed because the failure
    // wins, yet the success still makes enhance the running row. With enhance and write both
    // failed, only enhance shows it, and transcribe runs because nothing has succeeded. A running
    // "upload" takes the active place without having a row, so enhance stays pending. "Queued" is
    // not "queued", so the job counts as under way.
    const std::vector<Case> cases = {
        {"queued, nothing yet", "queued", {}, {Step::pending, Step::pending, Step::pending}},
        {"queued keeps a running report from running", "queued", {record("transcribe", "running")},
         {Step::pending, Step::pending, Step::pending}},
        {"processing, nothing yet", "processing", {}, {Step::running, Step::pending, Step::pending}},
        {"second stage running", "processing", {record("transcribe", "succeeded"), record("enhance", "running")},
         {Step::done, Step::running, Step::pending}},
        {"failure wins over the active stage", "processing", {record("transcribe", "succeeded"), record("enhance", "failed")},
         {Step::done, Step::failed, Step::pending}},
        {"failure wins over a later success", "processing", {record("transcribe", "failed"), record("transcribe", "succeeded")},
         {Step::failed, Step::running, Step::pending}},
        {"running outside the table", "processing", {record("transcribe", "succeeded"), record("upload", "running")},
         {Step::done, Step::pending, Step::pending}},
        {"all done", "processing",
         {record("transcribe", "succeeded"), record("enhance", "succeeded"), record("write", "succeeded")},
         {Step::done, Step::done, Step::done}},
        {"only the first failure counts", "processing", {record("enhance", "failed"), record("write", "failed")},
         {Step::running, Step::failed, Step::pending}},
        {"words compare exactly", "Queued", {record("transcribe", "Succeeded")}, {Step::running, Step::pending, Step::pending}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(steps(c.status, c.records), c.expected) << c.what;

    // With all three stages succeeded there is no next stage to name, so the result is empty
    // rather than the last stage.
    EXPECT_EQ(PipelineSteps::activeStage(false, {record("transcribe", "succeeded"), record("enhance", "succeeded"),
                                                 record("write", "succeeded")}),
              std::nullopt);
    const auto rows = PipelineSteps::rows(QStringLiteral("queued"), {});
    // Stops the test here on a wrong count, since the lines below index into the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].id, QStringLiteral("enhance"));
    EXPECT_EQ(rows[1].label, QStringLiteral("Writing notes…"));
}

TEST(PipelineChecklist, RowsDropTheEllipsisUnlessRunningAndAnnounceProgress)
{
    // A failed row loses the trailing ellipsis of its label and gets a symbol; the running row
    // below keeps the ellipsis and has an empty symbol.
    const PipelineSteps::Row failed{QStringLiteral("enhance"), QStringLiteral("Writing notes…"), Step::failed};
    auto look = PipelineSteps::look(failed);
    EXPECT_EQ(look.text, QStringLiteral("Writing notes"));
    EXPECT_EQ(look.accessibilityLabel, QStringLiteral("Writing notes, in progress"));
    EXPECT_EQ(look.symbol, QStringLiteral("exclamationmark.circle.fill"));

    look = PipelineSteps::look({QStringLiteral("transcribe"), QStringLiteral("Transcribing…"), Step::running});
    EXPECT_EQ(look.text, QStringLiteral("Transcribing…"));
    EXPECT_TRUE(look.symbol.isEmpty()); // a spinner
    look = PipelineSteps::look({QStringLiteral("transcribe"), QStringLiteral("Transcribing…"), Step::done});
    EXPECT_EQ(look.accessibilityLabel, QStringLiteral("Transcribing, done"));
    const Appearance light = Appearance::named(false, false);
    const Appearance contrast = Appearance::named(false, true);
    // Compares opacity rather than exact colours: the done row's text must be more opaque when the
    // second appearance flag is set.
    EXPECT_LT(look.textColor.resolve(light).alphaF(), look.textColor.resolve(contrast).alphaF());

    PipelineChecklist view(PipelineSteps::rows(QStringLiteral("processing"), {}), true);
    // Row widgets are named by a fixed prefix plus the stage id, so renaming an id also breaks
    // this lookup.
    const auto *row = view.findChild<QWidget *>(QStringLiteral("ostrel.pipeline.transcribe"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Transcribing, in progress"));
    const auto *ready = view.findChild<QLabel *>(QStringLiteral("ostrel.pipeline.transcriptReady"));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->text(), QStringLiteral("Writing notes… The transcript is ready to read."));
    PipelineChecklist without(PipelineSteps::rows(QStringLiteral("processing"), {}), false);
    const auto *absent = without.findChild<QLabel *>(QStringLiteral("ostrel.pipeline.transcriptReady"));
    // Before the transcript is ready the label may be missing or hidden. The same pointer is used
    // again after setRows, though, so the test passes only if the label exists from construction
    // and the update reveals it instead of making a new one.
    EXPECT_TRUE(!absent || absent->isHidden());
    // A transcript ready later says so in the same view.
    without.setRows(PipelineSteps::rows(QStringLiteral("processing"), {}), true);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->isHidden());
}

} // namespace
} // namespace ostrel::capture
