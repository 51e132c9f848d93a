/*
 * Derives the section host's settings from the window state on each call and keeps nothing itself.
 * Where help matters it is tested first, since the displayed section stays set underneath it.
 */
#include "Ostrel/Window/SectionHost.h"

#include "Ostrel/Window/WindowState.h"

namespace ostrel::SectionHost {

QString selection(const WindowState &state)
{
    return state.showHelp() ? QStringLiteral("help") : AppSections::rawValue(state.displayedAppSection());
}

int minimumContentWidth(const WindowState &state)
{
    return minimumContentWidth(state, !state.sectionSidebarCollapsed(state.displayedAppSection()));
}

int minimumContentWidth(const WindowState &state, bool visible)
{
    if (state.showHelp())
        return 581;
    const AppSection section = state.displayedAppSection();
    if (section == AppSection::calendar)
        return 600;
    switch (section) {
    case AppSection::meetings: return visible ? 790 : 601;
    case AppSection::notes: return visible ? 722 : 561;
    default: {
        const bool list = state.tasksListShown();
        // Tasks, archive and settings share this sum. With the list and sidebar it is 601 + 189 =
        // 790, with the list alone 601, with the sidebar alone 360 + 221 = 581, and with neither
        // 360.
        return (list ? 601 : 360) + (visible ? (list ? 189 : 221) : 0);
    }
    }
}

QString autosaveName(const WindowState &state)
{
    // Positions are stored under this exact text, so changing any part of it stops earlier ones
    // from being found.
    return QStringLiteral("apps-") + AppSections::rawValue(state.displayedAppSection()) + QStringLiteral("-v1");
}

std::optional<AppColorIdentity> cornerIdentity(const WindowState &state)
{
    return state.showHelp() ? std::nullopt : AppSections::colorIdentity(state.displayedAppSection());
}

QString preferredSearchType(const WindowState &state)
{
    if (state.showHelp())
        return QStringLiteral("all");
    switch (state.displayedAppSection()) {
    case AppSection::meetings: return QStringLiteral("meeting");
    case AppSection::tasks: return QStringLiteral("task");
    case AppSection::notes: return QStringLiteral("note");
    case AppSection::calendar: return QStringLiteral("calendar");
    case AppSection::archive: return QStringLiteral("all");
    case AppSection::settings: return QStringLiteral("setting");
    }
    // Reached only by a value outside the listed sections; the switch has no default, so compilers
    // can warn when a section is added.
    return QStringLiteral("all");
}

} // namespace ostrel::SectionHost
