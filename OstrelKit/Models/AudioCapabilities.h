#pragma once

// The account's audio capabilities.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct AudioCapabilities {
    QString accountEmail;
    std::int64_t captureContextVersion = 0;
    std::optional<std::int64_t> liveTranscriptionVersion;
    std::optional<std::int64_t> meetingTitleVersion;
    std::int64_t version = 0;

    static AudioCapabilities decode(const JsonNode &node);
    auto wireFields() const { return std::tie(accountEmail, captureContextVersion, liveTranscriptionVersion, meetingTitleVersion, version); }
};

OSTREL_WIRE_RECORD(AudioCapabilities);

} // namespace ostrel
