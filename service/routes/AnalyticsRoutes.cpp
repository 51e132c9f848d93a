/*
 * Takes in product-analytics events in batches and answers feature-flag queries, with both kept in
 * two SQLite tables. An event goes from the request's JSON through the shape checks into a list of
 * rows, and reaches analytics_events in a single write transaction. The flag endpoint reads
 * analytics_flags afresh for each request, so a flag set through the control route shows in the
 * next answer. The control routes query the same two tables but do not create them; the first
 * registrar does that.
 */
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QtCore/QDateTime>
#include "OstrelKit/Base/Json.h"

namespace ostrel::service {
namespace {

// The program sends at most 250 events a batch (its queue's bound), each well under a kilobyte;
// the intake takes twice that, and refuses more before reading it.
constexpr qsizetype kBatchBodyLimit = 512 * 1024;
constexpr size_t kMostBatchEvents = 500;

// A stand-in of the product-analytics service: the batch intake records events (never the
// project token), the flag endpoint answers from a small table, and tests read and set both.
// A batch is read and checked before the write lock is taken, then stored whole or not at all.
HttpResponse recordBatch(RouteContext &ctx)
{
    // The shape is checked from the outside in, and contains() comes before each operator[], which
    // on a non-const json would add a missing key as null. The api_key must be a non-empty string,
    // but its value is not compared with anything.
    auto body = parseBody<nlohmann::json>(ctx.request.body);
    if (!body.is_object() || !body.contains("api_key") || !body["api_key"].is_string()
        || body["api_key"].get<std::string>().empty() || !body.contains("batch") || !body["batch"].is_array())
        return errorResponse(400, QStringLiteral("malformed batch"));
    // Exactly 500 events pass and 501 get a 413. The byte limit on the route does not cover this,
    // because many tiny events fit into 512 KiB.
    if (body["batch"].size() > kMostBatchEvents)
        return errorResponse(413, QStringLiteral("too many events in one batch"));
    QList<QVariantList> rows;
    rows.reserve(qsizetype(body["batch"].size()));
    // Read once, so that all rows of a batch carry the same received_at.
    const QString now = ServiceClock::now().toString(Qt::ISODateWithMs);
    for (const auto &event : body["batch"]) {
        // One malformed event refuses the whole batch. Nothing has been written at this point, so
        // there is nothing to undo.
        if (!event.is_object() || !event.contains("event") || !event["event"].is_string())
            return errorResponse(400, QStringLiteral("malformed event"));
        // A missing or non-string distinct_id becomes an empty text rather than an error; the
        // column is NOT NULL. Missing properties likewise become "{}", which reads back as an
        // empty object.
        const std::string distinct = event.contains("distinct_id") && event["distinct_id"].is_string()
                                         ? event["distinct_id"].get<std::string>() : std::string();
        const std::string properties = event.contains("properties") ? event["properties"].dump() : "{}";
        rows.push_back({QString::fromStdString(event["event"].get<std::string>()), QString::fromStdString(distinct),
                        QString::fromStdString(properties), now});
    }
    ctx.store.writeTransaction([&] {
        for (const QVariantList &row : std::as_const(rows))
            ctx.store.run(QStringLiteral("INSERT INTO analytics_events (event, distinct_id, properties, received_at)"
                                         " VALUES (?, ?, ?, ?)"),
                          row);
    });
    return HttpResponse::json(200, R"({"status":1})");
}

const RouteRegistrar analyticsRoutes([](Router &router, Store &store) {
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS analytics_events (id INTEGER PRIMARY KEY AUTOINCREMENT, event TEXT NOT NULL,"
        " distinct_id TEXT NOT NULL, properties TEXT NOT NULL, received_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_flags (key TEXT PRIMARY KEY, enabled INTEGER NOT NULL, variant TEXT)"));

    // recordBatch opens its write transaction itself, after parsing, and is therefore registered
    // through withOwnTransaction.
    router.add("POST", QStringLiteral("/batch"), withOwnTransaction(withBodyLimit(recordBatch, kBatchBodyLimit)));

    // Both api_key and distinct_id must be strings, but neither selects anything: every caller
    // gets the whole flag table.
    router.add("POST", QStringLiteral("/flags"), [](RouteContext &ctx) {
        auto body = parseBody<nlohmann::json>(ctx.request.body);
        if (!body.is_object() || !body.contains("api_key") || !body["api_key"].is_string()
            || !body.contains("distinct_id") || !body["distinct_id"].is_string())
            return errorResponse(400, QStringLiteral("malformed flag request"));
        // Starts as an explicit object so that an empty table gives {} and not null.
        nlohmann::json flags = nlohmann::json::object();
        QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT key, enabled, variant FROM analytics_flags ORDER BY key"));
        while (q.next()) {
            const std::string key = q.value(0).toString().toStdString();
            // A NULL variant is sent as JSON null, which keeps "no variant" apart from a variant
            // with an empty name.
            nlohmann::json variant = q.value(2).isNull() ? nlohmann::json(nullptr)
                                                         : nlohmann::json(q.value(2).toString().toStdString());
            flags[key] = {{"key", key}, {"enabled", q.value(1).toInt() != 0}, {"variant", variant}};
        }
        const nlohmann::json out = {{"flags", flags}, {"errorsWhileComputingFlags", false},
                                    {"quotaLimited", nlohmann::json::array()}};
        return HttpResponse::json(200, QByteArray::fromStdString(out.dump()));
    });

});

// Reading and setting for tests, only with test control on.
const ControlRouteRegistrar analyticsRoutesControl([](Router &router, Store &) {
    router.add("GET", QStringLiteral("/__test__/analytics/events"), [](RouteContext &ctx) {
        nlohmann::json out = nlohmann::json::array();
        QSqlQuery q = ctx.store.exec(QStringLiteral(
            "SELECT event, distinct_id, properties, received_at FROM analytics_events ORDER BY id"));
        // The properties text is parsed again so that a test sees a nested object and not a quoted
        // string. With exceptions off, text that does not parse gives a discarded value instead of
        // throwing.
        while (q.next()) {
            out.push_back({{"event", q.value(0).toString().toStdString()},
                           {"distinct_id", q.value(1).toString().toStdString()},
                           {"properties", nlohmann::json::parse(q.value(2).toString().toStdString(), nullptr, false)},
                           {"received_at", q.value(3).toString().toStdString()}});
        }
        return HttpResponse::json(200, QByteArray::fromStdString(out.dump()));
    });
    router.add("DELETE", QStringLiteral("/__test__/analytics/events"), [](RouteContext &ctx) {
        ctx.store.exec(QStringLiteral("DELETE FROM analytics_events"));
        return HttpResponse::empty(204);
    });
    // Replaces the whole row: leaving out "variant", or sending one that is not a string, clears a
    // variant set earlier. "enabled" must be a real JSON boolean, so 1 or "true" gets a 400.
    router.add("PUT", QStringLiteral("/__test__/analytics/flags/{key}"), [](RouteContext &ctx) {
        auto body = parseBody<nlohmann::json>(ctx.request.body);
        if (!body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean())
            return errorResponse(400, QStringLiteral("malformed flag"));
        const QVariant variant = body.contains("variant") && body["variant"].is_string()
                                     ? QVariant(QString::fromStdString(body["variant"].get<std::string>()))
                                     : QVariant();
        ctx.store.exec(QStringLiteral("INSERT OR REPLACE INTO analytics_flags (key, enabled, variant) VALUES (?, ?, ?)"),
                       {ctx.param(QStringLiteral("key")), body["enabled"].get<bool>() ? 1 : 0, variant});
        return HttpResponse::empty(204);
    });
});

} // namespace
} // namespace ostrel::service
