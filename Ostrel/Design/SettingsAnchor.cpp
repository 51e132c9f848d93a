#include "Ostrel/Design/SettingsAnchor.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Motion.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>

namespace ostrel {

SettingsAnchor *SettingsAnchor::mark(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding)
{
    return new SettingsAnchor(target, destination, paintsHighlight, padding);
}

SettingsAnchor *SettingsAnchor::markPageHeader(QWidget *target, SettingsDestination destination)
{
    auto *anchor = new SettingsAnchor(target, destination, false, 0);
    anchor->m_takesFocus = false;
    return anchor;
}

SettingsAnchor::SettingsAnchor(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding)
    : QWidget(target->parentWidget()), m_target(target), m_destination(destination), m_paints(paintsHighlight), m_padding(padding)
{
    setObjectName(QStringLiteral("ostrel.settings.anchor.") + SettingsCatalog::rawValue(destination));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->setProperty("ostrel.settingsDestination", SettingsCatalog::rawValue(destination));
    target->installEventFilter(this);
    m_fade.setEasingCurve(Motion::easeOut());
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
    follow();
}

QList<SettingsAnchor *> SettingsAnchor::anchors(const QWidget *root)
{
    return root ? root->findChildren<SettingsAnchor *>() : QList<SettingsAnchor *>();
}

QSet<SettingsDestination> SettingsAnchor::mounted(const QWidget *root)
{
    QSet<SettingsDestination> set;
    for (SettingsAnchor *a : anchors(root))
        if (a->m_target && a->m_target->isVisibleTo(root))
            set.insert(a->m_destination);
    return set;
}

bool SettingsAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::ParentChange:
            if (parentWidget() != m_target->parentWidget())
                setParent(m_target->parentWidget());
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: follow(); break;
        case QEvent::Hide: hide(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsAnchor::follow()
{
    if (!m_target || parentWidget() != m_target->parentWidget())
        return;
    const int pad = int(std::ceil(m_padding)) + 1;
    setGeometry(m_target->geometry().adjusted(-pad, -pad, pad, pad));
    setVisible(m_paints && m_target->isVisible());
    raise();
}

void SettingsAnchor::applyReveal(const std::optional<SettingsRevealRequest> &reveal, bool reduceMotion)
{
    const bool now = reveal && reveal->destination == m_destination;
    if (now && m_takesFocus && m_focusedRequest != reveal->id) {
        // The accessibility focus moves once per request, after the scroll has had its turn.
        m_focusedRequest = reveal->id;
        QTimer::singleShot(0, this, [target = m_target] {
            if (target) {
                QAccessibleEvent focus(target.data(), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        });
    }
    if (now == m_highlighted)
        return;
    m_highlighted = now;
    m_fade.stop();
    if (now || reduceMotion) {
        m_opacity = now ? 1 : 0;
        update();
        return;
    }
    m_fade.setDuration(600);
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(0.0);
    m_fade.start();
}

void SettingsAnchor::paintEvent(QPaintEvent *)
{
    if (!m_paints || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const Appearance appearance = Environment::appearance(this);
    // The accent pair itself, also in high contrast.
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    const int pad = int(std::ceil(m_padding)) + 1;
    const QRectF shape = QRectF(rect()).adjusted(pad - m_padding, pad - m_padding, -(pad - m_padding), -(pad - m_padding));
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(shape, 8, 8);
    p.setPen(QPen(accent, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

} // namespace ostrel

#include "moc_SettingsAnchor.cpp"
