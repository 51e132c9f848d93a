#include "OstrelKit/Models/SeriesChatResult.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SeriesSourceLocation SeriesSourceLocation::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SeriesSourceLocation r;
    readField(node["end_char"], r.endChar);
    readField(node["start_char"], r.startChar);
    readField(node["turn_index"], r.turnIndex);
    return r;
}

SeriesQuestionCoverage SeriesQuestionCoverage::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SeriesQuestionCoverage r;
    readField(node["available_sources"], r.availableSources);
    readField(node["completed_meetings"], r.completedMeetings);
    readField(node["limited"], r.limited);
    readField(node["missing_sources"], r.missingSources);
    readField(node["searched_sources"], r.searchedSources);
    readField(node["supplied_excerpts"], r.suppliedExcerpts);
    return r;
}

SeriesCitation SeriesCitation::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SeriesCitation r;
    readRequired(node["location"], r.location);
    readField(node["meeting_id"], r.meetingID);
    readField(node["meeting_title"], r.meetingTitle);
    readField(node["source_id"], r.sourceID);
    readField(node["source_kind"], r.sourceKind);
    readField(node["started_at"], r.startedAt, r.startedAtRaw);
    readField(node["text"], r.text);
    readField(node["turn_text_sha256"], r.turnTextSha256);
    readField(node["version"], r.version);
    return r;
}

SeriesChatResult SeriesChatResult::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SeriesChatResult r;
    readField(node["answer"], r.answer);
    readField(node["citations"], r.citations);
    readRequired(node["coverage"], r.coverage);
    readField(node["scope"], r.scope);
    readField(node["series_id"], r.seriesID);
    readField(node["supported"], r.supported);
    return r;
}

} // namespace ostrel
