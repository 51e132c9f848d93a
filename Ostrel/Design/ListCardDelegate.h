#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QFontMetricsF>
#include <QtGui/QRegion>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>
#include <vector>

namespace ostrel {

// Draws a row of the notes or meetings list as its uniform card: the title (semibold, one to three
// lines) with its marks at the trailing end, the preview in the lines the title leaves, and the
// footer, inside the list-row pill; group headings ("Pinned", a day) as small labels. Every text is
// cut with an ellipsis; rows are as wide as the list, so it never scrolls sideways.
class ListCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        titleRole = Qt::UserRole + 40,
        previewRole,      // QString; empty: none
        footerRole,       // the date text
        backlinksRole,    // int
        lockRole,         // QVariant(): none; bool: open while unlocked
        attachmentRole,   // bool
        denseRole,        // bool
        headingRole,      // QString: the row is a group heading
        unreadRole,       // bool: the accent dot of unread notes
        progressRole,     // bool: a spinner, for work under way
        warningRole,      // bool: the red warning of a failed item
        compactRole,      // bool: a row under a day heading, drawn as the two-line timeline text:
                          // the title beside its time, then the duration and the marks
        timeRole,         // QString: a compact row's time, beside the title
        durationRole,     // QString: a compact row's duration; empty: none
        dayHeadingRole,   // QString: the row is a timeline's day heading
        pinRole,          // bool: the pin mark in front of the footer (of a heading: in front of it)
        dividerRole,      // bool: the separator rule under the row, inset like the row chrome's
        // A meeting card's details line, drawn in place of the footer text when the date is set:
        detailsDateRole,        // QString: the start, after the calendar symbol
        detailsNotesRole,       // bool: the notes symbol
        detailsTranscriptRole,  // bool: the transcript symbol
        detailsMatchRole,       // QString: a search hit's time, in the accent colour; empty: none
        detailsDurationRole,    // QString: how long the meeting lasted; empty: none
        titleSymbolRole,        // QString: a symbol in front of a card's title; empty: none
        listHeadingRole,        // QString: the row is a plain list's section heading
        rowHeightRole,          // int: the height of a row that holds a widget of its own
    };

    // One item of a meeting card's details line: a symbol of `size` points or a text.
    struct DetailsItem {
        enum class Kind { symbol, text, spacer };
        Kind kind = Kind::text;
        QString content;   // the symbol's name or the text
        double size = 11;  // points
        bool accent = false;
        bool tabularDigits = false;
        friend bool operator==(const DetailsItem &, const DetailsItem &) = default;
    };
    // The line left to right: the calendar symbol and the date, a spacer that takes the room left,
    // then the notes and transcript symbols, the hit's time and the duration, each when present.
    static std::vector<DetailsItem> detailsItems(const QModelIndex &index);

    // Where a compact row's parts go, from the top left of its content.
    struct CompactLayout {
        QRectF title;
        int titleLines = 1;
        QRectF time;
        QRectF secondLine;
        double height = 0;
    };
    static constexpr int kCompactTitleLineLimit = 3;
    static constexpr int kTitleSymbolSize = 13;
    // The side of a note card's lock and backlinks symbols.
    static constexpr double kNoteMarkSide = 9;
    static CompactLayout compactLayout(const QString &title, const QString &time, double contentWidth);

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Hovering a card's paperclip tells what it means; elsewhere the row's own tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    // Where a card's paperclip is drawn in its row (after the backlinks and lock marks); none
    // when the row shows no paperclip.
    static std::optional<QRectF> attachmentMarkRect(const QStyleOptionViewItem &option, const QModelIndex &index);

    // The row heights: the card's fixed height plus the row's padding.
    static int cardRowHeight(bool dense);
    // A compact row's height: the title's lines (one to three beside the time), the 3-point gap
    // and the second line of at least 14 points, plus the row's padding.
    static int compactRowHeight(const QString &title, const QString &time, double contentWidth);
    static int headingRowHeight();
    static int listHeadingRowHeight();
    static constexpr int kDayHeadingHeight = 32;
    // The spinner's frame now, so a list repainted on a timer turns it.
    static int spinnerPhase();
    // What a spinner's tick must repaint of a top-to-bottom list: the rows in sight that show a
    // spinner, never the whole viewport; empty while the list is hidden.
    static QRegion spinnerRegion(const QAbstractItemView &view);

    // The cards' text, also drawn by the archive's rows: `text` wrapped into at most `limit` lines
    // of `width`; when more would follow, the rest goes on the last line, cut with an ellipsis.
    static QStringList fittedLines(const QString &text, const QFont &font, double width, int limit);
    // The lines one under the other from `origin`, a line spacing apart; returns their height.
    static double paintLines(QPainter &painter, const QStringList &lines, const QFont &font, const QPointF &origin);

private:
    static void paintDetails(QPainter &painter, const std::vector<DetailsItem> &items, double left, double right, double baseline,
                             const QFontMetricsF &metrics, const QColor &muted, const Appearance &appearance);
};

} // namespace ostrel
