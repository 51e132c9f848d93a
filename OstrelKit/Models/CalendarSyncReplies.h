#pragma once

// Replies of adding and synchronising calendar sources, and of previewing a work
// session's mirror copies.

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

struct SourceAdded {
    std::optional<QString> error;
    std::optional<std::int64_t> events;
    std::int64_t id = 0;
    QString name;
    bool synced = false;

    std::int64_t identity() const { return id; }
    static SourceAdded decode(const JsonNode &node);
    auto wireFields() const { return std::tie(error, events, id, name, synced); }
};

struct CalendarSyncResult {
    std::optional<std::int64_t> events;
    std::optional<bool> queued;
    std::optional<bool> synced;

    static CalendarSyncResult decode(const JsonNode &node);
    auto wireFields() const { return std::tie(events, queued, synced); }
};

struct LegacyMirrorPreviewItem {
    QString calendarName;
    bool hasEvent = false;
    bool retiring = false;
    std::int64_t sourceID = 0;
    QString state;

    static LegacyMirrorPreviewItem decode(const JsonNode &node);
    auto wireFields() const { return std::tie(calendarName, hasEvent, retiring, sourceID, state); }
};

struct LegacyMirrorPreview {
    std::vector<LegacyMirrorPreviewItem> mirrors;

    static LegacyMirrorPreview decode(const JsonNode &node);
    auto wireFields() const { return std::tie(mirrors); }
};

OSTREL_WIRE_RECORD(SourceAdded);
OSTREL_WIRE_RECORD(CalendarSyncResult);
OSTREL_WIRE_RECORD(LegacyMirrorPreviewItem);
OSTREL_WIRE_RECORD(LegacyMirrorPreview);

} // namespace ostrel
