#include "Ostrel/CalendarBoard/Events/CalendarEventDraftStore.h"

#include "Ostrel/Shell/NavigationGuard.h"

namespace ostrel::calendar {

void CalendarEventDraftStore::clear() const
{
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    if (!scope)
        return;
    m_cache->remove(ReadCache::Kind::calendarBrowser, entryID(*scope));
}

std::optional<QUuid> &CalendarEventLeaveGuard::owner()
{
    static std::optional<QUuid> value;
    return value;
}

CalendarEventLeaveGuard::Handler &CalendarEventLeaveGuard::handler()
{
    static Handler value;
    return value;
}

namespace {

// The window's own guard slot, filled by the editor while it holds this one.
std::optional<unsigned long long> &windowGuardInstall()
{
    static std::optional<unsigned long long> install;
    return install;
}

} // namespace

void CalendarEventLeaveGuard::install(const QUuid &newOwner, Handler newHandler)
{
    owner() = newOwner;
    handler() = std::move(newHandler);
    // The main window hands every section change to its navigation guard.
    NavigationGuard::install([](NavigationGuard::Deferred navigation) { CalendarEventLeaveGuard::navigate(navigation); });
    windowGuardInstall() = NavigationGuard::installs();
}

void CalendarEventLeaveGuard::release(const QUuid &formerOwner)
{
    if (owner() != formerOwner)
        return;
    owner().reset();
    handler() = nullptr;
    // Only the window guard this editor put there; a page that installed its own since keeps it.
    if (windowGuardInstall() == NavigationGuard::installs())
        NavigationGuard::clear();
    windowGuardInstall().reset();
}

void CalendarEventLeaveGuard::navigate(const Navigation &navigation)
{
    if (const Handler current = handler()) {
        current(navigation);
        return;
    }
    if (navigation)
        navigation();
}

} // namespace ostrel::calendar
