#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::FrostedAppearance {

// The park scenes of the older scene setting.
enum class Scene { sunny, rainy, nighttime };

// The window backgrounds, in their declared order.
enum class Background {
    sunny,
    rainy,
    nighttime,
    lake,
    dunes,
    forest,
    arches,
    facade,
    concrete,
    sage,
    sand,
    slate,
    charcoal,
    custom,
};

enum class BackgroundKind { scene, photograph, plainColor, custom };

struct Selection {
    bool enabled = true;
    Scene scene = Scene::sunny;
    double opacity = 0.64;
    Background background = Background::lake;
    QString customImage;
    friend bool operator==(const Selection &, const Selection &) = default;
};

inline constexpr const char *kEnabledKey = "macFrostedAppearanceEnabled";
inline constexpr const char *kBackgroundKey = "macAppearanceBackground";
inline constexpr const char *kOpacityKey = "macFrostedAppearanceOpacity";
inline constexpr const char *kSceneKey = "macFrostedAppearanceScene";
inline constexpr const char *kCustomImageKey = "macAppearanceCustomImage";
inline constexpr const char *kCustomNameKey = "macAppearanceCustomName";

const std::vector<Background> &allBackgrounds();
QString rawValue(Scene scene);
QString rawValue(Background background);
std::optional<Scene> sceneFromRawValue(const QString &raw);
std::optional<Background> backgroundFromRawValue(const QString &raw);
BackgroundKind kind(Background background);
// "ParkScene-<raw>" for the scenes, "Background-<raw>" for the rest.
QString resourceName(Background background);
// 0xRRGGBB of the four plain colours.
std::optional<unsigned> plainColor(Background background);

// Moves an older scene choice over to the background key (once, while the background is unset).
// The registered defaults themselves are the readers' fallbacks.
void registerDefaults(UserDefaults &defaults);
// Enabled, "lake", "sunny", 0.64, "system" appearance, "blue" accent; the custom picture stays.
void restoreDefaults(UserDefaults &defaults);
// The stored choice with its fallbacks: opacity held to 0.5...0.95 (0.64 when not finite), an
// unknown background read as the scene, else `sunny`.
Selection storedSelection(const UserDefaults &defaults);

// Where a w x h picture goes to cover `target`: right edges together, centred vertically.
QRectF pictureRect(double w, double h, const QRectF &target);

} // namespace ostrel::FrostedAppearance
