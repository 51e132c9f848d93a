#include "Ostrel/Meetings/TranscriptTurnDelegate.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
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

// Lays the text out at `width`, lines `kLineSpacing` apart; answers its height and, given a
// painter, draws it at `origin`.
int layOutText(const QString &text, const QFont &font, int width, QPainter *painter = nullptr, QPointF origin = {})
{
    int height = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption options;
        options.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(options);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            if (height > 0)
                height += TranscriptTurnDelegate::kLineSpacing;
            line.setPosition(QPointF(0, height));
            height += int(std::ceil(line.height()));
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, origin);
    }
    return height;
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
        return std::max(1, view->viewport()->width() - 2 * spacing);
    }
    return std::max(1, option.rect.width());
}

QSize TranscriptTurnDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isTurn(index))
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = rowWidth(option);
    const int textWidth = width - kTimestampWidth - kColumnSpacing;
    const int header = QFontMetrics(styleFont(ContrastTextStyle::body, QFont::Medium)).height();
    const int text = layOutText(index.data(textRole).toString(), textFont(), textWidth);
    return QSize(width, header + kHeaderSpacing + text);
}

void TranscriptTurnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isTurn(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const Appearance appearance = AppearanceMonitor::shared().current();
    painter->save();
    if (option.state & QStyle::State_Selected) {
        const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
        painter->fillRect(option.rect, ColorMath::colorFromRGB24(appearance.dark ? pair.dark : pair.light, 0.10));
    }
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
    layOutText(index.data(textRole).toString(), textFont(), columnWidth, painter,
               QPointF(column, rect.top() + speakerMetrics.height() + kHeaderSpacing));
    if ((option.state & QStyle::State_HasFocus) && option.widget) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = rect;
        option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

} // namespace ostrel

#include "moc_TranscriptTurnDelegate.cpp"
