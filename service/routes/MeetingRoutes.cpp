// Meetings: lists, one meeting, content, shared notes, transcript, series, title, stages,
// archive, deletion, series choices, audio capabilities and live source resolution.

#include "ApiSupport.h"
#include "DocTable.h"

#include <algorithm>

namespace ostrel::service {
namespace {

using api::Json;

const QString kMeetings = QStringLiteral("meetings");
const QString kSeries = QStringLiteral("meeting_series");
const QString kLiveSources = QStringLiteral("live_sources");
constexpr std::size_t kPageSize = 50;

// Keys the stand-in keeps beside a meeting that only its content shows.
const char *const kContentOnly[] = {"notes", "personal_notes", "personal_notes_updated_at", "transcript"};

// Fills the fields a seeded meeting may lack, once, so their texts stay stable afterwards.
Json load(DocTable &meetings, const QString &id, Json meeting)
{
    bool changed = false;
    auto fill = [&](const char *key, Json value) {
        if (!meeting.contains(key)) {
            meeting[key] = std::move(value);
            changed = true;
        }
    };
    fill("title", "");
    fill("status", "done");
    fill("started_at", api::str(api::stamp()));
    fill("archived", false);
    fill("series_id", nullptr);
    fill("series_version", 1);
    fill("notes", "");
    fill("notes_updated_at", api::str(api::stamp()));
    fill("personal_notes", "");
    fill("personal_notes_updated_at", meeting["started_at"]);
    fill("transcript", "");
    fill("stages", Json::array());
    if (changed)
        meetings.put(id, meeting);
    return meeting;
}

std::optional<Json> find(Store &store, const QString &id)
{
    DocTable meetings(store, kMeetings);
    auto meeting = meetings.get(id);
    if (!meeting)
        return std::nullopt;
    return load(meetings, id, *meeting);
}

Json listed(Json meeting)
{
    for (const char *key : kContentOnly)
        meeting.erase(key);
    meeting["has_notes"] = true;
    return meeting;
}

Json content(const Json &meeting)
{
    Json out;
    for (const char *key : {"id", "title", "notes", "notes_updated_at", "personal_notes", "personal_notes_updated_at",
                            "transcript"})
        out[key] = meeting.contains(key) ? meeting[key] : Json(nullptr);
    out["attendees"] = meeting.value("attendees", Json::array());
    return out;
}

bool matches(const Json &meeting, const QString &query)
{
    for (const char *key : {"title", "notes", "transcript"}) {
        if (api::qstr(meeting.value(key, Json(""))).contains(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, kMeetings);
    DocTable::ensure(store, kSeries);
    DocTable::ensure(store, kLiveSources);

    // Literal paths under /api/meetings/ come before "{id}".
    router.add("GET", QStringLiteral("/api/meetings/series"), api::authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &series : DocTable(ctx.store, kSeries).all())
            list.push_back(std::move(series));
        return api::json(200, list);
    }));

    router.add("GET", QStringLiteral("/api/audio/capabilities"), api::authed([](RouteContext &) {
        Json caps;
        caps["account_email"] = "";
        caps["capture_context_version"] = 1;
        caps["live_transcription_version"] = 1;
        caps["meeting_title_version"] = 1;
        caps["version"] = 1;
        return api::json(200, caps);
    }));

    router.add("GET", QStringLiteral("/api/meetings"), api::authed([](RouteContext &ctx) {
        const QUrlQuery &query = ctx.request.query;
        auto item = [&](const char *name) { return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); };
        const bool archived = item("archived") == QLatin1String("true");
        const QString q = item("q"), before = item("before"), beforeID = item("before_id");
        const QString seriesID = item("series_id"), occurrenceID = item("occurrence_id");

        DocTable meetings(ctx.store, kMeetings);
        std::vector<Json> rows;
        for (Json &raw : meetings.all()) {
            const QString id = api::qstr(raw["id"]);
            Json meeting = load(meetings, id, std::move(raw));
            if (meeting.value("archived", false) != archived)
                continue;
            if (!q.isEmpty() && !matches(meeting, q))
                continue;
            if (!seriesID.isEmpty() && api::qstr(meeting["series_id"]) != seriesID)
                continue;
            if (!occurrenceID.isEmpty() && api::qstr(meeting.value("occurrence_id", Json(""))) != occurrenceID)
                continue;
            if (!before.isEmpty()) {
                const auto key = std::pair(api::qstr(meeting["started_at"]), id);
                if (!(key < std::pair(before, beforeID)))
                    continue;
            }
            rows.push_back(std::move(meeting));
        }
        std::sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
            return std::pair(api::qstr(a["started_at"]), api::qstr(a["id"])) > std::pair(api::qstr(b["started_at"]), api::qstr(b["id"]));
        });
        Json list = Json::array();
        for (std::size_t i = 0; i < rows.size() && i < kPageSize; ++i)
            list.push_back(listed(rows[i]));
        return api::json(200, list);
    }));

    router.add("GET", QStringLiteral("/api/meetings/{id}"), api::authed([](RouteContext &ctx) {
        const auto meeting = find(ctx.store, ctx.param(QStringLiteral("id")));
        return meeting ? api::json(200, listed(*meeting)) : api::notFound();
    }));

    router.add("DELETE", QStringLiteral("/api/meetings/{id}"), api::authed([](RouteContext &ctx) {
        return DocTable(ctx.store, kMeetings).remove(ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204)
                                                                                      : api::notFound();
    }));

    router.add("GET", QStringLiteral("/api/meetings/{id}/content"), api::authed([](RouteContext &ctx) {
        const auto meeting = find(ctx.store, ctx.param(QStringLiteral("id")));
        return meeting ? api::json(200, content(*meeting)) : api::notFound();
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/notes"), api::authed([](RouteContext &ctx) {
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = find(ctx.store, id);
        if (!meeting)
            return api::notFound();
        // Without a base the save is taken as it is; with one, it must be the current version.
        const QByteArray base = ctx.request.header("x-base-updated-at");
        const bool hasBase = std::any_of(ctx.request.headers.begin(), ctx.request.headers.end(),
                                         [](const auto &h) { return h.first == "x-base-updated-at"; });
        if (hasBase && QString::fromUtf8(base) != api::qstr((*meeting)["notes_updated_at"])) {
            Json current;
            current["notes"] = (*meeting)["notes"];
            current["notes_updated_at"] = (*meeting)["notes_updated_at"];
            return api::staleBase(current);
        }
        (*meeting)["notes"] = api::str(QString::fromUtf8(ctx.request.body));
        (*meeting)["notes_updated_at"] = api::str(api::stamp());
        DocTable(ctx.store, kMeetings).put(id, *meeting);
        Json answer;
        answer["notes_updated_at"] = (*meeting)["notes_updated_at"];
        return api::json(200, answer);
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/transcript"), api::authed([](RouteContext &ctx) {
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = find(ctx.store, id);
        if (!meeting)
            return api::notFound();
        (*meeting)["transcript"] = api::str(QString::fromUtf8(ctx.request.body));
        DocTable(ctx.store, kMeetings).put(id, *meeting);
        return HttpResponse::empty(204);
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/series"), api::authed([](RouteContext &ctx) {
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = find(ctx.store, id);
        const auto body = api::objectBody(ctx);
        if (!meeting)
            return api::notFound();
        if (!body || !body->contains("series_id") || !(*body)["base_version"].is_number_integer()
            || !((*body)["series_id"].is_null() || (*body)["series_id"].is_string()))
            return api::unprocessable(QStringLiteral("series_id and base_version are required"));
        if ((*body)["base_version"] != (*meeting)["series_version"])
            return api::staleBase(listed(*meeting));
        (*meeting)["series_id"] = (*body)["series_id"];
        (*meeting)["series_version"] = (*meeting)["series_version"].get<std::int64_t>() + 1;
        DocTable(ctx.store, kMeetings).put(id, *meeting);
        return api::json(200, listed(*meeting));
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/title"), api::authed([](RouteContext &ctx) {
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = find(ctx.store, id);
        const auto body = api::objectBody(ctx);
        if (!meeting)
            return api::notFound();
        if (!body || !(*body)["title"].is_string() || !(*body)["expected_title"].is_string())
            return api::unprocessable(QStringLiteral("title and expected_title are required"));
        if ((*body)["expected_title"] != (*meeting)["title"])
            return api::staleBase(listed(*meeting));
        (*meeting)["title"] = (*body)["title"];
        DocTable(ctx.store, kMeetings).put(id, *meeting);
        return HttpResponse::empty(204);
    }));

    router.add("POST", QStringLiteral("/api/meetings/{id}/stages/{stage}/retry"), api::authed([](RouteContext &ctx) {
        const QString id = ctx.param(QStringLiteral("id"));
        auto meeting = find(ctx.store, id);
        if (!meeting)
            return api::notFound();
        const std::string stage = api::str(ctx.param(QStringLiteral("stage")));
        bool found = false;
        for (Json &s : (*meeting)["stages"]) {
            if (s.value("stage", std::string()) == stage) {
                s["state"] = "queued";
                s["attempt"] = s.value("attempt", 0) + 1;
                found = true;
            }
        }
        if (!found)
            return api::notFound();
        DocTable(ctx.store, kMeetings).put(id, *meeting);
        return HttpResponse::empty(202);
    }));

    for (const bool archive : {true, false}) {
        router.add("POST", archive ? QStringLiteral("/api/meetings/{id}/archive") : QStringLiteral("/api/meetings/{id}/unarchive"),
                   api::authed([archive](RouteContext &ctx) {
                       const QString id = ctx.param(QStringLiteral("id"));
                       auto meeting = find(ctx.store, id);
                       if (!meeting)
                           return api::notFound();
                       (*meeting)["archived"] = archive;
                       DocTable(ctx.store, kMeetings).put(id, *meeting);
                       return HttpResponse::empty(204);
                   }));
    }

    // A cited live source stands when the snapshot still holds it; seeded as
    // {"id":"<snapshot>/<source>","turn_index":n}.
    router.add("GET", QStringLiteral("/api/meetings/{id}/live/sources/{snapshot}/{source}"), api::authed([](RouteContext &ctx) {
        if (!find(ctx.store, ctx.param(QStringLiteral("id"))))
            return api::notFound();
        const QString snapshot = ctx.param(QStringLiteral("snapshot")), source = ctx.param(QStringLiteral("source"));
        const auto live = DocTable(ctx.store, kLiveSources).get(snapshot.toLower() + QLatin1Char('/') + source.toLower());
        Json answer;
        answer["valid"] = live.has_value();
        answer["turn_index"] = live ? live->value("turn_index", Json(nullptr)) : Json(nullptr);
        answer["source_id"] = api::str(source);
        answer["snapshot_id"] = api::str(snapshot);
        return api::json(200, answer);
    }));
});

} // namespace
} // namespace ostrel::service
