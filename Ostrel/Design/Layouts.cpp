/*
 * Wraps items into lines and paints the background of chips. Flow::layout does the arithmetic over
 * a measuring callback, and FlowLayout supplies that callback in place(), so its size hint, its
 * height for a width and the final geometry follow the same rules. For chips, metaChip() picks the
 * flags, and paintMetaChip() draws from them with the colour metaChipFill() gives.
 */
#include "Ostrel/Design/Layouts.h"

#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

namespace Flow {

Placement layout(int count, const std::function<QSizeF(int, std::optional<double>)> &measure, std::optional<double> width,
                 double hSpacing, double vSpacing, bool constrainsItems)
{
    // No width means infinity: nothing wraps, and the reported width is simply the widest line.
    const double W = width.value_or(std::numeric_limits<double>::infinity());
    const bool constrain = constrainsItems && std::isfinite(W);
    const double limit = std::max(W, 0.0);
    Placement out;
    double x = 0, y = 0, lineHeight = 0, used = 0;
    for (int i = 0; i < count; ++i) {
        QSizeF size = measure(i, std::nullopt);
        // An item narrower than the limit keeps its ideal width; a negative width counts as 0
        // here.
        if (constrain)
            size = measure(i, std::min(limit, size.width()));
        // The `x > 0` test keeps an item that is too wide from leaving an empty line before it.
        // With width 100 and spacing 8, items 60, 30 and 20 wide go at 0, 68 (ending at 98) and,
        // since 106 + 20 passes 100, at 0 on the next line.
        if (x > 0 && x + size.width() > W) {
            y += lineHeight + vSpacing;
            x = 0;
            lineHeight = 0;
        }
        out.frames.emplace_back(QPointF(x, y), size);
        lineHeight = std::max(lineHeight, size.height());
        // Taken before the spacing is added, so the gap after a line's last item does not count.
        used = std::max(used, x + size.width());
        x += size.width() + hSpacing;
    }
    if (count == 0)
        out.size = QSizeF(std::min(W, 0.0), 0);
    else
        out.size = QSizeF(std::min(W, used), y + lineHeight);
    return out;
}

} // namespace Flow

FlowLayout::FlowLayout(QWidget *parent, double hSpacing, double vSpacing, bool constrainsItems)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing), m_constrains(constrainsItems)
{
    // The placing code never subtracts margins, so the style's default ones must not apply.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() removes each from the list before it is deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
    // An item added after the last pass is placed by the next one, as a box layout's is.
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

Flow::Placement FlowLayout::place(std::optional<double> width) const
{
    return Flow::layout(
        count(),
        [this](int i, std::optional<double> limit) {
            QLayoutItem *item = m_items[size_t(i)];
            const QSize hint = item->sizeHint();
            if (!limit)
                return QSizeF(hint);
            const double w = *limit;
            // Only items whose height depends on their width are asked again; others keep the
            // hint's height.
            const double h = item->hasHeightForWidth() ? item->heightForWidth(int(w)) : hint.height();
            return QSizeF(w, h);
        },
        width, m_hSpacing, m_vSpacing, m_constrains);
}

QSize FlowLayout::sizeHint() const
{
    const QSizeF s = place(std::nullopt).size;
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize FlowLayout::minimumSize() const
{
    // The largest minimum in each direction, not a sum, because items can wrap onto separate
    // lines.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::heightForWidth(int width) const { return int(std::ceil(place(double(width)).size.height())); }

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const Flow::Placement p = place(double(rect.width()));
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(p.frames[i].translated(rect.topLeft()).toRect());
}

MetaChipSpec metaChip(bool glass, bool quiet)
{
    MetaChipSpec s;
    // Quiet wins over glass; glass alone gets neither fill nor outline.
    if (quiet) {
        s.fill = true;
        s.quietFill = true;
    } else if (!glass) {
        s.fill = true;
        s.outline = true;
    }
    return s;
}

QColor metaChipFill(const MetaChipSpec &spec, const Appearance &appearance)
{
    if (!spec.fill)
        return Qt::transparent;
    if (spec.quietFill)
        return ColorTokens::sidebarSurface().resolve(appearance);
    QColor control = SystemColors::color(SystemColor::control, appearance);
    // Scales the colour's own alpha, so one already at 0.5 ends at 0.3.
    control.setAlphaF(control.alphaF() * 0.6f);
    return control;
}

void paintMetaChip(QPainter &painter, const QRectF &box, const MetaChipSpec &spec, const Appearance &appearance)
{
    QPainterPath shape;
    shape.addRoundedRect(box, spec.cornerRadius, spec.cornerRadius);
    if (spec.fill)
        painter.fillPath(shape, metaChipFill(spec, appearance));
    if (spec.outline) {
        // The stroke is centred on the path, so half its width falls outside `box`.
        QPen pen(SystemColors::color(SystemColor::separator, appearance), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(shape, pen);
    }
}

} // namespace ostrel
