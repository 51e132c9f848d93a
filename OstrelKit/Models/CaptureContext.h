#pragma once

// The capture context of a meeting as the service returns it, with its preparation snapshot.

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

struct CapturePreparationSnapshot {
    QString bodyMD;
    QString id;
    std::optional<QString> version;  // a text here, unlike other versions

    const QString &identity() const { return id; }
    static CapturePreparationSnapshot decode(const JsonNode &node);
    auto wireFields() const { return std::tie(bodyMD, id, version); }
};

struct CaptureContext {
    std::vector<QString> attendees;
    std::optional<QString> calendarEventID;
    std::optional<QString> occurrenceID;
    std::optional<CapturePreparationSnapshot> preparation;
    std::optional<QString> scheduledEndAt;  // the service's text, never parsed
    QString selection;
    std::optional<QString> title;
    std::int64_t version = 0;

    static CaptureContext decode(const JsonNode &node);
    auto wireFields() const { return std::tie(attendees, calendarEventID, occurrenceID, preparation, scheduledEndAt, selection, title, version); }
};

OSTREL_WIRE_RECORD(CapturePreparationSnapshot);
OSTREL_WIRE_RECORD(CaptureContext);

} // namespace ostrel
