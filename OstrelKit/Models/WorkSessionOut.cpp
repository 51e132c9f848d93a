#include "OstrelKit/Models/WorkSessionOut.h"

#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

WorkSessionBlockOut WorkSessionBlockOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    WorkSessionBlockOut r;
    readField(node["availability"], r.availability);
    readField(node["enabled"], r.enabled);
    readField(node["reason"], r.reason);
    readField(node["source_id"], r.sourceID);
    readField(node["state"], r.state);
    readField(node["title"], r.title);
    readField(node["visibility"], r.visibility);
    return r;
}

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
    wire::requireObject(node);
    WorkSessionMirrorOut r;
    readField(node["occurrence_id"], r.occurrenceID);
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
    wire::requireObject(node);
    WorkSessionOut r;
    readField(node["calendar_block"], r.calendarBlock);
    readField(node["conflict_overrides"], r.conflictOverrides);
    readField(node["created_at"], r.createdAt);
    readField(node["ends_at"], r.endsAt);
    readField(node["id"], r.id);
    readField(node["provider_mirror"], r.providerMirror);
    readField(node["released_by_completion_at"], r.releasedByCompletionAt);
    readField(node["starts_at"], r.startsAt);
    readField(node["state"], r.state);
    readField(node["task_id"], r.taskID);
    readField(node["time_zone"], r.timeZone);
    readField(node["updated_at"], r.updatedAt, r.updatedAtRaw);
    readField(node["version"], r.version);
    return r;
}

wire::OrderedJson WorkSessionOut::cacheJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "id", id);
    wire::put(o, "task_id", taskID);
    wire::put(o, "starts_at", microsecondTimestamp(startsAt));
    wire::put(o, "ends_at", microsecondTimestamp(endsAt));
    wire::put(o, "time_zone", timeZone);
    wire::put(o, "state", state);
    wire::put(o, "version", version);
    wire::put(o, "conflict_overrides", conflictOverrides);
    wire::put(o, "created_at", microsecondTimestamp(createdAt));
    wire::put(o, "updated_at", updatedAtRaw);
    wire::put(o, "provider_mirror", providerMirror);
    wire::put(o, "calendar_block", calendarBlock);
    wire::put(o, "released_by_completion_at", releasedByCompletionAt);
    return o;
}

QByteArray WorkSessionOut::cacheJsonData() const
{
    return QByteArray::fromStdString(cacheJson().dump());
}

} // namespace ostrel
