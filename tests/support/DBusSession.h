#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace ostrel::test {

// A private D-Bus session bus for the test's lifetime; DBUS_SESSION_BUS_ADDRESS points at it
// while it lives and is put back afterwards.
class DBusSession {
public:
    // `activation` false: a bus that starts no services of its own (no .service files), so
    // nothing outside the test is started on demand.
    explicit DBusSession(bool activation = true);
    ~DBusSession();
    QByteArray address() const { return m_address; }
    qint64 daemonId() const { return m_daemon.processId(); }

private:
    QTemporaryDir m_configDir;
    QProcess m_daemon;
    QByteArray m_address;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace ostrel::test
