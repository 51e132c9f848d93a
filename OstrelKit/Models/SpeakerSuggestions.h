/*
 * Holds the suggestions as values on two levels. SpeakerCandidate has to be declared first,
 * because SpeakerSuggestions keeps a vector of them, and both offer the same pair of decode and
 * wireFields.
 */
#pragma once

// The service's suggestions for naming the speakers of a transcript.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <map>
#include <tuple>
#include <vector>

namespace ostrel {

struct SpeakerCandidate {
    QString email;
    QString name;
    QString source;

    static SpeakerCandidate decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, name, source); }
};

struct SpeakerSuggestions {
    std::vector<SpeakerCandidate> candidates;
    std::vector<QString> labels;
    // Holds one entry per key and iterates in string order, not in the order of the reply.
    std::map<QString, QString> speakerMap;

    static SpeakerSuggestions decode(const JsonNode &node);
    auto wireFields() const { return std::tie(candidates, labels, speakerMap); }
};

OSTREL_WIRE_RECORD(SpeakerCandidate);
OSTREL_WIRE_RECORD(SpeakerSuggestions);

} // namespace ostrel
