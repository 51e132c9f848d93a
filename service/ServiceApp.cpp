#include "ServiceApp.h"

#include "DocTable.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <nlohmann/json.hpp>

namespace ostrel::service {

namespace {
constexpr size_t kLogLimit = 500;
const QString kControlPrefix = QStringLiteral("/__test__/");
}

ServiceApp::ServiceApp(const ServiceOptions &options)
    : m_options(options), m_store(std::make_unique<Store>(options.dataFolder))
{
    for (const RouteFamily &family : RouteRegistrar::families())
        family(m_router, *m_store);
    if (m_options.testControl) {
        registerTestControl();
        for (const RouteFamily &family : ControlRouteRegistrar::families())
            family(m_control, *m_store);
    }
}

void ServiceApp::handle(HttpRequest request, Responder respond)
{
    const QByteArray requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    Responder stamped = [requestId, respond = std::move(respond)](HttpResponse response) {
        response.setHeader("x-ostrel-request-id", requestId);
        respond(std::move(response));
    };

    if (m_options.testControl && request.path.startsWith(kControlPrefix)) {
        m_control.route(request, *m_store, m_baseUrl, std::move(stamped));
        return;
    }
    if (m_options.testControl) {
        m_log.push_back({request.method, request.target, request.headers, request.body});
        if (m_log.size() > kLogLimit)
            m_log.pop_front();
        if (auto fault = m_faults.take(request.method, request.path)) {
            auto act = [this, fault = *fault, request = std::move(request), stamped]() mutable {
                if (fault.drop) {
                    HttpResponse r;
                    r.dropConnection = true;
                    stamped(std::move(r));
                } else if (fault.status != 0) {
                    HttpResponse r = HttpResponse::empty(fault.status);
                    r.headers = fault.headers;
                    r.body = fault.body;
                    stamped(std::move(r));
                } else {
                    serve(request, stamped);
                }
            };
            if (fault->delayMs > 0)
                QTimer::singleShot(fault->delayMs, std::move(act));
            else
                act();
            return;
        }
    }
    serve(request, std::move(stamped));
}

void ServiceApp::serve(const HttpRequest &request, Responder respond)
{
    try {
        m_router.route(request, *m_store, m_baseUrl, respond);
    } catch (const std::exception &error) {
        qWarning("ostrel-service: %s %s failed: %s", request.method.constData(), request.rawPath.constData(), error.what());
        respond(errorResponse(500, QStringLiteral("Internal Server Error")));
    }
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
    // Seeds records a test needs that no client route creates: {"table":"meetings","rows":[{...}]};
    // each row's "id" (text or number) is its key.
    m_control.add("POST", QStringLiteral("/__test__/seed"), [](RouteContext &ctx) {
        const auto body = nlohmann::ordered_json::parse(ctx.request.body.begin(), ctx.request.body.end(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("table") || !body["table"].is_string()
            || !body.contains("rows") || !body["rows"].is_array())
            return errorResponse(400, QStringLiteral("malformed seed"));
        const QString table = QString::fromStdString(body["table"].get<std::string>());
        if (!DocTable::exists(ctx.store, table))
            return errorResponse(400, QStringLiteral("unknown table"));
        DocTable docs(ctx.store, table);
        for (const auto &row : body["rows"]) {
            if (!row.is_object() || !row.contains("id") || !(row["id"].is_string() || row["id"].is_number_integer()))
                return errorResponse(400, QStringLiteral("row without id"));
            const QString id = row["id"].is_string() ? QString::fromStdString(row["id"].get<std::string>())
                                                     : QString::number(row["id"].get<qint64>());
            docs.put(id, row);
        }
        return HttpResponse::empty(204);
    });
    m_control.add("GET", QStringLiteral("/__test__/mail"), [](RouteContext &ctx) {
        const QString to = ctx.request.query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
        QSqlQuery q = to.isEmpty()
            ? ctx.store.exec(QStringLiteral("SELECT recipient, kind, code, link, sent_at FROM mail ORDER BY id"))
            : ctx.store.exec(QStringLiteral("SELECT recipient, kind, code, link, sent_at FROM mail WHERE recipient = ? ORDER BY id"), {to});
        nlohmann::json out = nlohmann::json::array();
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
