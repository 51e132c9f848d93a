#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcess>

namespace ostrel::test {

// A private D-Bus session bus for the test's lifetime; DBUS_SESSION_BUS_ADDRESS points at it
// while it lives and is put back afterwards.
class DBusSession {
public:
    DBusSession();
    ~DBusSession();
    QByteArray address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace ostrel::test
