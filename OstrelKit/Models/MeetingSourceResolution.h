#pragma once

// The reply to resolving a citation of a snapshot answer against the live transcript. Read strictly.

#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

struct MeetingSourceResolution {
    bool valid = false;
    std::optional<std::int64_t> turnIndex;
    QString sourceID;
    QString snapshotID;

    static MeetingSourceResolution decode(const JsonNode &node);

    // The reply repeats the ids asked about (letter case aside) and, when valid, names a turn
    // from 0 to 99999. A reply that fails this is refused as unparseable.
    bool answers(const QString &snapshotID, const QString &sourceID) const;
};

} // namespace ostrel
