#pragma once

// How a route is written (every family follows this; the service runs routes on a pool of
// worker threads, each with its own database connection):
// - Register with Router::add. A route that acts for a signed-in account is wrapped with
//   api::authed / forAccount: it then reads and writes only records of ctx.owner, through
//   DocumentTable (or SQL with "owner = ?"), and answers 404 for another account's id.
// - Read a JSON body only through api::objectBody (a JsonBody: a missing key reads as null,
//   never nlohmann's const operator[]); a wrong body gets 400 or 422 with a message.
// - Bodies are limited to kJsonBodyLimit unless the route says more with withBodyLimit; the
//   connection refuses a larger body with 413 before reading it.
// - Keep no mutable state outside the store: several requests run at once. A write request runs
//   in one database transaction (unless withOwnTransaction says it opens its own); a GET runs
//   without one.

#include "http/HttpTypes.h"

#include "OstrelKit/Base/JsonDepth.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ostrel::service {

class Store;

// What a route handler sees: the request, the captured path parameters and the store.
struct RouteContext {
    const HttpRequest &request;
    QHash<QString, QString> params;   // "{id}" segments, percent-decoded
    Store &store;
    QString baseUrl;                  // e.g. "http://127.0.0.1:4321"
    QString owner;                    // the caller's account, set by the account wrappers
    // A person's local run or a test's, on loopback: only then is the fake sign-in provider served.
    bool localRun = false;

    QString param(const QString &name) const { return params.value(name); }
};

constexpr qsizetype kJsonBodyLimit = 1024 * 1024;

struct RouteHandler {
    std::function<HttpResponse(RouteContext &)> run;
    bool needsAccount = false;             // refuses a body before reading it without a live token
    qsizetype bodyLimit = kJsonBodyLimit;
    // A write that opens its own transactions: what it reads and checks first holds no lock.
    bool ownTransaction = false;

    RouteHandler() = default;
    template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<HttpResponse, F &, RouteContext &>
                                                      && !std::is_same_v<std::decay_t<F>, RouteHandler>>>
    RouteHandler(F f) : run(std::move(f)) {}
};

// The same handler with a larger (or smaller) body limit.
RouteHandler withBodyLimit(RouteHandler handler, qsizetype limit);
// The same handler run outside the request's write transaction (it calls Store::writeTransaction
// itself), so that parsing a large body keeps no other writer waiting.
RouteHandler withOwnTransaction(RouteHandler handler);

// Routes by method and path pattern: literal segments and "{name}" segments matching one
// non-empty segment; a final "{name...}" matches the rest of the path.
class Router {
public:
    // Throws std::logic_error when the method and pattern (parameter names aside) are registered
    // already, so the service refuses to start.
    void add(const QByteArray &method, const QString &pattern, RouteHandler handler);

    struct Match {
        const RouteHandler *handler = nullptr;   // null: no route (see status)
        QHash<QString, QString> params;
        int status = 0;                          // 404 unknown path, 405 known path, other method
    };
    Match find(const QByteArray &method, const QByteArray &rawPath) const;

    // Answers 404 for an unknown path and 405 for a known path with another method.
    HttpResponse route(const HttpRequest &request, Store &store, const QString &baseUrl) const;

    struct Entry {
        QByteArray method;
        QString pattern;
        bool needsAccount;
    };
    std::vector<Entry> entries() const;

    // What the routes see as RouteContext::localRun.
    void setLocalRun(bool localRun) { m_localRun = localRun; }

private:
    struct Route {
        QByteArray method;
        QString pattern;
        QStringList segments;
        RouteHandler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QHash<QString, QString> &params);
    std::vector<Route> m_routes;
    bool m_localRun = false;
};

// Route families register themselves at start-up: one registrar object per family file.
using RouteFamily = std::function<void(Router &, Store &)>;
struct RouteRegistrar {
    explicit RouteRegistrar(RouteFamily family);
    static const std::vector<RouteFamily> &families();
};

// Test-control routes of a family (under "/__test__/"), registered only when test control is on.
struct ControlRouteRegistrar {
    explicit ControlRouteRegistrar(RouteFamily family);
    static const std::vector<RouteFamily> &families();
};

// A JSON error body in the service's usual shape: {"detail": "..."}.
HttpResponse errorResponse(int status, const QString &detail);

// A request body nested deeper than the client's reader reads (kJsonMaxDepth). Parsers and the
// code after them recurse per level, so such a body never reaches one: the service answers 400.
struct BodyTooDeep : std::runtime_error {
    BodyTooDeep() : std::runtime_error("the JSON body nests too deeply") {}
};
inline bool bodyNestingAllowed(const QByteArray &body)
{
    return jsonNestingWithin(std::string_view(body.constData(), size_t(body.size())));
}
HttpResponse bodyTooDeep();

// The request body as JSON of type J (a discarded value when it is not JSON); every reader of a
// request's JSON goes through here. Throws BodyTooDeep before parsing a body nested too deeply.
template <typename J>
J parseBody(const QByteArray &body)
{
    if (!bodyNestingAllowed(body))
        throw BodyTooDeep();
    return J::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

} // namespace ostrel::service
