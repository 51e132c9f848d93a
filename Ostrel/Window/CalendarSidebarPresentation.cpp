/*
 * Holds two flags, inline room and open overlay, and emits changed() only when one flips.
 */
#include "Ostrel/Window/CalendarSidebarPresentation.h"

namespace ostrel {

void CalendarSidebarPresentation::setCompactPresented(bool presented)
{
    if (presented == m_compactPresented)
        return;
    m_compactPresented = presented;
    Q_EMIT changed();
}

void CalendarSidebarPresentation::updateCanInline(bool canInline)
{
    if (canInline != m_canInline) {
        m_canInline = canInline;
        Q_EMIT changed();
    }
    // With the overlay open, regaining room emits changed() twice, first while both flags are
    // true.
    if (canInline)
        setCompactPresented(false);
}

bool CalendarSidebarPresentation::toggled(bool shown, bool stored)
{
    if (m_canInline)
        return !shown;
    // If shown disagrees with the overlay flag, this may change nothing.
    setCompactPresented(!shown);
    return stored;
}

} // namespace ostrel

#include "moc_CalendarSidebarPresentation.cpp"
