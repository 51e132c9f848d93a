// Meetings: lists, one meeting, content, shared notes, transcript, series, title, stages,
// archive, deletion, series choices, audio capabilities and live source resolution.

#include "routes/AuthSupport.h"
#include "routes/MeetingTables.h"

#include <algorithm>

namespace ostrel::service {
namespace {

using Json = Doc;

const DocumentTable seriesTable_{QStringLiteral("meeting_series")};
const DocumentTable &seriesTable() { return seriesTable_; }

const DocumentTable liveSourceTable_{QStringLiteral("live_sources")};
const DocumentTable &liveSourceTable() { return liveSourceTable_; }
// A full page, as the client counts one: an older page may follow.
constexpr std::size_t kPageSize = 100;

// The list's order and filter, as SQL over the stored document (an index keeps them).
constexpr const char *kMeetingArchivedKey = "coalesce(json_extract(doc, '$.archived'), 0)";
constexpr const char *kMeetingStartedKey = "json_extract(doc, '$.started_at')";

// Keys the stand-in keeps beside a meeting that only its content shows.
const char *const kContentOnly[] = {"notes", "personal_notes", "personal_notes_updated_at", "transcript", "capture_context"};

// Keys a meeting answer always has; a seeded meeting may lack them.
constexpr const char *kFilledKeys[] = {"title", "status", "started_at", "archived", "series_id", "series_version",
                                       "notes", "notes_updated_at", "personal_notes", "personal_notes_updated_at",
                                       "transcript", "stages"};

} // namespace

// Fills the fields a seeded meeting may lack, once, so their texts stay stable afterwards.
Doc loadMeeting(Store &store, const QString &owner, const QString &id, Doc meeting)
{
    if (std::all_of(std::begin(kFilledKeys), std::end(kFilledKeys), [&](const char *key) { return meeting.contains(key); }))
        return meeting;
    // `meeting` was read outside this write (by a GET): the gaps are filled on the record as it
    // is now, so an edit saved since is not put back to what it was.
    store.writeTransaction([&] {
        meeting = meetingTable().get(store, owner, id).value_or(meeting);
        bool changed = false;
        auto fill = [&](const char *key, Json value) {
            if (!meeting.contains(key)) {
                meeting[key] = std::move(value);
                changed = true;
            }
        };
        fill("title", "");
        fill("status", "done");
        fill("started_at", text(nextStamp()));
        fill("archived", false);
        fill("series_id", nullptr);
        fill("series_version", 1);
        fill("notes", "");
        fill("notes_updated_at", text(nextStamp()));
        fill("personal_notes", "");
        fill("personal_notes_updated_at", meeting["started_at"]);
        fill("transcript", "");
        fill("stages", Json::array());
        if (changed)
            meetingTable().put(store, owner, id, meeting);
    });
    return meeting;
}

namespace {

Json load(Store &store, const QString &owner, const QString &id, Json meeting)
{
    return loadMeeting(store, owner, id, std::move(meeting));
}

// The (id, document text) rows of a query, read to their end before the caller writes: a
// connection still inside a read cannot wait for the write lock once another connection has
// committed, and fails at once with "database is locked".
std::vector<std::pair<QString, QString>> readRows(QSqlQuery query)
{
    std::vector<std::pair<QString, QString>> rows;
    while (query.next())
        rows.emplace_back(query.value(0).toString(), query.value(1).toString());
    query.finish();
    return rows;
}

Json parsed(const QString &doc)
{
    return Json::parse(doc.toStdString());
}

// The caller's meeting named by the path.
std::optional<Json> find(RouteContext &ctx)
{
    return findMeeting(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
}

void save(RouteContext &ctx, const Json &meeting)
{
    meetingTable().put(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")), meeting);
}

Json listed(Json meeting)
{
    // Notes are there once someone wrote some (a summary or personal notes).
    const auto written = [&meeting](const char *key) { return meeting.contains(key) && meeting[key].is_string() && !meeting[key].get<std::string>().empty(); };
    const bool hasNotes = written("notes") || written("personal_notes");
    for (const char *key : kContentOnly)
        meeting.erase(key);
    meeting["has_notes"] = hasNotes;
    return meeting;
}

Json content(const Json &meeting)
{
    Json out;
    for (const char *key : {"id", "title", "notes", "notes_updated_at", "personal_notes", "personal_notes_updated_at",
                            "transcript"})
        out[key] = meeting.contains(key) ? meeting[key] : Json(nullptr);
    out["attendees"] = meeting.value("attendees", Json::array());
    // What the recording said it was for (its calendar event and scheduled end), as it sent it.
    if (meeting.contains("capture_context"))
        out["capture_context"] = meeting["capture_context"];
    return out;
}

bool matches(const Json &meeting, const QString &query)
{
    for (const char *key : {"title", "notes", "transcript"}) {
        if (qtext(meeting.value(key, Json(""))).contains(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const RouteRegistrar meetingRoutes([](Router &router, Store &store) {
    meetingTable().ensure(store);
    store.ensureSchema(QStringLiteral("CREATE INDEX IF NOT EXISTS meetings_by_start ON meetings (owner, %1, %2, id)")
                           .arg(QLatin1String(kMeetingArchivedKey), QLatin1String(kMeetingStartedKey)));
    seriesTable().ensure(store);
    liveSourceTable().ensure(store);

    // Literal paths under /api/meetings/ come before "{id}".
    router.add("GET", QStringLiteral("/api/meetings/series"), authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &series : seriesTable().all(ctx.store, ctx.owner))
            list.push_back(std::move(series));
        return jsonReply(200, list);
    }));

    router.add("GET", QStringLiteral("/api/audio/capabilities"), authed([](RouteContext &ctx) {
        Json caps;
        // The account the credentials name: the live client compares it with the capture's.
        const auto user = auth::userById(ctx.store, ctx.owner.mid(int(qstrlen("user:"))));
        caps["account_email"] = user ? text(user->email) : std::string();
        caps["capture_context_version"] = 1;
        caps["live_transcription_version"] = 1;
        caps["meeting_title_version"] = 1;
        caps["version"] = 1;
        return jsonReply(200, caps);
    }));

    router.add("GET", QStringLiteral("/api/meetings"), authed([](RouteContext &ctx) {
        const QUrlQuery &query = ctx.request.query;
        auto item = [&](const char *name) { return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); };
        const bool archived = item("archived") == QLatin1String("true");
        const QString q = item("q"), before = item("before"), beforeID = item("before_id");
        const QString seriesID = item("series_id"), occurrenceID = item("occurrence_id");

        // A seeded meeting without a start is given one first, so the order below is the one
        // its filled fields give.
        for (const auto &[id, doc] : readRows(ctx.store.exec(QStringLiteral("SELECT id, doc FROM meetings WHERE owner = ? AND %1 = ? AND %2 IS NULL")
                                                                 .arg(QLatin1String(kMeetingArchivedKey), QLatin1String(kMeetingStartedKey)),
                                                             {ctx.owner, archived ? 1 : 0})))
            load(ctx.store, ctx.owner, id, parsed(doc));
        // Newest first from the index, read until a page is full.
        QString sql = QStringLiteral("SELECT id, doc FROM meetings WHERE owner = ? AND %1 = ?").arg(QLatin1String(kMeetingArchivedKey));
        QVariantList bindings{ctx.owner, archived ? 1 : 0};
        if (!before.isEmpty()) {
            sql += QStringLiteral(" AND (%1, id) < (?, ?)").arg(QLatin1String(kMeetingStartedKey));
            bindings << before << beforeID;
        }
        sql += QStringLiteral(" ORDER BY %1 DESC, id DESC").arg(QLatin1String(kMeetingStartedKey));
        Json list = Json::array();
        for (const auto &[id, doc] : readRows(ctx.store.exec(sql, bindings))) {
            if (list.size() >= kPageSize)
                break;
            Json meeting = load(ctx.store, ctx.owner, id, parsed(doc));
            if (meeting.value("archived", false) != archived)
                continue;
            if (!q.isEmpty() && !matches(meeting, q))
                continue;
            // Series ids are UUIDs: the client writes them upper-case, the service lower-case.
            if (!seriesID.isEmpty() && qtext(meeting["series_id"]).compare(seriesID, Qt::CaseInsensitive) != 0)
                continue;
            if (!occurrenceID.isEmpty() && qtext(meeting.value("occurrence_id", Json(""))) != occurrenceID)
                continue;
            list.push_back(listed(std::move(meeting)));
        }
        return jsonReply(200, list);
    }));

    router.add("GET", QStringLiteral("/api/meetings/{id}"), authed([](RouteContext &ctx) {
        const auto meeting = find(ctx);
        return meeting ? jsonReply(200, listed(advanceMeetingProcessing(ctx.store, ctx.owner, *meeting))) : notFound();
    }));

    router.add("DELETE", QStringLiteral("/api/meetings/{id}"), authed([](RouteContext &ctx) {
        return meetingTable().remove(ctx.store, ctx.owner, ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204)
                                                                                            : notFound();
    }));

    router.add("GET", QStringLiteral("/api/meetings/{id}/content"), authed([](RouteContext &ctx) {
        const auto meeting = find(ctx);
        return meeting ? jsonReply(200, content(*meeting)) : notFound();
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/notes"), authed([](RouteContext &ctx) {
        auto meeting = find(ctx);
        if (!meeting)
            return notFound();
        // Without a base the save is taken as it is; with one, it must be the current version.
        const QByteArray base = ctx.request.header("x-base-updated-at");
        const bool hasBase = std::any_of(ctx.request.headers.begin(), ctx.request.headers.end(),
                                         [](const auto &h) { return h.first == "x-base-updated-at"; });
        if (hasBase && QString::fromUtf8(base) != qtext((*meeting)["notes_updated_at"])) {
            Json current;
            current["notes"] = (*meeting)["notes"];
            current["notes_updated_at"] = (*meeting)["notes_updated_at"];
            return staleBase(current);
        }
        (*meeting)["notes"] = text(QString::fromUtf8(ctx.request.body));
        (*meeting)["notes_updated_at"] = text(nextStamp());
        save(ctx, *meeting);
        Json answer;
        answer["notes_updated_at"] = (*meeting)["notes_updated_at"];
        return jsonReply(200, answer);
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/transcript"), authed([](RouteContext &ctx) {
        auto meeting = find(ctx);
        if (!meeting)
            return notFound();
        (*meeting)["transcript"] = text(QString::fromUtf8(ctx.request.body));
        save(ctx, *meeting);
        return HttpResponse::empty(204);
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/series"), authed([](RouteContext &ctx) {
        auto meeting = find(ctx);
        const auto body = jsonObjectBody(ctx);
        if (!meeting)
            return notFound();
        if (!body || !body->contains("series_id") || !(*body)["base_version"].is_number_integer()
            || !((*body)["series_id"].is_null() || (*body)["series_id"].is_string()))
            return unprocessable(QStringLiteral("series_id and base_version are required"));
        if ((*body)["base_version"] != (*meeting)["series_version"])
            return staleBase(listed(*meeting));
        (*meeting)["series_id"] = (*body)["series_id"];
        (*meeting)["series_version"] = (*meeting)["series_version"].get<std::int64_t>() + 1;
        save(ctx, *meeting);
        return jsonReply(200, listed(*meeting));
    }));

    router.add("PUT", QStringLiteral("/api/meetings/{id}/title"), authed([](RouteContext &ctx) {
        auto meeting = find(ctx);
        const auto body = jsonObjectBody(ctx);
        if (!meeting)
            return notFound();
        if (!body || !(*body)["title"].is_string() || !(*body)["expected_title"].is_string())
            return unprocessable(QStringLiteral("title and expected_title are required"));
        if ((*body)["expected_title"] != (*meeting)["title"])
            return staleBase(listed(*meeting));
        (*meeting)["title"] = (*body)["title"];
        save(ctx, *meeting);
        return HttpResponse::empty(204);
    }));

    router.add("POST", QStringLiteral("/api/meetings/{id}/stages/{stage}/retry"), authed([](RouteContext &ctx) {
        auto meeting = find(ctx);
        if (!meeting)
            return notFound();
        const std::string stage = text(ctx.param(QStringLiteral("stage")));
        bool found = false;
        for (Json &s : (*meeting)["stages"]) {
            if (s.value("stage", std::string()) == stage) {
                s["state"] = "queued";
                s["attempt"] = s.value("attempt", 0) + 1;
                found = true;
            }
        }
        if (!found)
            return notFound();
        save(ctx, *meeting);
        return HttpResponse::empty(202);
    }));

    for (const bool archive : {true, false}) {
        router.add("POST", archive ? QStringLiteral("/api/meetings/{id}/archive") : QStringLiteral("/api/meetings/{id}/unarchive"),
                   authed([archive](RouteContext &ctx) {
                       auto meeting = find(ctx);
                       if (!meeting)
                           return notFound();
                       (*meeting)["archived"] = archive;
                       save(ctx, *meeting);
                       return HttpResponse::empty(204);
                   }));
    }

    // A cited live source stands when the snapshot still holds it; seeded as
    // {"id":"<snapshot>/<source>","turn_index":n}.
    router.add("GET", QStringLiteral("/api/meetings/{id}/live/sources/{snapshot}/{source}"), authed([](RouteContext &ctx) {
        if (!find(ctx))
            return notFound();
        const QString snapshot = ctx.param(QStringLiteral("snapshot")), source = ctx.param(QStringLiteral("source"));
        const auto live = liveSourceTable().get(ctx.store, ctx.owner, snapshot.toLower() + QLatin1Char('/') + source.toLower());
        Json answer;
        answer["valid"] = live.has_value();
        answer["turn_index"] = live ? live->value("turn_index", Json(nullptr)) : Json(nullptr);
        answer["source_id"] = text(source);
        answer["snapshot_id"] = text(snapshot);
        return jsonReply(200, answer);
    }));
});

} // namespace

const DocumentTable meetingTable_{QStringLiteral("meetings")};
const DocumentTable &meetingTable() { return meetingTable_; }

std::optional<Doc> findMeeting(Store &store, const QString &owner, const QString &id)
{
    auto meeting = meetingTable().get(store, owner, id);
    if (!meeting)
        return std::nullopt;
    return load(store, owner, id, std::move(*meeting));
}

} // namespace ostrel::service
