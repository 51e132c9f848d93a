#pragma once

// The tasks page's row moves, a part of its model: the row being dragged and the sidebar entry
// under it, a row dropped on Today or a list, nesting a row under the one above or taking it out
// of its parent, and a row dropped on another row of the list (a move in the tree of a task list,
// or a new manual order of Today or of one meeting group). It plans each move from the rows as
// shown (which the page gives through the context), arranges the read rows and sends the move
// through the commands. Main thread only.

#include "Ostrel/Design/RowDragPlan.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

class TaskCommandModel;
class TaskReadModel;
struct VisibleRow;
enum class TaskListSort;

class TaskRowMoves : public QObject {
    Q_OBJECT
public:
    // Where a row dropped on another row goes: above it, below it, or below and nested as its
    // first child.
    enum class RowDropPlace { before, after, inside };
    // The sidebar's Today as a drop target, beside the lists' ids.
    static constexpr std::int64_t kTodayDropTarget = -1;

    // What the moves read of the page and do to it.
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        std::function<bool()> searching;
        // A filter (the page's or the list's own) narrows the rows.
        std::function<bool()> filtered;
        std::function<std::optional<TaskListOut>()> selectedList;
        std::function<QString()> sortRaw;
        std::function<void(TaskListSort)> setSort;
        // The selection's tasks in their order: the read rows themselves where the page shows
        // them, else `storage`.
        std::function<const std::vector<TaskOut> &(std::vector<TaskOut> &storage)> listTasks;
        // Today's rows in order: the captured ones, the main ones, the overdue ones.
        std::function<std::vector<TaskOut>()> todayOrder;
        // The rows of one meeting group of the meetings list.
        std::function<std::vector<VisibleRow>(const QString &groupID)> meetingGroupRows;
        std::function<bool(const TaskOut &)> dueBeforeTomorrow;
        // The task is shown in Today's overdue section, whatever its place in Today's order.
        std::function<bool(const TaskOut &)> overdue;
        // A move's marks on the page: a new parent unfolds, Today's captured rows join its order,
        // a row nested or taken out keeps the focus.
        std::function<void(const QString &parentID)> unfold;
        std::function<void()> forgetCaptured;
        std::function<void(const QString &taskID)> focusMoved;
        // The parents whose children are folded away.
        std::function<QSet<QString>()> collapsed;
    };

    // What a row drag of a task may do, from the rows as shown: the rows it may take the place
    // of, their open children, what moves with it, the folded parents and whether it may nest.
    struct RowDragStart {
        std::vector<QString> candidates;
        std::map<QString, std::vector<QString>> children;
        std::set<QString> subtree;
        std::set<QString> collapsed;
        bool nesting = false;
    };

    TaskRowMoves(TaskReadModel &reads, TaskCommandModel &commands, Context context);

    // The task whose row is being dragged out of the list, and the sidebar entry under the
    // pointer (a list id, or kTodayDropTarget), which shows itself as the drop's target.
    const std::optional<QString> &draggedTaskID() const { return m_draggedTaskID; }
    void setDraggedTaskID(const std::optional<QString> &id);
    const std::optional<std::int64_t> &dropListID() const { return m_dropListID; }
    void setDropListID(const std::optional<std::int64_t> &target);
    // Forgets the drag without a change told (the selection or the sort moved under it).
    void endDrag();
    // Whether the dragged task may be dropped on the sidebar entry, and the drop itself: Today
    // plans it for today, a list moves it there. Both end the drag state.
    bool canDropTask(std::int64_t target) const;
    bool acceptTaskDrop(std::int64_t target);

    void moveTask(const QString &taskID, const std::optional<QString> &parentID, int index, bool fromDrop);
    // Whether a row may be nested under the open task above it, or taken out of its parent:
    // never on Today, while searching, or under a sort other than the manual one.
    bool canIndentTask(const QString &taskID) const;
    bool canOutdentTask(const QString &taskID) const;
    void indentTask(const QString &taskID);
    void outdentTask(const QString &taskID);
    // Only a task list or Today without search or filter takes rows dropped on rows.
    bool acceptsRowDrops() const;
    bool dropTaskOnRow(const QString &taskID, const QString &targetID, RowDropPlace place);
    // None while searching, for a completed task, or for a row that is not a meeting group's own.
    std::optional<RowDragStart> rowDragStart(const QString &taskID) const;
    // A row let go over the list at a drag's slot: a meeting group's or Today's new order, or a
    // new place in the list's tree; anywhere else nothing moves.
    void dropRow(const QString &taskID, const RowDropSlot &slot);
    // The manual order of Today, and of the top-level rows of one meeting group in the meetings
    // list: the task takes `index` among the others (clamped), then one reorder and "Task moved".
    void moveTodayTask(const QString &taskID, int index);
    void moveMeetingTask(const QString &taskID, int index);
    // The ids of the top-level rows of the task's meeting group, in display order.
    std::vector<QString> meetingGroupRootIDs(const TaskOut &task) const;

Q_SIGNALS:
    void changed();

private:
    // Whether rows may be nested or taken out of their parents at all.
    bool nestingAllowed() const;
    // A manual move under another sort makes the sort manual (not in the meetings list).
    void sortManually();

    TaskReadModel &m_reads;
    TaskCommandModel &m_commands;
    Context m_context;
    std::optional<QString> m_draggedTaskID;
    std::optional<std::int64_t> m_dropListID;
};

} // namespace ostrel
