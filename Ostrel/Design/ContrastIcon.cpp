/*
 * Makes a glyph look heavier by drawing faint, slightly shifted copies beneath it. Role and amount
 * give the shift through edge, and the amount also sets the copies' opacity. The rendered
 * functions run the same drawing on a new, larger pixmap, and the overloads for a view look up
 * role and amount first.
 */
#include "Ostrel/Design/ContrastIcon.h"

#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <algorithm>
#include <utility>
#include <cmath>

namespace ostrel::ContrastIcon {

double haloFactor(std::optional<ContrastRole> role)
{
    if (!role)
        return 0.055;
    switch (*role) {
    case ContrastRole::navigation: return 0.11;
    case ContrastRole::control: return 0.055;
    case ContrastRole::metadata: return 0.02;
    case ContrastRole::reading: return 0;
    }
    return 0.055;
}

double edge(std::optional<ContrastRole> role, double amount)
{
    return haloFactor(role) * amount;
}

void draw(QPainter &painter, const QPointF &topLeft, const QPixmap &glyph, std::optional<ContrastRole> role, double amount)
{
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    const double e = edge(role, a);
    if (e > 0) {
        // A fraction of a device pixel would be snapped away: each copy is split between the two
        // whole pixels around its offset, weighted as a filtered draw would weigh them.
        const double dpr = std::max(1.0, glyph.devicePixelRatio());
        // For a control at amount 1 and ratio 2 the offset is 0.055 * 2 = 0.11 pixels: each
        // direction gets a copy at 0 pixels with weight 0.89 and one at 1 pixel with weight 0.11.
        const double offset = e * dpr;
        const double whole = std::floor(offset);
        const double fraction = offset - whole;
        // Multiplied by the painter's own opacity so that a caller's fade applies to the copies
        // too; restore brings it back for the glyph itself.
        const double base = painter.opacity() * a;
        painter.save();
        for (const QPointF direction : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
            for (const auto &[pixels, weight] : {std::pair(whole, 1 - fraction), std::pair(whole + 1, fraction)}) {
                if (weight <= 0)
                    continue;
                painter.setOpacity(base * weight);
                // Dividing by the ratio turns device pixels back into the logical units of
                // topLeft.
                painter.drawPixmap(topLeft + direction * (pixels / dpr), glyph);
            }
        }
        painter.restore();
    }
    painter.drawPixmap(topLeft, glyph);
}

void draw(QPainter &painter, const QPointF &topLeft, const QPixmap &glyph, const QWidget *view)
{
    draw(painter, topLeft, glyph, Environment::role(view), ContrastForeground::effectiveAmount(view));
}

QPixmap rendered(const QPixmap &glyph, std::optional<ContrastRole> role, double amount)
{
    const double dpr = std::max(1.0, glyph.devicePixelRatio());
    // Rounded up to whole pixels: ratio 1.5 gives 2, enough for the outermost copy at 1 pixel.
    const int margin = int(std::ceil(dpr));
    QPixmap out(glyph.size() + QSize(2 * margin, 2 * margin));
    out.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until filled.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    draw(painter, QPointF(margin / dpr, margin / dpr), glyph, role, amount);
    return out;
}

QPixmap rendered(const QPixmap &glyph, const QWidget *view)
{
    return rendered(glyph, Environment::role(view), ContrastForeground::effectiveAmount(view));
}

} // namespace ostrel::ContrastIcon
