#pragma once

#include <QtWidgets/QStyledItemDelegate>

#include <functional>

namespace ostrel {

struct Appearance;

// Draws a navigation sidebar's row in the organizer look: the symbol (navigation weight), the
// title (medium, semibold when selected, label colour at 85 % otherwise) and a muted count at the
// trailing end, inside the row pill; section headings as small muted labels. Rows fill the
// list's width and never scroll sideways.
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        symbolRole = Qt::UserRole + 80,   // symbol name; without one the item's icon, if any
        symbolColorRole,                  // QColor; none: the neutral tone
        titleRole,                        // without one the item's text
        countRole,                        // QString shown at the trailing end
        headingRole,                      // bool: a section heading
        tintRole,                         // int Tint: a symbol colour resolved per appearance
        listColorRole,                    // QString: a task list's colour text, adjusted per appearance; empty: the accent
        titleLinesRole,                   // int: lines the title may wrap onto; none: one
        editorRole,                       // bool: a field over the row; only the row pill is drawn
        dropTargetedRole,                 // bool: what is dragged over the row would be taken by it
        dropHighlightRole,                // double 0-1: how much of the drop look is drawn; none: all of it while targeted
        belowTitleRole,                   // int: points kept under the title line for a widget the owner lays there
        countBadgeRole,                   // bool: the count is a badge: caption type, contrast foreground, digits of one width
    };
    // The sidebars' symbol colours that depend on the appearance.
    enum class Tint { neutral, allNotesBlue, todayYellow, noteIndicator, faint };
    static QColor tint(Tint tint, const Appearance &appearance);

    using QStyledItemDelegate::QStyledItemDelegate;

    // The owner's finishing of a row's title field (its placeholder, its name, what typing does).
    std::function<void(QWidget *editor, const QModelIndex &index)> prepareTitleEditor;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A title editor over the title; a widget the list set on a row (a header's buttons) over the whole row.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QRectF titleRect(const QRectF &row, bool hasSymbol, double countWidth);
    // The part of the row the symbol, title and count are laid in: all of it less what is kept
    // below the title.
    static QRectF titleBand(const QRectF &row, const QModelIndex &index);
    // How wide the row's count is drawn.
    static double countWidth(const QModelIndex &index);
    // The row's content inside its bounds: symbol, title and count.
    static QMarginsF contentPadding();
    // The colour the row's symbol is drawn in.
    static QColor symbolColor(const QModelIndex &index, const Appearance &appearance, bool selected);
    // The title broken onto at most `limit` lines of `width`, the last one elided.
    static QStringList titleLines(const QString &title, const QFont &font, double width, int limit);
};

} // namespace ostrel
