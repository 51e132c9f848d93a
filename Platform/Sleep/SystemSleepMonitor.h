#pragma once

// logind's PrepareForSleep on the system bus as two signals: the machine is about to sleep, and
// it has woken. One monitor per process; tests hand it a private bus carrying a fake login1.

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

namespace ostrel::app {

class SystemSleepMonitor : public QObject {
    Q_OBJECT
public:
    explicit SystemSleepMonitor(const QDBusConnection &bus, QObject *parent = nullptr);
    // The monitor on the system bus.
    static SystemSleepMonitor &shared();

    bool isConnected() const { return m_connected; }

Q_SIGNALS:
    void willSleep();
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    bool m_connected = false;
};

} // namespace ostrel::app
