#include "OstrelKit/Models/MeetingTranscriptGap.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingTranscriptGap MeetingTranscriptGap::decode(const JsonNode &node)
{
    wire::requireObject(node);
    MeetingTranscriptGap r;
    readField(node["end_sample"], r.endSample);
    readField(node["first_sample"], r.firstSample);
    readField(node["reason"], r.reason);
    return r;
}

wire::OrderedJson MeetingTranscriptGap::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "first_sample", firstSample);
    wire::put(o, "end_sample", endSample);
    wire::put(o, "reason", reason);
    return o;
}

} // namespace ostrel
