/*
 * Collects route families in two process-wide lists, one for ordinary and one for test-control
 * routes, and answers requests from a Router's own list of routes. Registrar objects fill the
 * lists; the service reads them and calls each family, which adds its routes. A request path is
 * cut into segments and held against the routes in registration order, so the first one that fits
 * path and method wins. Adding must be over before requests run, since find reads the list without
 * a lock and hands out a pointer into it.
 */
#include "Router.h"

#include <QtCore/QUrl>
#include "OstrelKit/Base/Json.h"
#include <stdexcept>

namespace ostrel::service {

namespace {

// A static inside a function is built on the first call, so a registrar object in another source
// file can push into it whatever the order of static initialization.
std::vector<RouteFamily> &registry()
{
    static std::vector<RouteFamily> families;
    return families;
}

// Empty parts are dropped, so /api//notes/ gives the same two segments as /api/notes. The split
// comes before percent-decoding, so an encoded slash stays inside its segment.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

RouteRegistrar::RouteRegistrar(RouteFamily family)
{
    registry().push_back(std::move(family));
}

const std::vector<RouteFamily> &RouteRegistrar::families()
{
    return registry();
}

static std::vector<RouteFamily> &controlRegistry()
{
    static std::vector<RouteFamily> families;
    return families;
}

ControlRouteRegistrar::ControlRouteRegistrar(RouteFamily family)
{
    controlRegistry().push_back(std::move(family));
}

const std::vector<RouteFamily> &ControlRouteRegistrar::families()
{
    return controlRegistry();
}

RouteHandler withBodyLimit(RouteHandler handler, qsizetype limit)
{
    handler.bodyLimit = limit;
    return handler;
}

RouteHandler withOwnTransaction(RouteHandler handler)
{
    handler.ownTransaction = true;
    return handler;
}

namespace {

// A pattern with its parameter names left out: "/api/notes/{id}" and "/api/notes/{noteId}" match
// the same requests.
QStringList shapeOf(const QStringList &segments)
{
    QStringList shape;
    for (const QString &segment : segments) {
        // Tested first because {path...} also ends with a brace and would otherwise count as a
        // one-segment parameter.
        if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1String("...}")))
            shape << QStringLiteral("{...}");
        else if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}')))
            shape << QStringLiteral("{}");
        else
            shape << segment;
    }
    return shape;
}

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, RouteHandler handler)
{
    Route route{method.toUpper(), pattern, splitPath(pattern), std::move(handler)};
    // The first registration would win silently and the second never answer.
    const QStringList shape = shapeOf(route.segments);
    // Only equal shapes clash: /notes/{id} and /notes/new can both be added for one method, and
    // the earlier of them then answers /notes/new.
    for (const Route &existing : m_routes)
        if (existing.method == route.method && shapeOf(existing.segments) == shape)
            throw std::logic_error("route registered twice: " + route.method.toStdString() + ' ' + pattern.toStdString());
    m_routes.push_back(std::move(route));
}

bool Router::match(const Route &route, const QStringList &segments, QHash<QString, QString> &params)
{
    // find passes the same hash for route after route, and a failed match can leave captures
    // behind.
    params.clear();
    for (qsizetype i = 0; i < route.segments.size(); ++i) {
        const QString &pattern = route.segments[i];
        if (pattern.startsWith(QLatin1Char('{')) && pattern.endsWith(QLatin1String("...}"))) {
            if (i >= segments.size())
                return false;
            QStringList rest;
            for (qsizetype j = i; j < segments.size(); ++j)
                rest << QUrl::fromPercentEncoding(segments[j].toUtf8());
            // Takes off the opening brace and the four closing characters: {path...} has 9
            // characters, so 4 are kept from index 1.
            params.insert(pattern.mid(1, pattern.size() - 5), rest.join(QLatin1Char('/')));
            return true;
        }
        if (i >= segments.size())
            return false;
        if (pattern.startsWith(QLatin1Char('{')) && pattern.endsWith(QLatin1Char('}'))) {
            params.insert(pattern.mid(1, pattern.size() - 2), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        } else if (pattern != segments[i]) {
            return false;
        }
    }
    // A path longer than the pattern gets through the loop and is refused here.
    return route.segments.size() == segments.size();
}

Router::Match Router::find(const QByteArray &method, const QByteArray &rawPath) const
{
    const QStringList segments = splitPath(QString::fromUtf8(rawPath));
    Match found;
    found.status = 404;
    for (const Route &r : m_routes) {
        if (!match(r, segments, found.params))
            continue;
        // The path is known, so 404 no longer applies; the search goes on for a route with the
        // right method.
        found.status = 405;
        if (r.method != method)
            continue;
        found.handler = &r.handler;
        found.status = 0;
        return found;
    }
    found.params.clear();
    return found;
}

HttpResponse Router::route(const HttpRequest &request, Store &store, const QString &baseUrl) const
{
    Match found = find(request.method, request.rawPath);
    if (!found.handler)
        return found.status == 405 ? errorResponse(405, QStringLiteral("Method Not Allowed"))
                                   : errorResponse(404, QStringLiteral("Not Found"));
    RouteContext ctx{request, std::move(found.params), store, baseUrl, {}, m_localRun};
    return found.handler->run(ctx);
}

std::vector<Router::Entry> Router::entries() const
{
    std::vector<Entry> out;
    for (const Route &r : m_routes)
        out.push_back({r.method, r.pattern, r.handler.needsAccount});
    return out;
}

HttpResponse errorResponse(int status, const QString &detail)
{
    const nlohmann::json body = {{"detail", detail.toStdString()}};
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

HttpResponse bodyTooDeep()
{
    return errorResponse(400, QStringLiteral("The JSON body nests too deeply."));
}

} // namespace ostrel::service
