#include "Ostrel/App/TopBarIcon.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Shell/RailChrome.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel::app {

QString TopBarIcon::symbol(const QString &icon)
{
    if (icon == QLatin1String("header.sidebar"))
        return QStringLiteral("sidebar.left");
    if (icon == QLatin1String("header.back"))
        return QStringLiteral("chevron.backward");
    if (icon == QLatin1String("header.forward"))
        return QStringLiteral("chevron.forward");
    return icon;
}

TopBarIcon::TopBarIcon(const TopBarButtonSpec &spec, QWidget *parent)
    : QToolButton(parent), m_motion(new MotionProgress(this, 1))
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(36, 32);
    apply(spec);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { QWidget::update(); });
}

void TopBarIcon::apply(const TopBarButtonSpec &spec)
{
    m_spec = spec;
    setObjectName(spec.id);
    // The toolbar is built anew on every window change: a screen reader hears each name set.
    if (accessibleName() != spec.help)
        setAccessibleName(spec.help);
    // The bubble below the button stands in for the desktop's delayed tooltip.
    setToolTip(QString());
    setEnabled(spec.enabled);
    if (m_tip)
        m_tip->setTitle(spec.help);
    QFont f = font();
    f.setPointSizeF(spec.glyphPoints * 0.75);
    f.setWeight(spec.bold ? QFont::Bold : QFont::DemiBold);
    setFont(f);
    QWidget::update();
}

TopBarIconLook TopBarIcon::look() const
{
    const bool inherited = !parentWidget() || parentWidget()->isEnabled();
    const Appearance appearance = AppearanceMonitor::shared().current();
    return topBarIconLook(m_hovered, m_spec.enabled, inherited, m_spec.growsOnHover, appearance.reduceMotion,
                          appearance.increasedContrast);
}

TopBarIconLook TopBarIcon::shownLook()
{
    const TopBarIconLook target = look();
    // Only the active hover's change eases; contrast or style changes take effect at once.
    if (m_activeKey && *m_activeKey != target.tooltip) {
        m_from = m_shown;
        m_motion->moveTo(0, {}, false);
        m_motion->moveTo(1, Motion::easeOut(kMotionMilliseconds), !AppearanceMonitor::shared().current().reduceMotion);
    }
    m_activeKey = target.tooltip;
    m_shown = mix(m_from, target, m_motion->value());
    return m_shown;
}

void TopBarIcon::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    QToolButton::enterEvent(event);
    shownLook();
    updateTooltip();
    QWidget::update();
}

void TopBarIcon::leaveEvent(QEvent *event)
{
    m_hovered = false;
    QToolButton::leaveEvent(event);
    shownLook();
    updateTooltip();
    QWidget::update();
}

void TopBarIcon::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        shownLook();
        updateTooltip();
    }
}

void TopBarIcon::hideEvent(QHideEvent *event)
{
    QToolButton::hideEvent(event);
    if (m_tip)
        m_tip->hide();
}

void TopBarIcon::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QToolButton::keyPressEvent(event);
}

void TopBarIcon::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    QWidget::update();
}

void TopBarIcon::focusOutEvent(QFocusEvent *event)
{
    QToolButton::focusOutEvent(event);
    QWidget::update();
}

void TopBarIcon::updateTooltip()
{
    if (!look().tooltip || !isVisible() || !window()) {
        if (m_tip)
            m_tip->dismiss();
        return;
    }
    if (!m_tip) {
        m_tip = new RailTooltip(m_spec.help, std::nullopt, std::nullopt, RailTooltip::Placement::below, 40, window());
        connect(this, &QObject::destroyed, m_tip.data(), &QObject::deleteLater);
    }
    m_tip->showFor(this);
    // Under the button's centre, or 8 points inside its trailing edge at the toolbar's end.
    const int shadow = RailTooltip::shadowMargin();
    const int card = m_tip->width() - 2 * shadow;
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const int left = m_spec.tooltipAtTrailingEdge ? origin.x() + width() - 8 - card : origin.x() + (width() - card) / 2;
    m_tip->move(left - shadow, origin.y() + height() + 4 - shadow);
}

void TopBarIcon::paintEvent(QPaintEvent *)
{
    const TopBarIconLook l = shownLook();
    const Appearance appearance = AppearanceMonitor::shared().current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    if (l.plateOpacity > 0) {
        QColor plate = label;
        plate.setAlphaF(float(l.plateOpacity));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, plate);
    }
    if (hasFocus())
        FocusRing::paint(p, this, QRectF(rect()), 8);
    p.translate(rect().center());
    p.scale(l.scale, l.scale);
    p.translate(-rect().center());
    QColor tint = label;
    tint.setAlphaF(float(isEnabled() ? l.iconOpacity : 0.35));
    const int side = std::max(12, int(std::lround(m_spec.glyphPoints * 1.1)));
    const QRect glyph(rect().center().x() - side / 2 + 1, rect().center().y() - side / 2 + 1, side, side);
    if (l.shadowOpacity > 0) {
        // A soft shadow of radius 3: the glyph in the label colour, faint, spread around it.
        QColor shade = label;
        shade.setAlphaF(float(l.shadowOpacity / 4));
        const QPixmap blur = Icons::pixmap(symbol(m_spec.icon), side, shade, m_spec.bold, devicePixelRatioF());
        for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            p.drawPixmap(glyph.translated(d), blur);
    }
    const QPixmap icon = Icons::pixmap(symbol(m_spec.icon), side, tint, m_spec.bold, devicePixelRatioF());
    if (!icon.isNull()) {
        p.drawPixmap(glyph, icon);
    } else {
        p.setPen(tint);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace ostrel::app

#include "moc_TopBarIcon.cpp"
