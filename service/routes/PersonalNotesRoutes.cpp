// A meeting's personal notes: one Markdown text saved against its update stamp.

#include "ApiSupport.h"
#include "DocTable.h"

namespace ostrel::service {
namespace {

using api::Json;

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, QStringLiteral("meetings"));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/personal-notes"), api::authed([](RouteContext &ctx) {
        DocTable meetings(ctx.store, QStringLiteral("meetings"));
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = meetings.get(id);
        if (!meeting)
            return api::notFound();
        // A meeting that never had personal notes saved is at its start time's version.
        const Json version = meeting->contains("personal_notes_updated_at") ? (*meeting)["personal_notes_updated_at"]
                                                                             : meeting->value("started_at", Json(""));
        const QByteArray base = ctx.request.header("x-base-updated-at");
        if (QString::fromUtf8(base) != api::qstr(version)) {
            Json current;
            current["personal_notes"] = meeting->value("personal_notes", Json(""));
            current["personal_notes_updated_at"] = version;
            return api::staleBase(current);
        }
        (*meeting)["personal_notes"] = api::str(QString::fromUtf8(ctx.request.body));
        (*meeting)["personal_notes_updated_at"] = api::str(api::stamp());
        meetings.put(id, *meeting);
        Json answer;
        answer["personal_notes_updated_at"] = (*meeting)["personal_notes_updated_at"];
        return api::json(200, answer);
    }));
});

} // namespace
} // namespace ostrel::service
