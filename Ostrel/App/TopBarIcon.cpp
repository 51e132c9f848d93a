#include "Ostrel/App/TopBarIcon.h"

#include "Ostrel/Design/AppearanceMonitor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel::app {

namespace {
QString themeIcon(const QString &icon)
{
    if (icon == QLatin1String("header.sidebar"))
        return QStringLiteral("view-split-left-right");
    if (icon == QLatin1String("header.back"))
        return QStringLiteral("go-previous");
    if (icon == QLatin1String("header.forward"))
        return QStringLiteral("go-next");
    return QStringLiteral("help-contents");
}
} // namespace

TopBarIcon::TopBarIcon(const TopBarButtonSpec &spec, QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFixedSize(36, 32);
    apply(spec);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { QWidget::update(); });
}

void TopBarIcon::apply(const TopBarButtonSpec &spec)
{
    m_spec = spec;
    setObjectName(spec.id);
    setAccessibleName(spec.help);
    setToolTip(spec.help);
    setEnabled(spec.enabled);
    setIcon(QIcon::fromTheme(themeIcon(spec.icon)));
    if (icon().isNull())
        setText(spec.icon == QLatin1String("questionmark") ? QStringLiteral("?")
                : spec.icon == QLatin1String("header.back") ? QStringLiteral("‹")
                : spec.icon == QLatin1String("header.forward") ? QStringLiteral("›")
                                                                : QStringLiteral("☰"));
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

void TopBarIcon::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    QToolButton::enterEvent(event);
    QWidget::update();
}

void TopBarIcon::leaveEvent(QEvent *event)
{
    m_hovered = false;
    QToolButton::leaveEvent(event);
    QWidget::update();
}

void TopBarIcon::paintEvent(QPaintEvent *)
{
    const TopBarIconLook l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor label = palette().color(QPalette::WindowText);
    if (l.plateOpacity > 0) {
        QColor plate = label;
        plate.setAlphaF(float(l.plateOpacity));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, plate);
    }
    p.translate(rect().center());
    p.scale(l.scale, l.scale);
    p.translate(-rect().center());
    label.setAlphaF(float(isEnabled() ? l.iconOpacity : 0.35));
    if (!icon().isNull()) {
        const QRect r(QPoint(0, 0), QSize(16, 16));
        icon().paint(&p, r.translated(rect().center() - r.center()), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else {
        p.setPen(label);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace ostrel::app

#include "moc_TopBarIcon.cpp"
