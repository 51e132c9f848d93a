/*
 * Brings cached JSON entries in line with a local change: an entry's bytes are read through
 * ReadCache, edited and written back, so later reads see the change. Lists are edited through
 * patchFirstRow or patchRows and single documents through patchDocument, while cachedContent goes
 * the other way and reads a body out of the same entries. The two remap functions replace an
 * identifier inside the JSON and also move the entry whose key is built from it. An entry that is
 * not cached is skipped. Nothing is remembered here between calls, and ReadCache's main thread
 * rule applies to callers too.
 */
#include "OstrelKit/Cache/ReadCacheRows.h"

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Saves/NoteText.h"

#include <QtCore/QDateTime>
#include <set>
#include "OstrelKit/Base/JsonRows.h"

namespace ostrel::ReadCacheRows {

namespace {

using Json = nlohmann::ordered_json;
using Kind = ReadCache::Kind;

// Parses with exceptions turned off, so malformed or empty bytes come back as a JSON null. Callers
// must test the shape before editing, and a null fails their is_object() test.
Json parse(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return value.is_discarded() ? Json() : value;
}

void store(ReadCache &cache, const Json &value, Kind kind, const QString &key)
{
    // dump() throws when a string is not valid UTF-8. It runs before write() is entered, so the
    // entry is untouched in that case.
    try {
        cache.write(QByteArray::fromStdString(value.dump()), kind, key);
    } catch (const nlohmann::json::exception &) {
        // text that cannot be written as JSON: the older cached copy stays until the next fetch
    }
}

// Applies `rule` to every cached file of the kind; stores the files it changed.
template <typename Rule> void patchRows(ReadCache &cache, Kind kind, Rule rule)
{
    // ids() hands back its own list of keys, so storing entries inside the loop does not disturb
    // the iteration.
    for (const QString &key : cache.ids(kind)) {
        const auto bytes = cache.data(kind, key);
        if (!bytes)
            continue;
        Json value = parse(*bytes);
        // The rules look members up with find() on each row, so a value of another shape must not
        // reach them.
        if (!isListOfObjects(value))
            continue;
        if (rule(value))
            store(cache, value, kind, key);
    }
}

// Edits the first row with `id` in every cached list of the kind; stores the lists it changed.
// Only that row is parsed and written again (a save patches the lists at each commit). The lists
// are written as `durability` says.
void patchFirstRow(ReadCache &cache, Kind kind, const std::string &id, const std::function<bool(Json &)> &edit,
                   WriteDurability durability)
{
    for (const QString &key : cache.ids(kind)) {
        const auto bytes = cache.data(kind, key);
        if (!bytes)
            continue;
        // The edit's return value decides whether anything is written: an edit that answers false
        // leaves the file and the kind's version alone. The search starts afresh for each list, so
        // a row that appears in several lists is changed in all of them.
        const RowEdit patched = editFirstRow(*bytes, id, edit);
        if (patched.outcome == RowEdit::Outcome::changed)
            cache.write(patched.text, kind, key, durability);
    }
}

// Unlike the row edits, `set` has no way to decline: once the entry parses as an object it is
// always passed on to be stored. Members that `set` does not assign keep their values.
void patchDocument(ReadCache &cache, Kind kind, const QString &id, const std::function<void(Json &)> &set)
{
    const auto bytes = cache.data(kind, id);
    if (!bytes)
        return;
    Json value = parse(*bytes);
    if (!value.is_object())
        return;
    set(value);
    store(cache, value, kind, id);
}

} // namespace

void patchNoteRows(ReadCache &cache, const QString &id, const QString &title, const QString &snippet, bool hasAttachments,
                   WriteDurability durability)
{
    const std::string wanted = id.toStdString();
    // The Z in the pattern is literal text and converts nothing, so toUTC() has to come first. A
    // local time of 14:30:05 at UTC+2 is written as 12:30:05Z.
    const std::string now = Date::now().toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
    patchFirstRow(cache, Kind::notes, wanted, [&](Json &row) {
        // A locked row keeps its title, snippet and time. The type is tested before get<bool>(),
        // which would throw on a null or a string; such a value counts as not locked.
        const auto locked = row.find("locked");
        if (locked != row.end() && locked->is_boolean() && locked->get<bool>())
            return false;
        row["title"] = title.toStdString();
        row["snippet"] = snippet.toStdString();
        row["has_attachments"] = hasAttachments;
        row["updated_at"] = now;
        return true;
    }, durability);
}

void patchMeetingRows(ReadCache &cache, const QString &id, const QString &markdown, WriteDurability durability)
{
    const std::string wanted = id.toStdString();
    // Worked out once here because the edit below can run for several cached lists.
    const bool attachments = MediaAttachments::hasAttachments(markdown);
    patchFirstRow(cache, Kind::meetings, wanted, [&](Json &row) {
        row["has_attachments"] = attachments;
        return true;
    }, durability);
}

// Tasks are patched in the lists alone: their detail text is read back from the same rows by
// cachedContent.
void patchTaskRows(ReadCache &cache, const QString &id, const QString &detail, WriteDurability durability)
{
    const std::string wanted = id.toStdString();
    patchFirstRow(cache, Kind::tasks, wanted, [&](Json &row) {
        row["detail_md"] = detail.toStdString();
        return true;
    }, durability);
}

void patchPreparation(ReadCache &cache, const QString &id, const QString &markdown)
{
    patchDocument(cache, Kind::preparation, id, [&](Json &object) {
        object["body_md"] = markdown.toStdString();
        // Kept in step with the body: a text of nothing but whitespace is stored as it is but
        // marked as having no content.
        object["has_content"] = containsNonWhitespace(markdown);
    });
}

// Patches the entry that cachedContent reads for the same save kind, so the two switches must
// agree on kind and field. For a note only its own document changes here; its rows in the note
// lists are the work of patchNoteRows.
void applySavedContent(ReadCache &cache, const QString &content, server::SaveKind kind, const QString &id)
{
    switch (kind) {
    case server::SaveKind::note:
        patchDocument(cache, Kind::note, id, [&](Json &object) {
            object["body_md"] = content.toStdString();
            // The title is derived from the body, so it has to be set again with each saved text.
            object["title"] = NoteTitle::from(content).toStdString();
            object["has_attachments"] = MediaAttachments::hasAttachments(content);
        });
        break;
    case server::SaveKind::meetingNotes:
        // Shared notes and personal notes live in one meetingContent entry. Each case assigns its
        // own member only, so saving one does not overwrite the other.
        patchDocument(cache, Kind::meetingContent, id, [&](Json &object) { object["notes"] = content.toStdString(); });
        break;
    case server::SaveKind::meetingPersonalNotes:
        patchDocument(cache, Kind::meetingContent, id,
                      [&](Json &object) { object["personal_notes"] = content.toStdString(); });
        break;
    case server::SaveKind::taskDetail:
        patchTaskRows(cache, id, content);
        break;
    case server::SaveKind::preparation:
        patchPreparation(cache, id, content);
        break;
    }
}

// Answers nothing when the document is not cached. A present but empty text is a different answer
// from nothing, so callers should test the optional and not the string.
std::optional<QString> cachedContent(ReadCache &cache, server::SaveKind kind, const QString &id)
{
    switch (kind) {
    case server::SaveKind::note: {
        const auto note = cache.read<NoteOut>(Kind::note, id);
        // The note's body is itself optional, so a cached note without a body also answers
        // nothing.
        return note ? note->bodyMD : std::nullopt;
    }
    case server::SaveKind::meetingNotes: {
        const auto content = cache.read<MeetingContent>(Kind::meetingContent, id);
        return content ? std::optional(content->notes) : std::nullopt;
    }
    case server::SaveKind::meetingPersonalNotes: {
        const auto content = cache.read<MeetingContent>(Kind::meetingContent, id);
        return content ? std::optional(content->personalNotes) : std::nullopt;
    }
    case server::SaveKind::taskDetail:
        // A task has no entry of its own, so the cached lists are searched in file name order and
        // the first row with the id answers. Repeated calls reuse the decoded lists as long as
        // their bytes are the same.
        for (const QString &key : cache.ids(Kind::tasks)) {
            const auto tasks = cache.readList<TaskOut>(Kind::tasks, key);
            if (!tasks)
                continue;
            for (const TaskOut &task : *tasks) {
                if (task.id == id)
                    return task.detailMD.toString();
            }
        }
        return std::nullopt;
    case server::SaveKind::preparation: {
        const auto preparation = cache.read<PreparationOut>(Kind::preparation, id);
        return preparation ? std::optional(preparation->bodyMD) : std::nullopt;
    }
    }
    return std::nullopt;
}

// Moves a task list from one number to another in three places: its row in the "all" entry, the
// key of its own task entry, and `list_id` in the cached task rows. With from -3 and to 41, the
// row's id becomes 41, the entry "-3" becomes "41", and tasks naming list -3 then name 41.
void remapTaskList(ReadCache &cache, std::int64_t from, std::int64_t to)
{
    if (const auto bytes = cache.data(Kind::taskLists, QStringLiteral("all"))) {
        Json rows = parse(*bytes);
        if (isListOfObjects(rows)) {
            for (Json &row : rows) {
                const auto rid = row.find("id");
                // Only a JSON integer matches; get<std::int64_t>() would throw on a string, and an
                // id held as text is left alone.
                if (rid != row.end() && rid->is_number_integer() && rid->get<std::int64_t>() == from) {
                    *rid = to;
                    store(cache, rows, Kind::taskLists, QStringLiteral("all"));
                    break;
                }
            }
        }
    }
    const QString oldKey = QString::number(from), newKey = QString::number(to);
    if (const auto bytes = cache.data(Kind::tasks, oldKey)) {
        // The copy is written under the new key before the old entry goes. Its rows still carry
        // the old `list_id` at this point; patchRows below finds the entry under its new key and
        // corrects them.
        cache.write(*bytes, Kind::tasks, newKey);
        cache.remove(Kind::tasks, oldKey);
    }
    patchRows(cache, Kind::tasks, [&](Json &rows) {
        bool changed = false;
        for (Json &row : rows) {
            const auto list = row.find("list_id");
            if (list != row.end() && list->is_number_integer() && list->get<std::int64_t>() == from) {
                *list = to;
                changed = true;
            }
        }
        // True if at least one row matched, so lists without such a task are not written again.
        return changed;
    });
}

namespace {
// One cached object of a note category remap: the category itself, or a note naming it.
bool remapCategoryObject(Json &object, Kind kind, const std::string &from, const std::string &to, const std::string &key,
                         const std::string &name)
{
    // Category rows are matched by `id`, and take the new key and name along with it. ordered_json
    // keeps its members in a vector, so assigning a member that is absent can invalidate the
    // iterator `id`; do not use it after these lines.
    if (kind == Kind::noteCategories) {
        const auto id = object.find("id");
        if (id == object.end() || !id->is_string() || id->get_ref<const std::string &>() != from)
            return false;
        object["id"] = to;
        object["key"] = key;
        object["name"] = name;
        return true;
    }
    const auto ids = object.find("category_ids");
    if (ids == object.end() || !ids->is_array())
        return false;
    // The set both sorts the ids and drops repeats. Replacing "tmp" by "b" in ["tmp", "b", "a"]
    // gives ["a", "b"], not "b" twice.
    std::set<std::string> kept;
    bool named = false;
    for (const Json &id : *ids) {
        // One id that is not a string leaves the whole object as it was, since nothing has been
        // assigned yet.
        if (!id.is_string())
            return false;
        const std::string &text = id.get_ref<const std::string &>();
        named = named || text == from;
        kept.insert(text == from ? to : text);
    }
    // Without this test a note that does not name the category would still have its ids reordered.
    if (!named)
        return false;
    Json sorted = Json::array();
    for (const std::string &id : kept)
        sorted.push_back(id);
    *ids = std::move(sorted);
    return true;
}
} // namespace

void remapNoteCategory(ReadCache &cache, const QString &from, const QString &to, const QString &key, const QString &name)
{
    const std::string oldID = from.toStdString(), newID = to.toStdString();
    for (const Kind kind : {Kind::notes, Kind::noteCategories, Kind::note}) {
        for (const QString &id : cache.ids(kind)) {
            const auto bytes = cache.data(kind, id);
            if (!bytes)
                continue;
            Json value = parse(*bytes);
            // A single document is one object and a list is an array of them; the same edit serves
            // both.
            if (value.is_object()) {
                remapCategoryObject(value, kind, oldID, newID, key.toStdString(), name.toStdString());
            } else if (isListOfObjects(value)) {
                for (Json &object : value)
                    remapCategoryObject(object, kind, oldID, newID, key.toStdString(), name.toStdString());
                // Renaming can leave two rows with one id when the list already held the new
                // category. The first in list order is kept, and rows without a string id are all
                // kept.
                if (kind == Kind::noteCategories) {
                    std::set<std::string> seen;
                    Json unique = Json::array();
                    for (Json &object : value) {
                        const auto rid = object.find("id");
                        if (rid != object.end() && rid->is_string() && !seen.insert(rid->get<std::string>()).second)
                            continue;
                        unique.push_back(std::move(object));
                    }
                    value = std::move(unique);
                }
            } else {
                continue;
            }
            // The cache skips a write whose bytes did not change.
            store(cache, value, kind, id);
        }
    }
    // The note list of a category has the category's id in its key. The loop above has already
    // rewritten its rows, so the bytes moved here name the new id.
    const QString oldList = QStringLiteral("category-") + from;
    if (const auto bytes = cache.data(Kind::notes, oldList)) {
        cache.write(*bytes, Kind::notes, QStringLiteral("category-") + to);
        cache.remove(Kind::notes, oldList);
    }
}

} // namespace ostrel::ReadCacheRows
