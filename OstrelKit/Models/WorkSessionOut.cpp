/*
 * Reads work sessions and their block and mirror records from JSON, and writes them back under the
 * same keys. The key lists of a decode and its writer have to stay in step: a key that only decode
 * knows is lost when a written record is read again. Key order may differ between the two, since
 * members are matched by key.
 */
#include "OstrelKit/Models/WorkSessionOut.h"

#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

WorkSessionBlockOut WorkSessionBlockOut::decode(const JsonNode &node)
{
    WorkSessionBlockOut r;
    wire::readObject(node,
                     wire::field("availability", r.availability),
                     wire::field("enabled", r.enabled),
                     wire::field("reason", r.reason),
                     wire::field("source_id", r.sourceID),
                     wire::field("state", r.state),
                     wire::field("title", r.title),
                     wire::field("visibility", r.visibility));
    return r;
}

// The name and return type satisfy WireWritable, which is what lets wire::put write this record
// when it is nested in another.
wire::OrderedJson WorkSessionBlockOut::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "source_id", sourceID);
    wire::put(o, "enabled", enabled);
    wire::put(o, "title", title);
    wire::put(o, "availability", availability);
    wire::put(o, "visibility", visibility);
    wire::put(o, "state", state);
    wire::put(o, "reason", reason);
    return o;
}

WorkSessionMirrorOut WorkSessionMirrorOut::decode(const JsonNode &node)
{
    WorkSessionMirrorOut r;
    wire::readObject(node,
                     wire::field("occurrence_id", r.occurrenceID));
    return r;
}

wire::OrderedJson WorkSessionMirrorOut::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "occurrence_id", occurrenceID);
    return o;
}

WorkSessionOut WorkSessionOut::decode(const JsonNode &node)
{
    WorkSessionOut r;
    wire::readObject(node,
                     wire::field("calendar_block", r.calendarBlock),
                     wire::field("conflict_overrides", r.conflictOverrides),
                     wire::field("created_at", r.createdAt),
                     wire::field("ends_at", r.endsAt),
                     wire::field("id", r.id),
                     wire::field("provider_mirror", r.providerMirror),
                     wire::field("released_by_completion_at", r.releasedByCompletionAt),
                     wire::field("starts_at", r.startsAt),
                     wire::field("state", r.state),
                     wire::field("task_id", r.taskID),
                     wire::field("time_zone", r.timeZone),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw),
                     wire::field("version", r.version));
    return r;
}

// Date fields go through microsecondTimestamp because wire::put has no form for a Date.
wire::OrderedJson WorkSessionOut::cacheJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "id", id);
    wire::put(o, "task_id", taskID);
    // decode keeps no raw text for this date, so it is formatted anew from the parsed value and
    // may be spelled differently from what was received.
    wire::put(o, "starts_at", microsecondTimestamp(startsAt));
    wire::put(o, "ends_at", microsecondTimestamp(endsAt));
    wire::put(o, "time_zone", timeZone);
    wire::put(o, "state", state);
    wire::put(o, "version", version);
    wire::put(o, "conflict_overrides", conflictOverrides);
    wire::put(o, "created_at", microsecondTimestamp(createdAt));
    // The received text goes back unchanged, so even an updated_at that did not parse survives,
    // although updatedAt itself is then the distant past.
    wire::put(o, "updated_at", updatedAtRaw);
    wire::put(o, "provider_mirror", providerMirror);
    wire::put(o, "calendar_block", calendarBlock);
    // Written as held, without reformatting.
    wire::put(o, "released_by_completion_at", releasedByCompletionAt);
    return o;
}

QByteArray WorkSessionOut::cacheJsonData() const
{
    // dump() without an indent gives compact JSON on a single line, already in UTF-8, so the bytes
    // are copied as they are.
    return QByteArray::fromStdString(cacheJson().dump());
}
OSTREL_WIRE_RECORD_DEFINE(WorkSessionBlockOut)
OSTREL_WIRE_RECORD_DEFINE(WorkSessionMirrorOut)
OSTREL_WIRE_RECORD_DEFINE(WorkSessionOut)

} // namespace ostrel
