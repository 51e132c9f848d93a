#pragma once

// The task column's rows. A press on a row that moves 12 points drags it inside the list: the
// page's row-drag coordinator takes the rows' frames, every pointer move and gives the drop slot,
// the other rows' shifts and the gap where the row would land; released over the list the row
// lands there, over a sidebar list or Today it goes there, and Escape gives the drag up. Pulled
// out past the row's leading edge, the drag becomes a system drag of a private type that the
// sidebar takes (and the list itself, where the coordinator shows a slot). Beside the week the
// rows leave only as a system drag, which the calendar takes.

#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/RowDragCoordinator.h"
#include "Ostrel/Tasks/TasksPageModel.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QListWidget>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class RowDropGhostSlot;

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
    // The sidebar as a drop area: its rectangle on the screen, and the entry (a list's id, or
    // Today's key) at a point of the screen.
    std::function<std::optional<QRect>()> sidebarBounds;
    std::function<std::optional<std::int64_t>(QPoint)> sidebarTargetAt;
    // Beside the week a drag leaves the list at once as a system drag (the calendar takes it).
    std::function<bool()> leavesAsSystemDrag;
    // A plain press on a row's title opens its task at once; the release of that click (no drag)
    // then edits the title in place, the insertion point under the click.
    std::function<void(const QString &taskID)> onTitlePressed;

    RowDragCoordinator &rowDrag() { return m_drag; }
    // Rows rearranged by a command: holdPlaces(), before the rows change, takes where each row is
    // drawn and the look of those in sight; rearrange(), after the change, draws each row from its
    // old place to its new one along the timing, a row that left fading out where it was and a
    // row that came fading in where it lands. At once with motion reduced or the list hidden.
    // `staying` names the rows the change keeps (by identity): only the others' looks are kept.
    void holdPlaces(const QSet<QString> &staying);
    void rearrange(const Motion::Timing &timing);
    // The running rearrangement: a test steps it through its time.
    QVariantAnimation &rearrangement() { return *m_motion; }
    bool rearranging() const { return m_motion->state() != QAbstractAnimation::Stopped; }
    // Where a row is drawn now, in the viewport: its place, or on its way there.
    QRect drawnRect(const QModelIndex &index) const;
    // The opacity a row is drawn at now: below 1 while it fades in.
    double rowOpacity(const QModelIndex &index) const;
    // The rows that left, drawn where they were while they fade out.
    struct LeavingRow {
        QString key;
        QRect rect;   // in the viewport
        double opacity = 1;
    };
    std::vector<LeavingRow> leavingRows() const;

    // A drop area outside the list tells the running system drag where the pointer is (none once
    // it has left the area): the drag follows it as it does over the list.
    void followSystemDrag(std::optional<QPoint> global);
    // The task whose system drag runs.
    const std::optional<QString> &systemDragTaskID() const { return m_systemDragTaskID; }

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
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
    void hideEvent(QHideEvent *event) override;

private:
    // One pointer report of a row drag: the translation from the press, and where the pointer is
    // when that is known (on the screen, in the list's content).
    struct Pointer {
        QPointF translation;
        std::optional<QPointF> screen;
        std::optional<double> contentY;
        // During the system drag: over the list (true) or over the sidebar (false).
        std::optional<bool> overList;
    };
    struct Press {
        QPoint at;         // in the viewport
        QPointF global;
        QString taskID;
        double grabOffset = 0;   // from the row's top edge
        bool onTitle = false;
    };

    QListWidgetItem *taskItem(const QString &taskID) const;
    bool overTitle(const QListWidgetItem *item, const QPointF &at) const;
    bool overCheckbox(const QListWidgetItem *item, const QPointF &at) const;
    void editTitleAt(const QString &taskID, const QPoint &at);
    // Every open row's frame in the content (not done rows: nothing lands beside them).
    void recordFrames();
    bool beginRowDrag(const Press &press);
    void updateRowDrag(const Pointer &pointer);
    void endRowDrag();
    void cancelRowDrag();
    // The coordinator's slot taken: the move runs once the drag is over.
    void commitRowDrag();
    bool startSystemDrag(const Pointer &pointer);
    bool systemDropAcceptable() const;
    Pointer pointerAt(QPointF viewportPos, QPointF global) const;
    bool contains(const std::optional<QRect> &area, const QPointF &screen) const;
    bool showingToday() const;
    // The press that began a drag marked its row, but a drag opens no task.
    void markOpenTask();
    void placeGhost();
    void paintDragged();
    void paintRearranging();
    // Paints one row through its delegate into the rectangle.
    void paintRow(QPainter &painter, int row, const QRect &rect, bool ringed) const;
    // The look a row that leaves fades out with.
    QImage leavingLook(int row, const QSize &size, double dpr);
    static QString motionKey(const QListWidgetItem *item);
    // How far a header (no part in the drag) is drawn from its place during a drag.
    double headerDragOffset(const QListWidgetItem *item) const;
    double rearrangeProgress() const;
    // Held near the list's top or bottom edge, a drag scrolls the list on, so that rows out of
    // sight can be reached; the pointer's place in the content follows the scroll.
    void followEdge(QPointF viewportPos, QPointF global, std::optional<bool> overList);
    void scrollTowardEdge();
    void stopEdgeScroll();
    double edgeStep(double viewportY) const;
    QImage liftShadow(const QSize &size, const QRect &body, double dpr) const;
    static constexpr int kLiftShadowRadius = 6;

    TasksPageModel *m_model;
    RowDragCoordinator m_drag;
    RowDropGhostSlot *m_ghost = nullptr;
    bool m_keepingLayout = false;
    std::optional<Press> m_press;
    bool m_rowDragging = false;
    bool m_pressOnBox = false;
    QString m_boxPressTaskID;
    // Escape let go of the press (or gave its drag up): moves and the release until the button is
    // up do nothing.
    bool m_pressCancelled = false;
    // A plain press on a row's padding is a click only once released over that row: the row is
    // picked then, and a press that ends as no click gives the current row back.
    QPersistentModelIndex m_paddingPress;
    QPersistentModelIndex m_currentBeforePress;
    void endPaddingPress(bool clicked);
    std::optional<QPointF> m_screenLocation;
    std::optional<QString> m_systemDragTaskID;
    struct EdgePointer {
        QPointF viewportPos;
        QPointF global;
        std::optional<bool> overList;
    };
    std::optional<EdgePointer> m_edgePointer;
    // A rearrangement: the rows' old places in the content and the looks of the rows in sight,
    // then how far each row starts from its new place, the rows that left and those that came.
    struct HeldRow {
        QRect rect;
        QImage look;
    };
    QHash<QString, HeldRow> m_held;
    bool m_holding = false;
    // Where a drop left the dragged rows drawn, for the hold that follows it.
    QHash<QString, QPoint> m_droppedOffsets;
    QHash<QString, QPoint> m_startOffsets;
    struct Left {
        QString key;
        QRect rect;   // in the content
        QImage look;
    };
    std::vector<Left> m_left;
    QSet<QString> m_entering;
    QVariantAnimation *m_motion = nullptr;
    QTimer *m_edgeScroll = nullptr;
    mutable QImage m_liftShadow;
    mutable QString m_liftShadowKey;
};

} // namespace ostrel
