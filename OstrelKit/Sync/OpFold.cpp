/*
 * Routes an op to the fold for its kind, names the cached entries it reaches, and holds the row
 * helpers the folds share. For one op, targets gives the entries in the order they have to be
 * visited, and fold then edits one parsed entry and answers whether it did. The row helpers work
 * on a JSON array in place and match rows by their "id" member; when they answer false the array
 * is as it was. Time stamps come from nowStamp, which keeps its last result per thread.
 */
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpFoldMembers.h"
#include "OstrelKit/Base/Date.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <set>

namespace ostrel::OpFold {

Json fieldsObject(const QByteArray &fields)
{
    // The last argument turns exceptions off, so broken text comes back as discarded instead of
    // throwing. Valid JSON of another type, such as [1], also becomes {}, which lets callers use
    // find and items without a check.
    Json parsed = Json::parse(fields.constData(), fields.constData() + fields.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Json::object();
    return parsed;
}

bool fold(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store)
{
    using K = SyncOp::Kind;
    switch (op.kind()) {
    case K::invitationEmail:
    case K::contentImport:
    case K::calendarEvent:
    case K::workSession:
    case K::notePromote:
        // No entry is edited for these kinds, and targets agrees: they reach its default and get
        // an empty list.
        return false;
    case K::noteCategoryCreate:
    case K::noteCategoryChange:
    case K::noteCategorize:
        return foldCategoryOp(op, kind, id, value, local, store);
    case K::preparationCreate:
    case K::meetingChange:
    case K::vocabTermCreate:
    case K::vocabTermPatch:
    case K::vocabTermDelete:
        return detail::foldMeetingsAndVocabulary(op, kind, id, value, local);
    case K::noteCreate:
    case K::notePatch:
    case K::noteArchive:
    case K::noteRestore:
    case K::noteDelete:
        return detail::foldNotes(op, kind, id, value, local, store);
    // Any kind without a case above lands in the task fold. A new kind that is not about tasks
    // needs its own case here, and one in targets too, where the default means no entries.
    default:
        return detail::foldTasks(op, kind, id, value, local, store);
    }
}

std::vector<std::pair<QString, QString>> targets(const SyncOp &op, const OpFoldStore &store)
{
    using K = SyncOp::Kind;
    const QString notes = QString::fromLatin1(kNotes), tasks = QString::fromLatin1(kTasks);
    auto notesLists = [&] {
        std::vector<std::pair<QString, QString>> out;
        QSet<QString> seen;
        // The three fixed keys are listed even when the store has no such entry, so a pair
        // returned here does not prove that data is cached. The set drops the repeat when the
        // store reports them as well.
        for (const QString &key : QStringList{QStringLiteral("all"), QStringLiteral("archived"), QStringLiteral("deleted")}
                 + store.entryIDs(notes)) {
            if (!seen.contains(key)) {
                seen.insert(key);
                out.emplace_back(notes, key);
            }
        }
        return out;
    };
    auto tasksLists = [&] {
        std::vector<std::pair<QString, QString>> out;
        for (const QString &key : store.entryIDs(tasks))
            out.emplace_back(tasks, key);
        return out;
    };
    auto join = [](std::vector<std::pair<QString, QString>> a, const std::vector<std::pair<QString, QString>> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::pair<QString, QString> categories{QString::fromLatin1(kNoteCategories), QStringLiteral("all")};
    const std::pair<QString, QString> taskLists{QString::fromLatin1(kTaskLists), QStringLiteral("all")};
    switch (op.kind()) {
    case K::noteCategoryCreate:
        return {categories};
    case K::noteCategoryChange: {
        auto out = join({categories}, notesLists());
        // A category change can alter the tags of any note, so each single-note entry is visited
        // along with the lists.
        for (const QString &key : store.entryIDs(QString::fromLatin1(kNote)))
            out.emplace_back(QString::fromLatin1(kNote), key);
        return out;
    }
    case K::noteCategorize:
        // The category list must come first. Its fold looks up the cached note and changes
        // note_count only if the note's category_ids still differ from what the op asks; were the
        // note folded before it, the two would already agree and the count would stay put.
        return join(join({categories}, notesLists()), {{QString::fromLatin1(kNote), op.as<SyncOp::NoteCategorize>()->noteID}});
    case K::preparationCreate:
        return {{QString::fromLatin1(kPreparation), op.as<SyncOp::PreparationCreate>()->occurrenceID}};
    case K::meetingChange: {
        std::vector<std::pair<QString, QString>> out;
        for (const QString &key : store.entryIDs(QString::fromLatin1(kMeetings)))
            out.emplace_back(QString::fromLatin1(kMeetings), key);
        out.emplace_back(QString::fromLatin1(kMeetingContent), op.as<SyncOp::MeetingChange>()->id);
        return out;
    }
    case K::noteCreate:
        return {{notes, QStringLiteral("all")}, {QString::fromLatin1(kNote), op.as<SyncOp::NoteCreate>()->id}};
    case K::notePatch:
        return join(notesLists(), {{QString::fromLatin1(kNote), op.as<SyncOp::NotePatch>()->id}});
    case K::noteArchive:
    case K::noteRestore:
    case K::noteDelete:
        // The single-note entry is not a target: foldNotes reads it as the source of the row it
        // inserts into a list, and edits only the lists.
        return notesLists();
    case K::taskCreate:
    case K::taskPatch:
    case K::taskDelete:
    case K::taskListDelete:
        return join({taskLists}, tasksLists());
    case K::taskTagChange:
    case K::taskReorder:
        return tasksLists();
    case K::taskListCreate:
    case K::taskListPatch:
        return {taskLists};
    case K::vocabTermCreate:
    case K::vocabTermPatch:
    case K::vocabTermDelete:
        return {{QString::fromLatin1(kVocabulary), QStringLiteral("all")}};
    default:
        return {};
    }
}

// --- shared routines ---

std::optional<std::size_t> rowIndex(const QString &id, const Json &rows)
{
    if (!rows.is_array())
        return std::nullopt;
    const std::string wanted = str(id);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json &row = rows[i];
        if (!row.is_object())
            continue;
        const auto it = row.find("id");
        // Only string ids can match; a row with an integer id is passed over. The first match
        // wins.
        if (it != row.end() && it->is_string() && it->get_ref<const std::string &>() == wanted)
            return i;
    }
    return std::nullopt;
}

bool removeRows(const Json &id, Json &value, bool cascade)
{
    if (!isListOfObjects(value))
        return false;
    std::set<std::string> ids;
    if (id.is_string())
        ids.insert(id.get<std::string>());
    // Collects descendants until a pass adds nothing, because a child may stand before its parent.
    // With rows C (parent B), B (parent A), A and id A, the first pass adds B, the second adds C,
    // the third ends the loop. An id is added once, so a parent cycle ends too.
    if (cascade && id.is_string()) {
        bool grew = true;
        while (grew) {
            grew = false;
            for (const Json &row : value) {
                const auto rid = row.find("id");
                const auto parent = row.find("parent_id");
                if (rid == row.end() || parent == row.end() || !rid->is_string() || !parent->is_string())
                    continue;
                if (ids.count(parent->get<std::string>()) && !ids.count(rid->get<std::string>())) {
                    ids.insert(rid->get<std::string>());
                    grew = true;
                }
            }
        }
    }
    Json kept = Json::array();
    for (const Json &row : value) {
        const auto rid = row.find("id");
        bool drop = false;
        if (rid != row.end()) {
            // Integer and string ids are compared within their own type, so 7 never removes "7".
            // An id of any other type leaves the set empty and drops nothing.
            if (id.is_number_integer())
                drop = rid->is_number_integer() && rid->get<std::int64_t>() == id.get<std::int64_t>();
            else
                drop = rid->is_string() && ids.count(rid->get<std::string>());
        }
        if (!drop)
            kept.push_back(row);
    }
    if (kept.size() == value.size())
        return false;
    value = std::move(kept);
    return true;
}

std::optional<QDateTime> parseDate(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    // Qt's ISO parser also takes text without a time or zone, so the shape is checked first:
    // "2024-05-01T10:00:00" is refused, the same text with "+02:00" passes.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    const QString text = QString::fromStdString(value.get<std::string>());
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern checks digits, not ranges; month 13 gets past it and is stopped here.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QDateTime startOfTomorrow()
{
    // Counts days in local time, and startOfDay gives the first moment that exists, even where a
    // clock change skips midnight.
    return Date::now().toQDateTime().toLocalTime().date().addDays(1).startOfDay();
}

std::string nowStamp()
{
    // Formatted once a second: a fold over many created rows stamps each of them.
    thread_local qint64 second = -1;
    thread_local std::string stamp;
    const qint64 now = qint64(std::floor(Date::now().unixSeconds()));
    // The cache is keyed by the whole second, so stamps within one second are identical. Being
    // thread_local, it needs no lock.
    if (now != second) {
        second = now;
        stamp = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
    }
    return stamp;
}

// --- row operations ---

bool sameID(const Json *a, const Json *b)
{
    // A missing id equals nothing, not even another missing id.
    if (!a || !b)
        return false;
    if (a->is_string() && b->is_string())
        return a->get_ref<const std::string &>() == b->get_ref<const std::string &>();
    if (a->is_number_integer() && b->is_number_integer())
        return a->get<std::int64_t>() == b->get<std::int64_t>();
    return false;
}

namespace {

// Points into the row, so the result is valid only until the row is changed or moved.
const Json *idOf(const Json &row)
{
    if (!row.is_object())
        return nullptr;
    const auto it = row.find("id");
    return it == row.end() ? nullptr : &*it;
}

// Members of a patch that must not reach a cached row. A patch holding nothing else, such as
// {"body_md": "x"}, therefore counts as no change.
bool neverCopied(const std::string &key)
{
    return key == "base_updated_at" || key == "body_md" || key == "detail_md" || key == "completion_at"
           || key == "undo_completion_at";
}

} // namespace

bool insertRow(const Json &row, Json &value, const Placement &placement)
{
    if (!isListOfObjects(value))
        return false;
    // A row whose id is already present is refused, which makes folding the same create twice
    // harmless. A row without an id is not checked against the others and goes in.
    const Json *newID = idOf(row);
    for (const Json &existing : value) {
        if (sameID(idOf(existing), newID))
            return false;
    }
    std::size_t at = 0;
    if (placement.where == Placement::Where::end) {
        at = value.size();
    } else if (placement.where == Placement::Where::after) {
        // If no row has this id, the position stays 0 and the new row goes to the front.
        const Json wanted = str(placement.afterID);
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (sameID(idOf(value[i]), &wanted)) {
                at = i + 1;
                break;
            }
        }
    }
    value.insert(value.begin() + std::ptrdiff_t(at), row);
    return true;
}

std::vector<std::pair<std::string, Json>> patchedMembers(const Json &fields, bool local)
{
    std::vector<std::pair<std::string, Json>> members;
    if (!fields.is_object())
        return members;
    const auto locked = fields.find("locked");
    const bool lockedNow = locked != fields.end() && locked->is_boolean() && locked->get<bool>();
    for (const auto &[key, field] : fields.items()) {
        if (!neverCopied(key))
            members.emplace_back(key, field);
    }
    // Leaves before the time stamp is added, so a patch that copies nothing does not touch
    // updated_at either.
    if (members.empty() && !lockedNow)
        return members;
    if (lockedNow) {
        // Appended after the copied members because patchRow writes in order: on locking, these
        // values win over a snippet sent in the same patch.
        members.emplace_back("snippet", "");
        members.emplace_back("has_attachments", false);
    }
    if (local)
        members.emplace_back("updated_at", nowStamp());
    return members;
}

bool patchRow(Json &object, const Json &fields, bool local)
{
    // An entry without an id is not taken for a real row and stays unpatched.
    if (!object.is_object() || !object.contains("id"))
        return false;
    const auto members = patchedMembers(fields, local);
    for (const auto &[key, value] : members)
        object[key] = value;
    return !members.empty();
}

// Patches the first row with this id. The answer tells whether members were written, not whether
// their values differ from the old ones.
bool patchRow(const Json &id, Json &value, const Json &fields, bool local)
{
    if (!isListOfObjects(value))
        return false;
    for (Json &row : value) {
        if (sameID(idOf(row), &id))
            return patchRow(row, fields, local);
    }
    return false;
}

bool removeRows(const QString &matchingID, Json &value)
{
    if (!isListOfObjects(value))
        return false;
    const std::string wanted = str(matchingID);
    const std::size_t before = value.size();
    Json kept = Json::array();
    for (const Json &row : value) {
        const Json *rid = idOf(row);
        if (!(rid && rid->is_string() && rid->get_ref<const std::string &>() == wanted))
            kept.push_back(row);
    }
    // Equal sizes mean no row matched; the copy is then thrown away and the value keeps its rows.
    if (kept.size() == before)
        return false;
    value = std::move(kept);
    return true;
}

bool removeRowsInList(std::int64_t listID, Json &value)
{
    if (!isListOfObjects(value))
        return false;
    Json kept = Json::array();
    for (const Json &row : value) {
        // Rows with no list_id, or one that is not an integer, are kept.
        const auto list = row.find("list_id");
        if (!(list != row.end() && list->is_number_integer() && list->get<std::int64_t>() == listID))
            kept.push_back(row);
    }
    if (kept.size() == value.size())
        return false;
    value = std::move(kept);
    return true;
}

} // namespace ostrel::OpFold
