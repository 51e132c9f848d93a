/*
 * Checks the chat about a meeting or a series from the question sent to the answer accepted.
 * Request bodies are compared as text; replies go through the verified() functions, which both
 * decode and validate, and which report a refused reply as a URLError. Most tests start from one
 * valid JSON document and change a single thing, so a refusal can be traced to that change.
 * SeriesSource is at the centre: it is decoded, validated, sent back for checking, matched to a
 * transcript turn, and nested in series answers as a citation.
 */
#include "ModelFixture.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/DigestText.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Models/SeriesAnswer.h"
#include "OstrelKit/Models/SeriesSource.h"

#include <QtCore/QCryptographicHash>
#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;
using namespace ostrel::testing;
using Json = nlohmann::ordered_json;

namespace {

// The ids have to be well formed because the validity checks refuse text such as "m-1". They
// contain letters, which lets the tests below change their case and see whether a comparison
// minds.
const char *kMeeting = "9a1b2c3d-4444-4e5f-8a6b-000000000001";
const char *kSeries = "5e8f0a2b-2222-4c3d-8e4f-0000000000aa";
const char *kSnapshot = "c0ffee00-0000-4000-8000-000000000001";
const char *kLiveSource = "c0ffee00-0000-4000-8000-0000000000bb";
// A version is 64 hexadecimal digits, so the shortest valid value to write is one digit repeated.
const std::string kVersion(64, 'a');

// Builds a source that passes isValid(): the range 0 to 5 matches the five characters of "Hello",
// and source_id equals meeting_id, as a transcript source requires. Changing one of these usually
// means changing its partner too.
Json transcriptSource()
{
    return Json{{"meeting_id", kMeeting},      {"meeting_title", "Weekly"},
                {"started_at", "2024-05-01T10:00:00Z"}, {"source_kind", "transcript"},
                {"source_id", kMeeting},       {"location", {{"start_char", 0}, {"end_char", 5}, {"turn_index", 0}}},
                {"version", kVersion},         {"text", "Hello"}};
}

// This decodes without validating, so a source that breaks a rule can still be returned and tested
// with isValid(). Text of the wrong kind fails earlier, inside the decoder.
SeriesSource sourceFrom(const Json &json)
{
    return decodeWire<SeriesSource>(QByteArray::fromStdString(json.dump()));
}

// Applies one change to a valid base and reports whether the check accepts the result.
template <typename Check>
void expectVerdicts(const Json &base, const std::vector<std::pair<std::function<void(Json &)>, bool>> &cases, Check check)
{
    int i = 0;
    for (const auto &[change, accepted] : cases) {
        // Each case gets a fresh copy of the base, so changes do not add up from one case to the
        // next.
        Json json = base;
        change(json);
        bool ok = true;
        try {
            check(QByteArray::fromStdString(json.dump()));
        } catch (const URLError &e) {
            // Only URLError counts as a refusal. A JsonError that escaped the check would leave
            // this function and fail the test, which holds the verified() functions to reporting
            // decoding faults as URLError too.
            EXPECT_EQ(e.code(), URLError::cannotParseResponse);
            ok = false;
        }
        // The document is cut to 300 characters because some cases carry answers of 12000
        // characters or thousands of gaps; the case index identifies the rest.
        EXPECT_EQ(ok, accepted) << "case " << i << ": " << json.dump().substr(0, 300);
        ++i;
    }
}

} // namespace

TEST(MeetingChatTest, QuestionBodies)
{
    const std::vector<MeetingChatHistoryItem> history{{"user", "What?"}, {"assistant", "That."}};
    // The comparison is on the text, so key order counts: question, history, then mode. A plain
    // question sends no mode, yet an empty history is still written as [].
    EXPECT_EQ(MeetingChatRequest::meetingQuestion("Why?", {}, MeetingAskMode::question).jsonData(),
              R"({"question":"Why?","history":[]})");
    EXPECT_EQ(MeetingChatRequest::meetingQuestion("Why?", history, MeetingAskMode::catchUp).jsonData(),
              R"({"question":"Why?","history":[{"role":"user","content":"What?"},{"role":"assistant","content":"That."}],"mode":"catch_up"})");
    EXPECT_EQ(MeetingChatRequest::meetingQuestion("Q", {}, MeetingAskMode::suggestQuestions).toJson()["mode"],
              "suggest_questions");
    EXPECT_FALSE(MeetingChatRequest::seriesQuestion("Q", history).toJson().contains("mode"));

    // meetingAskMode() matches case exactly and returns an empty optional for unknown text,
    // whereas decodeMeetingAskMode() throws for it.
    EXPECT_EQ(meetingAskMode("catch_up"), MeetingAskMode::catchUp);
    EXPECT_FALSE(meetingAskMode("Catch_up"));
    EXPECT_EQ(failurePath<SeriesSource>(R"({"meeting_id":"m"})"), "meeting_title");
    const JsonDocument bad(std::string_view(R"({"mode":"summary"})"));
    EXPECT_THROW(decodeMeetingAskMode(bad.root()["mode"]), JsonError);
}

TEST(MeetingChatTest, SeriesSourceValidity)
{
    EXPECT_TRUE(sourceFrom(transcriptSource()).isValid());
    auto changed = [](std::function<void(Json &)> change) {
        Json json = transcriptSource();
        change(json);
        return sourceFrom(json).isValid();
    };
    // Keeps the text as long as the range, so a refused span fails because of its position or
    // length and not because text and range disagree.
    auto span = [](Json &j, int start, int end) {
        j["location"]["start_char"] = start;
        j["location"]["end_char"] = end;
        j["text"] = std::string(std::size_t(end - start), 'x');
    };
    // Both spans are five characters long, so the only difference is the end: 100000 is the last
    // one allowed. The next pair fixes the length instead, where 1210 - 10 = 1200 passes and 1201
    // does not.
    EXPECT_TRUE(changed([&](Json &j) { span(j, 99995, 100000); }));
    EXPECT_FALSE(changed([&](Json &j) { span(j, 99996, 100001); }));
    EXPECT_TRUE(changed([&](Json &j) { span(j, 10, 1210); }));
    EXPECT_FALSE(changed([&](Json &j) { span(j, 10, 1211); }));
    // Start equal to end means an empty excerpt, which is refused even though the empty text
    // agrees with it.
    EXPECT_FALSE(changed([&](Json &j) { span(j, 5, 5); }));
    EXPECT_FALSE(changed([](Json &j) { j["text"] = "Hell"; }));
    // Length is counted in Unicode scalars. This text has 5 of them but takes 6 UTF-16 units and 8
    // UTF-8 bytes, so using QString::size() for the comparison would refuse it.
    EXPECT_TRUE(changed([](Json &j) { j["text"] = "H\xF0\x9F\x98\x80llo"; j["location"]["end_char"] = 5; }));  // one scalar
    EXPECT_TRUE(changed([](Json &j) { j["meeting_title"] = std::string(240, 't'); }));
    EXPECT_FALSE(changed([](Json &j) { j["meeting_title"] = std::string(241, 't'); }));
    EXPECT_FALSE(changed([](Json &j) { j["version"] = std::string(63, 'a'); }));
    EXPECT_FALSE(changed([](Json &j) { j["version"] = std::string(65, 'a'); }));
    // Upper-case hexadecimal digits are allowed in a version; the next case has the right length
    // but ends in "g", which is no such digit.
    EXPECT_TRUE(changed([](Json &j) { j["version"] = std::string(64, 'F'); }));
    EXPECT_FALSE(changed([](Json &j) { j["version"] = std::string(63, 'a') + "g"; }));
    // A start time needs both date and time. A fraction of a second and a numeric offset are
    // accepted, as the case after the next one shows.
    EXPECT_FALSE(changed([](Json &j) { j["started_at"] = "2024-05-01"; }));
    EXPECT_FALSE(changed([](Json &j) { j["started_at"] = ""; }));
    EXPECT_TRUE(changed([](Json &j) { j["started_at"] = "2024-05-01T10:00:00.25+02:00"; }));
    EXPECT_FALSE(changed([](Json &j) { j["meeting_id"] = "m-1"; }));
    // A transcript's source id must name the meeting itself, compared without regard to case. The
    // next case uses another well-formed id and is refused for that reason alone.
    EXPECT_TRUE(changed([](Json &j) { j["source_id"] = "9A1B2C3D-4444-4E5F-8A6B-000000000001"; }));
    EXPECT_FALSE(changed([](Json &j) { j["source_id"] = kSeries; }));
    EXPECT_FALSE(changed([](Json &j) { j["location"].erase("turn_index"); }));
    EXPECT_FALSE(changed([](Json &j) { j["location"]["turn_index"] = -1; }));
    // The turn digest may be left out, but one that is present must be well formed.
    EXPECT_FALSE(changed([](Json &j) { j["turn_text_sha256"] = "abc"; }));
    EXPECT_FALSE(changed([](Json &j) { j["source_kind"] = "summary"; }));  // a summary has no turn
    EXPECT_TRUE(changed([](Json &j) { j["source_kind"] = "summary"; j["location"].erase("turn_index"); }));
    EXPECT_FALSE(changed([](Json &j) { j["source_kind"] = "summary"; j["location"].erase("turn_index"); j["source_id"] = kSeries; }));
    // A task has an id of its own, so it may differ from the meeting id, unlike a summary or a
    // transcript.
    EXPECT_TRUE(changed([](Json &j) { j["source_kind"] = "task"; j["location"].erase("turn_index"); j["source_id"] = kSeries; }));

    // An unknown source kind never reaches isValid(): decoding fails first and names the key.
    Json unknownKind = transcriptSource();
    unknownKind["source_kind"] = "minutes";
    EXPECT_EQ(failurePath<SeriesSource>(unknownKind.dump().c_str()), "source_kind");
}

TEST(MeetingChatTest, TranscriptTurnOfACitation)
{
    const QString transcript = QStringLiteral("**Ana** [0:05]: Hello\n\n**Bo** [1:10]: Hi there");
    // The digest covers the spoken text alone, without the speaker and time in front of it.
    // hexString() returns one two-digit string per byte, so the 32 bytes of SHA-256 join to 64
    // characters.
    const QString digest = hexString(QCryptographicHash::hash("Hi there", QCryptographicHash::Sha256)).join(QString());
    EXPECT_EQ(digest.size(), 64);
    // The length is passed explicitly because the first byte is zero and would otherwise end the
    // string. It also shows that small bytes keep their leading zero: 0 becomes "00" and 15
    // becomes "0f".
    EXPECT_EQ(hexString(QByteArray("\x00\x0f\xff", 3)), (QStringList{"00", "0f", "ff"}));

    Json json = transcriptSource();
    // Turn indexes count from zero, so 1 is the second turn, and 0 to 8 spans the eight characters
    // of "Hi there".
    json["location"] = {{"start_char", 0}, {"end_char", 8}, {"turn_index", 1}};
    json["text"] = "Hi there";
    json["turn_text_sha256"] = digest.toStdString();
    const SeriesSource source = sourceFrom(json);
    EXPECT_EQ(source.transcriptTurnIndex(transcript), 1);
    // One added character changes the digest, so the citation no longer resolves even though a
    // turn with that index exists.
    EXPECT_FALSE(source.transcriptTurnIndex(QStringLiteral("**Ana** [0:05]: Hello\n\n**Bo** [1:10]: Hi there!")));
    EXPECT_FALSE(source.transcriptTurnIndex(QStringLiteral("**Bo** [1:10]: Hi there")));  // no turn 1

    json["turn_text_sha256"] = digest.toUpper().toStdString();  // valid, but never resolves
    EXPECT_TRUE(sourceFrom(json).isValid());
    EXPECT_FALSE(sourceFrom(json).transcriptTurnIndex(transcript));
    // Without a digest there is nothing to prove that the turn is unchanged, so no index is
    // returned although index and text would both match.
    json.erase("turn_text_sha256");
    EXPECT_FALSE(sourceFrom(json).transcriptTurnIndex(transcript));
}

TEST(MeetingChatTest, SeriesSourceCheckRequestAndReply)
{
    SeriesSource source = sourceFrom(transcriptSource());
    // The request carries what identifies the excerpt and leaves out the title, the start time and
    // the text itself.
    EXPECT_EQ(source.requestBody().toStdString(),
              std::string(R"({"meeting_id":")") + kMeeting + R"(","source_id":")" + kMeeting
                  + R"(","source_kind":"transcript","location":{"start_char":0,"end_char":5,"turn_index":0},"version":")"
                  + kVersion + R"("})");
    EXPECT_EQ(SeriesSource::verified(QByteArray::fromStdString(transcriptSource().dump()), source), source);
    EXPECT_EQ(decodeWire<SeriesSource>(QByteArray::fromStdString(source.toJson().dump())), source);

    // The title is not part of the request, yet a reply with another title is refused: verified()
    // compares the reply with the whole source held by the caller.
    Json other = transcriptSource();
    other["meeting_title"] = "Renamed";
    EXPECT_THROW(SeriesSource::verified(QByteArray::fromStdString(other.dump()), source), URLError);
    EXPECT_THROW(SeriesSource::verified("{}", source), URLError);
    EXPECT_THROW(SeriesSource::verified("not json", source), URLError);

    // requestBody() validates before it builds anything, so a source altered after decoding cannot
    // be sent.
    source.version = "short";
    EXPECT_THROW(source.requestBody(), URLError);
}

TEST(MeetingChatTest, SeriesAnswerChecks)
{
    Json summary = transcriptSource();
    summary["source_kind"] = "summary";
    summary["location"].erase("turn_index");
    // The base sits on two upper limits, 32 searched sources and 24 supplied excerpts, so adding
    // one to either must fail. It also reports only 4 available sources and is accepted, so the
    // counts are not checked against each other.
    const Json base{{"scope", "series"},
                    {"series_id", kSeries},
                    {"answer", "Twice."},
                    {"supported", true},
                    {"citations", Json::array({transcriptSource(), summary})},
                    {"coverage",
                     {{"completed_meetings", 3}, {"available_sources", 4}, {"missing_sources", 0}, {"searched_sources", 32},
                      {"supplied_excerpts", 24}, {"limited", false}}}};
    // An answer is supported exactly when it has citations: either one without the other is
    // refused, and having neither is accepted. Up to 8 citations pass, and repeats are allowed, as
    // the same summary is added each time. One bad citation refuses the whole answer.
    const std::vector<std::pair<std::function<void(Json &)>, bool>> cases{
        {[](Json &) {}, true},
        {[](Json &j) { j["series_id"] = QString::fromUtf8(kSeries).toUpper().toStdString(); }, true},
        {[](Json &j) { j["series_id"] = "5e8f0a2b-2222-4c3d-8e4f-0000000000ab"; }, false},
        {[](Json &j) { j["scope"] = "Series"; }, false},
        {[](Json &j) { j["citations"] = Json::array(); }, false},  // supported without citations
        {[](Json &j) { j["citations"] = Json::array(); j["supported"] = false; }, true},
        {[](Json &j) { j["supported"] = false; }, false},
        {[&](Json &j) { j["citations"] = Json::array(); for (int i = 0; i < 8; ++i) j["citations"].push_back(summary); }, true},
        {[&](Json &j) { j["citations"] = Json::array(); for (int i = 0; i < 9; ++i) j["citations"].push_back(summary); }, false},
        {[](Json &j) { j["citations"][1]["version"] = "x"; }, false},
        {[](Json &j) { j["citations"][1]["source_kind"] = "minutes"; }, false},
        {[](Json &j) { j["coverage"]["searched_sources"] = 33; }, false},
        {[](Json &j) { j["coverage"]["supplied_excerpts"] = 25; }, false},
        {[](Json &j) { j["coverage"]["missing_sources"] = -1; }, false},
        {[](Json &j) { j["coverage"].erase("limited"); }, false},
        {[](Json &j) { j["answer"] = " \n\t "; }, false},
        {[](Json &j) { j["answer"] = std::string(12000, 'a'); }, true},
        {[](Json &j) { j["answer"] = std::string(12001, 'a'); }, false},
        {[](Json &j) { j.erase("coverage"); }, false},
        {[](Json &j) { j["supported"] = nullptr; }, false},
    };
    // The series id in the reply must match the requested one, ignoring case; the scope, in
    // contrast, must be exactly "series".
    expectVerdicts(base, cases, [](const QByteArray &bytes) { SeriesAnswer::verified(bytes, QString::fromUtf8(kSeries)); });

    const SeriesAnswer answer = SeriesAnswer::verified(QByteArray::fromStdString(base.dump()), QString::fromUtf8(kSeries));
    // Comparing dumps checks the key order as well as the values, because this JSON type keeps
    // keys in the order of insertion.
    EXPECT_EQ(answer.toJson().dump(), base.dump());  // the archive keeps every key
}

TEST(MeetingChatTest, MeetingAnswerChecks)
{
    const Json plain{{"answer", "Approved."},
                     {"supported", true},
                     {"citations", Json::array({{{"turn_index", 0}, {"speaker", "Ana"}, {"timestamp", "0:05"}, {"text", "yes"}}})}};
    // Without a result_kind the reply is an ordinary answer, and fields that belong to a snapshot,
    // such as covered_until or a citation's source_id, make it invalid instead of being ignored.
    // Blank text is refused in the answer and in citations, and 7 citations are too many here,
    // although a series answer may have 8.
    const std::vector<std::pair<std::function<void(Json &)>, bool>> plainCases{
        {[](Json &) {}, true},
        {[](Json &j) { j["covered_until"] = 0; }, false},
        {[](Json &j) { j["result_kind"] = "summary"; }, false},
        {[](Json &j) { j["citations"][0]["source_id"] = kLiveSource; }, false},
        {[](Json &j) { j["citations"][0]["turn_index"] = -1; }, false},
        {[](Json &j) { j["citations"][0]["text"] = "  "; }, false},
        {[](Json &j) { j["citations"][0].erase("speaker"); }, false},
        {[](Json &j) { j["supported"] = false; }, false},
        {[](Json &j) { j["answer"] = "\n \n"; }, false},
        {[](Json &j) { j["answer"] = std::string(12000, 'a'); }, true},
        {[](Json &j) { j["answer"] = std::string(12001, 'a'); }, false},
        {[](Json &j) { j["citations"] = Json::array(); for (int i = 0; i < 7; ++i) j["citations"].push_back(Json{{"turn_index", i}, {"speaker", "S"}, {"timestamp", "0:01"}, {"text", "t"}}); }, false},
        {[](Json &j) { j.erase("citations"); }, false},
    };
    expectVerdicts(plain, plainCases, [](const QByteArray &bytes) { MeetingChatResult::verified(bytes); });

    // Turns the ordinary answer into a snapshot answer. Setting result_kind makes the other fields
    // necessary: removing covered_until or a citation's source_id below causes a refusal.
    Json snapshot = plain;
    snapshot["result_kind"] = "catch_up";
    snapshot["snapshot_id"] = kSnapshot;
    snapshot["transcript_revision"] = 0;
    // This is the highest position accepted; one more is refused, both here and as the end of a
    // gap.
    snapshot["covered_until"] = 691200000;
    snapshot["citations"][0]["snapshot_id"] = kSnapshot;
    snapshot["citations"][0]["source_id"] = kLiveSource;
    snapshot["gaps"] = Json::array({{{"first_sample", 0}, {"end_sample", 16000}, {"reason", "network"}}});
    // A citation must repeat the snapshot id exactly, so the upper-case form fails here although
    // the series id may change case. A gap from 16000 to 16000 is empty and refused. A reason must
    // not be empty, but a single space passes, unlike blank citation text. Gaps may be missing
    // altogether, and 4096 is the most allowed.
    const std::vector<std::pair<std::function<void(Json &)>, bool>> snapshotCases{
        {[](Json &) {}, true},
        {[](Json &j) { j["covered_until"] = 691200001; }, false},
        {[](Json &j) { j.erase("covered_until"); }, false},
        {[](Json &j) { j["transcript_revision"] = -1; }, false},
        {[](Json &j) { j["snapshot_id"] = "snap"; }, false},
        {[](Json &j) { j["citations"][0]["snapshot_id"] = QString::fromUtf8(kSnapshot).toUpper().toStdString(); }, false},
        {[](Json &j) { j["citations"][0].erase("source_id"); }, false},
        {[](Json &j) { j["gaps"][0]["first_sample"] = 16000; }, false},
        {[](Json &j) { j["gaps"][0]["end_sample"] = 691200001; }, false},
        {[](Json &j) { j["gaps"][0]["reason"] = ""; }, false},
        {[](Json &j) { j["gaps"][0]["reason"] = " "; }, true},
        {[](Json &j) { j.erase("gaps"); }, true},
        {[](Json &j) { j["gaps"] = Json::array(); for (int i = 0; i < 4096; ++i) j["gaps"].push_back({{"first_sample", i}, {"end_sample", i + 1}, {"reason", "r"}}); }, true},
        {[](Json &j) { j["gaps"] = Json::array(); for (int i = 0; i < 4097; ++i) j["gaps"].push_back({{"first_sample", i}, {"end_sample", i + 1}, {"reason", "r"}}); }, false},
    };
    expectVerdicts(snapshot, snapshotCases, [](const QByteArray &bytes) { MeetingChatResult::verified(bytes); });

    const MeetingChatResult accepted = MeetingChatResult::verified(QByteArray::fromStdString(snapshot.dump()));
    EXPECT_EQ(accepted.resultKind, "catch_up");
    // gaps is optional, and the arrow assumes that it holds a value, which the accepted document
    // guarantees by including one gap.
    EXPECT_EQ(accepted.gaps->size(), 1u);
    EXPECT_EQ(accepted.citations[0].sourceID, QString::fromUtf8(kLiveSource));
}

TEST(MeetingChatTest, LiveSourceResolution)
{
    const auto resolution = [](const char *json) { return decodeWire<MeetingSourceResolution>(json); };
    const QString snap = QString::fromUtf8(kSnapshot), src = QString::fromUtf8(kLiveSource);
    // answers() compares both ids without regard to case and takes turn indexes up to 99999; the
    // next call differs in using 100000 and is refused.
    EXPECT_TRUE(resolution(R"({"valid":true,"turn_index":99999,"source_id":"C0FFEE00-0000-4000-8000-0000000000BB","snapshot_id":"C0FFEE00-0000-4000-8000-000000000001"})")
                    .answers(snap, src));
    EXPECT_FALSE(resolution(R"({"valid":true,"turn_index":100000,"source_id":"c0ffee00-0000-4000-8000-0000000000bb","snapshot_id":"c0ffee00-0000-4000-8000-000000000001"})")
                     .answers(snap, src));
    // A valid source must say which turn it is, while an invalid one needs no index and still
    // counts as an answer. So answers() returning true means that the reply fits the question, and
    // callers must read the valid flag separately.
    EXPECT_FALSE(resolution(R"({"valid":true,"source_id":"c0ffee00-0000-4000-8000-0000000000bb","snapshot_id":"c0ffee00-0000-4000-8000-000000000001"})")
                     .answers(snap, src));
    EXPECT_TRUE(resolution(R"({"valid":false,"source_id":"c0ffee00-0000-4000-8000-0000000000bb","snapshot_id":"c0ffee00-0000-4000-8000-000000000001"})")
                    .answers(snap, src));
    EXPECT_FALSE(resolution(R"({"valid":false,"source_id":"other","snapshot_id":"c0ffee00-0000-4000-8000-000000000001"})")
                     .answers(snap, src));
    // The valid flag has no default: leaving it out fails the decoding, so a missing flag cannot
    // pass for false.
    EXPECT_EQ(failurePath<MeetingSourceResolution>(R"({"source_id":"a","snapshot_id":"b"})"), "valid");
    EXPECT_EQ(failurePath<MeetingSourceResolution>(R"({"valid":true,"turn_index":"1","source_id":"a","snapshot_id":"b"})"),
              "turn_index");
}
