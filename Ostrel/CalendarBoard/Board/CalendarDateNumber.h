#pragma once

// The day-number badge of the calendar's grids: the day's number centred in a square of the
// badge's diameter. Today's number stands in a circle that fills the square, in the accent pair,
// inked in black or white, whichever reads better on that accent.

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;

namespace ostrel::calendar {

struct CalendarDateNumber {
    QString number;
    QFont font;
    double diameter = 28;
    QColor foreground;
    bool today = false;
    // Today's circle and the number's ink on it.
    QColor todayFill;
    QColor todayInk;

    // Draws the badge in the square whose top-left corner is `origin`.
    void paint(QPainter &painter, QPointF origin) const;
};

} // namespace ostrel::calendar
