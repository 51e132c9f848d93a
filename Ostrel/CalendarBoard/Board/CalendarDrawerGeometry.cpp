/*
 * Splits a width into sidebar, board and panel, deciding the panel first because the sidebar may
 * only use what it leaves.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"

namespace ostrel::calendar {

CalendarDrawerLayout calendarDrawerLayout(double width, bool presented, double requestedWidth, bool hasSidebar, bool revealingBoard)
{
    const double w = std::fmax(width, 0);
    const double clamped = clampDrawerWidth(requestedWidth);
    double panel = 0;
    if (presented)
        panel = w >= kBoardBesidePanel + clamped ? clamped : (revealingBoard ? 0 : w);
    // With a 420 panel, 1100 points leave 680, so no sidebar; 1260 leave 840, giving sidebar 220
    // and board 620.
    const double sidebar = hasSidebar && w - panel >= kInlineSidebarNeeds ? kSidebarWidth : 0;
    CalendarDrawerLayout layout;
    layout.geometry = {sidebar, std::fmax(w - panel - sidebar, 0), panel};
    layout.panelAttached = (presented && revealingBoard) || panel > 0;
    layout.panelTransparent = presented && revealingBoard && panel == 0;
    layout.panelWidth = layout.panelTransparent ? clamped : panel;
    layout.boardVisible = layout.geometry.board > 0;
    layout.sidebarFits = w - panel >= kInlineSidebarNeeds;
    return layout;
}

} // namespace ostrel::calendar
