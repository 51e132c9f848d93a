/*
 * Removes the cached calendar entry of the current scope, and keeps one process-wide handler that
 * navigation passes through while an owner has it installed.
 */
#include "Ostrel/Calendar/CalendarEventDraftStore.h"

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

void CalendarEventLeaveGuard::install(const QUuid &newOwner, Handler newHandler)
{
    owner() = newOwner;
    handler() = std::move(newHandler);
}

void CalendarEventLeaveGuard::release(const QUuid &formerOwner)
{
    // A late release from an earlier owner must not drop the handler a newer one installed.
    if (owner() != formerOwner)
        return;
    owner().reset();
    handler() = nullptr;
}

void CalendarEventLeaveGuard::navigate(const Navigation &navigation)
{
    // Works on a copy, so the handler may release or replace itself while running. It receives the
    // navigation and decides when to run it.
    if (const Handler current = handler()) {
        current(navigation);
        return;
    }
    if (navigation)
        navigation();
}

} // namespace ostrel::calendar
