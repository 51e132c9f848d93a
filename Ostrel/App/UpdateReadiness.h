#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include <functional>

namespace ostrel::app {

// What the software updater knows about a new version, for the rail item, the menus and the
// quit decision. Main thread only; setters notify only on a real change.
class UpdateReadiness : public QObject {
    Q_OBJECT
public:
    enum class Availability { none, available, ready };

    using QObject::QObject;

    Availability availability() const { return m_availability; }
    bool isInstalling() const { return m_installing; }
    const std::function<void()> &installation() const { return m_installation; }

    void setAvailability(Availability value);
    void setInstalling(bool value);
    void setInstallation(std::function<void()> action) { m_installation = std::move(action); }

    void clear();
    void prepareInstallation(std::function<void()> action);
    // The updater is about to show a found update.
    void updateFound();

Q_SIGNALS:
    void changed();

private:
    Availability m_availability = Availability::none;
    bool m_installing = false;
    std::function<void()> m_installation;
};

// Whether the information keys carry what the updater needs: an https feed address with a
// host under "OSTREL_UPDATE_FEED_URL" and a base64 Ed25519 public key of 32 bytes under
// "OSTREL_UPDATE_PUBLIC_KEY".
bool updaterIsConfigured(const QVariantMap &info);
// The same over the build's information keys.
bool updaterIsConfigured();

inline constexpr auto kUpdateFeedKey = "OSTREL_UPDATE_FEED_URL";
inline constexpr auto kUpdatePublicKeyKey = "OSTREL_UPDATE_PUBLIC_KEY";

// The process-wide updater as the program sees it until the real one lands: it keeps the
// readiness, the meeting-busy check and the two user actions. Nothing is downloaded here.
class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    static SoftwareUpdater &shared();

    UpdateReadiness &readiness() { return m_readiness; }
    std::function<bool()> meetingBusy = [] { return false; };

    // Starts once, only when the build is configured for updates.
    void start();
    bool started() const { return m_started; }
    void checkForUpdates();
    void installUpdate();

Q_SIGNALS:
    void checkRequested();

private:
    UpdateReadiness m_readiness;
    bool m_started = false;
};

} // namespace ostrel::app
