/*
 * Converts a transcript gap from and to JSON with the same three keys in both directions. Neither
 * direction checks that the start lies before the end; for replies, that rule is kept by
 * replyHolds in MeetingChatResult.cpp.
 */
#include "OstrelKit/Models/MeetingTranscriptGap.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingTranscriptGap MeetingTranscriptGap::decode(const JsonNode &node)
{
    MeetingTranscriptGap r;
    wire::readObject(node,
                     wire::field("end_sample", r.endSample),
                     wire::field("first_sample", r.firstSample),
                     wire::field("reason", r.reason));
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
OSTREL_WIRE_RECORD_DEFINE(MeetingTranscriptGap)

} // namespace ostrel
