/*
 * Turns the suggestion reply into records on two levels. The outer decode reads the candidates,
 * the labels and the speaker map in one call, and the elements of the candidates member are
 * records with a decode of their own.
 */
#include "OstrelKit/Models/SpeakerSuggestions.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SpeakerCandidate SpeakerCandidate::decode(const JsonNode &node)
{
    SpeakerCandidate r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("name", r.name),
                     wire::field("source", r.source));
    return r;
}

SpeakerSuggestions SpeakerSuggestions::decode(const JsonNode &node)
{
    SpeakerSuggestions r;
    wire::readObject(node,
                     wire::field("candidates", r.candidates),
                     wire::field("labels", r.labels),
                     wire::field("speaker_map", r.speakerMap));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(SpeakerCandidate)
OSTREL_WIRE_RECORD_DEFINE(SpeakerSuggestions)

} // namespace ostrel
