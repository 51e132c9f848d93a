/*
 * Backs the settings page with stored defaults and a sidebar flag, and lets a slot keep one state
 * between install() and remove().
 */
#include "Ostrel/Window/SettingsPageState.h"

#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel::app {

namespace {
const QString kAccountDisplayName = QStringLiteral("accountDisplayName");
}

SettingsPageState::SettingsPageState(WindowRequests *requests, UserDefaults &defaults, FlagBinding sidebarCollapsed)
    : category(SettingsCategory::general), m_requests(requests), m_defaults(defaults),
      m_sidebarCollapsed(std::move(sidebarCollapsed))
{
    // The fallback captures this object, so the state has to stay at one address; the slot's
    // unique_ptr sees to that.
    if (!m_sidebarCollapsed)
        m_sidebarCollapsed = {[this] { return m_ownCollapsed; }, [this](bool collapsed) { m_ownCollapsed = collapsed; }};
}

QString SettingsPageState::accountDisplayName() const
{
    return m_defaults.string(kAccountDisplayName).value_or(QString());
}

void SettingsPageState::setAccountDisplayName(const QString &name)
{
    m_defaults.set(kAccountDisplayName, name);
}

SettingsPageState &SettingsPageStateSlot::install(WindowRequests *requests, UserDefaults &defaults,
                                                  FlagBinding sidebarCollapsed)
{
    // While a state is kept, the arguments of later calls are ignored, including a different
    // binding.
    if (!m_state)
        m_state = std::make_unique<SettingsPageState>(requests, defaults, std::move(sidebarCollapsed));
    return *m_state;
}

} // namespace ostrel::app
