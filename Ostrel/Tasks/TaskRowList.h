#pragma once

// The task column's rows. A row leaves the list as a move-only drag of a private type and may be
// dropped on another row of the list (above, below or nested under it); while it is dragged the
// rows make room where it would land. The drag's state lives in the page model.

#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Tasks/TaskRowRoom.h"
#include "Ostrel/Tasks/TasksPageModel.h"

#include <QtWidgets/QListWidget>

#include <functional>
#include <optional>
#include <utility>

namespace ostrel {

class TaskRowList : public FocusGuardedList<QListWidget> {
public:
    TaskRowList(TasksPageModel *model, QWidget *parent);

    // The drag's type. The payload names the task for other programs' sake only: a target
    // learns which task moves from the page's drag state.
    static const QString &dragType();

    // Refills one item. The list lays every row out again on any change of an item's data; when
    // the item keeps its size, it is only repainted.
    void refreshItem(QListWidgetItem *item, const std::function<void()> &fill);

    // Run after each layout of the rows (a resize, rows come or go): widgets laid over rows move.
    std::function<void()> onRowsLaidOut;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void startDrag(Qt::DropActions actions) override;
    void updateGeometries() override;

private:
    using DropPlace = std::pair<QString, TasksPageModel::RowDropPlace>;
    // A row of this list dragged onto another of its rows: where it would land, or none.
    std::optional<DropPlace> dropPlace(const QDropEvent *event) const;
    void showDropPlace(const std::optional<DropPlace> &place);
    std::optional<TaskRowRoom> roomFor(const std::optional<DropPlace> &place) const;
    void paintWithRoom(const TaskRowRoom &room);

    TasksPageModel *m_model;
    bool m_keepingLayout = false;
    std::optional<QPointF> m_pressAt;
    std::optional<DropPlace> m_dropPlace;
    std::optional<TaskRowRoom> m_room;
};

} // namespace ostrel
