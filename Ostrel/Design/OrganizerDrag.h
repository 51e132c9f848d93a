#pragma once

// Rows of the organizer lists (note categories, meeting series) are put in order by dragging one
// onto another row of the same list. The drag carries a small JSON description of the row under a
// type of our own; a row takes only rows of its own list, never itself, and shows an insertion
// line above or below itself while one hovers over it. A drop asks the host to move the item.

#include "Ostrel/Design/FocusGuardedList.h"

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPoint>
#include <QtWidgets/QListWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace ostrel {

inline constexpr auto organizerRowPasteboardType = "com.corvinta.ostrel.organizer-row";

// The dragged row: which organizer (its host's name for it), which list in it, which item.
struct OrganizerRowReference {
    QString scope;
    QString section;
    QString id;

    // One JSON object with exactly these three string members.
    QByteArray encoded() const;
    // None unless the data is a JSON object whose "scope", "section" and "id" are all strings.
    static std::optional<OrganizerRowReference> decoded(const QByteArray &data);
    bool operator==(const OrganizerRowReference &) const = default;
};

// A row's place among its list and its host's move action: called with the dragged item's id and
// true to place it after this row, false before.
struct OrganizerDragConfiguration {
    QString scope;
    QString section;
    QString id;
    QString title;
    std::function<void(const QString &movedID, bool after)> move;
};

bool draggingOffersOrganizerRow(const QMimeData *data);

// A list whose rows are organizer rows. The host says which rows are (`organizerRow`); the list
// starts their drags after 12 points of travel, accepts its own drags of rows of the same scope
// and section and calls the target row's move. Drags of other kinds go to the subclass hooks.
class OrganizerDragList : public FocusGuardedList<QListWidget> {
    Q_OBJECT
public:
    static constexpr qreal kDragThreshold = 12;

    explicit OrganizerDragList(QWidget *parent = nullptr);

    // Rows no wider than the list: a long name is cut at its end instead of widening every row,
    // which would push the section headers' buttons out of sight. Replaces the item delegate.
    void fitRowsToWidth();

    // Widgets of rows (a section's header and its buttons) are made with the rows, after the
    // widgets that follow the list: Tab reaches them right after the list, in row order. Done on
    // its own whenever a row widget is added.
    void orderRowWidgets();

    // None: the row is not dragged and takes no rows.
    std::function<std::optional<OrganizerDragConfiguration>(QListWidgetItem *)> organizerRow;

    // The 2-point line at the top (before) or bottom (after) of the row a dragged row hovers over.
    std::optional<QRect> insertionLine() const;
    // The lower half of a row, its middle included, puts the dragged row after it.
    static bool dropsAfter(const QRect &row, qreal y) { return row.center().y() <= y; }
    // The dragged row when `target` may take it: same scope and section, another id.
    std::optional<OrganizerRowReference> draggedReference(const QMimeData *data, QListWidgetItem *target) const;

protected:
    // Drags that carry no organizer row (notes onto a category, say); ignored unless overridden.
    virtual bool takesOtherDrag(QDragMoveEvent *) { return false; }
    virtual bool dropOther(QDropEvent *) { return false; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions) override {}
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A row drag this list started: one under our type from another program, another window
    // or another list is never taken.
    bool ownRowDrag(const QDropEvent *event) const;
    void beginDrag(const OrganizerDragConfiguration &configuration, const QRect &row, QPoint pressedAt);
    void setInsertion(QListWidgetItem *row, bool after);

    struct Press {
        QString section;
        QString id;
        QPoint at;
        QPoint inRow;
    };
    std::optional<Press> m_down;
    QPersistentModelIndex m_insertionRow;
    bool m_insertionAfter = false;
};

} // namespace ostrel
