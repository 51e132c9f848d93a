#include "Router.h"

#include <QtCore/QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ostrel::service {

namespace {

std::vector<RouteFamily> &registry()
{
    static std::vector<RouteFamily> families;
    return families;
}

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

void Router::add(const QByteArray &method, const QString &pattern, RouteHandler handler)
{
    addAsync(method, pattern, [handler = std::move(handler)](RouteContext &ctx, Responder respond) {
        respond(handler(ctx));
    });
}

namespace {

// A pattern with its parameter names left out: "/api/notes/{id}" and "/api/notes/{noteId}" match
// the same requests.
QStringList shapeOf(const QStringList &segments)
{
    QStringList shape;
    for (const QString &segment : segments) {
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

void Router::addAsync(const QByteArray &method, const QString &pattern, AsyncRouteHandler handler)
{
    Route route{method.toUpper(), splitPath(pattern), std::move(handler)};
    // The first registration would win silently and the second never answer.
    const QStringList shape = shapeOf(route.segments);
    for (const Route &existing : m_routes)
        if (existing.method == route.method && shapeOf(existing.segments) == shape)
            throw std::logic_error("route registered twice: " + route.method.toStdString() + ' ' + pattern.toStdString());
    m_routes.push_back(std::move(route));
}

bool Router::match(const Route &route, const QStringList &segments, QHash<QString, QString> &params)
{
    params.clear();
    for (qsizetype i = 0; i < route.segments.size(); ++i) {
        const QString &pattern = route.segments[i];
        if (pattern.startsWith(QLatin1Char('{')) && pattern.endsWith(QLatin1String("...}"))) {
            if (i >= segments.size())
                return false;
            QStringList rest;
            for (qsizetype j = i; j < segments.size(); ++j)
                rest << QUrl::fromPercentEncoding(segments[j].toUtf8());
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
    return route.segments.size() == segments.size();
}

void Router::route(const HttpRequest &request, Store &store, const QString &baseUrl, Responder respond) const
{
    const QStringList segments = splitPath(QString::fromUtf8(request.rawPath));
    bool pathKnown = false;
    QHash<QString, QString> params;
    for (const Route &r : m_routes) {
        if (!match(r, segments, params))
            continue;
        pathKnown = true;
        if (r.method != request.method)
            continue;
        RouteContext ctx{request, params, store, baseUrl};
        r.handler(ctx, std::move(respond));
        return;
    }
    respond(pathKnown ? errorResponse(405, QStringLiteral("Method Not Allowed"))
                      : errorResponse(404, QStringLiteral("Not Found")));
}

HttpResponse errorResponse(int status, const QString &detail)
{
    const nlohmann::json body = {{"detail", detail.toStdString()}};
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

} // namespace ostrel::service
