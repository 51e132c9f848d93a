#include "routes/NoteTables.h"

#include <QtCore/QRegularExpression>
#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace ostrel::service {

const DocumentTable noteTable_{QStringLiteral("notes")};
const DocumentTable &noteTable() { return noteTable_; }

namespace {

constexpr int kNotePageSize = 50;
constexpr int kSnippetLength = 140;

const DocumentTable revisionTable_{QStringLiteral("note_revisions")};
const DocumentTable &revisionTable() { return revisionTable_; }

// The text after the title line (the first line that holds anything), as lists show it under the
// title: a snippet that started with the title would repeat it.
QString snippetOf(const std::string &body)
{
    QStringList lines = QString::fromStdString(body).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty())
        lines.removeFirst();
    QString plain = lines.join(QLatin1Char('\n'));
    plain.replace(QRegularExpression(QStringLiteral("[#*_>`\\[\\]]")), QString());
    return plain.simplified().left(kSnippetLength);
}

Doc newNote(const QString &id, const std::string &now = nextStampText())
{
    Doc note;
    note["id"] = text(id);
    note["title"] = "";
    note["body_md"] = "";
    note["snippet"] = "";
    note["tags"] = Doc::array();
    note["category_ids"] = Doc::array();
    note["meeting_id"] = nullptr;
    note["pinned"] = false;
    note["locked"] = false;
    note["archived"] = false;
    note["deleted"] = false;
    note["has_attachments"] = false;
    note["backlink_count"] = 0;
    note["created_at"] = now;
    return note;
}

// A stored note's text field; `fallback` when it is missing or not text.
std::string textField(const Doc &note, const char *key, const std::string &fallback = {})
{
    const auto it = note.find(key);
    return it != note.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The stored record with every field a note answer has.
Doc filled(Doc stored)
{
    Doc full = newNote(qtext(textField(stored, "id")), kNoVersion);
    full["updated_at"] = kNoVersion;
    full.update(stored);
    return full;
}

std::vector<Doc> allNotes(Store &store, const QString &owner)
{
    std::vector<Doc> notes = noteTable().all(store, owner);
    for (Doc &note : notes)
        note = filled(std::move(note));
    return notes;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The ids (lower case) a body links to as ostrel://note/<id>, found without a regular expression:
// a listing looks through every note of the account.
std::vector<std::string> noteLinkTargets(const std::string &body)
{
    std::vector<std::string> out;
    for (size_t at = body.find("://"); at != std::string::npos; at = body.find("://", at + 3)) {
        if (at < 6 || lowered(body.substr(at - 6, 6)) != "ostrel" || lowered(body.substr(at + 3, 5)) != "note/")
            continue;
        size_t end = at + 8;
        while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '-' || body[end] == '_'))
            ++end;
        if (end > at + 8)
            out.push_back(lowered(body.substr(at + 8, end - at - 8)));
    }
    return out;
}

struct Link {
    QString kind;       // "note" or "meeting"
    QString id;         // lower case
    qsizetype position;
};

// Links to a note or a meeting inside a Markdown body: ostrel://note/<id> or ostrel://meeting/<id>.
std::vector<Link> linksIn(const Doc &note)
{
    static const QRegularExpression form(QStringLiteral("ostrel://(note|meeting)/([A-Za-z0-9_-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<Link> out;
    const QString body = qtext(textField(note, "body_md"));
    for (auto it = form.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toLower(), m.captured(2).toLower(), m.capturedStart()});
    }
    return out;
}

bool isLiveSource(const Doc &note, const QString &target)
{
    return !note.value("deleted", false) && qtext(textField(note, "id")).toLower() != target;
}

Doc backlinksOf(Store &store, const QString &owner, const char *kind, const QString &id)
{
    const QString target = id.toLower();
    Doc out = Doc::array();
    for (const Doc &note : allNotes(store, owner)) {
        if (!isLiveSource(note, target))
            continue;
        for (const Link &link : linksIn(note)) {
            if (link.kind != QLatin1String(kind) || link.id != target)
                continue;
            Doc entry;
            entry["source_id"] = note["id"];
            entry["source_kind"] = "note";
            entry["title"] = note["title"];
            entry["snippet"] = note.value("locked", false) ? Doc("") : note["snippet"];
            entry["source_locked"] = note["locked"];
            entry["position"] = static_cast<long long>(link.position);
            entry["updated_at"] = note["updated_at"];
            out.push_back(entry);
            break;
        }
    }
    return out;
}

using LinkCounts = std::unordered_map<std::string, long long>;

// How many live notes link to each note (by lower-case id), counted in one pass over the
// account's notes.
LinkCounts backlinkCounts(const std::vector<Doc> &notes)
{
    LinkCounts counts;
    for (const Doc &note : notes) {
        if (note.value("deleted", false))
            continue;
        const std::string self = lowered(textField(note, "id"));
        std::vector<std::string> targets = noteLinkTargets(textField(note, "body_md"));
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (const std::string &target : targets) {
            if (target != self)
                ++counts[target];
        }
    }
    return counts;
}

Doc withCount(Doc note, const LinkCounts &counts)
{
    const auto it = counts.find(lowered(textField(note, "id")));
    note["backlink_count"] = it == counts.end() ? 0 : it->second;
    return note;
}

Doc withCounts(Store &store, const QString &owner, Doc note)
{
    // Links are ASCII ("ostrel://note/<letters, digits, - or _>"), so only notes whose text holds
    // the link in some case can count; the others are not parsed at all.
    const std::string id = lowered(textField(note, "id"));
    const bool linkable = !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!linkable) {
        note["backlink_count"] = 0;
        return note;
    }
    const QString needle = QStringLiteral("://note/") + QString::fromStdString(id);
    return withCount(std::move(note), backlinkCounts(noteTable().containing(store, owner, needle)));
}

std::optional<QString> noteFieldProblem(const std::string &key, const Doc &value)
{
    if (key == "title" || key == "body_md")
        return value.is_string() ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be text"));
    if (key == "meeting_id")
        return value.is_null() || value.is_string() ? std::nullopt : std::optional<QString>(QStringLiteral("meeting_id must be text"));
    if (key == "pinned" || key == "locked")
        return value.is_boolean() ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be true or false"));
    if (key == "tags" || key == "category_ids")
        return isTextList(value) ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be a list of texts"));
    return std::nullopt;
}

void keepRevision(Store &store, const QString &owner, const Doc &note)
{
    store.exec(QStringLiteral("INSERT INTO note_revision_ids DEFAULT VALUES"));
    QSqlQuery q = store.exec(QStringLiteral("SELECT last_insert_rowid()"));
    q.next();
    const long long id = q.value(0).toLongLong();
    Doc revision;
    revision["id"] = id;
    revision["note_id"] = note["id"];
    revision["title"] = note["title"];
    revision["body_md"] = note["body_md"];
    revision["chars"] = static_cast<long long>(QString::fromStdString(note["body_md"].get<std::string>()).toUcs4().size());
    revision["note_locked"] = note["locked"];
    revision["created_at"] = nextStampText();
    revisionTable().put(store, owner, QString::number(id), revision);
}

HttpResponse listNotes(RouteContext &ctx, const QString &owner)
{
    const QUrlQuery &query = ctx.request.query;
    auto flag = [&](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name)) == QLatin1String("true");
    };
    const QString category = query.queryItemValue(QStringLiteral("category_id"), QUrl::FullyDecoded);
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    const bool archived = flag("archived");
    const bool deleted = flag("deleted");
    const bool uncategorized = flag("uncategorized");
    const bool paging = query.hasQueryItem(QStringLiteral("before"));
    if (paging != query.hasQueryItem(QStringLiteral("before_id")))
        return errorResponse(422, QStringLiteral("before and before_id go together"));
    const std::string before = text(query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded));
    const std::string beforeId = text(query.queryItemValue(QStringLiteral("before_id"), QUrl::FullyDecoded));

    // Filtered and ordered on the stored records; only the page is filled out and counted.
    std::vector<Doc> stored = noteTable().all(ctx.store, owner);
    const LinkCounts counts = backlinkCounts(stored);
    struct Row {
        std::string at, id;
        size_t index;
    };
    std::vector<Row> rows;
    const std::string wantedCategory = text(category);
    for (size_t i = 0; i < stored.size(); ++i) {
        const Doc &note = stored[i];
        if (note.value("deleted", false) != deleted)
            continue;
        if (!deleted && note.value("archived", false) != archived)
            continue;
        const auto categories = note.find("category_ids");
        const bool categorized = categories != note.end() && categories->is_array() && !categories->empty();
        if (!category.isEmpty()
            && (!categorized || std::find(categories->begin(), categories->end(), Doc(wantedCategory)) == categories->end()))
            continue;
        if (uncategorized && categorized)
            continue;
        if (!q.isEmpty()) {
            const bool hit = qtext(textField(note, "title")).contains(q, Qt::CaseInsensitive)
                || (!note.value("locked", false) && qtext(textField(note, "body_md")).contains(q, Qt::CaseInsensitive));
            if (!hit)
                continue;
        }
        Row row{textField(note, "updated_at", kNoVersion), textField(note, "id"), i};
        if (paging && !(row.at < before || (row.at == before && row.id < beforeId)))
            continue;
        rows.push_back(std::move(row));
    }
    // Newest change first; the cursor (before, before_id) continues that order.
    const size_t page = std::min<size_t>(rows.size(), kNotePageSize);
    std::partial_sort(rows.begin(), rows.begin() + page, rows.end(),
                      [](const Row &a, const Row &b) { return std::tie(a.at, a.id) > std::tie(b.at, b.id); });
    Doc out = Doc::array();
    for (size_t i = 0; i < page; ++i) {
        Doc row = withCount(filled(std::move(stored[rows[i].index])), counts);
        if (row.value("locked", false))
            row["body_md"] = nullptr;   // a locked note's body stays out of lists
        out.push_back(std::move(row));
    }
    return jsonReply(200, out);
}

HttpResponse getNote(RouteContext &ctx, const QString &owner)
{
    const auto note = loadNote(ctx.store, owner, ctx.param(QStringLiteral("id")));
    if (!note)
        return errorResponse(404, QStringLiteral("note_not_found"));
    return jsonReply(200, withCounts(ctx.store, owner, *note));
}

HttpResponse createNote(RouteContext &ctx, const QString &owner)
{
    QString id = newLowerUuid();
    if (!ctx.request.body.isEmpty()) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !isTextOrNull(*body, "id"))
            return errorResponse(422, QStringLiteral("the body must be an object whose id is text"));
        if (body->contains("id") && (*body)["id"].is_string())
            id = qtext((*body)["id"].get<std::string>());
        if (id.isEmpty())
            return errorResponse(422, QStringLiteral("id must not be empty"));
    }
    // A create that is sent again (its answer was lost) returns the note it made.
    if (auto existing = loadNote(ctx.store, owner, id))
        return jsonReply(200, withCounts(ctx.store, owner, *existing));
    return jsonReply(201, storeNote(ctx.store, owner, newNote(id)));
}

HttpResponse patchNote(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    const auto stored = loadNote(ctx.store, owner, id);
    if (!stored)
        return errorResponse(404, QStringLiteral("note_not_found"));
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (auto conflict = baseConflict(*body, *stored, withCounts(ctx.store, owner, *stored)))
        return *conflict;
    for (const auto &[key, value] : body->items()) {
        if (auto problem = noteFieldProblem(key, value))
            return errorResponse(422, *problem);
    }
    Doc note = *stored;
    for (const char *key : {"title", "body_md", "meeting_id", "pinned", "locked", "tags", "category_ids"}) {
        if (body->contains(key))
            note[key] = (*body)[key];
    }
    if (note["title"] != (*stored)["title"] || note["body_md"] != (*stored)["body_md"])
        keepRevision(ctx.store, owner, *stored);
    return jsonReply(200, storeNote(ctx.store, owner, std::move(note)));
}

HttpResponse setFlag(RouteContext &ctx, const QString &owner, const char *key, bool value)
{
    auto note = loadNote(ctx.store, owner, ctx.param(QStringLiteral("id")));
    if (!note)
        return errorResponse(404, QStringLiteral("note_not_found"));
    (*note)[key] = value;
    return jsonReply(200, storeNote(ctx.store, owner, std::move(*note)));
}

HttpResponse archive(RouteContext &ctx, const QString &owner) { return setFlag(ctx, owner, "archived", true); }
HttpResponse unarchive(RouteContext &ctx, const QString &owner) { return setFlag(ctx, owner, "archived", false); }
HttpResponse restore(RouteContext &ctx, const QString &owner) { return setFlag(ctx, owner, "deleted", false); }

HttpResponse deleteNote(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    auto note = loadNote(ctx.store, owner, id);
    if (!note)
        return errorResponse(404, QStringLiteral("note_not_found"));
    if (ctx.request.query.queryItemValue(QStringLiteral("permanent")) == QLatin1String("true")) {
        noteTable().remove(ctx.store, owner, id);
        for (const Doc &revision : revisionTable().all(ctx.store, owner)) {
            if (revision["note_id"] == Doc(text(id)))
                revisionTable().remove(ctx.store, owner, QString::number(revision["id"].get<long long>()));
        }
    } else {
        (*note)["deleted"] = true;
        storeNote(ctx.store, owner, std::move(*note));
    }
    return HttpResponse::empty(204);
}

HttpResponse noteBacklinks(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    if (!loadNote(ctx.store, owner, id))
        return errorResponse(404, QStringLiteral("note_not_found"));
    return jsonReply(200, backlinksOf(ctx.store, owner, "note", id));
}

HttpResponse meetingBacklinks(RouteContext &ctx, const QString &owner)
{
    return jsonReply(200, backlinksOf(ctx.store, owner, "meeting", ctx.param(QStringLiteral("id"))));
}

std::vector<Doc> revisionsOf(Store &store, const QString &owner, const QString &noteId)
{
    std::vector<Doc> out;
    for (Doc &revision : revisionTable().all(store, owner)) {
        if (revision["note_id"] == Doc(text(noteId)))
            out.push_back(std::move(revision));
    }
    std::reverse(out.begin(), out.end());   // newest first
    return out;
}

HttpResponse listRevisions(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    if (!loadNote(ctx.store, owner, id))
        return errorResponse(404, QStringLiteral("note_not_found"));
    Doc out = Doc::array();
    for (Doc &revision : revisionsOf(ctx.store, owner, id)) {
        revision.erase("note_id");
        revision.erase("body_md");   // the list carries no bodies; one revision does
        out.push_back(std::move(revision));
    }
    return jsonReply(200, out);
}

std::optional<Doc> revisionOf(RouteContext &ctx, const QString &owner)
{
    const auto revision = revisionTable().get(ctx.store, owner, ctx.param(QStringLiteral("revision")));
    if (!revision || (*revision)["note_id"] != Doc(text(ctx.param(QStringLiteral("id")))))
        return std::nullopt;
    return revision;
}

HttpResponse getRevision(RouteContext &ctx, const QString &owner)
{
    auto revision = revisionOf(ctx, owner);
    if (!revision)
        return errorResponse(404, QStringLiteral("revision_not_found"));
    revision->erase("note_id");
    return jsonReply(200, *revision);
}

HttpResponse restoreRevision(RouteContext &ctx, const QString &owner)
{
    const auto revision = revisionOf(ctx, owner);
    auto note = loadNote(ctx.store, owner, ctx.param(QStringLiteral("id")));
    if (!revision || !note)
        return errorResponse(404, QStringLiteral("revision_not_found"));
    keepRevision(ctx.store, owner, *note);
    (*note)["title"] = (*revision)["title"];
    (*note)["body_md"] = (*revision)["body_md"];
    return jsonReply(200, storeNote(ctx.store, owner, std::move(*note)));
}

const RouteRegistrar noteRoutes([](Router &router, Store &store) {
    noteTable().ensure(store);
    revisionTable().ensure(store);
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS note_revision_ids (id INTEGER PRIMARY KEY AUTOINCREMENT)"));
    router.add("GET", QStringLiteral("/api/notes"), forAccount<listNotes>());
    router.add("POST", QStringLiteral("/api/notes"), forAccount<createNote>());
    router.add("GET", QStringLiteral("/api/notes/{id}"), forAccount<getNote>());
    router.add("PATCH", QStringLiteral("/api/notes/{id}"), forAccount<patchNote>());
    router.add("DELETE", QStringLiteral("/api/notes/{id}"), forAccount<deleteNote>());
    router.add("POST", QStringLiteral("/api/notes/{id}/archive"), forAccount<archive>());
    router.add("POST", QStringLiteral("/api/notes/{id}/unarchive"), forAccount<unarchive>());
    router.add("POST", QStringLiteral("/api/notes/{id}/restore"), forAccount<restore>());
    router.add("GET", QStringLiteral("/api/notes/{id}/backlinks"), forAccount<noteBacklinks>());
    router.add("GET", QStringLiteral("/api/meetings/{id}/backlinks"), forAccount<meetingBacklinks>());
    router.add("GET", QStringLiteral("/api/notes/{id}/revisions"), forAccount<listRevisions>());
    router.add("GET", QStringLiteral("/api/notes/{id}/revisions/{revision}"), forAccount<getRevision>());
    router.add("POST", QStringLiteral("/api/notes/{id}/revisions/{revision}/restore"), forAccount<restoreRevision>());
});

} // namespace

std::optional<Doc> loadNote(Store &store, const QString &owner, const QString &id)
{
    auto note = noteTable().get(store, owner, id);
    if (!note)
        return std::nullopt;
    Doc full = filled(std::move(*note));
    full["id"] = text(id);
    return full;
}

Doc storeNote(Store &store, const QString &owner, Doc note)
{
    note["snippet"] = text(snippetOf(note.value("body_md", std::string())));
    note["has_attachments"] = QString::fromStdString(note.value("body_md", std::string())).contains(QStringLiteral("ostrel-remote://"));
    note["updated_at"] = nextStampText();
    noteTable().put(store, owner, qtext(note["id"].get<std::string>()), note);
    return withCounts(store, owner, std::move(note));
}

} // namespace ostrel::service
