#pragma once

// Lays one op over the parsed JSON of one read-cache entry, so that what a page reads already
// holds the user's pending edits: over every fresh answer of the service (local = false) and
// into the cached entries when the change is made (local = true). Stateless; main thread.

#include "OstrelKit/Sync/OpFoldStore.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include "OstrelKit/Base/JsonRows.h"

#include <optional>
#include <utility>
#include <vector>

namespace ostrel::OpFold {

using Json = nlohmann::ordered_json;

inline constexpr const char *kNotes = "notes";
inline constexpr const char *kNote = "note";
inline constexpr const char *kTasks = "tasks";
inline constexpr const char *kTaskLists = "task-lists";
inline constexpr const char *kNoteCategories = "note-categories";
inline constexpr const char *kVocabulary = "vocabulary";
inline constexpr const char *kMeetings = "meetings";
inline constexpr const char *kMeetingContent = "meeting-content";
inline constexpr const char *kPreparation = "preparation";

// True when the value changed; the value is left as it was otherwise.
bool fold(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store);
// The cached entries (kind name, key) the op can change, in the order they must be folded.
std::vector<std::pair<QString, QString>> targets(const SyncOp &op, const OpFoldStore &store);

// --- shared routines ---
std::optional<std::size_t> rowIndex(const QString &id, const Json &rows);
// Removes the rows with that id (a string or an integer); with cascade also their subtasks.
bool removeRows(const Json &id, Json &value, bool cascade);
std::optional<QDateTime> parseDate(const Json &value);
QDateTime startOfTomorrow();
// Now, as the fold writes time stamps: UTC, whole seconds, "Z".
std::string nowStamp();

// --- row operations ---
bool sameID(const Json *a, const Json *b);
struct Placement {
    enum class Where { front, end, after } where = Where::front;
    QString afterID;
    static Placement front() { return {}; }
    static Placement end() { return {Where::end, {}}; }
    static Placement after(const QString &id) { return {Where::after, id}; }
};
bool insertRow(const Json &row, Json &value, const Placement &placement);
bool patchRow(Json &object, const Json &fields, bool local);
bool patchRow(const Json &id, Json &value, const Json &fields, bool local);
bool removeRows(const QString &matchingID, Json &value);
bool removeRowsInList(std::int64_t listID, Json &value);

// --- tasks and task lists ---
// The cached form of a task being created, from its wire fields; never fails.
Json applyTaskFields(const Json &fields, const QString &id);
bool isDueByToday(const Json &fields);
// Whether a created task shows in the cached task list `key`, and where it goes in it.
bool createdTaskBelongs(const Json &fields, const QString &key);
Placement createdTaskPlacement(const Json &fields);
// Whether a patch moves the task out of the cached task list `key` (a list id).
bool patchedTaskLeavesList(const Json &fields, const QString &key);
Json taskListRow(std::int64_t id, const QString &name, const QString &icon, const std::optional<QString> &color);
bool adjustOpenCount(std::optional<std::int64_t> listID, std::int64_t delta, Json &value);
std::optional<Json> cachedTask(const QString &id, const OpFoldStore &store);
bool adjustOpenCounts(const QString &taskID, const Json &change, Json &value, const OpFoldStore &store);

// --- notes, categories, meetings, preparation, vocabulary ---
Json noteStub(const QString &id);
bool insertCachedNote(const QString &id, Json &value, const OpFoldStore &store);
Json categoryRow(const QString &id, const QString &name);
Json applyCategoryOp(const SyncOp &op, Json note);
std::optional<Json> cachedNote(const QString &id, const OpFoldStore &store);
bool foldCategoryOp(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local,
                    const OpFoldStore &store);
Json vocabRow(const QString &id, const Json &fields);

// Parsed fields of an op: an empty object for anything that is not a JSON object.
Json fieldsObject(const QByteArray &fields);

// The fold of `ops` over the cached task list `key` (kind "tasks") that parses only the rows
// the ops name, for long lists; the same answer as folding the parsed list op by op. nullopt
// when the list or an op needs the whole list parsed (the caller folds that way then).
std::optional<QByteArray> foldTaskRows(const QByteArray &json, const QString &key,
                                       const std::vector<const std::vector<SyncOp> *> &ops);
// Drops what the task list fold keeps of the ops it has met (their parsed fields and rows), as on
// signing out: none of it outlives the queue it came from.
void forgetPreparedOps();

namespace detail {
bool foldTasks(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store);
bool foldNotes(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store);
bool foldMeetingsAndVocabulary(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local);
} // namespace detail

} // namespace ostrel::OpFold
