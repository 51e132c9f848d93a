#include "Ostrel/Notes/NoteLocks.h"

namespace ostrel {

NoteLocks::NoteLocks(const NotesBackend &backend, Host host) : m_backend(backend), m_host(std::move(host)) {}

bool NoteLocks::isNoteLocked(const QString &id) const
{
    if (const auto &current = m_host.currentNote(); current && current->id == id)
        return current->locked;
    for (const auto &n : m_host.loaded())
        if (n.id == id)
            return n.locked;
    return false;
}

bool NoteLocks::isReadable(const QString &id) const
{
    return !isNoteLocked(id) || (m_backend.isUnlocked && m_backend.isUnlocked(id));
}

QString NoteLocks::lockedNoteTitle(const QString &id) const
{
    if (const auto &current = m_host.currentNote(); current && current->id == id)
        return current->displayTitle();
    for (const auto &n : m_host.loaded())
        if (n.id == id)
            return n.displayTitle();
    return QString();
}

} // namespace ostrel
