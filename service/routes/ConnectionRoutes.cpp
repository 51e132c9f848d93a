// Connected outside accounts and the start of a browser connection.

#include "ApiSupport.h"
#include "routes/ConnectionStart.h"
#include "DocTable.h"

#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using api::Json;

const QString kConnections = QStringLiteral("connections");
const QString kStarts = QStringLiteral("oauth_starts");

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, kConnections);
    DocTable::ensure(store, kStarts);

    router.add("GET", QStringLiteral("/api/connections"), api::authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &connection : DocTable(ctx.store, kConnections).all())
            list.push_back(std::move(connection));
        return api::json(200, list);
    }));

    router.add("POST", QStringLiteral("/api/connections/{id}/calendars/refresh"), api::authed([](RouteContext &ctx) {
        DocTable connections(ctx.store, kConnections);
        auto connection = connections.get(ctx.param(QStringLiteral("id")));
        if (!connection)
            return api::notFound();
        (*connection)["discovery_state"] = "queued";
        connections.put(ctx.param(QStringLiteral("id")), *connection);
        return HttpResponse::empty(202);
    }));

    router.add("DELETE", QStringLiteral("/api/connections/{id}/event-access"), api::authed([](RouteContext &ctx) {
        DocTable connections(ctx.store, kConnections);
        auto connection = connections.get(ctx.param(QStringLiteral("id")));
        if (!connection)
            return api::notFound();
        Json kept = Json::array();
        for (const Json &c : connection->value("capabilities", Json::array())) {
            if (c != "calendar_manage_events")
                kept.push_back(c);
        }
        (*connection)["capabilities"] = kept;
        connections.put(ctx.param(QStringLiteral("id")), *connection);
        return HttpResponse::empty(204);
    }));

    router.add("DELETE", QStringLiteral("/api/connections/{id}"), api::authed([](RouteContext &ctx) {
        return DocTable(ctx.store, kConnections).remove(ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204) : api::notFound();
    }));
});

} // namespace

// Connect mode of the provider start (the sign-in family owns the route): the address the browser
// opens, and the state that comes back with the grant.
HttpResponse connectionStart(RouteContext &ctx)
{
    return api::authed([](RouteContext &ctx) {
        const QString provider = ctx.param(QStringLiteral("provider"));
        if (provider != QLatin1String("google") && provider != QLatin1String("microsoft"))
            return api::notFound();
        const auto body = api::objectBody(ctx);
        if (!body || (*body)["mode"] != "connect" || !(*body)["capabilities"].is_array())
            return api::unprocessable(QStringLiteral("mode connect and capabilities are required"));
        const QString state = QUuid::createUuid().toString(QUuid::Id128);
        Json start = *body;
        start["id"] = api::str(state);
        start["provider"] = api::str(provider);
        DocTable(ctx.store, kStarts).put(state, start);
        Json answer;
        answer["authorize_url"] = api::str(ctx.baseUrl + QStringLiteral("/oauth/") + provider + QStringLiteral("/authorize?state=") + state);
        answer["state"] = api::str(state);
        return api::json(200, answer);
    })(ctx);
}

} // namespace ostrel::service
