#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <optional>

namespace ostrel {

// Whether the program may show notifications. The desktop asks nobody: notifications are
// allowed when a notification service answers on the session bus, and "asking" checks for one.
// One shared instance, so the onboarding step and the settings row show the same state.
// Main thread only; signals only on a real change.
class NotificationPermissionModel : public QObject {
    Q_OBJECT
public:
    // The platform's authorisation values.
    static constexpr int kNotDetermined = 0;
    static constexpr int kDenied = 1;
    static constexpr int kAuthorized = 2;
    static constexpr int kProvisional = 3;

    static NotificationPermissionModel &shared();
    explicit NotificationPermissionModel(QDBusConnection bus, QObject *parent = nullptr);

    int status() const { return m_status; }
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    QCoro::Task<> refresh();
    QCoro::Task<> requestAuthorization();

    static QString requestFailedText();

Q_SIGNALS:
    void changed();

private:
    // Whether a notification service answers GetServerInformation.
    QCoro::Task<bool> serviceAnswers();
    void setStatus(int status);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QDBusConnection m_bus;
    int m_status = kNotDetermined;
    bool m_busy = false;
    std::optional<QString> m_error;
};

} // namespace ostrel
