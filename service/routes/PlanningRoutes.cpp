// Meeting preparation documents and work sessions (the planning switches are among the
// service's features, FeatureRoutes.cpp).

#include "ApiSupport.h"
#include "DocTable.h"

#include <QtCore/QDateTime>

namespace ostrel::service {
namespace {

using api::Json;

const QString kPreparations = QStringLiteral("preparations");
const QString kSessions = QStringLiteral("work_sessions");

QDateTime instant(const Json &value)
{
    return value.is_string() ? QDateTime::fromString(api::qstr(value), Qt::ISODateWithMs) : QDateTime();
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, kPreparations);
    DocTable::ensure(store, kSessions);

    router.add("GET", QStringLiteral("/api/calendar/occurrences/{occurrence}/preparation"), api::authed([](RouteContext &ctx) {
        const auto preparation = DocTable(ctx.store, kPreparations).get(ctx.param(QStringLiteral("occurrence")));
        return preparation ? api::json(200, *preparation) : api::notFound();
    }));

    router.add("POST", QStringLiteral("/api/calendar/occurrences/{occurrence}/preparation"), api::authed([](RouteContext &ctx) {
        const QString occurrence = ctx.param(QStringLiteral("occurrence"));
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["id"].is_string() || !(*body)["body_md"].is_string())
            return api::unprocessable(QStringLiteral("id and body_md are required"));
        DocTable preparations(ctx.store, kPreparations);
        if (const auto existing = preparations.get(occurrence)) {
            // A resent create answers the same document; another device's document wins.
            return (*existing)["id"] == (*body)["id"] ? api::json(200, *existing) : api::staleBase(*existing);
        }
        const QString now = api::stamp();
        Json preparation;
        preparation["id"] = (*body)["id"];
        preparation["occurrence_id"] = api::str(occurrence);
        preparation["body_md"] = (*body)["body_md"];
        preparation["has_content"] = !api::qstr((*body)["body_md"]).trimmed().isEmpty();
        preparation["title"] = "";
        preparation["initial_version"] = api::str(now);
        preparation["created_at"] = api::str(now);
        preparation["updated_at"] = api::str(now);
        preparations.put(occurrence, preparation);
        return api::json(201, preparation);
    }));

    router.add("PATCH", QStringLiteral("/api/calendar/occurrences/{occurrence}/preparation"), api::authed([](RouteContext &ctx) {
        const QString occurrence = ctx.param(QStringLiteral("occurrence"));
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["body_md"].is_string() || !(*body)["base_updated_at"].is_string())
            return api::unprocessable(QStringLiteral("body_md and base_updated_at are required"));
        DocTable preparations(ctx.store, kPreparations);
        auto preparation = preparations.get(occurrence);
        if (!preparation)
            return api::notFound();
        if ((*body)["base_updated_at"] != (*preparation)["updated_at"])
            return api::staleBase(*preparation);
        (*preparation)["body_md"] = (*body)["body_md"];
        (*preparation)["has_content"] = !api::qstr((*body)["body_md"]).trimmed().isEmpty();
        (*preparation)["updated_at"] = api::str(api::stamp());
        preparations.put(occurrence, *preparation);
        return api::json(200, *preparation);
    }));

    router.add("GET", QStringLiteral("/api/work-sessions"), api::authed([](RouteContext &ctx) {
        const QDateTime start = instant(api::str(ctx.request.query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded)));
        const QDateTime end = instant(api::str(ctx.request.query.queryItemValue(QStringLiteral("end"), QUrl::FullyDecoded)));
        if (!start.isValid() || !end.isValid())
            return api::unprocessable(QStringLiteral("start and end are required"));
        const bool cancelled = ctx.request.query.queryItemValue(QStringLiteral("include_cancelled")) == QLatin1String("true");
        Json list = Json::array();
        for (Json &session : DocTable(ctx.store, kSessions).all()) {
            if (!cancelled && session.value("state", std::string()) == "cancelled")
                continue;
            if (instant(session["starts_at"]) < end && instant(session["ends_at"]) > start)
                list.push_back(std::move(session));
        }
        return api::json(200, list);
    }));

    router.add("POST", QStringLiteral("/api/work-sessions"), api::authed([](RouteContext &ctx) {
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["id"].is_string() || !(*body)["task_id"].is_string())
            return api::unprocessable(QStringLiteral("id and task_id are required"));
        if (!(instant((*body)["starts_at"]).isValid() && instant((*body)["ends_at"]) > instant((*body)["starts_at"])))
            return api::unprocessable(QStringLiteral("starts_at must come before ends_at"));
        DocTable sessions(ctx.store, kSessions);
        const QString id = api::qstr((*body)["id"]);
        if (const auto existing = sessions.get(id))
            return api::json(200, *existing);
        const QString now = api::stamp();
        Json session = *body;
        session["version"] = 1;
        if (!session.contains("state"))
            session["state"] = "planned";
        if (!session["time_zone"].is_string())
            session["time_zone"] = "UTC";
        session["created_at"] = api::str(now);
        session["updated_at"] = api::str(now);
        sessions.put(id, session);
        return api::json(201, session);
    }));

    router.add("PATCH", QStringLiteral("/api/work-sessions/{id}"), api::authed([](RouteContext &ctx) {
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["base_version"].is_number_integer())
            return api::unprocessable(QStringLiteral("base_version is required"));
        DocTable sessions(ctx.store, kSessions);
        auto session = sessions.get(ctx.param(QStringLiteral("id")));
        if (!session)
            return api::notFound();
        if ((*body)["base_version"] != (*session)["version"])
            return api::staleBase(*session);
        Json changed = *session;
        for (const auto &[key, value] : body->items()) {
            if (key != "operation_id" && key != "base_version" && key != "id" && key != "task_id" && key != "version")
                changed[key] = value;
        }
        if (!(instant(changed["starts_at"]).isValid() && instant(changed["ends_at"]) > instant(changed["starts_at"])))
            return api::unprocessable(QStringLiteral("starts_at must come before ends_at"));
        changed["version"] = (*session)["version"].get<std::int64_t>() + 1;
        changed["updated_at"] = api::str(api::stamp());
        sessions.put(ctx.param(QStringLiteral("id")), changed);
        return api::json(200, changed);
    }));
});

} // namespace
} // namespace ostrel::service
