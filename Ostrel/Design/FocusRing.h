#pragma once

// The keyboard focus ring of the design's own controls: the accent colour, two points wide, with a
// thin line of the surface's colour inside it, so that it shows on an accent fill (a switch that is
// on, a primary button) as well as on a plain one, in light and dark.

#include <QtCore/QRectF>

class QPainter;
class QWidget;

namespace ostrel::FocusRing {

// Strokes the ring along `rect` (the control's outline) with corners of `radius`.
void paint(QPainter &painter, const QWidget *control, const QRectF &rect, double radius);

} // namespace ostrel::FocusRing
