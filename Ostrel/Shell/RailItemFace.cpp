/*
 * Works out how a rail button looks, blends between two looks and paints the result.
 * RailItemFace::look maps the input to colours, weight, scale and opacity; RailItemMotion::look
 * takes that as its target and mixes towards it from an earlier look while its progress runs. The
 * painting functions get their rectangles from tileRect, titleRect and badgeRect, where title and
 * badge are derived from the tile, so the three move together.
 */
#include "Ostrel/Shell/RailItemFace.h"

#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace ostrel {

RailItemLook RailItemFace::look(const RailItemInput &in, const Appearance &appearance, bool pressed)
{
    RailItemLook out;
    // A disabled item is never active: it gets no tile fill even when selected, though its title
    // stays demi-bold.
    const bool active = (in.selected || in.highlighted) && in.enabled;
    const QColor tint = in.tint.resolve(appearance);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = ColorTokens::mutedForegroundColor().resolve(appearance);
    if (active) {
        out.tileFill = tint;
        out.tileFill.setAlphaF(in.selected ? 0.12 : 0.08);
    } else {
        out.tileFill = Qt::transparent;
    }
    if (in.mutedAtRest) {
        out.icon = active ? label : muted;
        out.title = active ? label : muted;
    } else {
        out.icon = tint;
        out.title = label;
    }
    out.titleWeight = in.selected ? QFont::DemiBold : QFont::Medium;
    out.scale = in.highlighted && in.enabled && !in.reduceMotion ? 1.03 : 1.0;
    out.opacity = !in.enabled ? 0.45 : (pressed ? 0.65 : 1.0);
    return out;
}

namespace {
// Premultiplied, so a clear fill grows into the tint without passing through black.
QColor mixColor(const QColor &a, const QColor &b, double t)
{
    const auto at = [t](double x, double y) { return x + (y - x) * t; };
    const double alpha = at(a.alphaF(), b.alphaF());
    if (alpha <= 0)
        return Qt::transparent;
    // Each channel is weighted by its alpha and divided by the mixed alpha. Halfway from clear to
    // a tint with red 0.8 and alpha 0.12, alpha is 0.06 and red is 0.048 / 0.06 = 0.8, so the hue
    // holds. The clamp catches rounding just outside 0 to 1.
    const auto channel = [&](double ca, double cb) { return std::clamp(at(ca * a.alphaF(), cb * b.alphaF()) / alpha, 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}
} // namespace

RailItemLook RailItemFace::mix(const RailItemLook &from, const RailItemLook &to, double progress)
{
    if (progress >= 1)
        return to;
    RailItemLook out = to;
    out.tileFill = mixColor(from.tileFill, to.tileFill, progress);
    out.icon = mixColor(from.icon, to.icon, progress);
    out.title = mixColor(from.title, to.title, progress);
    out.scale = from.scale + (to.scale - from.scale) * progress;
    return out;
}

RailItemLook RailItemMotion::look(const RailItemInput &in, const Appearance &appearance, bool pressed)
{
    const RailItemLook target = RailItemFace::look(in, appearance, pressed);
    // Highlight is a key of its own because it changes the scale of an item that is already active
    // through selection.
    const std::pair<bool, bool> keys{(in.selected || in.highlighted) && in.enabled, in.highlighted};
    // The first call has no keys yet, so nothing eases: progress starts at 1 and mix returns the
    // target without using the still empty m_from.
    if (m_keys && *m_keys != keys) {
        // Starting from the look last shown lets a change in the middle of an ease continue
        // without a jump. Progress must go back to 0 before it is sent to 1, or there would be no
        // way left to run.
        m_from = m_shown;
        m_progress->moveTo(0, {}, false);
        m_progress->moveTo(1, Motion::easeOut(kMilliseconds), !in.reduceMotion);
    }
    m_keys = keys;
    m_shown = RailItemFace::mix(m_from, target, m_progress->value());
    return m_shown;
}

QFont RailItemFace::titleFont(QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::railCaption, weight));
}

QRectF RailItemFace::tileRect(const QRectF &cell)
{
    // Measured with the medium weight whatever weight is drawn, so selecting an item does not
    // shift its tile. With a line height of 16 the stack is 32 + 4 + 16 = 52, which leaves 4 above
    // and below in a cell of 60.
    const double stack = kTile + kTitleGap + QFontMetricsF(titleFont(QFont::Medium)).height();
    const double top = cell.top() + (cell.height() - stack) / 2;
    return {cell.center().x() - kTile / 2.0, top, double(kTile), double(kTile)};
}

QRectF RailItemFace::titleRect(const QRectF &cell)
{
    const QRectF tile = tileRect(cell);
    return {cell.left() + 2, tile.bottom() + kTitleGap, cell.width() - 4,
            QFontMetricsF(titleFont(QFont::Medium)).height()};
}

QRectF RailItemFace::badgeRect(const QRectF &cell)
{
    // Over the tile's lower-left corner, but left of the artwork and above the title: a badge
    // placed from the cell's bottom lands on both once the title takes its full line height.
    const QRectF tile = tileRect(cell);
    // In a cell 66 wide starting at 0 the centre is 33 and the artwork begins at 21, so the badge
    // spans 7 to 20, one point clear of it. It reaches one point below the tile, inside the gap of
    // 4 above the title.
    const double artworkLeft = tile.center().x() - kArtwork / 2.0;
    return {artworkLeft - 1 - kBadge, tile.bottom() + 1 - kBadge, double(kBadge), double(kBadge)};
}

void RailItemFace::paint(QPainter &painter, const QRectF &cell, const RailItemLook &look, const QPixmap &icon,
                         const QString &title)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * look.opacity);
    const QPointF centre = cell.center();
    // The two translations around the scale make the face grow about the cell's centre instead of
    // the painter's origin.
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);

    QFont font = titleFont(look.titleWeight);
    const QFontMetricsF metrics(font);
    const QRectF tile = tileRect(cell);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, 8, 8);
    painter.fillPath(rounded, look.tileFill);
    if (!icon.isNull()) {
        const QSizeF size = icon.deviceIndependentSize();
        ContrastIcon::draw(painter, QPointF(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2), icon,
                           ContrastRole::navigation, look.contrastAmount);
    }

    // One line: shrink to 0.85 of the size before eliding.
    QRectF textRect = titleRect(cell);
    if (metrics.horizontalAdvance(title) > textRect.width())
        font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    painter.setPen(look.title);
    // Measured again with the font as it now is. With 62 of room, a title 70 wide shrinks to about
    // 60 and stays whole; one 80 wide still needs 68 and is elided.
    const QString shown = QFontMetricsF(font).elidedText(title, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, shown);
    painter.restore();
}

void RailItemFace::paintBadge(QPainter &painter, const QRectF &cell, const QString &text, const Appearance &appearance,
                              const QColor &foreground)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge = badgeRect(cell);
    QPainterPath shape;
    shape.addRoundedRect(badge, 4, 4);
    painter.fillPath(shape, ColorTokens::recessedSurfaceColor().resolve(appearance));
    // The border is stroked inside the frame, half a point in from its edge.
    QPainterPath border;
    border.addRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    painter.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Bold)));
    painter.setPen(foreground);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace ostrel
