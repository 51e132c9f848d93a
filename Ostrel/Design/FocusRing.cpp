/*
 * Strokes a two-tone focus ring just inside a control's outline: a 2-wide accent line, then a
 * 1-wide line of the window background against its inner edge. Both colours come from the
 * control's own appearance. paintIfFocused() adds the focus test and full opacity around the plain
 * paint(), while the overload with Corners strokes paths from cornerPath() in place of rounded
 * rectangles.
 */
#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace ostrel::FocusRing {

void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius)
{
    const Appearance appearance = Environment::appearance(control);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SystemColors::color(SystemColor::controlAccent, appearance), 2));
    // A pen straddles its path, so the inset is half its width: the accent covers 0 to 2 from the
    // edge, and the line centred on 2.5 covers 2 to 3.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(SystemColors::color(SystemColor::windowBackground, appearance), 1));
    const double inner = std::max(0.0, radius - 2);
    painter.drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), inner, inner);
    painter.restore();
}

void paintIfFocused(QPainter &painter, const QWidget *control, const QRectF &rect, double radius)
{
    if (!control || !control->hasFocus() || control->focusPolicy() == Qt::NoFocus)
        return;
    painter.save();
    painter.setOpacity(1);
    paint(painter, control, rect, radius);
    painter.restore();
}

QPainterPath cornerPath(const QRectF &rect, double radius, Corners rounded)
{
    // At most half the shorter side, so that neighbouring arcs can't overlap: radius 30 on a 40 by
    // 20 rectangle becomes 10.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const double tl = rounded.topLeft ? r : 0, tr = rounded.topRight ? r : 0;
    const double br = rounded.bottomRight ? r : 0, bl = rounded.bottomLeft ? r : 0;
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // Qt counts arc angles counter-clockwise from three o'clock, so -90 turns clockwise, the way
    // the path runs.
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius, Corners rounded)
{
    const Appearance appearance = Environment::appearance(control);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SystemColors::color(SystemColor::controlAccent, appearance), 2));
    // The radius shrinks with the inset to keep the curves concentric: 8 gives 7 here and 5.5 for
    // the inner line.
    painter.drawPath(cornerPath(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), rounded));
    painter.setPen(QPen(SystemColors::color(SystemColor::windowBackground, appearance), 1));
    painter.drawPath(cornerPath(rect.adjusted(2.5, 2.5, -2.5, -2.5), std::max(0.0, radius - 2.5), rounded));
    painter.restore();
}

} // namespace ostrel::FocusRing
