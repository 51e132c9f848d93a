#pragma once

// The keyboard focus ring of the design's own controls: the accent colour, two points wide, with a
// thin line of the surface's colour inside it, so that it shows on an accent fill (a switch that is
// on, a primary button) as well as on a plain one, in light and dark.

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

class QPainter;
class QWidget;

namespace ostrel::FocusRing {

// Strokes the ring along `rect` (the control's outline) with corners of `radius`.
void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius);
// The ring of a control that paints itself, called last in its paintEvent: drawn only while the
// control has the keyboard, at full opacity whatever the painter's.
void paintIfFocused(QPainter &painter, const QWidget *control, const QRectF &rect, double radius);
// Which corners of a rectangle are curved.
struct Corners {
    bool topLeft = false;
    bool topRight = false;
    bool bottomLeft = false;
    bool bottomRight = false;
    friend bool operator==(const Corners &, const Corners &) = default;
};

// The same ring with only `rounded` corners curved: a cell of a rounded group follows the group's
// corners where it meets them and stays square inside.
void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius, Corners rounded);
// `rect` as a path with `radius` at the `rounded` corners and square ones elsewhere.
QPainterPath cornerPath(const QRectF &rect, double radius, Corners rounded);

} // namespace ostrel::FocusRing
