#include "routes/MeetingTables.h"
#include "routes/NoteTables.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::service {

const DocumentTable noteTable_{QStringLiteral("notes")};
const DocumentTable &noteTable() { return noteTable_; }

namespace {

constexpr int kNotePageSize = 100;

// The list's keys as SQL over the stored record, and the index that reads a page in order.
constexpr const char *kDeletedKey = "coalesce(json_extract(doc, '$.deleted'), 0)";
constexpr const char *kArchivedKey = "coalesce(json_extract(doc, '$.archived'), 0)";
constexpr const char *kChangedKey = "coalesce(json_extract(doc, '$.updated_at'), '2000-01-01T00:00:00.000000Z')";
// The pinned notes' own index is partial on this term: a query finds it by these words.
constexpr const char *kPinnedTerm = "json_extract(doc, '$.pinned') = 1";
constexpr int kSnippetLength = 140;

// Whether a stored note's JSON (UTF-8) can hold `q` (case aside) in any of its texts, told without
// parsing it: a search reads every note of the account, and most of them do not hold the words.
// Only decided where the JSON spells each character of the texts as itself: an ASCII query of
// characters no writer escapes, over JSON of ASCII alone with no code point escaped (no other
// character folds to an ASCII one); everything else may hold it and is read in full.
bool mayHoldText(QByteArrayView json, const QString &q)
{
    const auto lower = [](unsigned char c) { return char((unsigned char)(c - 'A') < 26 ? c + 32 : c); };
    std::string needle;
    for (const QChar c : q) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\' || c == u'/')
            return true;
        needle += lower((unsigned char)c.unicode());
    }
    // Lowered in one pass that also finds any byte past ASCII, eight bytes at a time (the
    // byte loop was most of a search that matched nothing): in each byte below 0x80, bit 7 of
    // (b + 0x80 - 'A') ^ (b + 0x80 - 'Z' - 1) marks 'A'..'Z', shifted to 0x20 it lowers them.
    thread_local std::string lowered;
    const std::size_t size = std::size_t(json.size());
    lowered.resize(size);
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x80 * ones;
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, json.data() + i, 8);
        high |= word;
        const std::uint64_t low = word & ~highs;
        const std::uint64_t upper = ((low + (0x80 - 'A') * ones) ^ (low + (0x80 - 'Z' - 1) * ones)) & ~word & highs;
        word |= upper >> 2;
        std::memcpy(lowered.data() + i, &word, 8);
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        high |= c;
        lowered[i] = lower(c);
    }
    // Looked for in the lowered copy ("\\U" is no JSON): std::string_view's find goes by memchr,
    // QByteArrayView's contains hashed every byte, most of a search that matched nothing.
    const std::string_view text(lowered);
    if ((high & highs) || text.find("\\u") != std::string_view::npos)
        return true;
    return text.find(needle) != std::string_view::npos;
}

const DocumentTable revisionTable_{QStringLiteral("note_revisions")};
const DocumentTable &revisionTable() { return revisionTable_; }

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

// The account's links between notes, and from notes to meetings, by target: one row per live
// (not deleted) note that links there, kept by every write of a note. A note's backlinks and its
// count are then read from the rows of its id, not from every note of the account.
constexpr const char *kLinkSchema =
    "CREATE TABLE IF NOT EXISTS note_links (owner TEXT NOT NULL, kind TEXT NOT NULL, target TEXT NOT NULL,"
    " source TEXT NOT NULL, PRIMARY KEY (owner, kind, target, source)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS note_links_by_source ON note_links (owner, source)";

bool isDeleted(const Doc &note)
{
    const auto it = note.find("deleted");
    return it != note.end() && it->is_boolean() && it->get<bool>();
}

void indexLinks(Store &store, const QString &owner, const QString &id, const Doc *note)
{
    store.run(QStringLiteral("DELETE FROM note_links WHERE owner = ? AND source = ?"), {owner, id});
    if (!note || isDeleted(*note))
        return;
    const QString self = id.toLower();
    for (const Link &link : linksIn(*note)) {
        if (link.id != self)
            store.run(QStringLiteral("INSERT OR IGNORE INTO note_links (owner, kind, target, source) VALUES (?, ?, ?, ?)"),
                      {owner, link.kind, link.id, id});
    }
}

void ensureLinkIndex(Store &store)
{
    store.writeTransaction([&] {
        const bool fresh = !store.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'note_links'")).next();
        store.ensureSchema(QString::fromLatin1(kLinkSchema));
        if (!fresh)
            return;
        // A data folder of a version without the index: built once from the notes it holds.
        QSqlQuery notes = store.exec(QStringLiteral("SELECT owner, id, doc FROM notes"));
        while (notes.next()) {
            const Doc note = Doc::parse(notes.value(2).toString().toStdString(), nullptr, false);
            if (note.is_object())
                indexLinks(store, notes.value(0).toString(), notes.value(1).toString(), &note);
        }
    });
    DocumentTable::addWriteHook(noteTable().name(), indexLinks);
}

long long backlinkCount(Store &store, const QString &owner, const QString &id)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT COUNT(*) FROM note_links WHERE owner = ? AND kind = 'note' AND target = ?"),
                             {owner, id.toLower()});
    return q.next() ? q.value(0).toLongLong() : 0;
}

Doc backlinksOf(Store &store, const QString &owner, const char *kind, const QString &id)
{
    const QString target = id.toLower();
    Doc out = Doc::array();
    QSqlQuery sources = store.exec(QStringLiteral("SELECT n.doc FROM note_links l JOIN notes n ON n.owner = l.owner AND n.id = l.source"
                                                  " WHERE l.owner = ? AND l.kind = ? AND l.target = ? ORDER BY n.seq"),
                                   {owner, QString::fromLatin1(kind), target});
    while (sources.next()) {
        const Doc note = filled(Doc::parse(sources.value(0).toString().toStdString()));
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

Doc withCounts(Store &store, const QString &owner, Doc note)
{
    note["backlink_count"] = backlinkCount(store, owner, qtext(textField(note, "id")));
    return note;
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

    // Read in the list's order from the index on (owner, deleted, archived, updated_at, id), so
    // a page reads its own notes (and those the category or text filters pass over), not the
    // account's. The expressions are the index's, word for word.
    QString sql = QStringLiteral("SELECT id, CAST(doc AS BLOB), %1 FROM notes WHERE owner = ? AND %2 = ?")
                      .arg(QLatin1String(kChangedKey), QLatin1String(kDeletedKey));
    QVariantList bindings{owner, deleted ? 1 : 0};
    if (!deleted) {
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(kArchivedKey));
        bindings << (archived ? 1 : 0);
    }
    QString pageSql = sql;
    QVariantList pageBindings = bindings;
    if (paging) {
        // The first page brought the pinned notes.
        pageSql += QStringLiteral(" AND (%1, id) < (?, ?) AND coalesce(json_extract(doc, '$.pinned'), 0) = 0")
                       .arg(QLatin1String(kChangedKey));
        pageBindings << qtext(before) << qtext(beforeId);
    }
    const QString order = QStringLiteral(" ORDER BY %1 DESC, id DESC").arg(QLatin1String(kChangedKey));
    const std::string wantedCategory = text(category);
    Doc out = Doc::array();
    // Adds the note of a row when it passes the filters; tells whether it did.
    auto admit = [&](const QSqlQuery &rows) {
        const QByteArray stored = rows.value(1).toByteArray();
        if (!q.isEmpty() && !mayHoldText(stored, q))
            return false;
        const Doc note = Doc::parse(stored.constData(), stored.constData() + stored.size());
        const auto categories = note.find("category_ids");
        const bool categorized = categories != note.end() && categories->is_array() && !categories->empty();
        if (!category.isEmpty()
            && (!categorized || std::find(categories->begin(), categories->end(), Doc(wantedCategory)) == categories->end()))
            return false;
        if (uncategorized && categorized)
            return false;
        if (!q.isEmpty()) {
            const bool hit = qtext(textField(note, "title")).contains(q, Qt::CaseInsensitive)
                || (!note.value("locked", false) && qtext(textField(note, "body_md")).contains(q, Qt::CaseInsensitive));
            if (!hit)
                return false;
        }
        Doc row = filled(note);
        row["backlink_count"] = backlinkCount(ctx.store, owner, rows.value(0).toString());
        if (row.value("locked", false))
            row["body_md"] = nullptr;   // a locked note's body stays out of lists
        out.push_back(std::move(row));
        return true;
    };
    // A page holds 100 unpinned notes: the program counts only those toward a full page and pages
    // from the oldest of them, so a pinned note taking a place would end its paging early.
    QSqlQuery rows = ctx.store.exec(pageSql + order, pageBindings);
    size_t unpinned = 0;
    QVariant lastKey, lastId;
    while (unpinned < size_t(kNotePageSize) && rows.next()) {
        if (admit(rows) && !out.back().value("pinned", false))
            ++unpinned;
        lastKey = rows.value(2);
        lastId = rows.value(0);
    }
    // The first page carries every pinned note of the list, older ones too: the pinned view and
    // the pinned section show them from it, not after the person has paged to them.
    if (!paging && unpinned == size_t(kNotePageSize)) {
        QVariantList older = bindings;
        older << lastKey << lastId;
        QSqlQuery pinned = ctx.store.exec(
            sql + QStringLiteral(" AND (%1, id) < (?, ?) AND %2").arg(QLatin1String(kChangedKey), QLatin1String(kPinnedTerm)) + order,
            older);
        while (pinned.next())
            admit(pinned);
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
    const std::string now = nextStampText();
    return jsonReply(201, storeNote(ctx.store, owner, newNote(id, now), now));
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
    // Another account's meeting is as unknown here as when it is read itself.
    const QString id = ctx.param(QStringLiteral("id"));
    if (!meetingTable().get(ctx.store, owner, id))
        return notFound();
    return jsonReply(200, backlinksOf(ctx.store, owner, "meeting", id));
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
    store.ensureSchema(QStringLiteral("CREATE INDEX IF NOT EXISTS notes_by_change ON notes (owner, %1, %2, %3, id)")
                           .arg(QLatin1String(kDeletedKey), QLatin1String(kArchivedKey), QLatin1String(kChangedKey)));
    // The first page's pinned notes older than its last one, read without reading every older note.
    store.ensureSchema(QStringLiteral("CREATE INDEX IF NOT EXISTS notes_pinned_by_change ON notes (owner, %1, %2, %3, id) WHERE %4")
                           .arg(QLatin1String(kDeletedKey), QLatin1String(kArchivedKey), QLatin1String(kChangedKey),
                                QLatin1String(kPinnedTerm)));
    ensureLinkIndex(store);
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

namespace {

// One line of a body as plain words. Marks count only where they are Markdown (a heading's or a
// quote's lead, a pair around words, a link's brackets), so a person's own "#", "*", "_" or
// brackets stay: "[[Alpha plan#Goals]]" reads "Alpha plan#Goals", as the program's own lists do.
QString plainSnippetLine(const QString &line)
{
    const QString row = line.trimmed();
    // A table reads as its cells' words; its rule line under the header holds none.
    static const QRegularExpression tableRule(QStringLiteral("^\\|?(?:[ \\t]*:?-+:?[ \\t]*\\|)+[ \\t]*(?::?-+:?[ \\t]*)?$"));
    if (row.size() >= 2 && row.startsWith(QLatin1Char('|')) && row.endsWith(QLatin1Char('|'))) {
        if (tableRule.match(row).hasMatch())
            return {};
        QStringList cells = row.mid(1, row.size() - 2).split(QLatin1Char('|'));
        for (QString &cell : cells)
            cell = cell.trimmed();
        return cells.join(QLatin1Char(' '));
    }
    static const QRegularExpression thematicBreak(QStringLiteral("^([-*_])([ \\t]*\\1){2,}$"));
    if (thematicBreak.match(row).hasMatch())
        return {};
    // Leading marks: a heading's, a quote's, then a list or checklist item's.
    static const QRegularExpression lead(
        QStringLiteral("^(?:#{1,6}[ \\t]+|#{1,6}$)?(?:>[ \\t]?)*(?:(?:[-*+]|\\d+[.)])[ \\t]+(?:\\[[ xX]\\][ \\t]+)?)?"));
    QString plain = row;
    plain.remove(lead);
    // A link or picture reads as its text: a note link's address is no text a person wrote.
    // Escaped brackets are the person's own ("\\[x\\](y)"), no link.
    static const QRegularExpression link(QStringLiteral("(?<!\\\\)!?\\[([^\\]]*?)(?<!\\\\)\\]\\([^)]*\\)"));
    static const QRegularExpression wikiAlias(QStringLiteral("(?<!\\\\)\\[\\[([^\\[\\]|]+)\\|([^\\[\\]]+)\\]\\]"));
    static const QRegularExpression wiki(QStringLiteral("(?<!\\\\)\\[\\[([^\\[\\]]+)\\]\\]"));
    plain.replace(link, QStringLiteral("\\1"));
    plain.replace(wikiAlias, QStringLiteral("\\2"));
    plain.replace(wiki, QStringLiteral("\\1"));
    // An address typed as it is reads as the address, without its angle brackets.
    static const QRegularExpression autolink(QStringLiteral("<([A-Za-z][A-Za-z0-9+.-]*:[^<>\\s]+)>"));
    plain.replace(autolink, QStringLiteral("\\1"));
    // Emphasis, highlight, strike-through and code read as the words between their marks.
    static const QRegularExpression pairs[] = {
        QRegularExpression(QStringLiteral("(?<!\\\\)\\*\\*(.+?)(?<!\\\\)\\*\\*")),
        QRegularExpression(QStringLiteral("(?<![\\\\\\w])__(.+?)(?<!\\\\)__(?!\\w)")),
        QRegularExpression(QStringLiteral("(?<!\\\\)\\*(?! )(.+?)(?<![\\\\ ])\\*")),
        QRegularExpression(QStringLiteral("(?<![\\\\\\w])_(?! )(.+?)(?<![\\\\ ])_(?!\\w)")),
        QRegularExpression(QStringLiteral("==(.+?)==")),
        QRegularExpression(QStringLiteral("(?<!\\\\)~~(.+?)(?<!\\\\)~~")),
        QRegularExpression(QStringLiteral("(?<!\\\\)`([^`]+)`")),
    };
    for (const QRegularExpression &pair : pairs)
        plain.replace(pair, QStringLiteral("\\1"));
    // A backslash at a line's end is the editor's line break, not a character; one before
    // punctuation keeps that character as written.
    if (plain.endsWith(QLatin1Char('\\')) && !plain.endsWith(QLatin1String("\\\\")))
        plain.chop(1);
    static const QRegularExpression escaped(QStringLiteral("\\\\([!-/:-@\\[-`{-~])"));
    plain.replace(escaped, QStringLiteral("\\1"));
    // Imported text keeps a "<" as "&lt;", which the note shows as "<".
    plain.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    return plain.trimmed();
}

} // namespace

// The text after the title line (the first line that reads as anything), as lists show it under
// the title: a snippet that started with the title would repeat it. A code block's lines are kept
// as written, its fence lines dropped.
QString noteSnippet(const std::string &body)
{
    QStringList kept;
    bool fenced = false;
    bool underText = false;
    // A line of "=" (or of two or more "-") under a line of text is that heading's underline.
    static const QRegularExpression underline(QStringLiteral("^(?:=+|-{2,})$"));
    for (const QString &line : QString::fromStdString(body).split(QLatin1Char('\n'))) {
        const QString row = line.trimmed();
        const bool afterText = std::exchange(underText, !fenced && !row.isEmpty());
        if (row.startsWith(QLatin1String("```")) || row.startsWith(QLatin1String("~~~"))) {
            fenced = !fenced;
            underText = false;
            continue;
        }
        if (!fenced && afterText && underline.match(row).hasMatch()) {
            underText = false;
            continue;
        }
        const QString plain = fenced ? row : plainSnippetLine(row);
        if (!plain.isEmpty())
            kept.append(plain);
    }
    if (!kept.isEmpty())
        kept.removeFirst();
    const QString plain = kept.join(QLatin1Char(' ')).simplified();
    // Cut between characters a person sees, never inside one.
    if (plain.size() <= kSnippetLength)
        return plain;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, plain);
    qsizetype cut = 0;
    for (int n = 0; n < kSnippetLength && graphemes.toNextBoundary() != -1; ++n)
        cut = graphemes.position();
    return plain.left(cut);
}

Doc storeNote(Store &store, const QString &owner, Doc note, std::optional<std::string> changedAt)
{
    note["snippet"] = text(noteSnippet(note.value("body_md", std::string())));
    note["has_attachments"] = QString::fromStdString(note.value("body_md", std::string())).contains(QStringLiteral("ostrel-remote://"));
    note["updated_at"] = changedAt ? *changedAt : nextStampText();
    noteTable().put(store, owner, qtext(note["id"].get<std::string>()), note);
    return withCounts(store, owner, std::move(note));
}

} // namespace ostrel::service
