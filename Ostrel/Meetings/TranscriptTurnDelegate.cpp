/*
 * Paints and measures the rows of the transcript list, with the time in a column at the left and
 * the speaker and words beside it. sizeHint works out a turn's height from the same font, width
 * and line spacing that layOut gives to paint, so the words fit the room reserved for them. The
 * list also calls layOut and textOrigin to turn mouse points into text positions, so a change to
 * either moves drawing and hit testing together. Caret and selection are read from the list while
 * painting; the delegate stores nothing of its own.
 */
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/TranscriptTurnList.h"
#include "Ostrel/Meetings/TranscriptTurnText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListView>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

QFont styleFont(ContrastTextStyle style, QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(style, weight));
}

} // namespace

QFont TranscriptTurnDelegate::textFont()
{
    return Typography::font(kTextPointSize, QFont::Normal);
}

bool TranscriptTurnDelegate::isTurn(const QModelIndex &index)
{
    return index.data(speakerRole).isValid();
}

int TranscriptTurnDelegate::rowWidth(const QStyleOptionViewItem &option)
{
    // Rows are as wide as the list shows them, less the list's spacing on both sides.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
        const auto *list = qobject_cast<const QListView *>(view);
        const int spacing = list ? list->spacing() : 0;
        // A viewport 600 wide with a spacing of 4 gives rows of 592. The lower bound of 1 keeps
        // the width positive in a viewport narrower than the spacing.
        return std::max(1, view->viewport()->width() - 2 * spacing);
    }
    return std::max(1, option.rect.width());
}

QPoint TranscriptTurnDelegate::textOrigin(const QRect &row)
{
    // This has to be the font paint draws the speaker in, or the words would not start just below
    // the name.
    const int header = QFontMetrics(styleFont(ContrastTextStyle::body, QFont::Medium)).height();
    return QPoint(row.left() + kTimestampWidth + kColumnSpacing, row.top() + header + kHeaderSpacing);
}

int TranscriptTurnDelegate::textWidth(const QRect &row)
{
    return row.width() - kTimestampWidth - kColumnSpacing;
}

std::unique_ptr<TranscriptTurnText> TranscriptTurnDelegate::layOut(const QModelIndex &index, const QRect &row)
{
    return std::make_unique<TranscriptTurnText>(index.data(textRole).toString(), textFont(), textWidth(row), kLineSpacing);
}

QSize TranscriptTurnDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isTurn(index))
        return QStyledItemDelegate::sizeHint(option, index);
    // Only the width matters here, so the row stands at 0 with no height. textOrigin's y is then
    // the header with its spacing: a header 20 high and words 60 high make 80 plus kHeaderSpacing.
    const QRect row(0, 0, rowWidth(option), 0);
    const TranscriptTurnText text(index.data(textRole).toString(), textFont(), textWidth(row), kLineSpacing);
    return QSize(row.width(), textOrigin(row).y() + text.height());
}

void TranscriptTurnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    const auto chosenFill = [&] {
        if (option.state & QStyle::State_Selected) {
            const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
            painter->fillRect(option.rect, ColorMath::colorFromRGB24(appearance.dark ? pair.dark : pair.light, 0.10));
        }
    };
    if (!isTurn(index)) {
        // A turn's open editor stands on the chosen turn's tint, not on the list's selection colour.
        chosenFill();
        return;
    }
    // Saved only after the early return above, which changes no painter state and so owes no
    // restore.
    painter->save();
    chosenFill();
    const QRect rect = option.rect;
    const QFont speakerFont = styleFont(ContrastTextStyle::body, QFont::Medium);
    const QFont timeFont = styleFont(ContrastTextStyle::caption, QFont::Normal);
    const QFontMetrics speakerMetrics(speakerFont);
    // The time sits on the speaker name's baseline.
    painter->setPen(SystemColors::color(SystemColor::secondaryLabel, appearance));
    painter->setFont(timeFont);
    painter->drawText(QPointF(rect.left(), rect.top() + speakerMetrics.ascent()), index.data(timestampRole).toString());
    const int column = rect.left() + kTimestampWidth + kColumnSpacing;
    const int columnWidth = rect.right() - column;
    painter->setPen(SystemColors::color(SystemColor::label, appearance));
    painter->setFont(speakerFont);
    painter->drawText(QPointF(column, rect.top() + speakerMetrics.ascent()),
                      speakerMetrics.elidedText(index.data(speakerRole).toString(), Qt::ElideRight, columnWidth));
    // The words the person selected in this turn, and the caret while the list has the keyboard.
    TranscriptTurnText::Selection selection;
    // TranscriptTurnList has no Q_OBJECT, so this cast is a dynamic one. In another widget it
    // gives null and the row is drawn without selection or caret.
    const auto *list = dynamic_cast<const TranscriptTurnList *>(option.widget);
    const bool chosen = list && list->textSelection().row == index.row();
    if (chosen) {
        selection.start = list->textSelection().start();
        selection.end = list->textSelection().end();
        selection.background = SystemColors::color(SystemColor::selectedTextBackground, appearance);
        selection.foreground = SystemColors::color(SystemColor::selectedText, appearance);
    }
    const std::unique_ptr<TranscriptTurnText> text = layOut(index, rect);
    const QPoint origin = textOrigin(rect);
    text->draw(*painter, origin, selection);
    // The caret's rectangle counts from the words' corner, hence the move by origin. A row can
    // hold a selection without showing the caret, as when the list loses focus.
    if (chosen && list->caretShown() && list->hasFocus() && list->currentIndex() == index)
        painter->fillRect(text->caretRect(list->textSelection().caret).translated(origin), SystemColors::color(SystemColor::label, appearance));
    // The house style draws no focus frame, so the turn carries the house ring itself.
    if (option.state & QStyle::State_HasFocus)
        FocusRing::paint(*painter, option.widget, rect, 6);
    painter->restore();
}

} // namespace ostrel

#include "moc_TranscriptTurnDelegate.cpp"
