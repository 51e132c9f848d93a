// Calendar sources (connected and subscribed), event access, calendar search and event writes.
// Sources and events are empty until a test seeds them or a subscription is added.

#include "ApiSupport.h"
#include "DocTable.h"

#include <QtCore/QUrlQuery>

namespace ostrel::service {
namespace {

using api::Json;

const QString kSources = QStringLiteral("calendar_sources");
const QString kEvents = QStringLiteral("calendar_events");
const QString kEventWrites = QStringLiteral("calendar_event_writes");

// Events of a subscription link that points at a file uploaded to this stand-in; the stand-in
// reaches nothing outside itself. Nullopt when the link cannot be read.
std::optional<int> countLinkEvents(RouteContext &ctx, const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QUrl self(ctx.baseUrl);
    if (!url.isValid() || url.host() != self.host() || url.port() != self.port() || !url.path().startsWith(QLatin1String("/files/")))
        return std::nullopt;
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT data FROM uploads WHERE token = ?"), {url.path().mid(7)});
    if (!q.next())
        return std::nullopt;
    return int(q.value(0).toByteArray().count("BEGIN:VEVENT"));
}

void storeLinkEvents(Store &store, qint64 sourceID, int count)
{
    DocTable events(store, kEvents);
    for (const Json &event : events.all()) {
        if (event.value("source_id", 0) == sourceID)
            events.remove(QString::number(event["id"].get<qint64>()));
    }
    for (int i = 0; i < count; ++i) {
        const qint64 id = events.nextNumber();
        Json event;
        event["id"] = id;
        event["source_id"] = sourceID;
        event["title"] = api::str(QStringLiteral("Event %1").arg(i + 1));
        events.put(QString::number(id), event);
    }
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, kSources);
    DocTable::ensure(store, kEvents);
    DocTable::ensure(store, kEventWrites);
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS uploads (key TEXT PRIMARY KEY, token TEXT UNIQUE NOT NULL, mime TEXT NOT NULL, "
        "data BLOB NOT NULL, original BLOB, original_mime TEXT, text TEXT)"));

    router.add("GET", QStringLiteral("/api/calendar/sources"), api::authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &source : DocTable(ctx.store, kSources).all())
            list.push_back(std::move(source));
        return api::json(200, list);
    }));

    router.add("POST", QStringLiteral("/api/calendar/sources"), api::authed([](RouteContext &ctx) {
        if (!ctx.request.header("content-type").startsWith("application/x-www-form-urlencoded"))
            return api::unprocessable(QStringLiteral("form body expected"));
        const QUrlQuery form(QString::fromUtf8(ctx.request.body));
        const QString name = form.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
        const QString link = form.queryItemValue(QStringLiteral("ics_url"), QUrl::FullyDecoded);
        if (name.isEmpty() || link.isEmpty())
            return api::unprocessable(QStringLiteral("name and ics_url are required"));
        DocTable sources(ctx.store, kSources);
        const qint64 id = sources.nextNumber();
        const auto events = countLinkEvents(ctx, link);
        Json source;
        source["id"] = id;
        source["name"] = api::str(name);
        source["kind"] = "ics";
        source["enabled"] = true;
        source["ics_url"] = api::str(link);
        source["last_error"] = events ? Json(nullptr) : Json("could not fetch the calendar link");
        sources.put(QString::number(id), source);
        Json added;
        added["id"] = id;
        added["name"] = api::str(name);
        added["synced"] = events.has_value();
        if (events) {
            storeLinkEvents(ctx.store, id, *events);
            added["events"] = *events;
        } else {
            added["error"] = "could not fetch the calendar link";
        }
        return api::json(201, added);
    }));

    router.add("PATCH", QStringLiteral("/api/calendar/sources/{id}"), api::authed([](RouteContext &ctx) {
        const auto body = api::objectBody(ctx);
        DocTable sources(ctx.store, kSources);
        auto source = sources.get(ctx.param(QStringLiteral("id")));
        if (!source)
            return api::notFound();
        if (!body || !(*body)["enabled"].is_boolean())
            return api::unprocessable(QStringLiteral("enabled is required"));
        (*source)["enabled"] = (*body)["enabled"];
        sources.put(ctx.param(QStringLiteral("id")), *source);
        return HttpResponse::empty(204);
    }));

    router.add("DELETE", QStringLiteral("/api/calendar/sources/{id}"), api::authed([](RouteContext &ctx) {
        return DocTable(ctx.store, kSources).remove(ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204) : api::notFound();
    }));

    // Subscriptions sync during the request; connected calendars are queued for the next sync.
    router.add("POST", QStringLiteral("/api/calendar/sources/{id}/sync"), api::authed([](RouteContext &ctx) {
        const auto source = DocTable(ctx.store, kSources).get(ctx.param(QStringLiteral("id")));
        if (!source)
            return api::notFound();
        Json result;
        if (source->value("kind", std::string()) != "ics") {
            result["queued"] = true;
            return api::json(202, result);
        }
        const auto events = countLinkEvents(ctx, api::qstr(source->value("ics_url", Json(""))));
        if (!events)
            return errorResponse(502, QStringLiteral("could not fetch the calendar link"));
        storeLinkEvents(ctx.store, (*source)["id"].get<qint64>(), *events);
        result["synced"] = true;
        result["events"] = *events;
        return api::json(200, result);
    }));

    router.add("GET", QStringLiteral("/api/calendar/events/{id}/access"), api::authed([](RouteContext &ctx) {
        const auto event = DocTable(ctx.store, kEvents).get(ctx.param(QStringLiteral("id")));
        if (!event)
            return api::notFound();
        const auto source = DocTable(ctx.store, kSources).get(QString::number(event->value("source_id", 0)));
        const bool writable = source && source->value("writable", false);
        Json access;
        access["state"] = writable ? "writable" : "read_only";
        access["can_edit"] = writable;
        access["can_cancel"] = writable;
        access["can_create"] = writable;
        access["can_respond"] = false;
        access["calendar_role"] = writable ? "owner" : "reader";
        access["conference_types"] = Json::array();
        return api::json(200, access);
    }));

    router.add("GET", QStringLiteral("/api/calendar/search"), api::authed([](RouteContext &ctx) {
        const QString q = ctx.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        Json events = Json::array();
        if (!q.isEmpty()) {
            for (Json &event : DocTable(ctx.store, kEvents).all()) {
                if (api::qstr(event.value("title", Json(""))).contains(q, Qt::CaseInsensitive))
                    events.push_back(std::move(event));
            }
        }
        Json answer;
        answer["query"] = api::str(q);
        answer["events"] = events;
        return api::json(200, answer);
    }));

    // A calendar event write is recorded and acknowledged with its operation id.
    for (const bool cancel : {false, true}) {
        router.add("POST", cancel ? QStringLiteral("/api/calendar/event-writes/cancel") : QStringLiteral("/api/calendar/event-writes"),
                   api::authed([cancel](RouteContext &ctx) {
                       const auto body = api::objectBody(ctx);
                       if (!body || !(*body)["operation_id"].is_string())
                           return api::unprocessable(QStringLiteral("operation_id is required"));
                       DocTable writes(ctx.store, kEventWrites);
                       const QString operation = api::qstr((*body)["operation_id"]);
                       if (const auto done = writes.get(operation))   // a resent write answers the same
                           return api::json(200, *done);
                       Json answer;
                       answer["id"] = api::str(operation);
                       answer["operation_id"] = (*body)["operation_id"];
                       answer["status"] = cancel ? "cancelled" : "applied";
                       answer["updated_at"] = api::str(api::stamp());
                       writes.put(operation, answer);
                       return api::json(200, answer);
                   }));
    }
});

} // namespace
} // namespace ostrel::service
