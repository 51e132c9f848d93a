/*
 * Decodes meeting records, their content, speaker suggestions and two kinds of chat reply from
 * JSON, and writes chat replies back out. The fixture test compares whole records, so one misread
 * field fails the comparison, while short inline JSON covers defaults, nulls and wrong kinds.
 * Decoding failures go through failurePath, which turns a thrown JsonError into the key path it
 * carries. The writing test dumps a reply and decodes the text again, checking both the exact
 * output and that nothing is lost on the way. The tests share no state and can run in any order.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/SeriesChatResult.h"
#include "OstrelKit/Models/SpeakerSuggestions.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

// Whole-record equality is the main check here. The single-field checks beside it pin what
// equality can't show, such as the results of failedStage() and duration().
TEST(MeetingRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture fixture("meetings.json");
    const MeetingOut meeting = MeetingOut::decode(fixture["meeting"]);
    // C++ requires designated initializers to follow declaration order, so a field inserted or
    // moved in MeetingOut has to take the same place here. startedAt and startedAtRaw differ on
    // purpose: the text ends in .000000001, and that single nanosecond is too fine for the date,
    // which equals 10:00:00 exactly, while the raw text keeps it.
    const MeetingOut expected{
        .archived = true,
        .attendees = {"ana@example.com", "bo@example.com"},
        .captureContextVersion = 0,
        .captureMode = QString("hybrid"),
        .clientJobID = "job-1",
        .endedAt = at("2024-05-01T10:45:30.5Z"),
        .enhanced = true,
        .error = std::nullopt,
        .hadSystemAudio = true,
        .hasNotes = false,
        .hasTranscript = true,
        .id = "9a1b2c3d-4444-4e5f-8a6b-000000000001",
        .matchAt = QString("12:30"),
        .matchSnippet = QString::fromUtf8("…budget…"),
        .noteFilename = QString("weekly.md"),
        .notesUpdatedAt = QString("2024-05-01T11:00:00Z"),
        .occurrenceID = QString("occ-1"),
        .personalNotesInitialVersion = QString("v7"),
        .personalPreview = "my notes",
        .preview = "We agreed",
        .seriesID = QString("s-1"),
        .seriesVersion = 9007199254740993LL,
        .speakerAttributionVersion = 2,
        .stages = {{.attempt = 1, .stage = StageName::transcribe, .state = StageState::succeeded},
                   {.attempt = 2, .error = QString("model timeout"), .stage = StageName::enhance, .state = StageState::failed},
                   {.stage = StageName::write, .state = StageState::failed}},
        .startedAt = at("2024-05-01T10:00:00Z"),
        .startedAtRaw = "2024-05-01T10:00:00.000000001Z",
        .status = MeetingStatus(QStringLiteral("paused")),
        .summaryStale = true,
        .title = "Weekly",
    };
    EXPECT_EQ(meeting, expected);
    // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold. A decoder that
    // went through floating point would give 9007199254740992 here.
    EXPECT_EQ(meeting.seriesVersion, 9007199254740993LL);
    // "paused" is not one of the known statuses. It decodes without an error and keeps its text,
    // so a new status from the service doesn't make the record unreadable.
    EXPECT_FALSE(meeting.status.isKnown());
    // Both enhance and write have failed in the list above; the earlier one is reported.
    EXPECT_EQ(meeting.failedStage(), "enhance");
    // From 10:00:00 to 10:45:30.5 is 45 * 60 + 30.5 = 2730.5 seconds, so the half second of the
    // end time has to survive decoding. The dereference relies on endedAt having been read.
    EXPECT_DOUBLE_EQ(*meeting.duration(), 2730.5);

    const MeetingContent content = MeetingContent::decode(fixture["content"]);
    // The parentheses around the braced record are needed: the preprocessor doesn't treat braces
    // as grouping, so the commas inside would split it into extra macro arguments.
    EXPECT_EQ(content, (MeetingContent{
                           .attendees = {"ana@example.com"},
                           .captureContext = CaptureContext{.attendees = {"ana@example.com"}, .selection = "calendar",
                                                            .title = QString("Weekly"), .version = 3},
                           .captureMode = QString("mic"),
                           .durationSeconds = 2730,
                           .enhanceModel = QString("m-2"),
                           .id = "9a1b2c3d-4444-4e5f-8a6b-000000000001",
                           .notes = "## Summary\n- budget",
                           .notesUpdatedAt = QString("2024-05-01T11:00:00Z"),
                           .speakerLabels = {"S1", "S2"},
                           .speakerMap = {{"S1", "Ana"}, {"S2", "Bo"}},
                           .speakerSelf = "S1",
                           .title = "Weekly",
                           .transcript = QString("**Ana** [0:05]: Hello\n\n**Bo** [1:10]: Hi"),
                       }));

    // The second candidate is expected to be a record of plain defaults, so an entry without
    // usable fields still holds its place in the list instead of being skipped.
    EXPECT_EQ(SpeakerSuggestions::decode(fixture["suggestions"]),
              (SpeakerSuggestions{.candidates = {{.email = "ana@example.com", .name = "Ana", .source = "calendar"}, {}},
                                  .labels = {"S1"}}));

    MeetingChatResult chat = MeetingChatResult::decode(fixture["chat"]);
    MeetingChatResult expectedChat("The budget was approved.",
                                   {MeetingCitation(4, "Ana", "12:30", "Budget approved",
                                                    QString("c0ffee00-0000-4000-8000-0000000000aa"),
                                                    QString("c0ffee00-0000-4000-8000-000000000001"))},
                                   true);
    // The constructor takes the answer, the citations and the supported flag. The optional parts
    // are assigned afterwards and stay unset otherwise.
    expectedChat.coveredUntil = 691200000;
    expectedChat.gaps = std::vector<MeetingTranscriptGap>{{.endSample = 48000, .firstSample = 16000, .reason = "network"}};
    expectedChat.resultKind = QString("question");
    expectedChat.snapshotID = QString("c0ffee00-0000-4000-8000-000000000001");
    expectedChat.transcriptRevision = 9007199254740993LL;
    EXPECT_EQ(chat, expectedChat);

    const SeriesChatResult series = SeriesChatResult::decode(fixture["series_chat"]);
    // Two values here can't be interpreted yet survive. The source kind "minutes" is carried as
    // raw text, and "last week" is no date, so startedAt becomes the distant past while
    // startedAtRaw keeps the words.
    EXPECT_EQ(series, (SeriesChatResult{
                          .answer = "Twice.",
                          .citations = {{.location = {.endChar = 20, .startChar = 5, .turnIndex = 0},
                                         .meetingID = "m-1",
                                         .meetingTitle = "Weekly",
                                         .sourceID = "m-1",
                                         .sourceKind = SeriesSourceKind(QStringLiteral("minutes")),
                                         .startedAt = Date::distantPast(),
                                         .startedAtRaw = "last week",
                                         .text = "budget approved",
                                         .version = "v1"}},
                          .coverage = {.availableSources = 4, .completedMeetings = 3, .limited = true,
                                       .missingSources = 1, .searchedSources = 4, .suppliedExcerpts = 2},
                          .scope = SeriesQuestionScope::series,
                          .seriesID = "s-1",
                          .supported = true}));
}

// Covers three outcomes: an absent or null key takes the default, an unreadable date falls back
// without an error, and a value of the wrong JSON kind throws with its path.
TEST(MeetingRecordsTest, DefaultsRequiredKeysAndWrongKinds)
{
    EXPECT_EQ(decodeWire<MeetingOut>("{}"), MeetingOut{});
    EXPECT_EQ(decodeWire<MeetingOut>(R"({"status":null,"has_notes":null})"), MeetingOut{});
    // The default for has_notes is not false, so a reply that says false must differ from one that
    // says nothing.
    EXPECT_NE(decodeWire<MeetingOut>(R"({"has_notes":false})"), MeetingOut{});
    EXPECT_EQ(decodeWire<MeetingContent>(R"({"speaker_map":{}})"), MeetingContent{});
    EXPECT_EQ(decodeWire<SpeakerSuggestions>("{}"), SpeakerSuggestions{});
    EXPECT_EQ(decodeWire<MeetingTranscriptGap>("{}"), MeetingTranscriptGap{});
    EXPECT_EQ(decodeWire<MeetingChatResult>("{}"), MeetingChatResult{});
    // For gaps, null leaves the optional unset, while [] gives a list that is present and empty.
    // Code that tests gaps for presence depends on the two staying apart.
    EXPECT_FALSE(decodeWire<MeetingChatResult>(R"({"gaps":null})").gaps);
    EXPECT_EQ(decodeWire<MeetingChatResult>(R"({"gaps":[]})").gaps, std::vector<MeetingTranscriptGap>{});
    // Turn 0 is a real position, so an absent index has to stay unset and must not collapse to 0.
    EXPECT_FALSE(decodeWire<SeriesSourceLocation>("{}").turnIndex);
    EXPECT_EQ(decodeWire<SeriesSourceLocation>(R"({"turn_index":0})").turnIndex, 0);
    // An empty coverage object is enough to decode the reply. Leaving coverage out or sending null
    // is an error, as two rows of the table below show.
    EXPECT_EQ(decodeWire<SeriesChatResult>(R"({"coverage":{}})"), SeriesChatResult{});

    // Date text that doesn't parse is not a decoding failure. The start time, which must hold some
    // date, becomes the distant past and keeps "soon" as raw text; the end time, which is
    // optional, is left unset.
    const MeetingOut unreadable = decodeWire<MeetingOut>(R"({"started_at":"soon","ended_at":"later"})");
    EXPECT_EQ(unreadable.startedAtRaw, "soon");
    EXPECT_EQ(unreadable.startedAt, Date::distantPast());
    EXPECT_FALSE(unreadable.endedAt);

    struct Case {
        QString path;
        const char *expected;
    };
    // The paths are computed while this array is initialized. Indexes in them count from zero, so
    // a bad second stage is stages[1]. A row whose JSON decodes after all yields "<decoded>" and
    // shows up as a plain mismatch.
    const Case cases[] = {
        {failurePath<MeetingOut>(R"({"status":3})"), "status"},
        {failurePath<MeetingOut>(R"({"stages":[{},{"attempt":"2"}]})"), "stages[1].attempt"},
        {failurePath<MeetingOut>(R"({"has_transcript":"yes"})"), "has_transcript"},
        // Of several wrong keys, the first in the record's field order names the failure.
        {failurePath<MeetingOut>(R"({"title":5,"archived":"no"})"), "archived"},
        {failurePath<MeetingOut>(R"({"summary_stale":1,"stages":[{"attempt":"x"}],"id":2})"), "id"},
        {failurePath<MeetingContent>(R"({"capture_context":{"version":"3"}})"), "capture_context.version"},
        {failurePath<MeetingContent>(R"({"speaker_map":{"S1":1}})"), "speaker_map.S1"},
        {failurePath<MeetingChatResult>(R"({"citations":[{"turn_index":"4"}]})"), "citations[0].turn_index"},
        {failurePath<MeetingChatResult>(R"({"gaps":[{"reason":5}]})"), "gaps[0].reason"},
        {failurePath<SeriesChatResult>(R"({})"), "coverage"},
        {failurePath<SeriesChatResult>(R"({"coverage":null})"), "coverage"},
        {failurePath<SeriesChatResult>(R"({"coverage":{},"citations":[{}]})"), "citations[0].location"},
        {failurePath<SeriesChatResult>(R"({"coverage":{"limited":1}})"), "coverage.limited"},
        {failurePath<SeriesCitation>(R"({"location":{},"started_at":7})"), "started_at"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.path.toStdString(), c.expected);
}

// failedStage() looks at the stages first and at the overall status second; duration() is the
// plain difference of the two dates.
TEST(MeetingRecordsTest, FailedStageAndDuration)
{
    struct Case {
        const char *json;
        std::optional<QString> failed;
    };
    // The first failed stage wins, so enhance is reported although write failed too. With no
    // failed stage, a status of "failed" gives "transcribe", even when the list holds a running
    // write stage. The match is case-sensitive, so "Failed" counts in neither place, and a stage
    // name that isn't known, such as "polish", is returned as sent.
    const Case cases[] = {
        {R"({"stages":[{"stage":"transcribe","state":"succeeded"},{"stage":"enhance","state":"failed"},{"stage":"write","state":"failed"}]})",
         QString("enhance")},
        {R"({"status":"failed"})", QString("transcribe")},
        {R"({"status":"failed","stages":[{"stage":"write","state":"running"}]})", QString("transcribe")},
        {R"({"status":"complete"})", std::nullopt},
        {R"({"stages":[{"stage":"write","state":"Failed"}]})", std::nullopt},
        {R"({"status":"Failed"})", std::nullopt},
        {R"({"stages":[{"stage":"polish","state":"failed"}]})", QString("polish")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeWire<MeetingOut>(c.json).failedStage(), c.failed) << c.json;

    // An end before the start gives a negative length: 09:59 minus 10:00 is -60 seconds. It is
    // neither clamped to zero nor treated as absent, so callers that display it must expect a
    // minus sign.
    EXPECT_DOUBLE_EQ(*decodeWire<MeetingOut>(R"({"started_at":"2024-05-01T10:00:00Z","ended_at":"2024-05-01T09:59:00Z"})")
                          .duration(),
                     -60.0);
    // Without an end time there is no duration at all, rather than zero.
    EXPECT_FALSE(decodeWire<MeetingOut>(R"({"started_at":"2024-05-01T10:00:00Z"})").duration());
}

TEST(MeetingRecordsTest, ChatResultWritesWhatItReads)
{
    const ModelFixture fixture("meetings.json");
    const MeetingChatResult full = MeetingChatResult::decode(fixture["chat"]);
    const std::string written = full.toJson().dump();
    EXPECT_EQ(decodeWire<MeetingChatResult>(QByteArray::fromStdString(written)), full);
    // Equality after a round trip compares decoded values; searching the text also proves that the
    // digits themselves were written in full.
    EXPECT_NE(written.find("9007199254740993"), std::string::npos);  // exact 64-bit integer

    // Unset optional parts leave no key behind, not even a null, while answer, citations and
    // supported are written even when empty. The output is compared as text, so the order of the
    // keys matters as well.
    const auto bare = MeetingChatResult::decode(JsonDocument(std::string_view("{}")).root()).toJson();
    EXPECT_EQ(bare.dump(), R"({"answer":"","citations":[],"supported":false})");

    // Gaps that are set but empty must be written as [], after supported. The citation is built
    // without its two trailing ids, and neither appears in the output.
    MeetingChatResult emptyGaps("a", {MeetingCitation(0, "S", "0:01", "t")}, true);
    emptyGaps.gaps = std::vector<MeetingTranscriptGap>{};
    EXPECT_EQ(emptyGaps.toJson().dump(),
              R"({"answer":"a","citations":[{"turn_index":0,"speaker":"S","timestamp":"0:01","text":"t"}],"supported":true,"gaps":[]})");
    // Reading the text back has to give present, empty gaps again; dropping the key would turn
    // them into unset ones.
    EXPECT_EQ(decodeWire<MeetingChatResult>(QByteArray::fromStdString(emptyGaps.toJson().dump())), emptyGaps);

    // Unlike the optional parts of a chat reply, the three members of a gap are written even at
    // their defaults.
    EXPECT_EQ(MeetingTranscriptGap{}.toJson().dump(), R"({"first_sample":0,"end_sample":0,"reason":""})");
}
