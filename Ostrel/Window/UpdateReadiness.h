#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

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
// Why a feed address that is set is not used (it is not https, or names no host); none when no
// feed is set or the feed is sound. The person checking for updates is told this.
std::optional<QString> updaterFeedRefusal(const QVariantMap &info);
std::optional<QString> updaterFeedRefusal();

inline constexpr auto kUpdateFeedKey = "OSTREL_UPDATE_FEED_URL";
// The updater's two automatic preferences in the standard defaults (both on when unset).
inline constexpr auto kAutomaticChecksKey = "updaterAutomaticChecks";
inline constexpr auto kAutomaticDownloadsKey = "updaterAutomaticDownloads";
inline constexpr auto kUpdatePublicKeyKey = "OSTREL_UPDATE_PUBLIC_KEY";

// The process-wide updater: reads the signed feed, downloads and verifies the newest version and
// unpacks it beside the running one; installing switches the "current" link and relaunches after
// the quit. A program not started from such an installation (a package install) only reports
// that an update exists. Main thread only.
class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    // Fetches an address whole; throws on failure. `limit`: the largest body accepted.
    using Fetch = std::function<QCoro::Task<QByteArray>(QUrl url, qint64 limit)>;

    SoftwareUpdater();
    static SoftwareUpdater &shared();

    UpdateReadiness &readiness() { return m_readiness; }
    std::function<bool()> meetingBusy = [] { return false; };
    // The orderly quit (the delegate's); the new version starts once this process has ended.
    std::function<void()> requestQuit;

    // Starts once, only when the build is configured for updates.
    void start();
    bool started() const { return m_started; }
    // A check the user asked for; does nothing while a meeting is busy or an install runs.
    void checkForUpdates();
    void installUpdate();
    // At the quit: a downloaded update nobody installed yet becomes the version the next start
    // runs (no relaunch). Does nothing once an install ran or while one runs.
    void installOnQuit();
    // The check itself, awaitable (tests). Without `download` a newer version is only reported.
    // A check the person asked for says when it stops; the updater's own only reports and logs.
    QCoro::Task<> runCheck(bool download = true, bool asked = true);

    // Checks of the updater's own: one a minute after the start, then one a day, while
    // automatic checks are on; what they find is downloaded only while automatic downloads are on.
    // Read from the defaults at the start; the settings page sets them as the user changes them.
    bool automaticallyChecks() const { return m_automaticChecks; }
    void setAutomaticallyChecks(bool on);
    bool automaticallyDownloads() const { return m_automaticDownloads; }
    void setAutomaticallyDownloads(bool on) { m_automaticDownloads = on; }
    bool scheduled() const { return m_schedule.isActive(); }
    static constexpr int kFirstScheduledCheckMs = 60 * 1000;
    static constexpr int kScheduledCheckMs = 24 * 60 * 60 * 1000;
    // The check the schedule runs.
    QCoro::Task<> runScheduledCheck();

    // After an install: the program to start once this process has ended; empty otherwise.
    QString relaunchProgram() const { return m_relaunchProgram; }
    // Starts the new version as soon as this process (by its id) has gone.
    static bool relaunchAfterExit(const QString &program);

    // For tests and local runs: the feed and key, the network, the running program and version.
    void configure(const QUrl &feed, const QByteArray &publicKey);
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setProgramPath(const QString &path) { m_programPath = path; }
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }

Q_SIGNALS:
    // An update stopped with an error the user should see (not "no update found").
    void stopped(const QString &message);

private:
    void install(const QString &root, const QString &version, const QString &programPath);
    void abort(const QString &message, const std::exception *error, bool tell = true);

    void reschedule(int milliseconds);

    UpdateReadiness m_readiness;
    bool m_started = false;
    bool m_automaticChecks = true;
    bool m_automaticDownloads = true;
    QTimer m_schedule;
    bool m_checking = false;
    QUrl m_feed;
    QByteArray m_publicKey;
    Fetch m_fetch;
    QString m_programPath;
    QString m_currentVersion;
    QString m_relaunchProgram;
    // The downloaded version waiting for its install, and where it unpacked.
    struct Pending {
        QString root;
        QString version;
    };
    std::optional<Pending> m_pending;
};

} // namespace ostrel::app
