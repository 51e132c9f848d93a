/*
 * Holds the replies as plain values with the usual pair of decode and wireFields. PromotedTask
 * comes first because PromoteResult keeps a vector of them; ReorderResult stands alone.
 */
#pragma once

// Small replies about tasks: turning a note's checklist items into tasks, and reordering.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct PromotedTask {
    QString id;
    QString title;

    const QString &identity() const { return id; }
    static PromotedTask decode(const JsonNode &node);
    auto wireFields() const { return std::tie(id, title); }
};

struct PromoteResult {
    std::int64_t created = 0;
    std::int64_t found = 0;
    std::int64_t skipped = 0;
    std::vector<QString> taskIds;
    std::vector<PromotedTask> tasks;

    static PromoteResult decode(const JsonNode &node);
    auto wireFields() const { return std::tie(created, found, skipped, taskIds, tasks); }
};

struct ReorderResult {
    // Optional, unlike the skipped count of PromoteResult, so that no count at all stays distinct
    // from a count of 0.
    std::optional<std::int64_t> skipped;
    std::int64_t updated = 0;

    static ReorderResult decode(const JsonNode &node);
    auto wireFields() const { return std::tie(skipped, updated); }
};

OSTREL_WIRE_RECORD(PromotedTask);
OSTREL_WIRE_RECORD(PromoteResult);
OSTREL_WIRE_RECORD(ReorderResult);

} // namespace ostrel
