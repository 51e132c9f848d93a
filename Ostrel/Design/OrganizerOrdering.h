#pragma once

// The order of a sidebar's organizer lists (categories, task lists, tags, series): a chosen sort
// or the person's own order, kept per account in the user defaults, with every change undoable.
// Main thread only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class QCollator;
class QUndoStack;

namespace ostrel {

class UserDefaults;

enum class OrganizerSort { custom, alphabetical, created, updated };

// The order of names people read: runs of digits by value (leading zeros not counted), the text
// between them through the collator.
int organizerNameCompare(const QCollator &collator, const QString &a, const QString &b);

namespace OrganizerSorts {
QString stored(OrganizerSort sort);
std::optional<OrganizerSort> fromStored(const QString &value);
QString title(OrganizerSort sort);
inline constexpr OrganizerSort all[] = {OrganizerSort::custom, OrganizerSort::alphabetical, OrganizerSort::created,
                                        OrganizerSort::updated};
} // namespace OrganizerSorts

struct OrganizerItem {
    QString id;
    QString name;
    Date created = Date::distantPast();
    Date updated = Date::distantPast();
    friend bool operator==(const OrganizerItem &, const OrganizerItem &) = default;
};

struct OrganizerOrder {
    OrganizerSort sort = OrganizerSort::alphabetical;
    std::vector<QString> ids;

    std::vector<OrganizerItem> arrange(const std::vector<OrganizerItem> &items) const;
    // Moves `id` before (or after) `target` in the arrangement shown; always ends custom.
    void move(const QString &id, const QString &target, bool after, const std::vector<OrganizerItem> &items);
    QByteArray encoded() const;
    static std::optional<OrganizerOrder> decoded(const QByteArray &json);
    friend bool operator==(const OrganizerOrder &, const OrganizerOrder &) = default;
};

// A row's move command ("Move up" or "Move down") as the menu shows it.
struct OrganizerMoveCommand {
    QString title;
    QString icon;  // the symbol its menu item shows
    bool enabled = false;
    std::function<void()> run;
};

class OrganizerPreferences : public QObject {
    Q_OBJECT
public:
    OrganizerPreferences(UserDefaults &defaults, std::function<std::optional<QString>()> scope,
                         QObject *parent = nullptr);

    // Where the last change came from; its undo goes there. None: changes without undo.
    QUndoStack *undoManager = nullptr;
    int revision() const { return m_revision; }

    QString storageKey(const QString &list) const;
    OrganizerOrder order(const QString &list);
    std::vector<OrganizerItem> orderedItems(const std::vector<OrganizerItem> &items, const QString &list);
    void setOrder(OrganizerSort sort, std::vector<QString> ids, const QString &key, bool registerUndo);
    // A drop: ignored when the account changed since the row captured `expectedKey`.
    void moveDropped(const QString &moved, bool after, const QString &list, const QString &expectedKey, QUndoStack *undo,
                     const QString &target, const std::vector<OrganizerItem> &items);
    // A renamed item keeps its place: `oldID` becomes `newID` in the list's own order, or leaves
    // it when there is none; no undo step.
    void replaceID(const QString &oldID, const std::optional<QString> &newID, const QString &list);
    // The sort menu's choice: keeps the own order, changes only the sort.
    void chooseSort(OrganizerSort sort, const QString &list, const QString &expectedKey, QUndoStack *undo);
    // "Move up" and "Move down" for one row, bound to the arrangement and key of now.
    std::vector<OrganizerMoveCommand> moveCommands(const QString &id, const QString &list,
                                                   const std::vector<OrganizerItem> &items, QUndoStack *undo);

Q_SIGNALS:
    void changed();

private:
    std::optional<OrganizerOrder> storedOrder(const QString &key) const;

    UserDefaults &m_defaults;
    std::function<std::optional<QString>()> m_scope;
    int m_revision = 0;
    std::map<QString, OrganizerOrder> m_values;
    struct Projection {
        OrganizerOrder order;
        std::vector<OrganizerItem> given;
        std::vector<OrganizerItem> arranged;
    };
    std::map<QString, Projection> m_projections;
};

// Where each id's last record sits in an index, kept while the index's revision holds: the
// loaded rows laid over the index then cost a look-up each, not a hash of every indexed record
// (at 10,000 tasks each switch to another list paid that).
template <typename Record>
class IndexedIDs {
public:
    // Every record of the index with the loaded ones laid over it, once per id (the last copy of
    // an id, a loaded one over an indexed one), in no particular order.
    // Builds the look-up again when the index is another one since the last call; true then.
    bool update(const Revised<std::vector<Record>> &indexed)
    {
        const std::vector<Record> &records = indexed.get();
        if (m_built && m_revision == indexed.revision() && m_superseded.size() == records.size())
            return false;
        m_built = true;
        m_revision = indexed.revision();
        m_last.clear();
        m_last.reserve(records.size());
        m_superseded.assign(records.size(), 0);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto [it, inserted] = m_last.try_emplace(records[i].id, i);
            if (!inserted) {
                m_superseded[it->second] = 1;
                it->second = i;
            }
        }
        return true;
    }
    // Each id's last position in the index given to update().
    const std::unordered_map<QString, std::size_t> &lastPositions() const { return m_last; }

    template <typename Fn>
    void forEachMerged(const Revised<std::vector<Record>> &indexed, const std::vector<Record> &visible, Fn &&fn)
    {
        const std::vector<Record> &records = indexed.get();
        update(indexed);
        std::vector<char> skipped = m_superseded;
        std::unordered_map<QString, std::size_t> loaded;
        loaded.reserve(visible.size());
        for (std::size_t i = 0; i < visible.size(); ++i)
            loaded[visible[i].id] = i;
        for (const auto &[id, at] : loaded) {
            if (const auto it = m_last.find(id); it != m_last.end())
                skipped[it->second] = 1;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!skipped[i])
                fn(records[i]);
        }
        for (const auto &[id, at] : loaded)
            fn(visible[at]);
    }

private:
    bool m_built = false;
    std::uint64_t m_revision = 0;
    std::unordered_map<QString, std::size_t> m_last;
    std::vector<char> m_superseded;   // a record of the index whose id comes again later in it
};

// The dates the date sorts need, derived from the content; recomputed only when an input changed:
// the records by their revisions, the lists and categories (a few dozen) by value.
class OrganizerActivityCache {
public:
    struct TaskItems {
        std::vector<OrganizerItem> lists; // one per user list, in the given order
        std::vector<OrganizerItem> tags;  // one per tag of an open task, by id
    };
    // A list dated by its newest task, open or done, a tag by its newest open task; the loaded
    // tasks replace their copies in the index. A change of the loaded tasks or the index costs
    // only the tasks it changed (and a look at each record), not the dates worked out anew.
    const TaskItems &taskItems(const Revised<std::vector<TaskOut>> &indexed, const Revised<std::vector<TaskOut>> &visible,
                               const std::vector<TaskListOut> &lists, const std::optional<QString> &scope);
    // One item per category, dated by its newest note that is not locked, archived or deleted;
    // the loaded notes replace their copies in the index.
    const std::vector<OrganizerItem> &categoryItems(const Revised<std::vector<NoteOut>> &index,
                                                    const Revised<std::vector<NoteOut>> &visible,
                                                    const std::vector<NoteCategoryOut> &categories,
                                                    const std::optional<QString> &scope);
    // How many times the items were worked out again.
    int computations() const { return m_computations; }
    // How many tasks' dates were taken out or put in since the account was last read from scratch.
    std::size_t taskMarksChanged() const { return m_marksChanged; }
    // How many loaded rows were looked up by their id since the account was last read from scratch.
    std::size_t loadedRowsLookedUp() const { return m_rowsLookedUp; }

private:
    // What of a task dates its list and tags.
    struct TaskMark {
        std::int64_t listID = 0;
        std::vector<QString> tags;
        bool done = false;
        Date created, updated;
        friend bool operator==(const TaskMark &, const TaskMark &) = default;
    };
    // Every date of a list's or tag's tasks, counted, so that a task taken out leaves the newest
    // of the others.
    struct Dates {
        std::map<Date, int> created, updated;
        bool empty() const { return created.empty(); }
    };
    // The task's mark from now `task` (none: it is gone).
    void setMark(const QString &id, const TaskOut *task);
    void countMark(const TaskMark &mark, int by);
    // The loaded rows read again from `rows`; the tasks not loaded are the index's `records`.
    void reloadAll(const std::vector<TaskOut> &rows, const std::vector<TaskOut> &records,
                   const std::unordered_map<QString, std::size_t> &last);
    // Only the rows between the ones `before` and `rows` share at their start and end read again;
    // false, with nothing changed, where an id of those rows is loaded twice.
    bool reloadChanged(const std::vector<TaskOut> &rows, const std::vector<TaskOut> &records,
                       const std::unordered_map<QString, std::size_t> &last);
    struct LoadedRow {
        QString id;
        TaskMark mark;
    };
    static LoadedRow loadedRow(const TaskOut &task);

    int m_computations = 0;
    bool m_tasksComputed = false;
    std::optional<QString> m_tasksScope;
    std::uint64_t m_indexedTasks = 0;
    std::uint64_t m_visibleTasks = 0;
    std::vector<TaskListOut> m_lists;
    TaskItems m_taskItems;
    IndexedIDs<TaskOut> m_indexedIDs;
    std::unordered_map<QString, TaskMark> m_marks;     // each task's, its loaded copy over its indexed one
    std::unordered_map<QString, std::size_t> m_loaded; // the loaded tasks' ids, each with its number of rows
    std::optional<std::vector<LoadedRow>> m_loadedRows; // what dated the loaded rows, in their order
    std::size_t m_rowsLookedUp = 0;
    std::unordered_map<std::int64_t, Dates> m_listDates;
    std::map<QString, Dates> m_tagDates;                // ordered by the tag's plain text
    std::size_t m_marksChanged = 0;

    bool m_computed = false;
    std::optional<QString> m_scope;
    std::uint64_t m_index = 0;
    std::uint64_t m_visible = 0;
    std::vector<NoteCategoryOut> m_categories;
    std::vector<OrganizerItem> m_items;
    IndexedIDs<NoteOut> m_indexedNotes;
};

} // namespace ostrel
