/*
 * Puts a settable floor under the stacked widget's minimum width and has the layout run again when
 * it changes.
 */
#include "Ostrel/Tasks/DetailColumn.h"

#include <algorithm>

namespace ostrel {

void DetailColumn::setLeastWidth(int width)
{
    if (width == m_leastWidth)
        return;
    m_leastWidth = width;
    updateGeometry();
}

QSize DetailColumn::minimumSizeHint() const
{
    const QSize hint = QStackedWidget::minimumSizeHint();
    return {std::max(hint.width(), m_leastWidth), hint.height()};
}

} // namespace ostrel
