/*
 * Draws the circle first and the number over it, between a save and a restore, so the caller's
 * painter keeps its own pen, brush and font.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDateNumber.h"

#include <QtCore/QRectF>
#include <QtGui/QPainter>

namespace ostrel::calendar {

void CalendarDateNumber::paint(QPainter &painter, QPointF origin) const
{
    const QRectF square(origin, QSizeF(diameter, diameter));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(todayFill);
        painter.drawEllipse(square);
    }
    painter.setFont(font);
    // Also replaces today's NoPen, under which no text would show.
    painter.setPen(today ? todayInk : foreground);
    painter.drawText(square, Qt::AlignCenter, number);
    painter.restore();
}

} // namespace ostrel::calendar
