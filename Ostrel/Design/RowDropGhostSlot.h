#pragma once

// The dashed placeholder where a dragged block of rows will land, laid over the list's content
// by the host while a drag shows a ghost.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/RowDragPlan.h"

#include <QtWidgets/QWidget>

namespace ostrel {

class RowDropGhostSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIndentPerLevel = 22;

    // `inset` on both sides (plus `leadingGutter` and the ghost's depth at the leading one);
    // `gap` off the height at the top and the bottom.
    RowDropGhostSlot(double inset, double leadingGutter, double gap, QWidget *parent = nullptr);

    // Where the placeholder of `ghost` stands in content `width` points wide.
    static QRectF slotRect(const RowDropGhost &ghost, double width, double inset, double leadingGutter, double gap);
    // The dashed outline: the accent pair itself, also in high contrast, at 45 %.
    static QColor outlineColor(const Appearance &appearance);
    // Shows the ghost (placed over the parent's width), or hides without one.
    void setGhost(const std::optional<RowDropGhost> &ghost);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_inset;
    double m_leadingGutter;
    double m_gap;
    std::optional<RowDropGhost> m_ghost;
};

} // namespace ostrel
