// Calendar event writes: each queued write is applied to the account's events once, by its
// operation id, and answered with the service's record of the write. A write against an event
// version the caller did not see is refused with the current event, one to a calendar that does
// not let the caller change its events with 422. The edit context an editor starts from.

#include "routes/CalendarTables.h"
#include "routes/RouteSupport.h"

#include <algorithm>

namespace ostrel::service {
namespace {

const DocumentTable &writeTable()
{
    static const DocumentTable table(QStringLiteral("calendar_event_writes"));
    return table;
}

Doc writeRecord(RouteContext &ctx, const JsonBody &command, const QString &objectID, const char *state, qint64 version)
{
    Doc record;
    record["id"] = ctx.store.nextNumber(QStringLiteral("calendar_event_writes"));
    record["operation_id"] = command["operation_id"];
    record["source_id"] = command.value<qint64>("source_id", 0);
    record["object_id"] = text(objectID);
    record["provider_event_id"] = nullptr;
    record["state"] = state;
    record["version"] = version;
    record["request"] = command.doc();
    return record;
}

// An event's version as writes check it: one it has not been given yet is its first.
Doc eventTag(const Doc &event)
{
    const Doc &stored = event.value("etag", Doc());
    return stored.is_string() ? stored : Doc(text(QStringLiteral("v0-") + QString::number(event.value("id", qint64(0)))));
}

// The draft's keys that place an event in time: a change to a whole series leaves them alone.
bool isTimeField(const std::string &key)
{
    static const char *const keys[] = {"starts_at", "ends_at", "start_date", "end_date", "time_zone", "is_all_day"};
    return std::any_of(std::begin(keys), std::end(keys), [&](const char *k) { return key == k; });
}

void applyFields(Doc &event, const Doc &fields, bool keepTimes)
{
    if (!fields.is_object())
        return;
    for (const auto &[key, value] : fields.items()) {
        if (!(keepTimes && isTimeField(key)))
            event[key] = value;
    }
    // A timed draft carries no dates; the ones of an earlier all-day form go.
    if (!keepTimes && fields.contains("is_all_day") && !fields.value("is_all_day", false)) {
        event.erase("start_date");
        event.erase("end_date");
    }
}

bool isLive(const Doc &event)
{
    return event.value("status", Doc("")) != "cancelled";
}

// The events a change to `event` in `scope` reaches: the whole series, or the one event.
std::vector<std::pair<QString, Doc>> reachedEvents(RouteContext &ctx, const QString &eventID, const Doc &event, const QString &scope)
{
    std::vector<std::pair<QString, Doc>> reached;
    const Doc &series = event.value("series_id", Doc());
    if (scope == QLatin1String("series") && series.is_string()) {
        for (Doc &other : calendarEventTable().all(ctx.store, ctx.owner)) {
            if (other.value("series_id", Doc()) == series && isLive(other)) {
                const QString id = QString::number(other.value("id", qint64(0)));
                reached.emplace_back(id, std::move(other));
            }
        }
    } else {
        reached.emplace_back(eventID, event);
    }
    return reached;
}

// A lasting refusal the client shows and lets the person drop: a 403 would be taken for a
// sign-in problem and the write tried again for ever.
HttpResponse forbidden()
{
    return unprocessable(QStringLiteral("this calendar does not let you change its events"));
}

HttpResponse submit(RouteContext &ctx)
{
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "operation_id") || !isText(*body, "action") || body->value<qint64>("source_id", 0) < 1)
        return unprocessable(QStringLiteral("operation_id, action and source_id are required"));
    const QString operation = qtext((*body)["operation_id"]).toLower();
    if (const auto done = writeTable().get(ctx.store, ctx.owner, operation))   // a resent write answers the same
        return jsonReply(200, *done);
    const QString action = qtext((*body)["action"]);
    const qint64 sourceID = body->value<qint64>("source_id", 0);
    const auto source = calendarSource(ctx, sourceID);
    if (!source)
        return notFound();
    const Doc access = calendarSourceAccess(ctx, source);
    const char *right = action == QLatin1String("create") ? "can_create"
                        : action == QLatin1String("cancel") ? "can_cancel"
                        : action == QLatin1String("respond") ? "can_respond"
                                                              : "can_edit";
    std::vector<std::pair<QString, Doc>> changed;
    Doc primary;
    if (action == QLatin1String("create")) {
        const Doc &fields = (*body)["fields"];
        if (!fields.is_object() || !isText(fields, "title") || !isText(fields, "starts_at") || !isText(fields, "ends_at"))
            return unprocessable(QStringLiteral("a create needs its fields"));
        if (!access.value(right, false))
            return forbidden();
        const QString eventID = QString::number(ctx.store.nextNumber(QStringLiteral("calendar_events")));
        Doc event = Doc::object();
        event["id"] = eventID.toLongLong();
        event["object_id"] = text(newLowerUuid());
        event["source_id"] = sourceID;
        event["status"] = "confirmed";
        applyFields(event, fields, false);
        changed.emplace_back(eventID, std::move(event));
    } else {
        const QString eventID = QString::number(body->value<qint64>("event_id", 0));
        const auto event = calendarEventTable().get(ctx.store, ctx.owner, eventID);
        if (!event || !isLive(*event) || event->value("source_id", qint64(0)) != sourceID)
            return notFound();
        if (!access.value(right, false))
            return forbidden();
        const Doc &expected = (*body)["expected_etag"];
        if (expected.is_string() && eventTag(*event) != expected)
            return staleBase(*event);
        const QString scope = isText(*body, "scope") ? qtext((*body)["scope"]) : QStringLiteral("single");
        if (scope == QLatin1String("series") && (*body)["series_id"] != event->value("series_id", Doc()))
            return unprocessable(QStringLiteral("series_id does not name the event's series"));
        changed = reachedEvents(ctx, eventID, *event, scope);
        for (auto &[id, target] : changed) {
            if (action == QLatin1String("update"))
                applyFields(target, (*body)["fields"], scope == QLatin1String("series"));
            else if (action == QLatin1String("cancel"))
                target["status"] = "cancelled";
            else if (action == QLatin1String("respond") && isText(*body, "response"))
                target["response"] = (*body)["response"];
            else
                return unprocessable(QStringLiteral("unknown action"));
        }
        // The event named first answers for the write, as the calendar gives one id back.
        std::stable_partition(changed.begin(), changed.end(), [&](const auto &entry) { return entry.first == eventID; });
    }
    const auto stamp = nextStampText();
    ctx.store.writeTransaction([&] {
        for (auto &[id, target] : changed) {
            target["etag"] = text(newLowerUuid());
            target["updated_at"] = stamp;
            calendarEventTable().put(ctx.store, ctx.owner, id, target);
        }
    });
    const auto &[answerID, answered] = changed.front();
    Doc record = writeRecord(ctx, *body, qtext(answered.value("object_id", Doc(text(newLowerUuid())))), "synced", 1);
    record["provider_event_id"] = text(answerID);   // the calendar's own id of the event
    writeTable().put(ctx.store, ctx.owner, operation, record);
    return jsonReply(200, record);
}

// Everything an editor needs to change one event: what the caller may do, which scopes it may
// choose between, and the calendar's copy of the event. A scope is asked for only of a series.
HttpResponse editContext(RouteContext &ctx, bool scoped)
{
    const QString eventID = ctx.param(QStringLiteral("id"));
    const auto event = calendarEventTable().get(ctx.store, ctx.owner, eventID);
    if (!event || !isLive(*event) || !isText(*event, "starts_at") || !isText(*event, "ends_at"))
        return notFound();
    const auto source = calendarSource(ctx, event->value("source_id", qint64(0)));
    if (!source)
        return notFound();
    const Doc &series = event->value("series_id", Doc());
    const bool inSeries = series.is_string();
    QString scope = inSeries ? QStringLiteral("occurrence") : QStringLiteral("single");
    const QString asked = scoped ? ctx.request.query.queryItemValue(QStringLiteral("scope")) : QString();
    if (!asked.isEmpty()) {
        const bool fits = inSeries ? (asked == QLatin1String("occurrence") || asked == QLatin1String("series"))
                                   : asked == QLatin1String("single");
        if (!fits)
            return unprocessable(QStringLiteral("that scope does not apply to this event"));
        scope = asked;
    }
    const Doc access = calendarSourceAccess(ctx, source);
    Doc context;
    context["id"] = event->value("id", qint64(0));
    context["etag"] = eventTag(*event);
    context["access"] = access;
    context["source_id"] = event->value("source_id", qint64(0));
    context["source_name"] = source->value("name", Doc(""));
    context["editing_enabled"] = access.value("can_edit", false);
    if (scoped) {
        context["scope"] = text(scope);
        context["scopes_enabled"] = inSeries;
        context["time_editable"] = scope != QLatin1String("series");
    }
    if (inSeries)
        context["series_id"] = series;
    if (event->contains("occurrence_id"))
        context["occurrence_id"] = (*event)["occurrence_id"];

    Doc snapshot;
    snapshot["summary"] = event->value("title", Doc(""));
    const bool allDay = event->value("is_all_day", false);
    const Doc zone = event->value("time_zone", Doc("UTC"));
    for (const char *edge : {"start", "end"}) {
        const bool isStart = edge[0] == 's';
        Doc time;
        const Doc &date = event->value(isStart ? "start_date" : "end_date", Doc());
        if (allDay && date.is_string())
            time["date"] = date;
        else
            time["dateTime"] = (*event)[isStart ? "starts_at" : "ends_at"];
        time["timeZone"] = zone;
        snapshot[edge] = time;
    }
    for (const char *key : {"location", "description", "visibility"}) {
        if (isText(*event, key))
            snapshot[key] = (*event)[key];
    }
    snapshot["transparency"] = event->value("availability", Doc("busy")) == "free" ? "transparent" : "opaque";
    Doc attendees = Doc::array();
    for (const Doc &guest : event->value("guests", Doc::array())) {
        if (guest.is_string())
            attendees.push_back({{"email", guest}, {"responseStatus", "needsAction"}});
    }
    snapshot["attendees"] = attendees;
    context["snapshot"] = snapshot;
    return jsonReply(200, context);
}

// Withdraws a create that was queued: the event it made (if it got that far) goes away.
HttpResponse cancelCreate(RouteContext &ctx)
{
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "operation_id") || body->value<qint64>("source_id", 0) < 1)
        return unprocessable(QStringLiteral("operation_id and source_id are required"));
    const QString operation = qtext((*body)["operation_id"]).toLower();
    auto record = writeTable().get(ctx.store, ctx.owner, operation);
    if (record && (*record).value("state", Doc()) == "deleted")
        return jsonReply(200, *record);
    if (record) {
        const QString eventID = qtext((*record).value("provider_event_id", Doc()));
        if (auto event = calendarEventTable().get(ctx.store, ctx.owner, eventID)) {
            (*event)["status"] = "cancelled";
            calendarEventTable().put(ctx.store, ctx.owner, eventID, *event);
        }
        (*record)["state"] = "deleted";
        (*record)["version"] = (*record).value("version", qint64(1)) + 1;
    } else {
        record = writeRecord(ctx, *body, newLowerUuid(), "deleted", 1);
    }
    writeTable().put(ctx.store, ctx.owner, operation, *record);
    return jsonReply(200, *record);
}

// The account's writes, oldest first.
HttpResponse listEventWrites(RouteContext &ctx)
{
    std::vector<Doc> records = writeTable().all(ctx.store, ctx.owner);
    std::sort(records.begin(), records.end(),
              [](const Doc &a, const Doc &b) { return a.value("id", qint64(0)) < b.value("id", qint64(0)); });
    Doc list = Doc::array();
    for (Doc &record : records)
        list.push_back(std::move(record));
    return jsonReply(200, list);
}

// Hands a stuck write back: "retry" queues it again, "discard" gives it up. Only a write that
// needs recovery can be recovered, and only by naming its own operation.
HttpResponse recoverEventWrite(RouteContext &ctx)
{
    const auto number = numberParam(ctx);
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "operation_id") || !isText(*body, "action"))
        return unprocessable(QStringLiteral("operation_id and action are required"));
    const QString operation = qtext((*body)["operation_id"]).toLower();
    std::optional<Doc> record;
    for (const Doc &candidate : writeTable().all(ctx.store, ctx.owner)) {
        if (number && candidate.value("id", qint64(0)) == *number) {
            record = candidate;
            break;
        }
    }
    if (!record || qtext((*record).value("operation_id", Doc(""))).toLower() != operation)
        return notFound();
    const QString state = qtext((*record).value("state", Doc("")));
    static const QStringList stuck{QStringLiteral("failed"), QStringLiteral("paused"), QStringLiteral("cancel_pending"),
                                   QStringLiteral("conflict")};
    if (!stuck.contains(state))
        return errorResponse(409, QStringLiteral("the write does not need recovery"));
    const QString action = qtext((*body)["action"]);
    if (action == QLatin1String("retry"))
        (*record)["state"] = "pending";
    else if (action == QLatin1String("discard"))
        (*record)["state"] = "abandoned";
    else
        return unprocessable(QStringLiteral("unknown action"));
    (*record)["version"] = (*record).value("version", qint64(1)) + 1;
    // A seeded record is kept under its number; from here on it is kept by its operation, as
    // submitted ones are.
    writeTable().remove(ctx.store, ctx.owner, QString::number(*number));
    writeTable().put(ctx.store, ctx.owner, operation, *record);
    return jsonReply(200, *record);
}

const RouteRegistrar calendarWriteRoutes([](Router &router, Store &store) {
    calendarEventTable().ensure(store);
    writeTable().ensure(store);
    router.add("POST", QStringLiteral("/api/calendar/event-writes"), authed(submit));
    router.add("POST", QStringLiteral("/api/calendar/event-writes/cancel"), authed(cancelCreate));
    router.add("GET", QStringLiteral("/api/calendar/event-writes"), authed(listEventWrites));
    router.add("POST", QStringLiteral("/api/calendar/event-writes/{id}/recovery"), authed(recoverEventWrite));
    router.add("GET", QStringLiteral("/api/calendar/events/{id}/manage"), authed([](RouteContext &ctx) { return editContext(ctx, true); }));
    // The older form: no scopes.
    router.add("GET", QStringLiteral("/api/calendar/events/{id}/edit"), authed([](RouteContext &ctx) { return editContext(ctx, false); }));
});

} // namespace
} // namespace ostrel::service
