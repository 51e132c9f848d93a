#pragma once

#include <QtCore/QRect>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

// Where a popover beside an event drawn at `frame` (in `widget`) points, on the screen: the part
// of the event in view; an event scrolled out of view is held at the near edge of the view, so
// the popover stays in sight beside the view's edge. Empty when the widget shows nothing.
inline QRect eventAnchorInView(const QWidget &widget, const QRectF &frame)
{
    const QRect visible = widget.visibleRegion().boundingRect();
    if (visible.isEmpty() || frame.isEmpty())
        return {};
    QRect shown = frame.toAlignedRect() & visible;
    if (shown.isEmpty()) {
        const int left = std::clamp(int(std::floor(frame.left())), visible.left(), visible.right());
        const int right = std::clamp(int(std::ceil(frame.right())) - 1, left, visible.right());
        const int top = std::clamp(int(std::floor(frame.top())), visible.top(), visible.bottom());
        const int bottom = std::clamp(int(std::ceil(frame.bottom())) - 1, top, visible.bottom());
        shown = QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return QRect(widget.mapToGlobal(shown.topLeft()), shown.size());
}

} // namespace ostrel::calendar
