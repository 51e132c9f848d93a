/*
 * Subscribes to a D-Bus signal with one boolean argument and splits it into two Qt signals, true
 * before sleep and false after waking. Whether the subscription was accepted is remembered in
 * m_connected.
 */
#include "Platform/Sleep/SystemSleepMonitor.h"

#include <QtCore/QCoreApplication>

namespace ostrel::app {

SystemSleepMonitor::SystemSleepMonitor(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    // connect() is not const, so it is called on a copy, which shares the same underlying
    // connection.
    QDBusConnection connection(bus);
    m_connected = connection.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                     this, SLOT(prepareForSleep(bool)));
}

SystemSleepMonitor &SystemSleepMonitor::shared()
{
    static SystemSleepMonitor *monitor = new SystemSleepMonitor(QDBusConnection::systemBus(), qApp);
    return *monitor;
}

void SystemSleepMonitor::prepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace ostrel::app

#include "moc_SystemSleepMonitor.cpp"
