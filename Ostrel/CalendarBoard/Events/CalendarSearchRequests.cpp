/*
 * Keeps one pending search selection in a process-wide object: a request stores it and then
 * signals, and taking it empties the slot.
 */
#include "Ostrel/CalendarBoard/Events/CalendarSearchRequests.h"

#include <utility>

namespace ostrel::calendar {

CalendarSearchRequests &CalendarSearchRequests::shared()
{
    static CalendarSearchRequests requests;
    return requests;
}

void CalendarSearchRequests::request(CalendarSearchSelection selection)
{
    // Stored before the signal, so a directly connected slot that calls take() already finds it.
    m_waiting = std::move(selection);
    emit requested();
}

std::optional<CalendarSearchSelection> CalendarSearchRequests::take()
{
    return std::exchange(m_waiting, std::nullopt);
}

} // namespace ostrel::calendar

#include "moc_CalendarSearchRequests.cpp"
