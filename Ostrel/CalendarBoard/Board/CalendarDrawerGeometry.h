#pragma once

// How the calendar page shares its width: a sources sidebar at the leading edge, the board in the
// middle and a panel (task list, detail, day review, event) at the trailing edge. The panel keeps
// the board 600 points beside it; in a narrower window it covers the board, or, while a task
// drag needs the board, stays transparent over it.

#include <cmath>

namespace ostrel::calendar {

struct CalendarWorkspaceGeometry {
    double sidebar = 0;
    double board = 0;
    double panel = 0;
    friend bool operator==(const CalendarWorkspaceGeometry &, const CalendarWorkspaceGeometry &) = default;
};

struct CalendarDrawerLayout {
    CalendarWorkspaceGeometry geometry;
    bool panelAttached = false;
    bool panelTransparent = false;   // attached at the clamped width, alpha 0
    double panelWidth = 0;           // the attached panel's width
    bool boardVisible = false;
    bool sidebarFits = false;        // whether an inline sidebar would fit, wanted or not
};

constexpr double kDrawerDefaultWidth = 420;
constexpr double kDrawerNarrowest = 360;
constexpr double kDrawerWidest = 480;
constexpr double kBoardBesidePanel = 600;
constexpr double kInlineSidebarNeeds = 840;
constexpr double kSidebarWidth = 220;

inline double clampDrawerWidth(double width)
{
    if (!std::isfinite(width))
        return kDrawerDefaultWidth;
    return std::fmin(std::fmax(width, kDrawerNarrowest), kDrawerWidest);
}

CalendarDrawerLayout calendarDrawerLayout(double width, bool presented, double requestedWidth, bool hasSidebar, bool revealingBoard);

} // namespace ostrel::calendar
