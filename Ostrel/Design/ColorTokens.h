#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <optional>
#include <vector>

namespace ostrel::ColorTokens {

// The named colours pages draw with. Each is a dynamic colour for light, dark and high contrast.
DynamicColor noteIndicatorColor();
DynamicColor chromeControlForeground();
DynamicColor mutedForeground();
DynamicColor insetSurface();
DynamicColor raisedControlSurface();
DynamicColor quietForeground();
DynamicColor avatarFill();
DynamicColor avatarInk();
DynamicColor sidebarSurface();
DynamicColor railSurface();
DynamicColor todayYellow();
DynamicColor attentionOrange();
DynamicColor softTextSurface();
DynamicColor cardBorderColor();
DynamicColor strongSecondaryForeground();
DynamicColor chatSurfaceFill();
DynamicColor dockSecondaryForeground();
DynamicColor elevatedTextBackground();

// Other names the shared views use for the same recipes.
inline DynamicColor insetFillColor() { return insetSurface(); }
inline DynamicColor recessedSurfaceColor() { return railSurface(); }
inline DynamicColor mutedForegroundColor() { return chromeControlForeground(); }

DynamicColor shadedColor(const DynamicColor &color, double darkAmount, double lightAmount);
DynamicColor mutedTint(const DynamicColor &color);
DynamicColor labelInHighContrast(const DynamicColor &color);
DynamicColor readableMutedColor(const DynamicColor &color);
// An outline for rows in increased contrast: none, or the label at 0.28 (hovered) / 0.55 (selected).
std::optional<DynamicColor> contrastBoostStroke(bool hovered, bool selected, bool increasedContrast);
// Three colours, top-leading to bottom-trailing.
std::vector<QColor> aiGradient(bool dark);

DynamicColor accentTintedTextBackground();
const DynamicColor &readableSystemGreen();
const DynamicColor &readableSystemRed();
DynamicColor readableLinkColor();

} // namespace ostrel::ColorTokens
