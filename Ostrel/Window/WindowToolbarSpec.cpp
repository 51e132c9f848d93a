/*
 * Works out the main window's toolbar and its buttons' looks from plain inputs, keeping no state
 * between calls. The window's spec first decides whether a meeting status takes room, then sizes
 * the search field around it; a button's look is computed for one hover state, and two looks are
 * blended for animation.
 */
#include "Ostrel/Window/WindowToolbarSpec.h"

#include "OstrelKit/Strings/Strings.h"

#include <algorithm>
#include <cmath>

namespace ostrel::app {

bool meetingStatusShown(const std::optional<MeetingStatusKind> &kind)
{
    return kind == MeetingStatusKind::starting || kind == MeetingStatusKind::capture;
}

// The field gets what is left after 512 points, and 200 more for a status, held between the
// minimum and 520. A 1000-point window gives 488, or 288 with a status. A width that is zero,
// negative or NaN gives the full 520.
int toolbarSearchWidth(double w, bool meetingStatus)
{
    if (!(w > 0) || std::isnan(w))
        return 520;
    const double minimum = meetingStatus ? 180 : 320;
    const double reserve = meetingStatus ? 200 : 0;
    return int(std::min(520.0, std::max(minimum, w - 512 - reserve)));
}

WindowToolbarSpec windowToolbarSpec(const WindowToolbarInput &in)
{
    WindowToolbarSpec spec;
    // An open media preview disables the navigation buttons but keeps them in place, while search,
    // status and help go away.
    const bool enabled = !in.mediaPreviewOpen;
    spec.navigation = {
        {QStringLiteral("ostrel.sidebar.toggle"), QStringLiteral("header.sidebar"),
         in.sidebarCollapsed ? Strings::Nav::showSidebarControlCommandS() : Strings::Nav::hideSidebarControlCommandS(),
         in.sidebarAvailable && enabled, 14, true, true, false},
        {QStringLiteral("ostrel.navigation.back"), QStringLiteral("header.back"), Strings::Nav::backCommand(), in.canGoBack && enabled, 14,
         true, true, false},
        {QStringLiteral("ostrel.navigation.forward"), QStringLiteral("header.forward"), Strings::Nav::forwardCommand(),
         in.canGoForward && enabled, 14, true, true, false},
    };
    const bool status = meetingStatusShown(in.meetingStatus);
    spec.searchHidden = in.mediaPreviewOpen;
    spec.searchEnabled = !in.mediaPreviewOpen;
    spec.searchWidth = toolbarSearchWidth(in.windowWidth, status);
    spec.showsMeetingStatus = status && !in.mediaPreviewOpen;
    spec.meetingControlWidth = in.windowWidth < 800 ? 190 : 260;
    if (!in.mediaPreviewOpen && !in.helpVisible)
        spec.help = TopBarButtonSpec{QStringLiteral("ostrel.help.toggle"), QStringLiteral("questionmark"), Strings::Help::helpCommand(), true,
                                     16, false, false, true};
    return spec;
}

TopBarIconLook topBarIconLook(bool hovered, bool enabled, bool inheritedEnabled, bool growsOnHover, bool reduceMotion,
                              bool increasedContrast)
{
    const bool active = hovered && enabled && inheritedEnabled;
    TopBarIconLook look;
    look.scale = active && growsOnHover && !reduceMotion ? 1.03 : 1.0;
    // Increased contrast swaps the shadow for a stronger plate, and keeps the icon fully opaque
    // even at rest.
    look.plateOpacity = active ? (increasedContrast ? 0.12 : 0.08) : 0;
    look.shadowOpacity = active && !increasedContrast ? 0.18 : 0;
    look.iconOpacity = active || increasedContrast ? 1.0 : 0.7;
    look.tooltip = active;
    return look;
}

// Halfway from an icon opacity of 0.7 to 1.0 gives 0.85. Progress below 0 is not clamped.
TopBarIconLook mix(const TopBarIconLook &from, const TopBarIconLook &to, double progress)
{
    if (progress >= 1)
        return to;
    const auto between = [progress](double a, double b) { return a + (b - a) * progress; };
    TopBarIconLook out = to;
    out.scale = between(from.scale, to.scale);
    out.plateOpacity = between(from.plateOpacity, to.plateOpacity);
    out.shadowOpacity = between(from.shadowOpacity, to.shadowOpacity);
    out.iconOpacity = between(from.iconOpacity, to.iconOpacity);
    return out;
}

} // namespace ostrel::app
