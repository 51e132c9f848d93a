// Note categories and the membership of notes in them.

#include "routes/NoteTables.h"

#include <QtCore/QHash>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using Json = Doc;

// Each record holds id, key, name, the deleted flag and two stamps. Its stored note_count is
// written as 0 at creation and not updated afterwards; answers take the real number from the
// member rows.
const DocumentTable categoryTable_{QStringLiteral("note_categories")};
const DocumentTable &categoryTable() { return categoryTable_; }
// Per deleted category, the notes its deletion took it off; a restore files them again.
const DocumentTable removedFromTable_{QStringLiteral("note_category_removed")};


// The account's notes by category: one row per live (not deleted) note filed there, kept by every
// write of a note, so a count is read from its category's rows, not from every note's body.
constexpr const char *kMemberSchema =
    "CREATE TABLE IF NOT EXISTS note_category_members (owner TEXT NOT NULL, category TEXT NOT NULL, note TEXT NOT NULL,"
    " PRIMARY KEY (owner, category, note)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS note_category_members_by_note ON note_category_members (owner, note)";

// Rebuilds the note's rows from scratch: its old rows go first, then one is added per category it
// names, so running it twice leaves the same rows. A null `note` stops after the delete, which is
// how a removed note leaves the index.
void indexMembership(Store &store, const QString &owner, const QString &id, const Json *note)
{
    store.run(QStringLiteral("DELETE FROM note_category_members WHERE owner = ? AND note = ?"), {owner, id});
    if (!note || !note->is_object())
        return;
    // The types are checked by hand because these are raw stored records, which may lack a field
    // or hold another type in it. Archived notes are not excluded, so they count too.
    const auto deleted = note->find("deleted");
    const auto ids = note->find("category_ids");
    if ((deleted != note->end() && deleted->is_boolean() && deleted->get<bool>()) || ids == note->end() || !ids->is_array())
        return;
    for (const Json &c : *ids) {
        // OR IGNORE lets a note that lists the same category twice keep a single row, so it counts
        // once.
        if (c.is_string())
            store.run(QStringLiteral("INSERT OR IGNORE INTO note_category_members (owner, category, note) VALUES (?, ?, ?)"),
                      {owner, qtext(c), id});
    }
}

void ensureMemberIndex(Store &store)
{
    store.writeTransaction([&] {
        // Must be asked before ensureSchema, which creates the table; asked afterwards, the table
        // would always be found and the existing notes would never be indexed.
        const bool fresh = !store.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'note_category_members'")).next();
        store.ensureSchema(QString::fromLatin1(kMemberSchema));
        if (!fresh)
            return;
        // A data folder of a version without the index: built once from the notes it holds.
        QSqlQuery notes = store.exec(QStringLiteral("SELECT owner, id, doc FROM notes"));
        while (notes.next()) {
            // With exceptions off, a record that does not parse comes back as a discarded value,
            // which indexMembership takes as no object and gives no rows, so one bad record does
            // not stop the build.
            const Json note = Json::parse(notes.value(2).toString().toStdString(), nullptr, false);
            indexMembership(store, notes.value(0).toString(), notes.value(1).toString(), &note);
        }
    });
    // The early return above leaves only the lambda, so the hook is registered whether or not the
    // table was new. Without it, later writes of notes would not reach the member rows.
    DocumentTable::addWriteHook(noteTable().name(), indexMembership);
}

// Counts all of the account's categories in one grouped query. A category without notes has no
// entry here, so a reader must supply 0 itself.
QHash<QString, std::int64_t> noteCounts(Store &store, const QString &owner)
{
    QHash<QString, std::int64_t> counts;
    QSqlQuery q = store.exec(QStringLiteral("SELECT category, COUNT(*) FROM note_category_members WHERE owner = ? GROUP BY category"), {owner});
    while (q.next())
        counts.insert(q.value(0).toString(), q.value(1).toLongLong());
    return counts;
}

// `category` is a copy, so the count goes into the answer and not into the stored record.
Json withCount(Store &store, const QString &owner, Json category)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT COUNT(*) FROM note_category_members WHERE owner = ? AND category = ?"),
                             {owner, qtext(category["id"])});
    category["note_count"] = q.next() ? q.value(0).toLongLong() : 0;
    return category;
}

// The caller's category named by the path.
std::optional<Json> findCategory(RouteContext &ctx)
{
    // Deleted categories are found as well; restore depends on that.
    return categoryTable().get(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
}

// A deleted category leaves its notes (a note with no other category is then uncategorized), as
// the client's cache takes it at once; a restore puts it back on the notes it left.
void moveNotesOff(RouteContext &ctx, const QString &id, const std::string &key, bool deleted)
{
    std::vector<QString> notes;
    if (deleted) {
        QSqlQuery members = ctx.store.exec(QStringLiteral("SELECT note FROM note_category_members WHERE owner = ? AND category = ?"),
                                           {ctx.owner, id});
        // The ids are gathered before any note is written, because each write below changes the
        // member rows this query is reading.
        while (members.next())
            notes.push_back(members.value(0).toString());
    } else if (const auto removed = removedFromTable_.get(ctx.store, ctx.owner, id)) {
        for (const Json &note : (*removed)["notes"])
            if (note.is_string())
                notes.push_back(qtext(note));
    }
    const std::string categoryID = text(id);
    Json moved = Json::array();
    for (const QString &noteID : notes) {
        // A note removed for good since the category was deleted is passed over.
        auto note = noteTable().get(ctx.store, ctx.owner, noteID);
        if (!note)
            continue;
        // Drops every entry equal to `value` and keeps the rest in order; a missing or non-list
        // field becomes an empty list.
        const auto without = [](Json list, const std::string &value) {
            Json kept = Json::array();
            if (list.is_array())
                for (Json &each : list)
                    if (!(each.is_string() && each.get<std::string>() == value))
                        kept.push_back(std::move(each));
            return kept;
        };
        Json ids = without((*note)["category_ids"], categoryID);
        Json tags = without((*note)["tags"], key);
        // The id and key were taken out just above, so adding them here cannot double them. With
        // ids ["a","b"], deleting "a" leaves ["b"], and restoring it gives ["b","a"]: the
        // membership returns, at the end of the list.
        if (!deleted) {
            ids.push_back(categoryID);
            if (!key.empty())
                tags.push_back(key);
        }
        (*note)["category_ids"] = std::move(ids);
        (*note)["tags"] = std::move(tags);
        // Not a change of the note's own: its version stays.
        noteTable().put(ctx.store, ctx.owner, noteID, *note);
        moved.push_back(text(noteID));
    }
    // A deletion saves the notes it really changed; a restore empties the list, so those notes are
    // not filed again by a later restore.
    removedFromTable_.put(ctx.store, ctx.owner, id, Json{{"notes", deleted ? moved : Json::array()}});
}

HttpResponse setDeleted(RouteContext &ctx, bool deleted)
{
    auto category = findCategory(ctx);
    if (!category)
        return notFound();
    // Notes move only when the state changes. A repeated delete would otherwise find the member
    // rows already gone and replace the saved list with an empty one, leaving a restore nothing to
    // put back.
    if (category->value("deleted", false) != deleted)
        moveNotesOff(ctx, ctx.param(QStringLiteral("id")), category->value("key", std::string()), deleted);
    (*category)["deleted"] = deleted;
    (*category)["updated_at"] = text(nextStamp());
    categoryTable().put(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")), *category);
    // Counted after the notes were moved: a category deleted with three notes, all still there,
    // answers 3 again on restore.
    return deleted ? HttpResponse::empty(204) : jsonReply(200, withCount(ctx.store, ctx.owner, *category));
}

} // namespace

// Only the ends are trimmed and inner spaces stay: "  Work Plans " gives "work plans".
QString categoryKey(const QString &name)
{
    // As the client forms it when it files a note before the service answers; the two must match
    // or a filed note loses its category.
    return name.trimmed().toLower();
}

// Finds the live category whose key matches the name, or creates one, and returns its id. "Work"
// and " WORK " lead to the same category, which keeps the name it was first given. A deleted
// category does not match, so its name gets a new category with a new id.
QString categoryNamed(Store &store, const QString &owner, const QString &name)
{
    const std::string key = text(categoryKey(name));
    for (const Json &category : categoryTable().all(store, owner))
        if (category.value("key", std::string()) == key && !category.value("deleted", false))
            return qtext(category["id"]);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nextStamp();
    Json category;
    category["id"] = text(id);
    category["key"] = key;
    category["name"] = text(name.trimmed());
    category["note_count"] = 0;
    category["deleted"] = false;
    category["created_at"] = text(now);
    category["updated_at"] = text(now);
    categoryTable().put(store, owner, id, category);
    return id;
}

namespace {

const RouteRegistrar noteCategoryRoutes([](Router &router, Store &store) {
    categoryTable().ensure(store);
    removedFromTable_.ensure(store);
    // The notes table has to exist before ensureMemberIndex, whose first build selects from it.
    noteTable().ensure(store);
    ensureMemberIndex(store);

    router.add("GET", QStringLiteral("/api/note-categories"), authed([](RouteContext &ctx) {
        // One query serves the whole list instead of one per category. Deleted categories are
        // listed too, with their flag set.
        const auto counts = noteCounts(ctx.store, ctx.owner);
        Json list = Json::array();
        for (Json &category : categoryTable().all(ctx.store, ctx.owner)) {
            category["note_count"] = counts.value(qtext(category["id"]), 0);
            list.push_back(std::move(category));
        }
        return jsonReply(200, list);
    }));

    router.add("POST", QStringLiteral("/api/note-categories"), authed([](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !(*body)["id"].is_string() || !(*body)["name"].is_string())
            return unprocessable(QStringLiteral("id and name are required"));
        const QString id = qtext((*body)["id"]);
        if (id.isEmpty())
            return unprocessable(QStringLiteral("id must not be empty"));
        // The existing record is answered unchanged: a different name in the body is ignored, and
        // a deleted category stays deleted.
        if (const auto existing = categoryTable().get(ctx.store, ctx.owner, id))   // a resent create answers the same category
            return jsonReply(200, withCount(ctx.store, ctx.owner, *existing));
        const QString now = nextStamp();
        Json category;
        category["id"] = text(id);
        category["key"] = text(categoryKey(qtext((*body)["name"])));
        // The name is kept as sent, while the key is trimmed and lowered.
        category["name"] = (*body)["name"];
        category["note_count"] = 0;
        category["deleted"] = false;
        category["created_at"] = text(now);
        category["updated_at"] = text(now);
        categoryTable().put(ctx.store, ctx.owner, id, category);
        return jsonReply(201, category);
    }));

    router.add("PATCH", QStringLiteral("/api/note-categories/{id}"), authed([](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !(*body)["name"].is_string())
            return unprocessable(QStringLiteral("name is required"));
        auto category = findCategory(ctx);
        if (!category)
            return notFound();
        (*category)["name"] = (*body)["name"];
        (*category)["key"] = text(categoryKey(qtext((*body)["name"])));
        (*category)["updated_at"] = text(nextStamp());
        categoryTable().put(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")), *category);
        return jsonReply(200, withCount(ctx.store, ctx.owner, *category));
    }));

    router.add("DELETE", QStringLiteral("/api/note-categories/{id}"), authed([](RouteContext &ctx) { return setDeleted(ctx, true); }));
    router.add("POST", QStringLiteral("/api/note-categories/{id}/restore"), authed([](RouteContext &ctx) { return setDeleted(ctx, false); }));

    auto membership = [](bool included) {
        // `included` is captured by value because the handler outlives this call; a reference
        // would dangle once it returned.
        return authed([included](RouteContext &ctx) {
            const QString noteID = ctx.param(QStringLiteral("note"));
            const std::string categoryID = text(ctx.param(QStringLiteral("category")));
            // loadNote also fills in fields an older record lacks, so the whole note is saved at
            // the end.
            auto note = loadNote(ctx.store, ctx.owner, noteID);
            const auto category = categoryTable().get(ctx.store, ctx.owner, QString::fromStdString(categoryID));
            if (!note || !category)
                return notFound();
            Json ids = Json::array();
            bool present = false;
            if ((*note)["category_ids"].is_array()) {
                for (const Json &c : (*note)["category_ids"]) {
                    // Adding keeps a present id in its place, and removing skips every copy of it,
                    // so repeating either request leaves the same ids.
                    if (c.is_string() && c.get<std::string>() == categoryID) {
                        present = true;
                        if (!included)
                            continue;
                    }
                    ids.push_back(c);
                }
            }
            if (included && !present)
                ids.push_back(categoryID);
            (*note)["category_ids"] = ids;
            // A note names its categories twice: by id, and by key among its tags.
            const std::string key = (*category)["key"].is_string() ? (*category)["key"].get<std::string>() : std::string();
            // Without this check, a category with an empty key would put an empty tag on the note.
            if (!key.empty()) {
                Json tags = Json::array();
                bool tagged = false;
                if ((*note)["tags"].is_array()) {
                    for (const Json &t : (*note)["tags"]) {
                        if (t.is_string() && t.get<std::string>() == key) {
                            // Adding keeps the first matching tag and drops later copies; removing
                            // drops them all. For key "work" and tags ["work","x","work"], PUT
                            // leaves ["work","x"] and DELETE leaves ["x"].
                            if (tagged || !included)
                                continue;
                            tagged = true;
                        }
                        tags.push_back(t);
                    }
                }
                if (included && !tagged)
                    tags.push_back(key);
                (*note)["tags"] = tags;
            }
            // Unlike a category's deletion, filing by hand is a change of the note: storeNote
            // gives it a new updated_at, even when the lists came out the same.
            return jsonReply(200, storeNote(ctx.store, ctx.owner, std::move(*note)));
        });
    };
    router.add("PUT", QStringLiteral("/api/notes/{note}/categories/{category}"), membership(true));
    router.add("DELETE", QStringLiteral("/api/notes/{note}/categories/{category}"), membership(false));
});

} // namespace
} // namespace ostrel::service
