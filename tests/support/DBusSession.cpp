#include "tests/support/DBusSession.h"

#include <stdexcept>

namespace ostrel::test {

DBusSession::DBusSession()
{
    m_hadPrevious = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        throw std::runtime_error("dbus-daemon did not start");
    while (!m_address.contains('\n')) {
        if (!m_daemon.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon printed no address");
        m_address += m_daemon.readAllStandardOutput();
    }
    m_address = m_address.trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
}

DBusSession::~DBusSession()
{
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    if (m_hadPrevious)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace ostrel::test
