#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QString>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class UserDefaults;

// The one place that knows light, dark and high-contrast appearances: the user's appearance mode,
// colour resolution, the editor page's CSS tokens and a few contrast-safe derived colours.
namespace SystemAppearance {

enum class Mode { system, light, dark };
QString rawValue(Mode mode);
std::optional<Mode> modeFromRawValue(const QString &raw);
const std::vector<Mode> &allModes();

inline bool isDark(const Appearance &a) { return a.dark; }
inline bool isHighContrast(const Appearance &a) { return a.highContrast; }
inline Appearance appearance(bool dark, bool highContrast) { return Appearance::named(dark, highContrast); }

QColor resolvedColor(const DynamicColor &color, const Appearance &appearance);
QString cssColor(const DynamicColor &color, bool dark, bool highContrast);
// The 33 CSS custom-property values of the editor page, in their fixed order.
std::vector<std::pair<QString, QString>> editorColorTokens(bool dark, bool highContrast,
                                                           const std::optional<DynamicColor> &menuAccent,
                                                           const DynamicColor &accent);
std::vector<QColor> aiGradientColors(bool dark, bool highContrast);
QString editorMutedText(bool dark, bool highContrast);

// "macAppearanceMode": missing or anything but "light"/"dark" is `system`.
Mode storedMode(const UserDefaults &defaults);
void apply(Mode mode);
// The settings picker: store, announce "ostrelAppearanceSelected", apply.
void select(Mode mode, UserDefaults &defaults);

QColor readableColor(const Appearance &appearance, const DynamicColor &color);
QColor inkColor(const Appearance &appearance, const DynamicColor &color);
QColor readableOnWhite(const Appearance &appearance, const DynamicColor &color);
std::vector<RGB24> backgroundRGBs(bool dark, bool highContrast);
inline std::vector<RGB24> surfaceColors(bool dark, bool highContrast) { return backgroundRGBs(dark, highContrast); }
QColor tintedTextBackground(const Appearance &appearance, const std::optional<DynamicColor> &tint);
QColor metadataLabel(const Appearance &appearance);

// Muted text: label at 0.65, 0.85 in high contrast.
const DynamicColor &secondaryLabel();
inline const DynamicColor &secondaryTextColor() { return secondaryLabel(); }
// Outlines of checkboxes and shared controls: label at 0.5, 0.85 in high contrast.
const DynamicColor &outlineLabel();

} // namespace SystemAppearance
} // namespace ostrel
