#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

namespace ostrel::service {

class Store;

// What a route handler sees: the request, the captured path parameters and the store.
struct RouteContext {
    const HttpRequest &request;
    QHash<QString, QString> params;   // "{id}" segments, percent-decoded
    Store &store;
    QString baseUrl;                  // e.g. "http://127.0.0.1:4321"

    QString param(const QString &name) const { return params.value(name); }
};

using RouteHandler = std::function<HttpResponse(RouteContext &)>;
// For the few routes that answer later (they must call respond exactly once).
using AsyncRouteHandler = std::function<void(RouteContext &, Responder respond)>;

// Routes by method and path pattern: literal segments and "{name}" segments matching one
// non-empty segment; a final "{name...}" matches the rest of the path.
class Router {
public:
    // Both throw std::logic_error when the method and pattern (parameter names aside) are
    // registered already, so the service refuses to start.
    void add(const QByteArray &method, const QString &pattern, RouteHandler handler);
    void addAsync(const QByteArray &method, const QString &pattern, AsyncRouteHandler handler);

    // Answers 404 for an unknown path and 405 for a known path with another method.
    void route(const HttpRequest &request, Store &store, const QString &baseUrl, Responder respond) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        AsyncRouteHandler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QHash<QString, QString> &params);
    std::vector<Route> m_routes;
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

} // namespace ostrel::service
