#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <optional>
#include <vector>
#include <QtWidgets/QStyledItemDelegate>

namespace ostrel {

// Draws a task row: the row pill, the check box and title indented 22 points per level, the
// metadata line (with the repeat mark) in the muted colour, the info button (priority flag and
// attachment clip) at the trailing end and the separator; section headers as small bold labels. A click on the check box toggles it.
class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        headerRole = Qt::UserRole + 60,   // bool: a section header, drawn as a label
        rowTitleRole,
        metaRole,       // QStringList: the second line's entries
        rowDepthRole,
        doneRole,
        overdueRole,
        priorityRole,   // the stored priority: 1 to 3 draw a filled flag, 4 or more an outline one
        repeatEntryRole,   // int: the entry drawn after a repeat symbol, -1 for none
        separatorRole,
        dueEntryRole,      // int: the entry red while overdue, -1 for none
        headerExpandedRole,   // bool: a section header whose rows show; its chevron points down
        headerMeetingRole,    // int: a meeting group's header: 1 without a meeting, 2 with one to open
        subtasksShownRole,    // bool, or unset without foldable subtasks: the row's disclosure chevron
        headerAccessoryRole,  // QSize: a widget the page lays over the header's trailing end
        attachmentRole,       // bool: the notes carry an attachment; a paperclip joins the flag
        draggableRole,        // bool: the row reorders by dragging; its grip shows while hovered
    };

    // The view's property naming the row under the pointer (-1 or unset for none): the row above
    // it draws no separator.
    static constexpr const char *kHoveredRowProperty = "ostrelHoveredRow";

    using QStyledItemDelegate::QStyledItemDelegate;

    // A subtask's indent per level of depth.
    static constexpr double indentPerLevel() { return 22; }

    // While set, task rows are drawn as dragged: on the text background from their indent on (the
    // rows they pass over do not show through) and without their separator.
    void setPaintsDragged(bool dragged) { m_paintsDragged = dragged; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How a section's header is lettered: a meeting's title in the label colour on up to two
    // lines, the overdue count in red, the completed header muted.
    struct HeaderLook {
        double pointSize = 0;
        QFont::Weight weight = QFont::Medium;
        QColor color;
        int lines = 1;
        double minimumLineHeight = 0;   // the title's line box is at least this tall
    };
    static HeaderLook headerLook(const QModelIndex &index, const Appearance &appearance);
    // The title's height within a header `width` wide.
    static double headerTextHeight(const QModelIndex &index, const HeaderLook &look, double width);
    // The title's lines as a header `rowWidth` wide draws them.
    static QStringList headerTitleLines(const QModelIndex &index, double rowWidth);
    // The width a header's trailing widget may take in a header `rowWidth` wide while the title
    // keeps its whole first line.
    static double headerAccessoryRoom(const QModelIndex &index, double rowWidth);

    // What the info button at a task row's trailing end shows: the priority flag (a priority of 1
    // or more) and the attachment clip. Without either there is no button.
    struct InfoMarks {
        bool flag = false;
        bool attachment = false;
        bool any() const { return flag || attachment; }
    };
    static InfoMarks infoMarks(const QModelIndex &index);
    // Where the row's check box and title sit within the row's rectangle.
    static QRectF checkboxRect(const QRectF &row, int depth);
    // The first line of the title; a longer title wraps below it.
    static QRectF titleRect(const QRectF &row, int depth, InfoMarks info);
    // The info button beside the title's first line; empty without marks.
    static QRectF infoRect(const QRectF &row, int depth, InfoMarks info);
    // Its flag and clip within it.
    static QRectF flagRect(const QRectF &row, int depth, InfoMarks info);
    static QRectF attachmentRect(const QRectF &row, int depth, InfoMarks info);
    // A title's height when it wraps at `width`; an empty one is one line.
    static double titleTextHeight(const QString &text, double width);
    // Where the entries of a row's second line sit in a text column `width` wide, from the line's
    // top left: a flow 8 apart with lines 4 apart, so entries that do not fit go on a new line;
    // an entry wider than the column has a line of its own. The repeat entry's width includes
    // its symbol.
    static std::vector<QRectF> metadataEntryRects(const QStringList &entries, int repeatEntry, double width);
    // The second line's letters: the metadata text style.
    static QFont metadataFont();
    // The "Open meeting" button at the trailing end of a meeting group's header.
    static QRectF openMeetingRect(const QRectF &row);
    // Where a header's trailing widget of `size` sits: at the trailing inset, centred on the
    // header's line box (which is at least as tall as the widget).
    static QRectF headerAccessoryRect(const QRectF &row, const QSizeF &size);
    // The disclosure chevron of a row with subtasks: 20 by 20, just before the check box.
    // The reorder grip's box at the row's top leading corner, past the subtask indent.
    static QRectF gripRect(const QRectF &row, int depth);
    static QRectF disclosureRect(const QRectF &row, int depth);
    // The outline of a row a dragged task would be nested under: the row's pill.
    static QRectF dropOutlineRect(const QRectF &row, int depth);

    // Painting a row off the screen (a leaving row's look): its title is drawn though an editor is
    // over it, as the row will show once the editor goes.
    void setDrawsEditedTitles(bool draws) { m_drawsEditedTitles = draws; }

protected:
    // The height of the title being edited in the row, for a title `width` wide; none while
    // the row's title is not edited.
    virtual std::optional<int> editedTitleHeight(const QModelIndex &, int) const { return std::nullopt; }

private:
    double titleHeight(const QModelIndex &index, double width) const;

    bool m_paintsDragged = false;
    bool m_drawsEditedTitles = false;
};

} // namespace ostrel
