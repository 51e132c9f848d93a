// Calendar event writes: each queued write is applied to the account's events once, by its
// operation id, and answered with the service's record of the write. A write against an event
// version the caller did not see is refused with the current event.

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

void applyFields(Doc &event, const Doc &fields)
{
    if (!fields.is_object())
        return;
    for (const auto &[key, value] : fields.items())
        event[key] = value;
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
    std::optional<Doc> event;
    QString eventID;
    if (action == QLatin1String("create")) {
        const Doc &fields = (*body)["fields"];
        if (!fields.is_object() || !isText(fields, "title") || !isText(fields, "starts_at") || !isText(fields, "ends_at"))
            return unprocessable(QStringLiteral("a create needs its fields"));
        eventID = QString::number(ctx.store.nextNumber(QStringLiteral("calendar_events")));
        event = Doc::object();
        (*event)["id"] = eventID.toLongLong();
        (*event)["object_id"] = text(newLowerUuid());
        (*event)["source_id"] = body->value<qint64>("source_id", 0);
        (*event)["status"] = "confirmed";
        applyFields(*event, fields);
    } else {
        eventID = QString::number(body->value<qint64>("event_id", 0));
        event = calendarEventTable().get(ctx.store, ctx.owner, eventID);
        if (!event)
            return notFound();
        const Doc &expected = (*body)["expected_etag"];
        if (expected.is_string() && (*event).value("etag", Doc()) != expected)
            return staleBase(*event);
        if (action == QLatin1String("update"))
            applyFields(*event, (*body)["fields"]);
        else if (action == QLatin1String("cancel"))
            (*event)["status"] = "cancelled";
        else if (action == QLatin1String("respond") && isText(*body, "response"))
            (*event)["response"] = (*body)["response"];
        else
            return unprocessable(QStringLiteral("unknown action"));
    }
    (*event)["etag"] = text(newLowerUuid());
    (*event)["updated_at"] = nextStampText();
    calendarEventTable().put(ctx.store, ctx.owner, eventID, *event);
    Doc record = writeRecord(ctx, *body, qtext((*event)["object_id"]), "synced", 1);
    record["provider_event_id"] = text(eventID);   // the calendar's own id of the event
    writeTable().put(ctx.store, ctx.owner, operation, record);
    return jsonReply(200, record);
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
});

} // namespace
} // namespace ostrel::service
