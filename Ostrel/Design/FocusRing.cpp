#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace ostrel::FocusRing {

void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius)
{
    const Appearance appearance = Environment::appearance(control);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SystemColors::color(SystemColor::controlAccent, appearance), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(SystemColors::color(SystemColor::windowBackground, appearance), 1));
    const double inner = std::max(0.0, radius - 2);
    painter.drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), inner, inner);
    painter.restore();
}

} // namespace ostrel::FocusRing
