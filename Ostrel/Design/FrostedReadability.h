#pragma once

// The lowest glass opacity at which every text and icon colour that can stand on a surface stays
// readable over a black, a mid-grey and a white spot of the picture behind it.

#include "Ostrel/Design/AppSurfaces.h"

#include <optional>
#include <vector>

namespace ostrel::FrostedReadability {

struct Foreground {
    RGB24 hex = 0;
    double alpha = 1;
    double minimum = 4.5;
    friend bool operator==(const Foreground &, const Foreground &) = default;
};

// The blue tints of the sidebars' glass (in the accent curves' places), by sample 0, 0.45, 1.
const AppSurfaces::TintCurves &sidebarTint(AppSurfaceRole role);

// The texts and icons that must stay readable on the role's glass, with their minimum ratios;
// none when a colour cannot be evaluated.
std::optional<std::vector<Foreground>> foregrounds(AppSurfaceRole role, const Appearance &appearance);

bool passes(const std::vector<RGB24> &surfaces, const std::vector<Foreground> &foregrounds, double opacity);
// 0.01...1, cached per appearance, role and accent choice for the process; 1 when even opaque
// glass fails (or the colours cannot be evaluated, which is not cached).
double minimumOpacity(AppSurfaceRole role, const Appearance &appearance);

} // namespace ostrel::FrostedReadability
