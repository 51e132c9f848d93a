#include "Ostrel/App/UpdateRailItem.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Shell/RailChrome.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QPainter>

namespace ostrel::app {

namespace {
constexpr int kIconSide = 16;
constexpr double kBadge = 7;
constexpr double kBadgeBorder = 2;
} // namespace

UpdateRailItem::UpdateRailItem(UpdateReadiness &readiness, std::function<bool()> meetingBusy, std::function<void()> onInstall,
                               std::function<void()> onCheck, QWidget *parent)
    : RailUtilityButton(QStringLiteral("arrow.triangle.2.circlepath"), label(readiness.availability()),
                        Strings::TextLookup::localizedText("Update"), parent),
      m_readiness(readiness), m_meetingBusy(std::move(meetingBusy)), m_onInstall(std::move(onInstall)),
      m_onCheck(std::move(onCheck))
{
    setObjectName(QStringLiteral("ostrel.update-ready"));
    setTint(AppPrimaryColor::shared().accentColor());
    setMutedAtRest(false);
    // It takes the keyboard only through Tab, so its focus is always a keyboard one.
    setFocusVisible(true);
    connect(this, &QAbstractButton::clicked, this, &UpdateRailItem::press);
    connect(&m_readiness, &UpdateReadiness::changed, this, &UpdateRailItem::refresh);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this,
            [this] { setTint(AppPrimaryColor::shared().accentColor()); });
    refresh();
}

QString UpdateRailItem::hint(bool meetingBusy, bool installing, UpdateReadiness::Availability availability)
{
    if (meetingBusy)
        return Strings::TextLookup::localizedText("Available after your meeting finishes");
    if (installing)
        return Strings::TextLookup::localizedText("Relaunching…");
    if (availability == UpdateReadiness::Availability::ready)
        return Strings::TextLookup::localizedText("Install and relaunch");
    return Strings::TextLookup::localizedText("Check for Updates…");
}

QString UpdateRailItem::label(UpdateReadiness::Availability availability)
{
    return availability == UpdateReadiness::Availability::ready ? Strings::TextLookup::localizedText("Update ready") : Strings::TextLookup::localizedText("Update available");
}

void UpdateRailItem::refresh()
{
    const auto availability = m_readiness.availability();
    setVisible(availability != UpdateReadiness::Availability::none);
    const bool busy = m_meetingBusy && m_meetingBusy();
    setEnabled(!busy && !m_readiness.isInstalling());
    const QString h = hint(busy, m_readiness.isInstalling(), availability);
    setTitle(label(availability));
    setAccessibleDescription(h);
    if (m_tip) {
        // Made again with the new texts when next shown.
        m_tip->hide();
        m_tip->deleteLater();
        m_tip = nullptr;
    }
    updateTooltip();
}

void UpdateRailItem::press()
{
    if ((m_meetingBusy && m_meetingBusy()) || m_readiness.isInstalling())
        return;
    if (m_readiness.availability() == UpdateReadiness::Availability::ready) {
        if (m_onInstall)
            m_onInstall();
    } else if (m_onCheck) {
        m_onCheck();
    }
}

QPixmap UpdateRailItem::iconPixmap(const QColor &faceColor) const
{
    return Icons::pixmap(QStringLiteral("arrow.triangle.2.circlepath"), kIconSide, faceColor, false, devicePixelRatioF());
}

void UpdateRailItem::paintOverlay(QPainter &painter)
{
    // A dot on the icon's top trailing corner, 4 points right of it and 3 up.
    const Appearance a = AppearanceMonitor::shared().current();
    const QRectF tile = RailItemFace::tileRect(QRectF(rect()));
    const double artwork = kIconSide;
    const QRectF icon(tile.center().x() - artwork / 2, tile.center().y() - artwork / 2, artwork, artwork);
    const QRectF badge(icon.right() - kBadge + 4, icon.top() - 3, kBadge, kBadge);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPrimaryColor::shared().accentColor().resolve(a));
    painter.drawEllipse(badge);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SystemColors::color(SystemColor::windowBackground, a), kBadgeBorder));
    const double inset = kBadgeBorder / 2;
    painter.drawEllipse(badge.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void UpdateRailItem::updateTooltip()
{
    const bool shows = isVisible() && window() && (m_pointerInside || hasFocus());
    if (!shows) {
        if (m_tip)
            m_tip->dismiss();
        return;
    }
    if (!m_tip) {
        m_tip = new RailTooltip(label(m_readiness.availability()), std::nullopt, accessibleDescription(),
                                RailTooltip::Placement::trailing, 66, window());
        connect(this, &QObject::destroyed, m_tip.data(), &QObject::deleteLater);
    }
    m_tip->showFor(this);
}

void UpdateRailItem::enterEvent(QEnterEvent *event)
{
    m_pointerInside = true;
    RailUtilityButton::enterEvent(event);
    updateTooltip();
}

void UpdateRailItem::leaveEvent(QEvent *event)
{
    m_pointerInside = false;
    RailUtilityButton::leaveEvent(event);
    updateTooltip();
}

void UpdateRailItem::focusInEvent(QFocusEvent *event)
{
    RailUtilityButton::focusInEvent(event);
    update();
    updateTooltip();
}

void UpdateRailItem::focusOutEvent(QFocusEvent *event)
{
    RailUtilityButton::focusOutEvent(event);
    update();
    updateTooltip();
}

void UpdateRailItem::hideEvent(QHideEvent *event)
{
    RailUtilityButton::hideEvent(event);
    if (m_tip)
        m_tip->hide();
}

} // namespace ostrel::app

#include "moc_UpdateRailItem.cpp"
