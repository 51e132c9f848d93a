/*
 * Takes requests on the accepting thread, runs them on pool threads and hands the answers back
 * through m_home. handle stamps the answer and, under test control, logs the request and applies
 * faults; serve moves the work to the pool; run picks the router and opens the transaction for
 * writes that do not open their own. checkBody judges a request by its head, before the body is
 * read. The fault plan and the log have no lock, so they must be touched from the accepting thread
 * alone.
 */
#include "ServiceApp.h"

#include "IdempotencyLedger.h"
#include "routes/RouteSupport.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include "OstrelKit/Base/Json.h"

namespace ostrel::service {

namespace {
constexpr size_t kLogLimit = 500;
const QString kControlPrefix = QStringLiteral("/__test__/");

bool isWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD";
}
} // namespace

ServiceApp::ServiceApp(const ServiceOptions &options)
    : m_options(options), m_store(std::make_unique<Store>(options.dataFolder, options.localRun))
{
    // Test control counts as a local run for the routes, while remote overrides both. The stores
    // get the plain localRun option, so test control alone does not print mail.
    m_router.setLocalRun((m_options.localRun || m_options.testControl) && !m_options.remote);
    for (const RouteFamily &family : RouteRegistrar::families())
        family(m_router, *m_store);
    IdempotencyLedger::ensureSchema(*m_store);
    if (m_options.testControl) {
        registerTestControl();
        for (const RouteFamily &family : ControlRouteRegistrar::families())
            family(m_control, *m_store);
    }
    m_pool.setMaxThreadCount(std::max(2, m_options.workerThreads));
    // A negative timeout keeps idle threads alive; a thread that ended would take its Store along,
    // and the next one would have to open the database anew.
    m_pool.setExpiryTimeout(-1);   // threads keep their connections
}

ServiceApp::~ServiceApp()
{
    // Jobs use the routers, the options and m_home, so they must finish before the members are
    // destroyed.
    m_pool.waitForDone();
}

// Must be called on the worker itself, as serve does inside its job: a Qt SQL connection may be
// used only from the thread that opened it. The thread storage owns the Store and deletes it when
// the thread ends.
Store &ServiceApp::workerStore()
{
    if (!m_workerStores.hasLocalData())
        m_workerStores.setLocalData(new Store(m_options.dataFolder, m_options.localRun));
    return *m_workerStores.localData();
}

void ServiceApp::handle(HttpRequest request, Responder respond)
{
    const QByteArray requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    Responder stamped = [requestId, respond = std::move(respond)](HttpResponse response) {
        response.setHeader("x-ostrel-request-id", requestId);
        respond(std::move(response));
    };

    // Handled before the log and the faults, so a control request neither shows up in the log nor
    // uses up a fault, and a test can still reach the service while faults are set.
    if (m_options.testControl && request.path.startsWith(kControlPrefix)) {
        stamped(run(request, *m_store));
        return;
    }
    if (m_options.testControl) {
        // Logged before a fault is chosen, so a request that gets dropped is recorded too.
        m_log.push_back({request.method, request.target, request.headers, request.body});
        if (m_log.size() > kLogLimit)
            m_log.pop_front();
        auto fault = m_faults.take(request.method, request.path);
        if (!fault)
            fault = m_faults.chaos(request.method, request.path, request.header("idempotency-key"));
        if (fault) {
            // Owns the request, since a delayed fault runs after handle has returned. dropAfter
            // goes before drop, and drop before status; a fault with only a delay ends in normal
            // serving.
            auto act = [this, fault = *fault, request = std::move(request), stamped]() mutable {
                if (fault.dropAfter) {
                    // The write is stored and committed; only its answer is lost on the way.
                    serve(std::move(request), [stamped](HttpResponse stored) {
                        HttpResponse r;
                        r.dropConnection = true;
                        (void)stored;
                        stamped(std::move(r));
                    });
                } else if (fault.drop) {
                    HttpResponse r;
                    r.dropConnection = true;
                    stamped(std::move(r));
                } else if (fault.status != 0) {
                    HttpResponse r = HttpResponse::empty(fault.status);
                    r.headers = fault.headers;
                    r.body = fault.body;
                    stamped(std::move(r));
                } else {
                    serve(std::move(request), stamped);
                }
            };
            // With delayMs 200 and status 503, the 503 goes out after 200 ms and no route runs.
            // Having m_home as context fires the timer on its thread and cancels it once m_home is
            // gone.
            if (fault->delayMs > 0)
                QTimer::singleShot(fault->delayMs, &m_home, std::move(act));
            else
                act();
            return;
        }
    }
    serve(std::move(request), std::move(stamped));
}

void ServiceApp::serve(HttpRequest request, Responder respond)
{
    m_pool.start([this, request = std::move(request), respond = std::move(respond)]() mutable {
        HttpResponse response = run(request, workerStore());
        // Answers go out from the accepting thread, which owns the connections.
        QMetaObject::invokeMethod(
            &m_home, [respond = std::move(respond), response = std::move(response)]() mutable { respond(std::move(response)); },
            Qt::QueuedConnection);
    });
}

HttpResponse ServiceApp::handleNow(const HttpRequest &request)
{
    return run(request, *m_store);
}

HttpResponse ServiceApp::run(const HttpRequest &request, Store &store) const
{
    // handle and checkBody test the same prefix; the three must agree, or a body is checked
    // against one router and run by the other.
    const Router &router = m_options.testControl && request.path.startsWith(kControlPrefix) ? m_control : m_router;
    // A body that says it is JSON is held to the nesting rule before any route reads it; a route
    // that reads an unlabelled body as JSON is held to it by parseBody.
    const QByteArray contentType = request.header("content-type").toLower();
    if ((contentType.startsWith("application/json") || contentType.contains("+json")) && !bodyNestingAllowed(request.body))
        return bodyTooDeep();
    try {
        if (!isWrite(request.method))
            return router.route(request, store, m_baseUrl);
        // Looked up ahead of route because ownTransaction must be known before a transaction
        // begins: a nested writeTransaction just joins the outer one, so the write lock would be
        // held through the handler's parsing and checks.
        if (const Router::Match found = router.find(request.method, request.rawPath); found.handler && found.handler->ownTransaction)
            return router.route(request, store, m_baseUrl);
        // The answer leaves only after its transaction is committed: what was acknowledged is stored.
        HttpResponse response;
        // Only an exception rolls back. A handler that returns a 4xx answer after writing has its
        // writes committed.
        store.writeTransaction([&] {
            // Control routes skip the ledger, so a repeated control request acts again.
            if (&router == &m_control)
                response = router.route(request, store, m_baseUrl);
            else
                response = IdempotencyLedger::run(store, request, [&] { return router.route(request, store, m_baseUrl); });
        });
        return response;
    } catch (const BodyTooDeep &) {
        // Caught ahead of std::exception, its base, which would make it a 500. A transaction
        // opened above is already rolled back here.
        return bodyTooDeep();
    } catch (const std::exception &error) {
        qWarning("ostrel-service: %s %s failed: %s", request.method.constData(), request.rawPath.constData(), error.what());
        return errorResponse(500, QStringLiteral("Internal Server Error"));
    }
}

// Belongs on the accepting thread, as it uses m_store. The checks go from cheap to costly: route,
// announced size, then the account, which needs the database.
BodyDecision ServiceApp::checkBody(const HttpRequest &head, qsizetype announcedLength)
{
    BodyDecision check;
    const Router &router = m_options.testControl && head.path.startsWith(kControlPrefix) ? m_control : m_router;
    const Router::Match found = router.find(head.method, head.rawPath);
    if (!found.handler) {
        check.refusal = found.status == 405 ? errorResponse(405, QStringLiteral("Method Not Allowed"))
                                            : errorResponse(404, QStringLiteral("Not Found"));
    } else {
        check.limit = found.handler->bodyLimit;
        // A body of exactly the limit passes: with the default limit, 1048576 bytes are accepted
        // and 1048577 get 413.
        if (announcedLength > check.limit)
            check.refusal = errorResponse(413, QStringLiteral("The request body is too large."));
        // A body is read only for a caller the route would serve (one indexed look-up).
        else if (found.handler->needsAccount && !callerAccount(*m_store, head))
            check.refusal = notAuthenticated();
    }
    // A refusal does not go through the responder that handle wraps, so it gets its request id
    // here.
    if (check.refusal)
        check.refusal->setHeader("x-ostrel-request-id", QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
    return check;
}

void ServiceApp::registerTestControl()
{
    m_control.add("POST", QStringLiteral("/__test__/faults"), [this](RouteContext &ctx) {
        auto rule = FaultPlan::fromJson(ctx.request.body);
        if (!rule)
            return errorResponse(400, QStringLiteral("malformed fault rule"));
        m_faults.add(std::move(*rule));
        return HttpResponse::empty(204);
    });
    // Seeded random faults on writes: {"seed": 7, "rate": 0.3, "path_prefix": "/api/"}; DELETE ends them.
    m_control.add("POST", QStringLiteral("/__test__/chaos"), [this](RouteContext &ctx) {
        auto rule = FaultPlan::chaosFromJson(ctx.request.body);
        if (!rule)
            return errorResponse(400, QStringLiteral("malformed chaos rule"));
        m_faults.setChaos(std::move(rule));
        return HttpResponse::empty(204);
    });
    m_control.add("DELETE", QStringLiteral("/__test__/chaos"), [this](RouteContext &) {
        m_faults.setChaos(std::nullopt);
        return HttpResponse::empty(204);
    });
    m_control.add("DELETE", QStringLiteral("/__test__/faults"), [this](RouteContext &) {
        m_faults.clear();
        return HttpResponse::empty(204);
    });
    m_control.add("GET", QStringLiteral("/__test__/requests"), [this](RouteContext &) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto &logged : m_log) {
            nlohmann::json headers = nlohmann::json::object();
            for (const auto &[name, value] : logged.headers)
                headers[name.toStdString()] = value.toStdString();
            out.push_back({{"method", logged.method.toStdString()},
                           {"target", logged.target.toStdString()},
                           {"headers", headers},
                           {"body", logged.body.toStdString()}});
        }
        // Bodies may be binary (uploads): invalid UTF-8 is replaced rather than failing the dump.
        return HttpResponse::json(200, QByteArray::fromStdString(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    });
    m_control.add("DELETE", QStringLiteral("/__test__/requests"), [this](RouteContext &) {
        m_log.clear();
        return HttpResponse::empty(204);
    });
    // Every route of the service, so a test can cover each without a list of its own.
    m_control.add("GET", QStringLiteral("/__test__/routes"), [this](RouteContext &) {
        nlohmann::json out = nlohmann::json::array();
        for (const Router::Entry &entry : m_router.entries())
            out.push_back({{"method", entry.method.toStdString()}, {"pattern", entry.pattern.toStdString()},
                           {"account", entry.needsAccount}});
        return HttpResponse::json(200, QByteArray::fromStdString(out.dump()));
    });
    // Seeds records a test needs that no client route creates:
    // {"table":"meetings","owner":"<user id>","rows":[{...}]}; each row's "id" (text or number) is its key.
    m_control.add("POST", QStringLiteral("/__test__/seed"), [](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !isText(*body, "table") || !isText(*body, "owner") || !(*body)["rows"].is_array())
            return errorResponse(400, QStringLiteral("malformed seed: table, owner and rows are required"));
        const QString table = qtext((*body)["table"]);
        if (!DocumentTable::isDocumentTable(ctx.store, table))
            return errorResponse(400, QStringLiteral("unknown table"));
        // Seeded records are stored under a prefixed owner: 42 becomes user:42.
        const QString owner = QStringLiteral("user:") + qtext((*body)["owner"]);
        const DocumentTable docs(table);
        for (const Doc &row : (*body)["rows"]) {
            const auto id = row.is_object() ? row.find("id") : row.end();
            // The object test comes first, as the iterator is of use only for an object. Text and
            // whole numbers are taken, so 7 and "7" give the same key; 7.5 is refused.
            if (!row.is_object() || id == row.end() || !(id->is_string() || id->is_number_integer()))
                return errorResponse(400, QStringLiteral("row without id"));
            docs.put(ctx.store, owner, id->is_string() ? qtext(*id) : QString::number(id->get<qint64>()), row);
        }
        return HttpResponse::empty(204);
    });
    m_control.add("GET", QStringLiteral("/__test__/mail"), [](RouteContext &ctx) {
        // Full decoding turns %40 into the @ of an address; an empty or absent parameter lists all
        // mail.
        const QString to = ctx.request.query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
        QSqlQuery q = to.isEmpty()
            ? ctx.store.exec(QStringLiteral("SELECT recipient, kind, code, link, sent_at FROM mail ORDER BY id"))
            : ctx.store.exec(QStringLiteral("SELECT recipient, kind, code, link, sent_at FROM mail WHERE recipient = ? ORDER BY id"), {to});
        nlohmann::json out = nlohmann::json::array();
        // Rows come oldest first, so the latest mail is the last entry. A NULL code or link
        // becomes an empty string.
        while (q.next()) {
            out.push_back({{"to", q.value(0).toString().toStdString()},
                           {"kind", q.value(1).toString().toStdString()},
                           {"code", q.value(2).toString().toStdString()},
                           {"link", q.value(3).toString().toStdString()},
                           {"sent_at", q.value(4).toString().toStdString()}});
        }
        return HttpResponse::json(200, QByteArray::fromStdString(out.dump()));
    });
}

} // namespace ostrel::service
