/*
 * Decodes the reply to a series question, checks it against fixed limits and the series asked
 * about, and writes it back out as JSON. verified is the strict way in: it decodes the bytes, runs
 * answerHolds on the result and reports a failure of either as the same URLError. decode on its
 * own applies none of those limits, so a record made by it has not been checked. The toJson
 * methods use the same keys that the decode methods read.
 */
#include "OstrelKit/Models/SeriesAnswer.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/ChatChecks.h"
#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

namespace {

constexpr std::int64_t kMaxSeriesAnswerScalars = 12000;
constexpr std::size_t kMaxSeriesCitations = 8;
constexpr std::int64_t kMaxSearchedSources = 32;
constexpr std::int64_t kMaxSuppliedExcerpts = 24;

// Returns false at the first rule that fails. The limited flag is not looked at, so either value
// passes.
bool answerHolds(const SeriesAnswer &a, const QString &requestedSeriesID)
{
    if (a.scope != QLatin1String("series"))
        return false;
    // Ties the reply to the question, so an answer about another series is turned down.
    if (!chat::sameUuid(a.seriesID, requestedSeriesID))
        return false;
    if (chat::isBlank(a.answer) || chat::scalarCount(a.answer) > kMaxSeriesAnswerScalars)
        return false;
    // supported must be true exactly when citations exist: true with an empty list fails, and so
    // does false with one citation. Eight citations pass, nine do not.
    if (a.citations.size() > kMaxSeriesCitations || a.supported != !a.citations.empty())
        return false;
    for (const SeriesSource &citation : a.citations) {
        if (!citation.isValid())
            return false;
    }
    const SeriesAnswer::Coverage &c = a.coverage;
    // No counter may be negative, and only two have a ceiling: 32 searched sources pass and 33
    // fail, 24 excerpts pass and 25 fail.
    return c.completedMeetings >= 0 && c.availableSources >= 0 && c.missingSources >= 0 && c.searchedSources >= 0
        && c.suppliedExcerpts >= 0 && c.searchedSources <= kMaxSearchedSources
        && c.suppliedExcerpts <= kMaxSuppliedExcerpts;
}

} // namespace

SeriesAnswer::Coverage SeriesAnswer::Coverage::decode(const JsonNode &node)
{
    Coverage r;
    wire::readObject(node,
                     wire::required("completed_meetings", r.completedMeetings),
                     wire::required("available_sources", r.availableSources),
                     wire::required("missing_sources", r.missingSources),
                     wire::required("searched_sources", r.searchedSources),
                     wire::required("supplied_excerpts", r.suppliedExcerpts),
                     wire::required("limited", r.limited));
    return r;
}

wire::OrderedJson SeriesAnswer::Coverage::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "completed_meetings", completedMeetings);
    wire::put(o, "available_sources", availableSources);
    wire::put(o, "missing_sources", missingSources);
    wire::put(o, "searched_sources", searchedSources);
    wire::put(o, "supplied_excerpts", suppliedExcerpts);
    wire::put(o, "limited", limited);
    return o;
}

SeriesAnswer SeriesAnswer::decode(const JsonNode &node)
{
    SeriesAnswer r;
    wire::readObject(node,
                     wire::required("scope", r.scope),
                     wire::required("series_id", r.seriesID),
                     wire::required("answer", r.answer),
                     wire::required("supported", r.supported),
                     wire::required("citations", r.citations),
                     wire::required("coverage", r.coverage));
    return r;
}

wire::OrderedJson SeriesAnswer::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "scope", scope);
    wire::put(o, "series_id", seriesID);
    wire::put(o, "answer", answer);
    wire::put(o, "supported", supported);
    wire::put(o, "citations", citations);
    wire::put(o, "coverage", coverage);
    return o;
}

SeriesAnswer SeriesAnswer::verified(const QByteArray &reply, const QString &seriesID)
{
    try {
        SeriesAnswer answer = decodeWire<SeriesAnswer>(reply);
        // This throw sits inside the try, but the handler is for JsonError; either path leaves the
        // caller with cannotParseResponse.
        if (!answerHolds(answer, seriesID))
            throw URLError(URLError::cannotParseResponse);
        return answer;
    } catch (const JsonError &) {
        throw URLError(URLError::cannotParseResponse);
    }
}

} // namespace ostrel
