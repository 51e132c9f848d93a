#pragma once

// A meeting's action items as a card: open items grouped by the summary's topics, the finished
// ones in a section that folds open, each item on the task row of the task pages (rename, due
// date and priority in its edit strip, subtask indent, the row drag). The card keeps view state
// only: every change goes out through its actions, and it shows whatever tasks it is given next.

#include "Ostrel/Design/RowDragCoordinator.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace ostrel {

class DetailActionButton;
class RowDragHandle;
class RowDropGhostSlot;
class RowTitle;

class MeetingTasksCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const TaskOut &)> onToggle;
        std::function<void(const TaskOut &)> onOpen;
        // Absent: the header has no button to the meeting's tasks.
        std::function<void()> onShowTasks;
        // Every task's id, in the new order.
        std::function<void(const QStringList &)> onReorder;
        // One wire key and its value.
        std::function<void(const TaskOut &, const OpFields &)> onPatch;
        std::function<void(const TaskOut &)> onDelete;
        // A rename ended with Return: the focus goes on to the entry row under the card.
        std::function<void()> focusEntry;
        std::function<Date()> now;
    };

    // One section's topic groups, with the rows that can be dragged in each.
    struct Group {
        std::optional<QString> topic;
        std::vector<VisibleRow> rows;
        std::vector<QString> candidates;   // the section's roots among the rows, in list order
        bool draggable(const QString &taskID) const;
    };
    static std::vector<Group> sectionGroups(const std::vector<VisibleRow> &rows, const std::vector<QString> &roots,
                                            const std::vector<TaskOut> &tasks, const std::optional<QString> &notes);

    // The patch bodies: the title as handed over, the due date in UTC to the second (or null), the
    // priority's number.
    static OpFields titlePatch(const QString &title);
    static OpFields duePatch(const std::optional<Date> &due);
    static OpFields priorityPatch(TaskPriority priority);

    explicit MeetingTasksCard(Actions actions, QWidget *parent = nullptr);
    ~MeetingTasksCard() override;

    void setTasks(std::vector<TaskOut> tasks, std::optional<QString> notes);
    // The host's entry row and its error line, placed last in the card.
    void setEntry(QWidget *entry, QWidget *error);
    // Another meeting: folded, no strip open, no drag.
    void resetState();

    const std::optional<QString> &editingID() const { return m_editingID; }
    void setEditingID(const std::optional<QString> &id);
    bool showsCompleted() const { return m_showCompleted; }
    RowDragCoordinator &coordinator() const { return *m_drag; }
    QWidget *row(const QString &taskID) const;
    RowDragHandle *handle(const QString &taskID) const;
    RowTitle *title(const QString &taskID) const;
    // The ids of the rows shown in order, a topic heading as "# " and its title.
    QStringList shownRows(bool completed) const;
    // The row's context menu, as a right click opens it.
    void fillRowMenu(QMenu *menu, const QString &taskID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void paintDoneMark();
    void renderSection(QVBoxLayout *into, const std::vector<VisibleRow> &rows, const std::vector<QString> &roots);
    QWidget *makeRow(const VisibleRow &row, const Group &group, QWidget *parent);
    QWidget *makeStrip(const TaskOut &task, QWidget *parent);
    const TaskOut *task(const QString &id) const;
    std::optional<TaskOut> taskCopy(const QString &id) const;
    void beginDrag(const QString &taskID, const Group &group, const RowDragAnchor &anchor);
    void endDrag();
    void placeRows();
    void openDuePicker(const QString &taskID, QWidget *anchor);
    void openPriorityPicker(const QString &taskID, QWidget *anchor);
    bool titleEditing() const;

    Actions m_actions;
    std::vector<TaskOut> m_tasks;
    std::optional<QString> m_notes;
    std::optional<QString> m_editingID;
    bool m_showCompleted = false;
    bool m_renderPending = false;
    RowDragCoordinator *m_drag = nullptr;
    QWidget *m_space = nullptr;   // the rows' drag space
    QLabel *m_count = nullptr;
    QLabel *m_doneMark = nullptr;
    DetailActionButton *m_openTasks = nullptr;
    QLabel *m_none = nullptr;
    QWidget *m_open = nullptr;
    QToolButton *m_completedToggle = nullptr;
    QWidget *m_completed = nullptr;
    QVBoxLayout *m_entrySlot = nullptr;
    RowDropGhostSlot *m_ghost = nullptr;
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, QPointer<QWidget>> m_strips;
    QHash<QString, QPointer<RowDragHandle>> m_handles;
    QHash<QString, QPointer<RowTitle>> m_titles;
    // Where the rows stood when a drag began; they are drawn at these plus their offsets.
    QHash<QString, int> m_restingY;
};

} // namespace ostrel
