#pragma once

#include <QtCore/QRect>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

namespace ostrel::calendar {

// The part of an event drawn at `frame` (in `widget`) that is in view, on the screen; empty when
// none is, for a popover beside it.
inline QRect eventAnchorOnScreen(const QWidget &widget, const QRectF &frame)
{
    const QRect shown = frame.toAlignedRect() & widget.visibleRegion().boundingRect();
    return shown.isEmpty() ? QRect() : QRect(widget.mapToGlobal(shown.topLeft()), shown.size());
}

} // namespace ostrel::calendar
