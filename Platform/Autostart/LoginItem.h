#pragma once

#include <QtCore/QString>
#include <functional>
#include <optional>

namespace ostrel {

class UserDefaults;

// Starting the program when the user logs in: an XDG autostart entry in the user's config folder,
// the user's own choice in the defaults, and a registration by default on a fresh installation
// unless the user has said no.
class LoginItemRegistration {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    struct Service {
        std::function<Status()> readStatus;
        std::function<void()> registerItem;     // throws on failure
        std::function<void()> unregisterItem;   // throws on failure
    };

    LoginItemRegistration(UserDefaults &defaults, Service service);
    static LoginItemRegistration &shared();

    // The autostart entry "<config>/autostart/<app>.desktop" running `executable`.
    static Service autostartService(const QString &autostartFolder, const QString &executable);

    Status status();
    void refresh();
    // The switch in the settings: true when the item is registered afterwards.
    bool setEnabled(bool enabled);
    // At every start of the windowed program.
    void applyDefault(bool registerByDefault);

private:
    void report(const char *message, const QString &error);

    UserDefaults &m_defaults;
    Service m_service;
    std::optional<Status> m_cached;
};

} // namespace ostrel
