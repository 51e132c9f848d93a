#pragma once

// One task list. Lists provided by the service carry a `systemKey` ("inbox" for the Inbox).

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace ostrel {

struct TaskListOut {
    std::optional<QString> color;
    QString icon;
    std::int64_t id = 0;
    QString name;
    std::int64_t openCount = 0;
    std::int64_t sortOrder = 0;
    std::optional<QString> systemKey;

    std::int64_t identity() const { return id; }
    static TaskListOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(color, icon, id, name, openCount, sortOrder, systemKey); }
};

OSTREL_WIRE_RECORD(TaskListOut);

} // namespace ostrel
