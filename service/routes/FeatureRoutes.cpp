#include "AuthSupport.h"
#include "Router.h"
#include "Store.h"

namespace ostrel::service {
namespace {

const QByteArray kDefaultFeatures = R"({"invite_code_required":true,"orgs":false,"oauth":true,)"
                                    R"("provider_calendar":true,"calendar_writeback":false,"followup_email":true,)"
                                    R"("task_planning":true,"session_calendar_blocks":true,"calendar_event_editing":true})";

nlohmann::json serviceFeatures(Store &store)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT body FROM service_features WHERE id = 1"));
    const QByteArray body = q.next() ? q.value(0).toString().toUtf8() : kDefaultFeatures;
    return nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

// The optional features this service offers ("/api/features"), with what a test switched for the
// signed-in caller's account laid over them.
const RouteRegistrar featureRoutes([](Router &router, Store &store) {
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS service_features (id INTEGER PRIMARY KEY CHECK (id = 1), body TEXT NOT NULL)"));
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS account_features (user_id TEXT PRIMARY KEY, body TEXT NOT NULL)"));

    router.add("GET", QStringLiteral("/api/features"), [](RouteContext &ctx) {
        nlohmann::json features = serviceFeatures(ctx.store);
        if (const auto who = auth::bearer(ctx.store, ctx.request); who && features.is_object()) {
            QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT body FROM account_features WHERE user_id = ?"), {who->userID});
            if (q.next()) {
                const auto switched = nlohmann::json::parse(q.value(0).toString().toStdString(), nullptr, false);
                if (switched.is_object())
                    features.update(switched);
            }
        }
        return HttpResponse::json(200, QByteArray::fromStdString(features.dump()));
    });
});

// Switches of one account, only with test control on: PUT {"task_planning": false} sets them over
// the service's answer (each a feature the service names, each a boolean); DELETE drops them.
const ControlRouteRegistrar featureRoutesControl([](Router &router, Store &) {
    router.add("PUT", QStringLiteral("/__test__/features/{user}"), [](RouteContext &ctx) {
        const auto body = parseBody<nlohmann::json>(ctx.request.body);
        if (!body.is_object() || body.empty())
            return errorResponse(400, QStringLiteral("features: an object of switches is required"));
        const nlohmann::json known = serviceFeatures(ctx.store);
        for (const auto &item : body.items()) {
            if (!known.is_object() || !known.contains(item.key()))
                return errorResponse(400, QStringLiteral("unknown feature: ") + QString::fromStdString(item.key()));
            if (!item.value().is_boolean())
                return errorResponse(400, QStringLiteral("a feature switch is true or false"));
        }
        const QString user = ctx.param(QStringLiteral("user"));
        if (!auth::userById(ctx.store, user))
            return errorResponse(404, QStringLiteral("no such account"));
        nlohmann::json switched = nlohmann::json::object();
        QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT body FROM account_features WHERE user_id = ?"), {user});
        if (q.next())
            switched = nlohmann::json::parse(q.value(0).toString().toStdString(), nullptr, false);
        if (!switched.is_object())
            switched = nlohmann::json::object();
        switched.update(body);
        ctx.store.exec(QStringLiteral("INSERT OR REPLACE INTO account_features (user_id, body) VALUES (?, ?)"),
                       {user, QString::fromStdString(switched.dump())});
        return HttpResponse::empty(204);
    });
    router.add("DELETE", QStringLiteral("/__test__/features/{user}"), [](RouteContext &ctx) {
        ctx.store.exec(QStringLiteral("DELETE FROM account_features WHERE user_id = ?"), {ctx.param(QStringLiteral("user"))});
        return HttpResponse::empty(204);
    });
});

} // namespace
} // namespace ostrel::service
