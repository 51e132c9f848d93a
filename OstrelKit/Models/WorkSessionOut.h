#pragma once

// A block of planned time for one task, with the calendar block and the provider's copy of it.
// Read from replies and from the read cache; written only in its cache form.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct WorkSessionBlockOut {
    QString availability;
    bool enabled = false;
    QString reason;
    std::int64_t sourceID = 0;
    QString state;
    QString title;
    QString visibility;

    static WorkSessionBlockOut decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
    auto wireFields() const { return std::tie(availability, enabled, reason, sourceID, state, title, visibility); }
};

struct WorkSessionMirrorOut {
    QString occurrenceID;

    static WorkSessionMirrorOut decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
    auto wireFields() const { return std::tie(occurrenceID); }
};

struct WorkSessionOut {
    std::optional<WorkSessionBlockOut> calendarBlock;
    std::vector<QString> conflictOverrides;
    Date createdAt = Date::distantPast();
    Date endsAt = Date::distantPast();
    QString id;
    std::optional<WorkSessionMirrorOut> providerMirror;
    std::optional<QString> releasedByCompletionAt;  // the service's text, never parsed
    Date startsAt = Date::distantPast();
    WorkSessionState state;
    QString taskID;
    QString timeZone;
    Date updatedAt = Date::distantPast();  // not createdAt when missing, unlike a task
    QString updatedAtRaw;
    std::int64_t version = 0;

    const QString &identity() const { return id; }
    static WorkSessionOut decode(const JsonNode &node);

    // The read-cache form: the three dates written anew as microsecond timestamps, `updated_at`
    // as the raw text received, absent optionals left out.
    wire::OrderedJson cacheJson() const;
    QByteArray cacheJsonData() const;

    auto wireFields() const
    {
        return std::tie(calendarBlock, conflictOverrides, createdAt, endsAt, id, providerMirror, releasedByCompletionAt,
                        startsAt, state, taskID, timeZone, updatedAt, updatedAtRaw, version);
    }
};

OSTREL_WIRE_RECORD(WorkSessionBlockOut);
OSTREL_WIRE_RECORD(WorkSessionMirrorOut);
OSTREL_WIRE_RECORD(WorkSessionOut);

} // namespace ostrel
