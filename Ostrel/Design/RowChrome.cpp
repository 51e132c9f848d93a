/*
 * Works out how a list row looks and draws it. rowPill() and listRowCard() turn an Input into a
 * Spec without touching any state; RowPillWidget collects the Input from its setters, its hover,
 * the environment and the appearance monitor in currentSpec(). Both relayout(), which applies the
 * padding and height, and paintEvent() start from a new Spec. Setters that can change the geometry
 * go through relayout(), the others just repaint. paint() draws a Spec's fill and outlines for
 * code that has a painter but no such widget.
 */
#include "Ostrel/Design/RowChrome.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace ostrel {

namespace RowPill {

namespace {
// "At a" scales the colour's own alpha: the label colour is itself translucent.
DynamicColor labelAt(double a) { return DynamicColor::system(SystemColor::label).opacity(a); }
DynamicColor accentAt(double a) { return AppPrimaryColor::shared().pairColor().opacity(a); }
} // namespace

// Selection wins over hover. The gutter moves content and pill together: with a gutter of 20 in a
// row that isn't compact, the content starts at 38 and the pill at 32, 6 apart as without one.
Spec rowPill(const Input &in)
{
    Spec s;
    if (in.selected) {
        s.clearFill = false;
        s.fill = (in.appearance == Appearance::standard && in.hasIdentity) ? accentAt(0.11) : labelAt(0.12);
    } else if (in.hovered) {
        s.clearFill = false;
        s.fill = labelAt(0.06);
    }
    s.contrastOutline = ColorTokens::contrastBoostStroke(in.hovered, in.selected, in.increasedContrast);
    const double g = in.leadingGutter;
    s.contentPadding = QMarginsF(18 + g, in.compact ? 8 : 10, 18, in.compact ? 8 : 10);
    s.pillPadding = QMarginsF((in.compact ? 8 : 12) + g, 2, in.compact ? 8 : 12, 2);
    s.minimumHeight = in.appearance == Appearance::settingsIndex ? 42 : 0;
    return s;
}

// The settings index uses label tints alone, even with a colour identity. An organizer card
// answers hover with an outline instead of a fill, or with a deeper accent (0.11 to 0.135) when
// selected and the page has an identity. The minimum heights go by precedence: a compact organizer
// card gets 40, not 32.
Spec listRowCard(const Input &in)
{
    Spec s;
    const bool h = in.hovered;
    if (in.appearance == Appearance::settingsIndex) {
        if (in.selected || h) {
            s.clearFill = false;
            s.fill = labelAt(in.selected ? 0.12 : 0.06);
        }
    } else if (in.selected) {
        s.clearFill = false;
        s.fill = !in.hasIdentity ? labelAt(0.12) : accentAt(h && in.organizer ? 0.135 : 0.11);
    } else if (h && !in.organizer) {
        s.clearFill = false;
        s.fill = labelAt(0.06);
    }
    s.dropIndicator = in.dropTargeted;
    if (in.organizer && h && !in.selected) {
        s.outline = SystemAppearance::secondaryLabel();
        s.outlineOpacity = 0.3;
    }
    s.contrastOutline = ColorTokens::contrastBoostStroke(h, in.selected, in.increasedContrast);
    s.contentPadding = QMarginsF(18, in.compact ? 6 : 10, 18, in.compact ? 6 : 10);
    s.pillPadding = QMarginsF(12, 2, 12, 2);
    if (in.appearance == Appearance::settingsIndex)
        s.minimumHeight = 42;
    else if (in.organizer)
        s.minimumHeight = 40;
    else if (in.compact)
        s.minimumHeight = 32;
    return s;
}

bool effectiveHover(std::optional<bool> pointerHovered, bool ownHover) { return pointerHovered.value_or(ownHover); }

// Turning on is immediate; an inactive highlight fades, unless motion is reduced. No highlight at
// all means opacity 0 at once.
FlashStep flash(const std::optional<Highlight> &highlight, bool reduceMotion)
{
    if (!highlight)
        return {};
    if (highlight->active)
        return {1, 0};
    return {0, reduceMotion ? 0 : highlight->fadeDuration};
}

void paint(QPainter &p, const QRectF &pill, const Spec &spec, const ostrel::Appearance &appearance, const QColor &background)
{
    if (spec.clearFill && !spec.outline && !spec.contrastOutline)
        return;
    QPainterPath shape;
    // The half-unit inset keeps the 1-wide strokes, centred on this path, within the pill.
    shape.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius, spec.cornerRadius);
    if (!spec.clearFill)
        p.fillPath(shape, compositeOver(spec.fill.resolve(appearance), background));
    if (spec.outline) {
        QColor stroke = spec.outline->resolve(appearance);
        stroke.setAlphaF(stroke.alphaF() * spec.outlineOpacity);
        p.setPen(QPen(stroke, 1));
        p.drawPath(shape);
    }
    if (spec.contrastOutline) {
        p.setPen(QPen(spec.contrastOutline->resolve(appearance), 1));
        p.drawPath(shape);
    }
}

} // namespace RowPill

QColor hoverHighlightFill(bool hovered, bool enabled, const std::optional<QColor> &tint, const Appearance &a)
{
    if (!hovered || !enabled)
        return Qt::transparent;
    if (tint)
        return *tint;
    // The 0.06 multiplies the label's own alpha: 0.85 would become 0.051. A tint is returned
    // unchanged.
    QColor c = SystemColors::color(SystemColor::label, a);
    c.setAlphaF(c.alphaF() * 0.06f);
    return c;
}

RowPillWidget::RowPillWidget(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Icons and texts of the row play the navigation role.
    setProperty(Environment::contrastRole, int(ContrastRole::navigation));
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    // Keeps the opacity reached so far, so a fade that is stopped midway can be followed by one
    // that starts there.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_flashOpacity = v.toDouble();
        update();
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    // A card's hover follows the pointer through scrolling and popups too.
    if (m_kind == Kind::listCard)
        new RowHoverRegion(this, [this](bool hovered) {
            m_ownHover = hovered;
            update();
        });
    relayout();
}

void RowPillWidget::setSelected(bool selected)
{
    // Selection affects neither padding nor height, so a repaint is enough.
    m_input.selected = selected;
    update();
}
void RowPillWidget::setCompact(bool compact)
{
    m_input.compact = compact;
    relayout();
}
void RowPillWidget::setLeadingGutter(double gutter)
{
    m_input.leadingGutter = gutter;
    relayout();
}
void RowPillWidget::setRowAppearance(RowPill::Appearance appearance)
{
    m_input.appearance = appearance;
    relayout();
}
void RowPillWidget::setOrganizer(bool organizer)
{
    m_input.organizer = organizer;
    relayout();
}
void RowPillWidget::setDivider(bool divider)
{
    m_divider = divider;
    update();
}
void RowPillWidget::setDividerInsets(double leading, double trailing, double thickness)
{
    m_dividerLeading = leading;
    m_dividerTrailing = trailing;
    m_dividerThickness = thickness;
    update();
}
QRectF RowPillWidget::dividerRect() const
{
    // With the default insets, a row of 300 by 44 gives x 18, y 43, width 264 and height 1. A row
    // narrower than both insets gives width 0, not a negative one.
    return QRectF(m_dividerLeading, height() - m_dividerThickness, std::max(0.0, width() - m_dividerLeading - m_dividerTrailing),
                  m_dividerThickness);
}
// The pill kind has no other source of hover. On a card the hover region writes the same field, so
// its next report replaces this value.
void RowPillWidget::setHovered(bool hovered)
{
    m_ownHover = hovered;
    update();
}

void RowPillWidget::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // Without an action the row takes no focus, so Tab passes it by.
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void RowPillWidget::setHighlight(std::optional<RowPill::Highlight> highlight)
{
    const bool reduceMotion = AppearanceMonitor::shared().current().reduceMotion;
    // Kept even when inactive: paintEvent() draws the flash while a highlight is present, so the
    // fade needs it. Passing none ends the flash at once.
    m_highlight = highlight;
    const RowPill::FlashStep step = RowPill::flash(highlight, reduceMotion);
    // Stopped first, or a running fade would go on overwriting the opacity set below.
    m_fade.stop();
    // A row that shows no flash has nothing to fade. Otherwise the fade starts from the present
    // opacity; 0.6 seconds become 600 ms.
    if (step.animationSeconds > 0 && m_flashOpacity > 0) {
        m_fade.setStartValue(m_flashOpacity);
        m_fade.setEndValue(step.opacity);
        m_fade.setDuration(int(step.animationSeconds * 1000));
        m_fade.start();
    } else {
        m_flashOpacity = step.opacity;
        update();
    }
}

RowPill::Spec RowPillWidget::currentSpec() const
{
    // Works on a copy: hover, identity, contrast and drop state are read anew on each call and
    // aren't stored in m_input.
    RowPill::Input in = m_input;
    // On a card, a reported state wins even when it is false; the row's own hover counts only
    // without a report, and then only while rowHoverEnabled holds (true when unset).
    in.hovered = m_kind == Kind::pill ? m_ownHover
                                      : RowPill::effectiveHover(Environment::optionalFlag(this, Environment::rowPointerHovered),
                                                                m_ownHover && Environment::flag(this, Environment::rowHoverEnabled, true));
    in.hasIdentity = Environment::colorIdentity(this).has_value();
    in.increasedContrast = AppearanceMonitor::shared().current().increasedContrast;
    in.dropTargeted = Environment::flag(this, Environment::rowDropTargeted);
    return m_kind == Kind::pill ? RowPill::rowPill(in) : RowPill::listRowCard(in);
}

// The constructor calls this before the caller has installed a layout, so event() repeats it on
// layout requests and new children. Setting margins that haven't changed does nothing in Qt, so
// this doesn't set off further layout requests.
void RowPillWidget::relayout()
{
    const RowPill::Spec s = currentSpec();
    if (layout())
        layout()->setContentsMargins(s.contentPadding.toMargins());
    setMinimumHeight(int(s.minimumHeight));
    update();
}

bool RowPillWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ChildAdded:
        relayout();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RowPillWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the tap. The row is still used after the action, so the
    // action must not delete it directly.
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

void RowPillWidget::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        m_onTap();
        // Returning without the base class keeps the event accepted, so the key doesn't go on to
        // the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void RowPillWidget::paintEvent(QPaintEvent *)
{
    const RowPill::Spec s = currentSpec();
    const Appearance a = AppearanceMonitor::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The layers below are painted from back to front: fill, drop target, flash, outlines,
    // divider, focus ring.
    const QRectF pill = QRectF(rect()).marginsRemoved(s.pillPadding);
    QPainterPath shape;
    shape.addRoundedRect(pill, s.cornerRadius, s.cornerRadius);
    if (!s.clearFill)
        painter.fillPath(shape, s.fill.resolve(a));
    auto strokeInside = [&](const QColor &colour) {
        QPainterPath inner;
        // The 1-wide pen is centred on the path, so an inset of 0.5 puts its outer edge on the
        // pill's edge; the radius shrinks alike, 9 to 8.5, to keep the corners concentric.
        inner.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), s.cornerRadius - 0.5, s.cornerRadius - 0.5);
        painter.strokePath(inner, QPen(colour, 1));
    };
    const DynamicColor accent = AppPrimaryColor::shared().pairColor();
    if (s.dropIndicator) {
        painter.fillPath(shape, accent.withAlpha(0.14).resolve(a));
        strokeInside(accent.withAlpha(0.7).resolve(a));
    }
    if (m_highlight && m_flashOpacity > 0) {
        // The opacity multiplies the colours' alpha (0.08 at half opacity is 0.04). Without the
        // restore, the outlines, divider and focus ring would fade too.
        painter.save();
        painter.setOpacity(m_flashOpacity);
        painter.fillPath(shape, accent.withAlpha(0.08).resolve(a));
        strokeInside(accent.resolve(a));
        painter.restore();
    }
    if (s.outline) {
        QColor c = s.outline->resolve(a);
        c.setAlphaF(c.alphaF() * float(s.outlineOpacity));
        strokeInside(c);
    }
    if (s.contrastOutline)
        strokeInside(s.contrastOutline->resolve(a));
    if (m_divider)
        painter.fillRect(dividerRect(), SystemColors::color(SystemColor::separator, a));
    if (hasFocus()) {
        QPainterPath ring;
        // Inset by half the 2-wide pen, so the ring stays inside the pill.
        ring.addRoundedRect(pill.adjusted(1, 1, -1, -1), s.cornerRadius, s.cornerRadius);
        painter.strokePath(ring, QPen(SystemAppearance::secondaryLabel().resolve(a), 2));
    }
}

} // namespace ostrel

#include "moc_RowChrome.cpp"
