#pragma once

#include "Ostrel/Window/FlagBinding.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Design/NotificationCardContent.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::app {

// What a freshly shown settings page holds before it lays anything out. The shell keeps one
// instance while the page is shown (re-creating the page's widgets keeps the chosen category) and
// drops it when the page leaves, so the next showing starts at General again.
class SettingsPageState {
public:
    struct SyncToast {
        QUuid id;
        NotificationCardContent content;
        friend bool operator==(const SyncToast &, const SyncToast &) = default;
    };

    // `sidebarCollapsed` reads and writes the creator's flag; without one the state keeps its own.
    SettingsPageState(WindowRequests *requests, UserDefaults &defaults, FlagBinding sidebarCollapsed = {});

    // The window's requests for a page and a row; none in tests without a window.
    WindowRequests *requests() const { return m_requests; }
    std::optional<SettingsCategory> category;
    std::optional<SyncToast> syncToast;
    std::optional<SettingsRevealRequest> reveal;
    QSet<SettingsDestination> mountedDestinations;
    std::optional<QUuid> highlightedRequestID;

    // Read from the defaults each time, so a name stored elsewhere shows at once; "" when absent.
    QString accountDisplayName() const;
    void setAccountDisplayName(const QString &name);
    bool sidebarCollapsed() const { return m_sidebarCollapsed.read(); }
    void setSidebarCollapsed(bool collapsed) { m_sidebarCollapsed.write(collapsed); }
    const FlagBinding &sidebarCollapsedBinding() const { return m_sidebarCollapsed; }

private:
    QPointer<WindowRequests> m_requests;
    UserDefaults &m_defaults;
    bool m_ownCollapsed = false;
    FlagBinding m_sidebarCollapsed;
};

// The page's state for as long as the page stays shown.
class SettingsPageStateSlot {
public:
    // The kept state, or a new one at its initial values on the first showing.
    SettingsPageState &install(WindowRequests *requests, UserDefaults &defaults, FlagBinding sidebarCollapsed = {});
    // The page left the window: its state goes with it.
    void remove() { m_state.reset(); }
    bool installed() const { return m_state != nullptr; }

private:
    std::unique_ptr<SettingsPageState> m_state;
};

} // namespace ostrel::app
