#include "Ostrel/App/UpdateRailItem.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

UpdateRailItem::UpdateRailItem(UpdateReadiness &readiness, std::function<bool()> meetingBusy, std::function<void()> onInstall,
                               std::function<void()> onCheck, QWidget *parent)
    : QToolButton(parent), m_readiness(readiness), m_meetingBusy(std::move(meetingBusy)), m_onInstall(std::move(onInstall)),
      m_onCheck(std::move(onCheck))
{
    setObjectName(QStringLiteral("ostrel.update-ready"));
    setText(Strings::TextLookup::localizedText("Update"));
    setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &UpdateRailItem::press);
    connect(&m_readiness, &UpdateReadiness::changed, this, &UpdateRailItem::refresh);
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
    setAccessibleName(label(availability));
    setAccessibleDescription(h);
    setToolTip(label(availability) + QLatin1Char('\n') + h);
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

} // namespace ostrel::app

#include "moc_UpdateRailItem.cpp"
