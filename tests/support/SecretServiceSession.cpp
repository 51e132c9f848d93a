#include "tests/support/SecretServiceSession.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QtCore/QDir>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QThread>
#include <stdexcept>

namespace ostrel::test {
namespace {

bool secretsNameOwned()
{
    QProcess probe;
    probe.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:org.freedesktop.secrets")});
    probe.waitForFinished(5000);
    return probe.readAllStandardOutput().contains("boolean true");
}

} // namespace

SecretServiceSession::SecretServiceSession(bool withLoginKeyring)
{
    const QString home = m_home.path();
    QDir(home).mkpath(QStringLiteral("data"));
    QDir(home).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus.address()));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (withLoginKeyring)
        arguments << QStringLiteral("--unlock");
    endsWithTestProgram(m_daemon);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!m_daemon.waitForStarted(10000))
        throw std::runtime_error("gnome-keyring-daemon did not start");
    // The login keyring's password, then end of input: the keyring is created unlocked.
    if (withLoginKeyring) {
        m_daemon.write("test-keyring-password");
        m_daemon.waitForBytesWritten(5000);
    }
    m_daemon.closeWriteChannel();
    for (int i = 0; i < 100; ++i) {
        if (secretsNameOwned())
            return;
        QThread::msleep(100);
    }
    throw std::runtime_error("the Secret Service did not appear on the test bus");
}

SecretServiceSession::~SecretServiceSession()
{
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
}

bool SecretServiceSession::lockLoginKeyring()
{
    QProcess lock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus.address()));
    lock.setProcessEnvironment(env);
    lock.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
                QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    return lock.waitForFinished(5000) && lock.exitCode() == 0 && lock.readAllStandardOutput().contains("collection/login");
}

SecretServiceSession &SecretServiceSession::shared()
{
    static SecretServiceSession session;
    return session;
}

} // namespace ostrel::test
