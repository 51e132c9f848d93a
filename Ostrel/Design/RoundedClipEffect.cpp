/*
 * Renders the source into a pixmap, cuts that to a rounded shape in an image of the same size and
 * paints the result where the source stood.
 */
#include "Ostrel/Design/RoundedClipEffect.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel {

RoundedClipEffect::RoundedClipEffect(double radius, QObject *parent) : QGraphicsEffect(parent), m_radius(radius) {}

void RoundedClipEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    // Masked through an antialiased shape: a clip path alone would leave the corners jagged.
    QImage cut(source.size(), QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in logical units: 200 pixels at ratio 2 are 100 units wide, as
    // deviceIndependentSize() says.
    cut.setDevicePixelRatio(source.devicePixelRatio());
    cut.fill(Qt::transparent);
    {
        QPainter mask(&cut);
        mask.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), source.deviceIndependentSize()), m_radius, m_radius);
        mask.fillPath(shape, Qt::black);
        // From here on, drawing is scaled by the alpha already there: a half-covered corner pixel
        // keeps half of the source.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.drawPixmap(0, 0, source);
    }
    painter->drawImage(offset, cut);
}

} // namespace ostrel

#include "moc_RoundedClipEffect.cpp"
