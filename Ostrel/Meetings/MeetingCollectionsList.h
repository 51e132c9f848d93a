#pragma once

// The meetings sidebar's list: the fixed collections and the recurring series, whose rows the
// person drags onto each other to order them. A drag carries the order's storage key, so a drop
// after an account change, or from another list, is refused by the order itself.

#include <QtCore/QPersistentModelIndex>
#include <QtWidgets/QListWidget>

#include <functional>
#include <optional>

namespace ostrel {

class MeetingCollectionsList : public QListWidget {
    Q_OBJECT
public:
    // The organizer item id of a series row ("remote:<uuid>" or "local:<key>"); none on other rows.
    static constexpr int kItemRole = Qt::UserRole + 40;

    explicit MeetingCollectionsList(QWidget *parent = nullptr);

    // The storage key of the series order now: it travels with a drag.
    std::function<QString()> orderKey;
    // A series row dropped before or after another one; true when the order took it.
    std::function<bool(const QString &key, const QString &moved, const QString &target, bool after)> dropSeries;

    // The 2-point line where a dragged series would land.
    std::optional<QRect> insertionLine() const;
    // Where a drag at `y` (viewport coordinates) over the row would land: its lower half is after it.
    static bool dropsAfter(const QRect &row, int y) { return row.center().y() <= y; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QListWidgetItem *seriesAt(const QDropEvent *event) const;
    void setInsertion(QListWidgetItem *row, bool after);

    QString m_pressed;
    QPersistentModelIndex m_insertionRow;
    bool m_insertionAfter = false;
};

} // namespace ostrel
