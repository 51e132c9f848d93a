#pragma once

#include "tests/support/DBusSession.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace ostrel::test {

// A Secret Service for tests: gnome-keyring-daemon with an unlocked login keyring (or none) and
// its keyrings in a temp folder, on a private session bus without service activation. The client library keeps its
// bus connection for the life of the process, so a test program uses one session: shared().
class SecretServiceSession {
public:
    // `withLoginKeyring` false: the service as a new user's first desktop session has it, with no
    // keyring at all, so no default one.
    explicit SecretServiceSession(bool withLoginKeyring = true);
    ~SecretServiceSession();

    static SecretServiceSession &shared();
    QByteArray busAddress() const { return m_bus.address(); }
    qint64 busId() const { return m_bus.daemonId(); }
    qint64 daemonId() const { return m_daemon.processId(); }
    // Locks the login keyring (the default one), as a desktop does at screen lock or restart.
    bool lockLoginKeyring();

private:
    DBusSession m_bus{false};
    QTemporaryDir m_home;
    QProcess m_daemon;
};

} // namespace ostrel::test
