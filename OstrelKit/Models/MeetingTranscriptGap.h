#pragma once

// A stretch of a meeting's audio without transcript, in samples of the 16 kHz capture.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QString>

#include <cstdint>
#include <tuple>

namespace ostrel {

struct MeetingTranscriptGap {
    std::int64_t endSample = 0;
    std::int64_t firstSample = 0;
    QString reason;

    static MeetingTranscriptGap decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
    auto wireFields() const { return std::tie(endSample, firstSample, reason); }
};

OSTREL_WIRE_RECORD(MeetingTranscriptGap);

} // namespace ostrel
