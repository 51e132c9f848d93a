/*
 * Turns the bytes of a meeting answer into a MeetingChatResult, and turns results and citations
 * back into JSON. verified() is the checked way in: it parses the bytes once, reads the tree as
 * the strict Reply and again as the result, and returns the result only if replyHolds accepts the
 * Reply. decode() alone applies none of those limits. The two shapes are separate types with their
 * own key lists, so a key that both need has to be added to both.
 */
#include "OstrelKit/Models/MeetingChatResult.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/ChatChecks.h"
#include "OstrelKit/Models/WireRead.h"

#include <utility>

namespace ostrel {

namespace {

// The limits are inclusive: replyHolds refuses only what lies above them, so 12000 scalars and 6
// citations still pass.
constexpr std::int64_t kMaxAnswerScalars = 12000;
constexpr std::size_t kMaxCitations = 6;
constexpr std::size_t kMaxGaps = 4096;
constexpr std::int64_t kMaxSample = 691200000;  // twelve hours at 16 kHz

} // namespace

// Members are initialised in their declared order, which differs from the parameter order. Inside
// the parentheses a shared name means the parameter. sourceID comes before snapshotID and both
// have the same type, so swapped arguments would still compile.
MeetingCitation::MeetingCitation(std::int64_t turnIndex, QString speaker, QString timestamp, QString text,
                                 std::optional<QString> sourceID, std::optional<QString> snapshotID)
    : snapshotID(std::move(snapshotID)), sourceID(std::move(sourceID)), speaker(std::move(speaker)),
      text(std::move(text)), timestamp(std::move(timestamp)), turnIndex(turnIndex)
{
}

MeetingCitation MeetingCitation::decode(const JsonNode &node)
{
    MeetingCitation r;
    wire::readObject(node,
                     wire::field("snapshot_id", r.snapshotID),
                     wire::field("source_id", r.sourceID),
                     wire::field("speaker", r.speaker),
                     wire::field("text", r.text),
                     wire::field("timestamp", r.timestamp),
                     wire::field("turn_index", r.turnIndex));
    return r;
}

// The keys must stay the same as in decode(), or a stored citation loses a value when it is read
// back.
wire::OrderedJson MeetingCitation::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "turn_index", turnIndex);
    wire::put(o, "speaker", speaker);
    wire::put(o, "timestamp", timestamp);
    wire::put(o, "text", text);
    wire::put(o, "source_id", sourceID);
    wire::put(o, "snapshot_id", snapshotID);
    return o;
}

// Stores supported as given. The rule that ties it to the citations is enforced in replyHolds,
// which this path does not go through.
MeetingChatResult::MeetingChatResult(QString answer, std::vector<MeetingCitation> citations, bool supported)
    : answer(std::move(answer)), citations(std::move(citations)), supported(supported)
{
}

MeetingChatResult MeetingChatResult::decode(const JsonNode &node)
{
    MeetingChatResult r;
    wire::readObject(node,
                     wire::field("answer", r.answer),
                     wire::field("citations", r.citations),
                     wire::field("covered_until", r.coveredUntil),
                     wire::field("gaps", r.gaps),
                     wire::field("result_kind", r.resultKind),
                     wire::field("snapshot_id", r.snapshotID),
                     wire::field("supported", r.supported),
                     wire::field("transcript_revision", r.transcriptRevision));
    return r;
}

wire::OrderedJson MeetingChatResult::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "answer", answer);
    wire::put(o, "citations", citations);
    wire::put(o, "supported", supported);
    wire::put(o, "snapshot_id", snapshotID);
    wire::put(o, "transcript_revision", transcriptRevision);
    wire::put(o, "covered_until", coveredUntil);
    wire::put(o, "result_kind", resultKind);
    wire::put(o, "gaps", gaps);
    return o;
}

// The two ids are not required here because their presence depends on the reply's result_kind,
// which a single citation cannot see.
MeetingChatResult::Reply::Source MeetingChatResult::Reply::Source::decode(const JsonNode &node)
{
    Source r;
    wire::readObject(node,
                     wire::required("turn_index", r.turn_index),
                     wire::required("speaker", r.speaker),
                     wire::required("timestamp", r.timestamp),
                     wire::required("text", r.text),
                     wire::field("source_id", r.source_id),
                     wire::field("snapshot_id", r.snapshot_id));
    return r;
}

MeetingChatResult::Reply::Gap MeetingChatResult::Reply::Gap::decode(const JsonNode &node)
{
    Gap r;
    wire::readObject(node,
                     wire::required("first_sample", r.first_sample),
                     wire::required("end_sample", r.end_sample),
                     wire::required("reason", r.reason));
    return r;
}

// result_kind and the snapshot details are plain fields, since an answer is valid with them or
// without them; replyHolds decides which combinations hold.
MeetingChatResult::Reply MeetingChatResult::Reply::decode(const JsonNode &node)
{
    Reply r;
    wire::readObject(node,
                     wire::field("result_kind", r.result_kind),
                     wire::field("snapshot_id", r.snapshot_id),
                     wire::field("transcript_revision", r.transcript_revision),
                     wire::field("covered_until", r.covered_until),
                     wire::field("gaps", r.gaps),
                     wire::required("answer", r.answer),
                     wire::required("supported", r.supported),
                     wire::required("citations", r.citations));
    return r;
}

namespace {

// Applies the rules common to all answers first, then one of two exclusive branches. With a
// result_kind, the snapshot id, revision and coverage are mandatory; without one, no snapshot
// detail may appear.
bool replyHolds(const MeetingChatResult::Reply &reply)
{
    if (chat::isBlank(reply.answer) || chat::scalarCount(reply.answer) > kMaxAnswerScalars)
        return false;
    // supported must be true exactly when there is a citation: true with none is refused, and so
    // is false with two.
    if (reply.citations.size() > kMaxCitations || reply.supported != !reply.citations.empty())
        return false;
    for (const auto &citation : reply.citations) {
        if (citation.turn_index < 0 || chat::isBlank(citation.text))
            return false;
    }
    if (reply.result_kind) {
        const QString &kind = *reply.result_kind;
        // This set is closed, unlike the open vocabularies: a new kind has to be listed here
        // before its replies are accepted.
        if (kind != QLatin1String("question") && kind != QLatin1String("catch_up")
            && kind != QLatin1String("suggest_questions"))
            return false;
        // Presence is tested first because dereferencing an empty optional is undefined behaviour.
        if (!reply.snapshot_id || !chat::isUuid(*reply.snapshot_id))
            return false;
        if (!reply.transcript_revision || *reply.transcript_revision < 0)
            return false;
        if (!reply.covered_until || *reply.covered_until < 0 || *reply.covered_until > kMaxSample)
            return false;
        for (const auto &citation : reply.citations) {
            // Comparing the optionals also refuses a citation without a snapshot_id, as an empty
            // optional never equals a filled one. The two ids must match exactly, letter case
            // included.
            if (citation.snapshot_id != reply.snapshot_id || !citation.source_id || !chat::isUuid(*citation.source_id))
                return false;
        }
        // Gaps may be absent or an empty list even when a result_kind is given.
        if (reply.gaps) {
            if (reply.gaps->size() > kMaxGaps)
                return false;
            for (const auto &gap : *reply.gaps) {
                // A gap of no length fails: 0 to 16000 passes, 16000 to 16000 does not. An end of
                // exactly kMaxSample is allowed.
                if (gap.first_sample < 0 || gap.first_sample >= gap.end_sample || gap.end_sample > kMaxSample
                    || gap.reason.isEmpty())
                    return false;
            }
        }
        return true;
    }
    // Tests presence, not content: even an empty gaps list counts as a snapshot detail here.
    if (reply.snapshot_id || reply.transcript_revision || reply.covered_until || reply.gaps)
        return false;
    for (const auto &citation : reply.citations) {
        if (citation.source_id || citation.snapshot_id)
            return false;
    }
    return true;
}

} // namespace

MeetingChatResult MeetingChatResult::verified(const QByteArray &bytes)
{
    // Every failure is the same refusal, so the order of the tests does not show.
    try {
        const JsonDocument document(bytes);
        const Reply reply = Reply::decode(document.root());
        // Read from the same tree as the Reply, so the values checked and the values returned come
        // from the same bytes.
        MeetingChatResult result = decode(document.root());
        if (!replyHolds(reply))
            throw URLError(URLError::cannotParseResponse);
        return result;
    } catch (const JsonError &) {
        throw URLError(URLError::cannotParseResponse);
    }
}
OSTREL_WIRE_RECORD_DEFINE(MeetingCitation)
OSTREL_WIRE_RECORD_DEFINE(MeetingChatResult)

} // namespace ostrel
