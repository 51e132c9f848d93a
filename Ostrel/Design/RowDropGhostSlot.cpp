/*
 * Draws a dashed rounded box at the spot where a dragged block would drop. setGhost() drives it:
 * given a ghost, it places the widget from slotRect(), raises it and asks for a repaint; without
 * one it hides. paintEvent() reads the current appearance on each paint and fills whatever
 * rectangle the geometry gave it.
 */
#include "Ostrel/Design/RowDropGhostSlot.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace ostrel {

RowDropGhostSlot::RowDropGhostSlot(double inset, double leadingGutter, double gap, QWidget *parent)
    : QWidget(parent)
    , m_inset(inset)
    , m_leadingGutter(leadingGutter)
    , m_gap(gap)
{
    setObjectName(QStringLiteral("ostrel.row.dropPlaceholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QRectF RowDropGhostSlot::slotRect(const RowDropGhost &ghost, double width, double inset, double leadingGutter, double gap)
{
    // With inset 10, gutter 20, depth 2 and width 300, leading is 10 + 20 + 44 = 74 and the slot
    // is 300 - 74 - 10 = 216 wide. Height has a floor of 10, width one of 0.
    const double leading = inset + leadingGutter + kIndentPerLevel * ghost.depth;
    const double height = std::max(ghost.height - 2 * gap, 10.0);
    return QRectF(leading, ghost.y + gap, std::max(0.0, width - leading - inset), height);
}

QColor RowDropGhostSlot::outlineColor(const Appearance &appearance)
{
    QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    accent.setAlphaF(0.45f);
    return accent;
}

void RowDropGhostSlot::setGhost(const std::optional<RowDropGhost> &ghost)
{
    m_ghost = ghost;
    if (!ghost || !parentWidget()) {
        hide();
        return;
    }
    setGeometry(slotRect(*ghost, parentWidget()->width(), m_inset, m_leadingGutter, m_gap).toAlignedRect());
    show();
    raise();
    update();
}

void RowDropGhostSlot::paintEvent(QPaintEvent *)
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in on each side keeps the 1-wide stroke, which is centred on the path, from
    // being clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    QColor fill = SystemColors::color(SystemColor::label, appearance);
    fill.setAlphaF(0.05f);
    painter.fillPath(shape, fill);
    QPen pen(outlineColor(appearance), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({5, 4});
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
}

} // namespace ostrel

#include "moc_RowDropGhostSlot.cpp"
