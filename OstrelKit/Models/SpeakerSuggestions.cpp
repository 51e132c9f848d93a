#include "OstrelKit/Models/SpeakerSuggestions.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SpeakerCandidate SpeakerCandidate::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SpeakerCandidate r;
    readField(node["email"], r.email);
    readField(node["name"], r.name);
    readField(node["source"], r.source);
    return r;
}

SpeakerSuggestions SpeakerSuggestions::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SpeakerSuggestions r;
    readField(node["candidates"], r.candidates);
    readField(node["labels"], r.labels);
    readField(node["speaker_map"], r.speakerMap);
    return r;
}

} // namespace ostrel
