// The fold of note, note-category, meeting, preparation and vocabulary ops.

#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpFoldMembers.h"

#include <algorithm>

namespace ostrel::OpFold {

namespace {

// True only for a boolean true; a missing member, null or 1 counts as false.
bool flag(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Skips elements that are not strings, and gives an empty list when the member is missing or not
// an array.
std::vector<std::string> strings(const Json &object, const char *key)
{
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const Json &v : *it) {
        if (v.is_string())
            out.push_back(v.get<std::string>());
    }
    return out;
}

bool contains(const std::vector<std::string> &list, const std::string &value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void removeAll(std::vector<std::string> &list, const std::string &value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Gives a null value for absent or unparsable bytes, so callers need only test for the type they
// want.
Json parseBytes(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return Json();
    Json parsed = Json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

// A note in one of these states is neither counted in a category nor added to a category's list.
bool blocksFiling(const Json &note)
{
    return flag(note, "locked") || flag(note, "archived") || flag(note, "deleted");
}

} // namespace

Json noteStub(const QString &id)
{
    // Taken once so that created_at and updated_at are equal even if the second changes in
    // between.
    const std::string now = nowStamp();
    return Json{{"id", str(id)},          {"title", ""},          {"pinned", false},       {"locked", false},
                {"tags", Json::array()},  {"category_ids", Json::array()}, {"snippet", ""}, {"body_md", ""},
                {"backlink_count", 0},    {"created_at", now},    {"updated_at", now}};
}

bool insertCachedNote(const QString &id, Json &value, const OpFoldStore &store)
{
    // Reads only the note's own entry, not the lists. When that entry is absent the insert is
    // skipped and the list stays as it is.
    const Json note = parseBytes(store.entryData(QString::fromLatin1(kNote), id));
    if (!note.is_object() || !note.contains("id"))
        return false;
    return insertRow(note, value, Placement::front());
}

Json categoryRow(const QString &id, const QString &name)
{
    // The key is derived from the name by trimming and lowercasing, so " Work Items " gives "work
    // items", while the name keeps its original form.
    return Json{{"id", str(id)},
                {"name", str(name)},
                {"key", str(name.trimmed().toLower())},
                {"note_count", 0},
                {"deleted", false},
                {"created_at", nowStamp()},
                {"updated_at", nowStamp()}};
}

// Edits a copy of one note and returns it; an op that does not concern the note returns it
// unchanged. category_ids and tags run in parallel, the first holding category ids and the second
// their keys, so each change has to touch both.
Json applyCategoryOp(const SyncOp &op, Json note)
{
    std::vector<std::string> ids = strings(note, "category_ids");
    std::vector<std::string> tags = strings(note, "tags");
    // Called only from branches that changed something, so an untouched note does not gain empty
    // arrays.
    auto writeBack = [&] {
        note["category_ids"] = ids;
        note["tags"] = tags;
    };
    if (const auto *c = op.as<SyncOp::NoteCategoryChange>()) {
        const Json fields = fieldsObject(c->fields);
        const std::string id = str(c->id);
        const std::string key = stringMember(fields, "key").value_or(std::string());
        // Ids taken off this note by an earlier category delete. The list is kept in the cached
        // note itself, so that a restore refiles just the notes that had the category; without it
        // a restore could not tell them from others.
        std::vector<std::string> removed = strings(note, "_removed_category_ids");
        const auto deleted = fields.find("deleted");
        const bool isDelete = deleted != fields.end() && deleted->is_boolean() && deleted->get<bool>();
        // A missing or non-boolean "deleted" is neither a delete nor a restore and leaves only the
        // rename branch open.
        const bool isRestore = deleted != fields.end() && deleted->is_boolean() && !deleted->get<bool>();
        if (isDelete && contains(ids, id)) {
            removeAll(ids, id);
            removeAll(tags, key);
            if (!contains(removed, id))
                removed.push_back(id);
            note["_removed_category_ids"] = removed;
            writeBack();
        } else if (isRestore && contains(removed, id)) {
            if (!contains(ids, id))
                ids.push_back(id);
            if (!key.empty() && !contains(tags, key))
                tags.push_back(key);
            removeAll(removed, id);
            note["_removed_category_ids"] = removed;
            writeBack();
        } else if (const auto previous = stringMember(fields, "previous_key"); contains(ids, id) && previous) {
            // A rename swaps the key in place and keeps the order: tags ["work", "home"] with
            // previous_key "work" and key "job" become ["job", "home"]. category_ids stay, since
            // the id does not change.
            std::replace(tags.begin(), tags.end(), *previous, key);
            writeBack();
        }
        return note;
    }
    if (const auto *c = op.as<SyncOp::NoteCategorize>()) {
        // A note without a string id compares unequal and is left alone, as is a locked one.
        if (stringMember(note, "id") != str(c->noteID) || flag(note, "locked"))
            return note;
        // Removing first makes the op repeatable: filing a note twice still leaves one id and one
        // tag, moved to the end.
        removeAll(ids, str(c->categoryID));
        removeAll(tags, str(c->key));
        if (c->included) {
            ids.push_back(str(c->categoryID));
            tags.push_back(str(c->key));
        }
        writeBack();
    }
    return note;
}

std::optional<Json> cachedNote(const QString &id, const OpFoldStore &store)
{
    // The note's own entry is preferred. Without it the lists are searched, "all" first, and the
    // first row with this id is returned.
    const Json single = parseBytes(store.entryData(QString::fromLatin1(kNote), id));
    if (single.is_object())
        return single;
    QStringList keys{QStringLiteral("all")};
    for (const QString &key : store.entryIDs(QString::fromLatin1(kNotes))) {
        if (key != QLatin1String("all"))
            keys.append(key);
    }
    for (const QString &key : keys) {
        const Json rows = parseBytes(store.entryData(QString::fromLatin1(kNotes), key));
        if (!isListOfObjects(rows))
            continue;
        if (const auto index = rowIndex(id, rows))
            return rows[*index];
    }
    return std::nullopt;
}

bool foldCategoryOp(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local,
                    const OpFoldStore &store)
{
    if (kind == QLatin1String(kNoteCategories)) {
        // foldCategoryOp treats the category list first, then a single note, then lists of notes.
        // A new category goes to the end, unless its id is already there.
        if (const auto *c = op.as<SyncOp::NoteCategoryCreate>())
            return insertRow(categoryRow(c->id, c->name), value, Placement::end());
        if (const auto *c = op.as<SyncOp::NoteCategoryChange>()) {
            const Json fields = fieldsObject(c->fields);
            const auto deleted = fields.find("deleted");
            // An explicit deleted = false is a restore. The row may be gone from the cached list,
            // or there may be no usable list at all, so both are rebuilt here.
            if (deleted != fields.end() && deleted->is_boolean() && !deleted->get<bool>()) {
                if (!isListOfObjects(value))
                    value = Json::array();
                if (!rowIndex(c->id, value)) {
                    Json row = categoryRow(c->id, QString::fromStdString(stringMember(fields, "name").value_or(std::string())));
                    // The op's fields are written over the defaults, so a key or count it carries
                    // replaces the one made by categoryRow.
                    for (const auto &[key, field] : fields.items())
                        row[key] = field;
                    return insertRow(row, value, Placement::end());
                }
            }
            // Also handles a delete, which leaves the row in place with "deleted" set to true.
            // Passing false for local means updated_at is not stamped here.
            return patchRow(Json(str(c->id)), value, fields, false);
        }
        if (const auto *c = op.as<SyncOp::NoteCategorize>()) {
            // The count moves only when the change is made. Over a fresh answer it stays as the
            // service sent it.
            if (!local)
                return false;
            const auto note = cachedNote(c->noteID, store);
            if (!note || blocksFiling(*note))
                return false;
            // If the note is already filed as the op asks, the count must not move again. This
            // relies on the cached note not yet holding this op, hence the order given by targets.
            if (contains(strings(*note, "category_ids"), str(c->categoryID)) == c->included)
                return false;
            if (!isListOfObjects(value))
                return false;
            const auto index = rowIndex(c->categoryID, value);
            if (!index)
                return false;
            Json &row = value[*index];
            const auto count = row.find("note_count");
            const std::int64_t old = count != row.end() && count->is_number_integer() ? count->get<std::int64_t>() : 0;
            // Never goes below zero: a count of 0, or a missing one, stays 0 when a note is taken
            // out. A count of 3 becomes 4 or 2.
            row["note_count"] = std::max<std::int64_t>(0, old + (c->included ? 1 : -1));
            return true;
        }
        return false;
    }
    if (kind != QLatin1String(kNotes) && kind != QLatin1String(kNote))
        return false;
    // An object here is the single-note entry; the lists of notes are arrays and go on below.
    if (value.is_object()) {
        value = applyCategoryOp(op, std::move(value));
        return true;
    }
    if (!isListOfObjects(value))
        return false;
    // Filing a note should make it appear in that category's list, where it has no row yet. It
    // goes in as cached, before the loop below, which then gives it the category and so lets it
    // pass the keep test.
    if (const auto *c = op.as<SyncOp::NoteCategorize>();
        c && c->included && id == QStringLiteral("category-") + c->categoryID && !rowIndex(c->noteID, value)) {
        if (const auto note = cachedNote(c->noteID, store); note && !blocksFiling(*note))
            value.insert(value.begin(), *note);
    }
    Json rows = Json::array();
    const bool categoryList = id.startsWith(QLatin1String("category-"));
    // "category-" has 9 characters, so "category-ab12" yields "ab12". The result is used only when
    // categoryList is true.
    const std::string category = str(id.mid(9));
    for (const Json &row : value) {
        Json edited = applyCategoryOp(op, row);
        const std::vector<std::string> ids = strings(edited, "category_ids");
        // The test runs on the edited row, so a note that has just lost the category leaves its
        // list, and one that has just gained a category leaves "uncategorized". Other lists keep
        // all their rows.
        bool keep = true;
        if (categoryList)
            keep = contains(ids, category) && !flag(edited, "locked");
        else if (id == QLatin1String("uncategorized"))
            keep = ids.empty() && !flag(edited, "locked");
        if (keep)
            rows.push_back(std::move(edited));
    }
    value = std::move(rows);
    return true;
}

Json vocabRow(const QString &id, const Json &fields)
{
    // An absent or non-boolean "enabled" means the term is enabled; kind and source fall back to
    // "term" and "manual".
    const auto enabled = fields.find("enabled");
    return Json{{"id", str(id)},
                {"term", stringMember(fields, "term").value_or(std::string())},
                {"kind", stringMember(fields, "kind").value_or(std::string("term"))},
                {"source", stringMember(fields, "source").value_or(std::string("manual"))},
                {"enabled", enabled != fields.end() && enabled->is_boolean() ? enabled->get<bool>() : true},
                {"created_at", nowStamp()},
                {"updated_at", nowStamp()}};
}

namespace detail {

bool foldNotes(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store)
{
    const bool isNote = kind == QLatin1String(kNote);
    const bool isNotes = kind == QLatin1String(kNotes);
    if (const auto *c = op.as<SyncOp::NoteCreate>()) {
        if (isNote && id == c->id) {
            // An entry that already holds this note is kept, since a stub would wipe its content.
            if (value.is_object() && stringMember(value, "id") == str(c->id))
                return false;
            value = noteStub(c->id);
            return true;
        }
        if (isNotes && id == QLatin1String("all"))
            return insertRow(noteStub(c->id), value, Placement::front());
        return false;
    }
    if (const auto *c = op.as<SyncOp::NotePatch>()) {
        const Json fields = fieldsObject(c->fields);
        if (isNote && id == c->id)
            return patchRow(value, fields, local);
        // Each notes list is tried whatever its key; one without the note answers false.
        if (isNotes)
            return patchRow(Json(str(c->id)), value, fields, local);
        return false;
    }
    // The remaining ops only move a note between lists. A move is chosen from the list's key and
    // then carried out once, below.
    if (!isNotes)
        return false;
    enum class Move { nothing, remove, insert };
    Move move = Move::nothing;
    QString noteID;
    const bool all = id == QLatin1String("all"), archived = id == QLatin1String("archived"),
               deleted = id == QLatin1String("deleted");
    if (const auto *c = op.as<SyncOp::NoteArchive>()) {
        noteID = c->id;
        // "all" and "archived" mirror each other: archiving removes the note from the first and
        // inserts it into the second, and unarchiving does the reverse. Other lists are left
        // alone.
        if (all)
            move = c->archived ? Move::remove : Move::insert;
        else if (archived)
            move = c->archived ? Move::insert : Move::remove;
    } else if (const auto *c = op.as<SyncOp::NoteRestore>()) {
        noteID = c->id;
        move = all ? Move::insert : deleted ? Move::remove : Move::nothing;
    } else if (const auto *c = op.as<SyncOp::NoteDelete>()) {
        noteID = c->id;
        // A plain delete inserts the note into "deleted" and removes it from every other list. A
        // permanent one removes it from "deleted" as well.
        move = deleted && !c->permanent ? Move::insert : Move::remove;
    }
    switch (move) {
    case Move::remove:
        return removeRows(Json(str(noteID)), value, false);
    case Move::insert:
        return insertCachedNote(noteID, value, store);
    default:
        return false;
    }
}

bool foldMeetingsAndVocabulary(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local)
{
    if (const auto *c = op.as<SyncOp::PreparationCreate>()) {
        if (kind != QLatin1String(kPreparation) || id != c->occurrenceID)
            return false;
        // A preparation that already has an id is kept, so the op does not replace it with its own
        // initial text.
        if (value.is_object() && value.contains("id"))
            return false;
        // Text made only of spaces or line breaks counts as no content.
        const bool hasContent = std::any_of(c->initialBody.cbegin(), c->initialBody.cend(), [](QChar ch) { return !ch.isSpace(); });
        value = Json{{"id", str(c->id)}, {"occurrence_id", str(c->occurrenceID)}, {"body_md", str(c->initialBody)},
                     {"has_content", hasContent}, {"title", ""}};
        return true;
    }
    if (const auto *c = op.as<SyncOp::MeetingChange>()) {
        // Parsed here rather than with fieldsObject, so that unreadable fields end the fold at
        // once; without an action there is nothing to do either.
        const Json fields = Json::parse(c->fields.constData(), c->fields.constData() + c->fields.size(), nullptr, false);
        if (fields.is_discarded() || !fields.is_object())
            return false;
        const auto action = stringMember(fields, "action");
        if (!action)
            return false;
        const bool meetings = kind == QLatin1String(kMeetings);
        if (*action == "title") {
            const auto title = stringMember(fields, "title");
            if (!title)
                return false;
            // A title is the one action that also reaches the meeting-content entry, and only if
            // that entry holds this very meeting.
            if (kind == QLatin1String(kMeetingContent) && id == c->id && value.is_object()
                && stringMember(value, "id") == str(c->id)) {
                value["title"] = *title;
                return true;
            }
            if (meetings && value.is_array()) {
                if (const auto index = rowIndex(c->id, value)) {
                    value[*index]["title"] = *title;
                    return true;
                }
            }
            return false;
        }
        if (!meetings || !value.is_array())
            return false;
        if (*action == "delete")
            return removeRows(c->id, value);
        if (*action == "archive") {
            const auto archivedIt = fields.find("archived");
            // Anything but an explicit false means archiving, so a missing "archived" member
            // archives.
            const bool archiving = !(archivedIt != fields.end() && archivedIt->is_boolean() && !archivedIt->get<bool>());
            const bool archivedList = id == QLatin1String("archived");
            // Equal values mean the meeting belongs in this list after the op, so its row stays.
            // Archiving removes it from every list but "archived"; unarchiving removes it only
            // from "archived".
            if (archiving == archivedList)
                return false;
            return removeRows(c->id, value);
        }
        if (*action == "series") {
            const auto index = rowIndex(c->id, value);
            if (!index)
                return false;
            const auto series = fields.find("series_id");
            // Without series_id the member is set to null, which takes the meeting out of its
            // series.
            value[*index]["series_id"] = series == fields.end() ? Json(nullptr) : *series;
            return true;
        }
        return false;
    }
    if (kind != QLatin1String(kVocabulary))
        return false;
    // Vocabulary has one list and its terms have string ids. A repeated create is refused by
    // insertRow, and a patch or delete of an unknown term answers false.
    if (const auto *c = op.as<SyncOp::VocabTermCreate>())
        return insertRow(vocabRow(c->id, fieldsObject(c->fields)), value, Placement::end());
    if (const auto *c = op.as<SyncOp::VocabTermPatch>())
        return patchRow(Json(str(c->id)), value, fieldsObject(c->fields), local);
    if (const auto *c = op.as<SyncOp::VocabTermDelete>())
        return removeRows(Json(str(c->id)), value, false);
    return false;
}

} // namespace detail
} // namespace ostrel::OpFold
