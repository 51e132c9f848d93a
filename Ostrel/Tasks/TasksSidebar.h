#pragma once

// The tasks page's sidebar: Today, the person's lists and the tags, as the page spec's rows. It
// picks, renames (in fields over the rows), orders, edits and deletes lists and tags through the
// page model, takes the task column's rows dropped on Today or a list, and asks its page to
// render again when it changed something the page shows.

#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Tasks/TasksPageSpec.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

class QMenu;
class QUndoStack;

namespace ostrel {

class OrganizerPreferences;
class OrganizerRowRename;
class SessionScrollMarker;
class TasksPageModel;
class UserDefaults;

class TasksSidebar : public OrganizerDragList {
    Q_OBJECT
public:
    // Without defaults the lists and tags keep the service's order and cannot be dragged.
    TasksSidebar(TasksPageModel *model, UserDefaults *defaults, QWidget *parent);

    // The person's order of the lists and tags; none without defaults.
    OrganizerPreferences *organizer() const { return m_organizer; }
    // Where the order's moves and sorts are undone.
    void setUndoStack(QUndoStack *undo) { m_undo = undo; }
    // The task column whose rows may be dropped here.
    void setTaskRows(const QWidget *rows) { m_taskRows = rows; }
    // During the system drag of a task row, the pointer over the sidebar (on the screen), and
    // none once it leaves: the row's drag follows it.
    std::function<void(std::optional<QPoint> global)> onTaskDragPointer;
    // A dragged row's targets: the entries' area on the screen (none while hidden), and Today or
    // the list at a point of the screen.
    std::optional<QRect> dropBounds() const;
    std::optional<std::int64_t> dropTargetAtScreen(const QPoint &global) const;

    // Shows the rows; rebuilt only when they changed, kept in place under an open rename field.
    void render(const std::vector<TasksSidebarRow> &rows);
    // Puts back the remembered scroll place once the rows are shown.
    void updateScroll();
    // The tags in the order the sidebar shows them.
    QStringList tags() const;
    // The message of a failed tag deletion, until another row is picked.
    const std::optional<QString> &tagError() const { return m_tagError; }
    // A row's context menu: move up and down, rename, edit, delete; false for a row without one.
    bool fillMenu(QMenu *menu, QListWidgetItem *item);

Q_SIGNALS:
    // Something the page shows changed here (a rename, an order, an error): render again.
    void renderRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate(QListWidgetItem *item);
    void showMenu(const QPoint &at);
    // Rename mode of the rows the model names: their fields shown over them, and the rows'
    // states kept up to date in place while any field is open.
    void renderRenames();
    // The row a dragged task would drop on takes the row card's drop look, easing in and out.
    void showDropTargets();
    void refreshRowsInPlace();
    QListWidgetItem *sidebarItem(const QString &objectName) const;
    void startRowRename(QListWidgetItem *item);
    static QCoro::Task<> renameListRow(QPointer<TasksSidebar> self, std::int64_t id, QString name);
    static QCoro::Task<> renameTagRow(QPointer<TasksSidebar> self, QString from, QString to);
    void confirmDeleteList(std::int64_t listID);
    void confirmDeleteTag(const QString &tag);
    void showTagError(const std::exception_ptr &error);
    // Today or the list under a point of the viewport, as a drop's target.
    std::optional<std::int64_t> dropTarget(const QPoint &at) const;
    // A drag of a task row over the viewport.
    bool taskDragEvent(QEvent *event);

    TasksPageModel *m_model;
    OrganizerPreferences *m_organizer = nullptr;
    QUndoStack *m_undo = nullptr;
    const QWidget *m_taskRows = nullptr;
    SessionScrollMarker *m_scroll = nullptr;
    std::vector<TasksSidebarRow> m_shown;
    // The rows in rename mode, by their objectName.
    QHash<QString, QPointer<OrganizerRowRename>> m_renames;
    // By the row's object name: the rows are made anew by a redraw, the fade goes on.
    QHash<QString, QPointer<class MotionProgress>> m_dropFades;
    // A key press is under way: the row it makes current is chosen.
    bool m_keyChoosing = false;
    std::optional<QString> m_tagError;
};

} // namespace ostrel
