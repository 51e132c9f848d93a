/*
 * Checks how a capture's job, status and pipeline stage become one processing state, how elapsed
 * time changes the state displayed, and how the status panel words it and picks its actions.
 * MeetingProcessing::state works from the capture alone, displayed adds the clock, and
 * MeetingProcessingStatusSpec::make turns a state, its start and the callbacks into a value
 * compared as a whole. The widget tests then read the title, accessible role and layout from a
 * real view. Time is passed in or read through a lambda, so the two-minute limit is tested without
 * waiting.
 */
#include "Ostrel/Meetings/MeetingProcessingState.h"
#include "Ostrel/Meetings/MeetingProcessingStatusView.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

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
        // Empty means that the panel has no state to show, as while a capture is still recording.
        std::optional<S> state;
    };
    // A job of the current capture is judged by its status, then by queue and stage: preparation
    // with enhance gives writing, but the same input with queued set gives queued.
    const auto current = [](std::optional<K> status, std::optional<Stage> stage = std::nullopt, bool queued = false) {
        MeetingProcessing::Input in;
        in.hasJob = true;
        in.isCurrentCapture = true;
        in.status = status;
        in.processingStage = stage;
        in.processingQueued = queued;
        return in;
    };
    // An earlier capture is given only its outcome. Without one it counts as failed, while
    // notesOnly yields no state.
    const auto earlier = [](std::optional<Outcome> outcome) {
        MeetingProcessing::Input in;
        in.hasJob = true;
        in.outcome = outcome;
        return in;
    };
    // No status has arrived yet, so only the recording phase describes this capture.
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
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
    // which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(MeetingProcessing::state(c.input), c.state) << c.name;
}

TEST(MeetingProcessingState, SlowAfterTwoMinutesAndItsTexts)
{
    const Date start(1000);
    // The limit is inclusive: 119 seconds after the start is still writing, 120 is already slow.
    EXPECT_EQ(MeetingProcessing::displayed(S::writing, start, start.addingSeconds(119)), S::writing);
    EXPECT_EQ(MeetingProcessing::displayed(S::writing, start, start.addingSeconds(120)), S::slow);
    // Without a start time there is nothing to measure from, so even a very late clock leaves the
    // state alone.
    EXPECT_EQ(MeetingProcessing::displayed(S::queued, std::nullopt, start.addingSeconds(99999)), S::queued);
    // A finished state such as failed does not turn slow, however long ago it started.
    EXPECT_EQ(MeetingProcessing::displayed(S::failed, start, start.addingSeconds(99999)), S::failed);
    EXPECT_EQ(MeetingProcessing::texts(S::ready, false).title, QStringLiteral("Notes are ready"));
    EXPECT_EQ(MeetingProcessing::texts(S::failed, true).detail, QStringLiteral("Retry the notes from the saved transcript."));
    EXPECT_EQ(MeetingProcessing::texts(S::writing, false).title, QStringLiteral("Preparing meeting notes"));
}

TEST(MeetingProcessingStatusView, WhatThePanelShowsAndOffers)
{
    const Date start(1000);
    // The callbacks are never run here; what counts is whether one is set.
    const auto act = [] {};
    using I = MeetingProcessingStatusSpec::Indicator;
    struct Case {
        const char *name;
        MeetingProcessingStatusInputs in;
        // Seconds from start to the moment at which the spec is made.
        double after;
        // Filled by position: state shown, title, detail and indicator, then flags for opening the
        // meeting, for the retry and its busy state, and for reading the transcript.
        MeetingProcessingStatusSpec want;
    };
    // open, read and retry decide which callbacks exist, while retrying is passed on by itself. A
    // row can therefore claim a running retry without a retry action, and the spec must then show
    // neither.
    const auto inputs = [&](S state, bool ready, std::optional<QString> message, bool open, bool read, bool retry, bool retrying) {
        MeetingProcessingStatusInputs in;
        in.state = state;
        in.transcriptReady = ready;
        in.startedAt = start;
        in.failureMessage = std::move(message);
        in.retrying = retrying;
        if (open)
            in.onOpenMeeting = act;
        if (read)
            in.onReadTranscript = act;
        if (retry)
            in.onRetry = act;
        return in;
    };
    const QString waiting = QStringLiteral("You can keep writing your own notes while the meeting is prepared.");
    const QString readNow = QStringLiteral("Your transcript is ready. Read it now, or add your own notes below.");
    // A callback alone does not make an offer: the queued row sets all three, yet only reading the
    // transcript is offered, and no conversation offers neither opening nor retrying. The detail
    // can still mention the transcript when the read action is missing.
    const Case cases[] = {
        {"queued with a transcript offers it", inputs(S::queued, true, {}, true, true, true, false), 10,
         {S::queued, QStringLiteral("Waiting to prepare the meeting"), readNow, I::progress, false, false, false, true}},
        {"a transcript without the action offers nothing", inputs(S::writing, true, {}, false, false, false, false), 119,
         {S::writing, QStringLiteral("Preparing meeting notes"), readNow, I::progress, false, false, false, false}},
        {"two minutes in: slow", inputs(S::writing, true, {}, false, true, false, false), 120,
         {S::slow, QStringLiteral("Still preparing the notes"),
          QStringLiteral("Your transcript is saved. You can keep writing while the notes are prepared."), I::progress, false, false, false, true}},
        {"failed shows its message and a busy retry", inputs(S::failed, true, QStringLiteral("The microphone stopped."), true, false, true, true),
         99999, {S::failed, QStringLiteral("Couldn't prepare the notes"), QStringLiteral("The microphone stopped."), I::warning, false, true, true, false}},
        {"failed without a retry", inputs(S::failed, true, {}, false, false, false, true), 5,
         {S::failed, QStringLiteral("Couldn't prepare the notes"), QStringLiteral("Retry the notes from the saved transcript."), I::warning, false,
          false, false, false}},
        {"ready ignores a failure message", inputs(S::ready, false, QStringLiteral("ignored"), true, false, true, false), 99999,
         {S::ready, QStringLiteral("Notes are ready"), QStringLiteral("Open the meeting to read the summary and your notes."), I::none, true, false,
          false, false}},
        {"ready without the open action", inputs(S::ready, true, {}, false, true, false, false), 5,
         {S::ready, QStringLiteral("Notes are ready"), QStringLiteral("Open the meeting to read the summary and your notes."), I::none, false, false,
          false, true}},
        {"no conversation", inputs(S::noConversation, false, {}, true, false, true, false), 5,
         {S::noConversation, QStringLiteral("No conversation detected"),
          QStringLiteral("No confirmed speech was found. Check your audio inputs before starting another meeting."), I::warning, false, false, false,
          false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeetingProcessingStatusSpec::make(c.in, start.addingSeconds(c.after)), c.want) << c.name;
    auto slowGiven = inputs(S::slow, false, {}, false, false, false, false);
    // The helper always sets a start, so it is cleared here to show that a state given as slow
    // stays slow without the clock's help.
    slowGiven.startedAt.reset();
    const auto slow = MeetingProcessingStatusSpec::make(slowGiven, start);
    EXPECT_EQ(slow.shown, S::slow);
    EXPECT_EQ(slow.indicator, I::progress);
    // With no transcript ready, the slow detail falls back to the general waiting text instead of
    // saying that the transcript is saved.
    EXPECT_EQ(slow.detail, waiting);
}

TEST(MeetingProcessingStatusView, TheClockTurnsAStageSlowAtTheNextEvaluation)
{
    Date now(1000);
    // The view's clock reads now by reference, so assigning now moves its time. The variable is
    // declared first and so outlives the view.
    MeetingProcessingStatusView view([&] { return now; });
    MeetingProcessingStatusInputs in;
    in.state = S::transcribing;
    in.startedAt = Date(1000);
    view.setInputs(in);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Preparing the transcript"));
    // 130 seconds after the start, past the 120-second limit.
    now = Date(1000).addingSeconds(130);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Preparing the transcript")) << "only an evaluation looks at the clock";
    view.evaluate();
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Still preparing the notes"));
}

// The panel's title reads as a heading; 10 above the panel and between its indicator and title.
TEST(MeetingProcessingStatusView, TheTitleIsAHeadingAndTheRowsKeepTheirMeasures)
{
    // Has to come before the query below, because Qt keeps the accessible interface it first
    // creates for a widget. A plain QLabel would report StaticText, not Heading.
    DesignAccessibility::install();
    MeetingProcessingStatusView view([] { return Date(1000); });
    MeetingProcessingStatusInputs in;
    in.state = S::writing;
    view.setInputs(in);
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(view.titleLabel());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    // Left, top, right, bottom: 10 above the rows and 8 below them.
    EXPECT_EQ(view.layout()->contentsMargins(), QMargins(0, 10, 0, 8));
    EXPECT_EQ(view.layout()->spacing(), 12);
    // The indicator and title sit in a nested layout, the first item of the panel. If that item
    // were a widget, layout() would give null and the assertion below would stop the test before
    // the spacing is read.
    auto *header = qobject_cast<QBoxLayout *>(view.layout()->itemAt(0)->layout());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->spacing(), 10);
}
