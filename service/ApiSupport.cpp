#include "ApiSupport.h"

#include <chrono>
#include <mutex>

#include "routes/AuthSupport.h"

#include <QtCore/QDateTime>

namespace ostrel::service::api {

RouteHandler authed(RouteHandler handler)
{
    return [handler = std::move(handler)](RouteContext &ctx) {
        // Only a token of a live session of the sign-in family counts.
        if (!auth::bearer(ctx.store, ctx.request))
            return errorResponse(401, QStringLiteral("not_authenticated"));
        return handler(ctx);
    };
}

HttpResponse json(int status, const Json &body)
{
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

HttpResponse notFound()
{
    return errorResponse(404, QStringLiteral("not_found"));
}

HttpResponse unprocessable(const QString &detail)
{
    return errorResponse(422, detail);
}

HttpResponse staleBase(const Json &current)
{
    Json body;
    body["detail"]["code"] = "stale_base";
    body["detail"]["current"] = current;
    return json(409, body);
}

std::optional<Json> objectBody(const RouteContext &ctx)
{
    auto parsed = Json::parse(ctx.request.body.begin(), ctx.request.body.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString stamp()
{
    // One clock for every family: records of one table are stamped by several of them.
    static std::mutex lock;
    static long long last = 0;
    using namespace std::chrono;
    long long now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (now <= last)
            now = last + 1;
        last = now;
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(now / 1000, Qt::UTC);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".%1Z").arg(now % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace ostrel::service::api
