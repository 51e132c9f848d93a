#include "Router.h"
#include "Store.h"

#include <QtCore/QHash>

// A software-update feed the tests control: they put the feed, its signature and the archives
// byte for byte, and the program under test reads them from the same addresses. Held in memory:
// a restarted stand-in serves nothing until the test puts the files again.

namespace ostrel::service {
namespace {

QHash<QString, QByteArray> &testUpdateFiles()
{
    static QHash<QString, QByteArray> files;
    return files;
}

bool plainUpdateFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

const ControlRouteRegistrar updateFeedControl([](Router &router, Store &) {
    router.add("PUT", QStringLiteral("/__test__/updates/{name}"), withBodyLimit([](RouteContext &ctx) {
        const QString name = ctx.param(QStringLiteral("name"));
        if (!plainUpdateFileName(name))
            return errorResponse(422, QStringLiteral("a plain file name is required"));
        testUpdateFiles().insert(name, ctx.request.body);
        return HttpResponse::empty(204);
    }, qsizetype(64) * 1024 * 1024));
    router.add("DELETE", QStringLiteral("/__test__/updates"), [](RouteContext &) {
        testUpdateFiles().clear();
        return HttpResponse::empty(204);
    });
    router.add("GET", QStringLiteral("/__test__/updates/{name}"), [](RouteContext &ctx) {
        const auto file = testUpdateFiles().constFind(ctx.param(QStringLiteral("name")));
        if (file == testUpdateFiles().cend())
            return errorResponse(404, QStringLiteral("no such file"));
        HttpResponse response;
        response.status = 200;
        response.body = *file;
        response.setHeader("content-type", "application/octet-stream");
        return response;
    });
});

} // namespace
} // namespace ostrel::service
