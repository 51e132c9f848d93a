#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::transcript;

namespace {

Uuid stateId(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

const Uuid kEpoch = stateId(700);

live::LiveTranscriptWord stateWord(int id, std::int64_t first, std::int64_t end, const char *text, std::int64_t channel = 0)
{
    return {stateId(id), kEpoch, channel, first, end, QStringLiteral("Ann"), QString::fromUtf8(text), 1};
}

live::LiveSnapshot page(std::vector<live::LiveTranscriptWord> turns, std::int64_t revision = 1)
{
    live::LiveSnapshot s;
    s.state = QStringLiteral("live");
    s.revision = revision;
    s.turns = std::move(turns);
    s.coverage = {{}, {}};
    return s;
}

TEST(LiveTranscriptState, ANewStateShowsConnectingAndNothingElse)
{
    LiveTranscriptState state;
    EXPECT_EQ(state.presentation(), MeetingTranscriptPresentation::connecting);
    EXPECT_FALSE(state.hasContent());
    EXPECT_EQ(state.revision(), 0);
    EXPECT_EQ(state.displayRevision(), 0);
}

TEST(LiveTranscriptState, SnapshotsMergeWordsByIdAndRebuildTurns)
{
    LiveTranscriptState state;
    state.applySnapshot(page({stateWord(2, 64000, 64100, "later"), stateWord(1, 0, 100, "first")}));
    ASSERT_EQ(state.words().size(), 2u);
    EXPECT_EQ(state.words()[0].text, QStringLiteral("first"));
    EXPECT_EQ(state.identities().value(stateId(2)), 1u);
    EXPECT_EQ(state.paragraphs().size(), 2u);

    // A revised word moves with its new first sample; the turns follow.
    state.applySnapshot(page({stateWord(2, 200, 300, "second")}, 2));
    ASSERT_EQ(state.words().size(), 2u);
    EXPECT_EQ(state.words()[1].text, QStringLiteral("second"));
    ASSERT_EQ(state.paragraphs().size(), 1u);
    EXPECT_EQ(state.paragraphs()[0].text, QStringLiteral("first second"));
    EXPECT_EQ(state.revision(), 2);

    // A non-pending gap in the silence splits the turn; a pending one does not.
    auto withGap = page({}, 3);
    withGap.gaps = {{150, 160, QStringLiteral("pending")}};
    state.applySnapshot(withGap);
    EXPECT_EQ(state.paragraphs().size(), 1u);
    withGap.gaps = {{150, 160, QStringLiteral("expired")}};
    state.applySnapshot(withGap);
    EXPECT_EQ(state.paragraphs().size(), 2u);

    auto replacing = page({}, 4);
    replacing.replacesAll = true;
    const auto before = state.displayRevision();
    state.applySnapshot(replacing);
    EXPECT_TRUE(state.words().empty());
    EXPECT_TRUE(state.paragraphs().empty());
    EXPECT_EQ(state.displayRevision(), before + 1);
}

TEST(LiveTranscriptState, InterimsComeAndGoWithCoverageAndCommittedWords)
{
    LiveTranscriptState state;
    state.updateInterim(1, QStringLiteral("hel"), kEpoch, 48000);
    state.updateInterim(1, QStringLiteral("hel"), kEpoch, 48000);
    EXPECT_EQ(state.displayRevision(), 1);
    state.updateInterim(0, QString(), kEpoch, 0);
    EXPECT_EQ(state.displayRevision(), 1);

    auto covered = page({});
    covered.coverage = {{}, {{40000, 48000}}};
    state.applySnapshot(covered);
    EXPECT_EQ(state.interims().count(1), 1u);   // a range ending at the interim does not cover it
    covered.coverage = {{}, {{40000, 48001}}};
    state.applySnapshot(covered);
    EXPECT_EQ(state.interims().count(1), 0u);

    state.updateInterim(0, QStringLiteral("wor"), kEpoch, 100);
    state.applySnapshot(page({stateWord(5, 0, 100, "x")}));
    EXPECT_EQ(state.interims().count(0), 1u);   // the word ends at the interim's start
    state.applySnapshot(page({stateWord(6, 0, 101, "y", 1)}));
    EXPECT_EQ(state.interims().count(0), 1u);   // another channel
    state.applySnapshot(page({stateWord(7, 0, 101, "z")}));
    EXPECT_EQ(state.interims().count(0), 0u);
}

// An empty interim text ends that channel's tentative line at once (and draws once more); the
// other channels keep theirs, and ending a line that is not there draws nothing.
TEST(LiveTranscriptState, AnEmptyInterimTextEndsItsChannelsLine)
{
    LiveTranscriptState state;
    state.updateInterim(0, QStringLiteral("shall we start"), kEpoch, 1000);
    state.updateInterim(1, QStringLiteral("uh"), kEpoch, 20000);
    const auto shown = state.displayRevision();
    state.updateInterim(0, QString(), kEpoch, 0);
    EXPECT_EQ(state.interims().count(0), 0u);
    EXPECT_EQ(state.interimScopes().count(0), 0u);
    EXPECT_EQ(state.displayRevision(), shown + 1);
    ASSERT_EQ(state.interims().count(1), 1u);
    EXPECT_EQ(state.interimScopes().count(1), 1u);
    state.updateInterim(0, QString(), kEpoch, 0);
    EXPECT_EQ(state.displayRevision(), shown + 1) << "nothing was there to end";
    EXPECT_TRUE(state.hasContent());
    state.updateInterim(1, QString(), kEpoch, 0);
    EXPECT_TRUE(state.interims().empty());
    EXPECT_TRUE(state.interimScopes().empty());
    EXPECT_FALSE(state.hasContent());
    EXPECT_EQ(state.displayRevision(), shown + 2);
}

TEST(LiveTranscriptState, PresentationFollowsStatusWordsAndGaps)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.updateInterim(0, QStringLiteral("   "), kEpoch, 0);
    EXPECT_EQ(state.presentation(), MeetingTranscriptPresentation::waiting);
    state.updateInterim(0, QStringLiteral("hello"), kEpoch, 0);
    EXPECT_EQ(state.presentation(), MeetingTranscriptPresentation::live);
    EXPECT_TRUE(state.hasContent());

    state.setStatus(LiveTranscriptStatus::complete);
    EXPECT_EQ(state.presentation(), MeetingTranscriptPresentation::empty);
    auto gapsOnly = page({});
    gapsOnly.gaps = {{0, 10, QStringLiteral("expired")}};
    state.applySnapshot(gapsOnly);
    EXPECT_EQ(state.presentation(), MeetingTranscriptPresentation::interrupted);
    EXPECT_FALSE(isOngoing(MeetingTranscriptPresentation::interrupted));
    EXPECT_TRUE(showsProgress(MeetingTranscriptPresentation::finishing));
    EXPECT_EQ(presentationDetail(MeetingTranscriptPresentation::reconnecting, true),
              QStringLiteral("The transcript so far is saved. Trying to reconnect automatically."));
}

} // namespace

#include "Ostrel/Transcript/LiveMeetingTranscriptSpec.h"

namespace {

TEST(LiveMeetingTranscriptSpec, TimestampsAndSpeakerCounts)
{
    EXPECT_EQ(transcriptTimestamp(0), QStringLiteral("0:00"));
    EXPECT_EQ(transcriptTimestamp(1000000), QStringLiteral("1:02"));
    EXPECT_EQ(transcriptTimestamp(16000LL * 3600), QStringLiteral("60:00"));
    EXPECT_EQ(transcriptTimestamp(-5), QStringLiteral("0:00"));
    EXPECT_EQ(speakerCountText(1), QStringLiteral("1 speaker"));
    EXPECT_EQ(speakerCountText(0), QStringLiteral("0 speakers"));
}

TEST(LiveMeetingTranscriptSpec, ThePaneFollowsTheSession)
{
    LiveTranscriptState state;
    auto spec = liveMeetingTranscriptSpec(state, std::nullopt, true, true);
    EXPECT_EQ(spec.statusIdentifier, QStringLiteral("ostrel.meeting.transcript.status.connecting"));
    EXPECT_TRUE(spec.statusShowsProgress);
    EXPECT_TRUE(spec.showsPlaceholder);
    EXPECT_FALSE(spec.placeholderAction.has_value());   // no note button while connecting

    state.setStatus(LiveTranscriptStatus::paused);
    spec = liveMeetingTranscriptSpec(state, std::nullopt, true, true);
    ASSERT_TRUE(spec.statusAction.has_value());
    EXPECT_EQ(spec.statusAction->identifier, QStringLiteral("ostrel.meeting.transcript.resume"));

    state.setStatus(LiveTranscriptStatus::live);
    state.updateInterim(1, QStringLiteral("still going"), kEpoch, 10);
    state.applySnapshot(page({stateWord(1, 0, 100, "hello")}));
    spec = liveMeetingTranscriptSpec(state, stateId(1), true, false);
    EXPECT_FALSE(spec.showsPlaceholder);
    ASSERT_EQ(spec.turns.size(), 2u);
    EXPECT_TRUE(spec.turns[0].highlighted);
    EXPECT_EQ(spec.turns[1].accessibilityLabel, QStringLiteral("Still transcribing: still going"));
    EXPECT_TRUE(spec.showsClosingLine);
    EXPECT_EQ(spec.speakerCount, QStringLiteral("1 speaker"));

    state.setStatus(LiveTranscriptStatus::complete);
    state.setWarning(QStringLiteral("Transcription was interrupted. Your saved text and notes are safe."));
    spec = liveMeetingTranscriptSpec(state, std::nullopt, true, false);
    EXPECT_TRUE(spec.endOfTranscript);
    EXPECT_EQ(spec.turns.size(), 1u);   // provisional rows only while ongoing
    EXPECT_TRUE(spec.warning.has_value());
}

} // namespace
