/*
 * Replaces QLabel's measuring and painting with the tabular digit routines of Typography. The size
 * hint and the painting use the same advance, so the text fits the width it asks for.
 */
#include "Ostrel/Design/TabularDigitsLabel.h"
#include "Ostrel/Design/Typography.h"
#include <QtGui/QPainter>
#include <cmath>

namespace ostrel {

TabularDigitsLabel::TabularDigitsLabel(const QString &text, Qt::Alignment horizontal, QWidget *parent)
    : QLabel(text, parent), m_horizontal(horizontal & Qt::AlignHorizontal_Mask)
{
}

QSize TabularDigitsLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(Typography::tabularAdvance(text(), metrics))), int(std::ceil(metrics.height()))};
}

void TabularDigitsLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // With width 100 and an advance of 60, right alignment starts at 40, centred at 20 and left at
    // 0.
    const double spare = width() - Typography::tabularAdvance(text(), metrics);
    const double x = m_horizontal & Qt::AlignRight ? spare : m_horizontal & Qt::AlignHCenter ? spare / 2 : 0;
    Typography::drawTabular(painter, QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), text(), metrics);
}

} // namespace ostrel
