#include "Router.h"
#include "Store.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel::service {
namespace {

// The service's client policy. Tests make it answer otherwise (or make any route refuse with a
// 426/503 policy body) through the fault-injection control.
const RouteRegistrar clientPolicyRoutes([](Router &router, Store &store) {
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS client_policy (id INTEGER PRIMARY KEY CHECK (id = 1), body TEXT NOT NULL)"));

    router.add("GET", QStringLiteral("/api/client-policy"), [](RouteContext &ctx) {
        QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT body FROM client_policy WHERE id = 1"));
        if (q.next())
            return HttpResponse::json(200, q.value(0).toString().toUtf8());
        return HttpResponse::json(200, R"({"revision":0,"platforms":{},"disabled_features":[]})");
    });
});

} // namespace
} // namespace ostrel::service
