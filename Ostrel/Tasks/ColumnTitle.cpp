/*
 * Lets a label shrink below its full text, by lowering its minimum width and eliding when it
 * paints.
 */
#include "Ostrel/Tasks/ColumnTitle.h"

#include <QtGui/QPainter>

namespace ostrel {

QSize ColumnTitle::minimumSizeHint() const
{
    // Room for one wide letter and the ellipsis.
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…")), QLabel::minimumSizeHint().height()};
}

void ColumnTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace ostrel
