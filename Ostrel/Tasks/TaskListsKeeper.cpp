#include "Ostrel/Tasks/TaskListsKeeper.h"

#include <QtCore/QPointer>

namespace ostrel {

TaskListsKeeper::TaskListsKeeper(Ports ports, QObject *parent) : QObject(parent), m_ports(std::move(ports))
{
}

QCoro::Task<> TaskListsKeeper::refresh()
{
    if (m_reading || !m_ports.signedIn || !m_ports.signedIn() || !m_ports.read || (m_ports.cached && m_ports.cached()))
        co_return;
    QPointer<TaskListsKeeper> self(this);
    m_reading = true;
    try {
        co_await m_ports.read();
    } catch (...) {
        // Offline or refused: the next sign-in, or the Tasks page's own read, tries again.
    }
    if (self)
        m_reading = false;
}

} // namespace ostrel

#include "moc_TaskListsKeeper.cpp"
