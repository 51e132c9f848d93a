/*
 * Decodes an answer about a series together with its citations, their locations and the coverage
 * counters. Each decode fills a default record through wire::readObject and returns it by value;
 * SeriesChatResult holds the citations and the coverage, and each citation holds a location. These
 * methods apply no range limits of their own and do not match the answer to a question, so a
 * caller must not assume either.
 */
#include "OstrelKit/Models/SeriesChatResult.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SeriesSourceLocation SeriesSourceLocation::decode(const JsonNode &node)
{
    SeriesSourceLocation r;
    wire::readObject(node,
                     wire::field("end_char", r.endChar),
                     wire::field("start_char", r.startChar),
                     wire::field("turn_index", r.turnIndex));
    return r;
}

SeriesQuestionCoverage SeriesQuestionCoverage::decode(const JsonNode &node)
{
    SeriesQuestionCoverage r;
    wire::readObject(node,
                     wire::field("available_sources", r.availableSources),
                     wire::field("completed_meetings", r.completedMeetings),
                     wire::field("limited", r.limited),
                     wire::field("missing_sources", r.missingSources),
                     wire::field("searched_sources", r.searchedSources),
                     wire::field("supplied_excerpts", r.suppliedExcerpts));
    return r;
}

SeriesCitation SeriesCitation::decode(const JsonNode &node)
{
    SeriesCitation r;
    // location is bound with wire::required while the rest use wire::field. started_at fills both
    // a Date and its raw text, so the received spelling stays available beside the parsed time.
    wire::readObject(node,
                     wire::required("location", r.location),
                     wire::field("meeting_id", r.meetingID),
                     wire::field("meeting_title", r.meetingTitle),
                     wire::field("source_id", r.sourceID),
                     wire::field("source_kind", r.sourceKind),
                     wire::field("started_at", r.startedAt, r.startedAtRaw),
                     wire::field("text", r.text),
                     wire::field("turn_text_sha256", r.turnTextSha256),
                     wire::field("version", r.version));
    return r;
}

SeriesChatResult SeriesChatResult::decode(const JsonNode &node)
{
    SeriesChatResult r;
    // coverage is the one key bound as required at this level; the keys inside it are bound with
    // wire::field by SeriesQuestionCoverage::decode.
    wire::readObject(node,
                     wire::field("answer", r.answer),
                     wire::field("citations", r.citations),
                     wire::required("coverage", r.coverage),
                     wire::field("scope", r.scope),
                     wire::field("series_id", r.seriesID),
                     wire::field("supported", r.supported));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(SeriesSourceLocation)
OSTREL_WIRE_RECORD_DEFINE(SeriesQuestionCoverage)
OSTREL_WIRE_RECORD_DEFINE(SeriesCitation)
OSTREL_WIRE_RECORD_DEFINE(SeriesChatResult)

} // namespace ostrel
