/*
 * Translates the window background settings between stored strings and enums, and computes where a
 * background picture is placed. The name tables and `allBackgrounds()` carry the conversions both
 * ways, and `storedSelection()` builds on them to turn whatever is stored into a usable selection.
 * `registerDefaults()` has to run before `storedSelection()` for an older scene choice to count,
 * since a missing background is read as "lake".
 */
#include "OstrelKit/Appearance/FrostedAppearance.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <cmath>

namespace ostrel::FrostedAppearance {

namespace {
// Indexed by the enum's value, so the order must match `Scene`. These strings are also what is
// stored: renaming one orphans saved settings.
const char *const kSceneNames[] = {"sunny", "rainy", "nighttime"};
// The same rule for `Background`. The first three names equal the scene names, which lets a stored
// scene be used as a background.
const char *const kBackgroundNames[] = {"sunny", "rainy",    "nighttime", "lake", "dunes", "forest", "arches",
                                        "facade", "concrete", "sage",      "sand", "slate", "charcoal", "custom"};
} // namespace

const std::vector<Background> &allBackgrounds()
{
    static const std::vector<Background> all = [] {
        std::vector<Background> v;
        // Relies on the enumerators running from 0 without gaps and on `custom` being last; one
        // declared after it would be left out, and its stored name not recognised.
        for (int i = 0; i <= int(Background::custom); ++i)
            v.push_back(Background(i));
        return v;
    }();
    return all;
}

QString rawValue(Scene scene) { return QString::fromLatin1(kSceneNames[int(scene)]); }
QString rawValue(Background background) { return QString::fromLatin1(kBackgroundNames[int(background)]); }

// The match is exact and case-sensitive; an empty string gives no scene.
std::optional<Scene> sceneFromRawValue(const QString &raw)
{
    for (int i = 0; i < 3; ++i)
        if (raw == QLatin1String(kSceneNames[i]))
            return Scene(i);
    return std::nullopt;
}

std::optional<Background> backgroundFromRawValue(const QString &raw)
{
    for (Background b : allBackgrounds())
        if (raw == rawValue(b))
            return b;
    return std::nullopt;
}

BackgroundKind kind(Background background)
{
    switch (background) {
    case Background::sunny:
    case Background::rainy:
    case Background::nighttime: return BackgroundKind::scene;
    case Background::sage:
    case Background::sand:
    case Background::slate:
    case Background::charcoal: return BackgroundKind::plainColor;
    case Background::custom: return BackgroundKind::custom;
    // Takes lake to concrete, and also any new enumerator not given a case above.
    default: return BackgroundKind::photograph;
    }
}

QString resourceName(Background background)
{
    return (kind(background) == BackgroundKind::scene ? QStringLiteral("ParkScene-") : QStringLiteral("Background-")) + rawValue(background);
}

std::optional<unsigned> plainColor(Background background)
{
    switch (background) {
    case Background::sage: return 0xB5C3B4;
    case Background::sand: return 0xD8C9B4;
    case Background::slate: return 0x8A9CAA;
    case Background::charcoal: return 0x3B4249;
    default: return std::nullopt;
    }
}

void registerDefaults(UserDefaults &defaults)
{
    if (defaults.value(QString::fromLatin1(kBackgroundKey)))
        return;
    const QString scene = defaults.string(QString::fromLatin1(kSceneKey)).value_or(QString());
    // An absent or unknown scene writes nothing, so the background stays unset.
    if (sceneFromRawValue(scene))
        defaults.set(QString::fromLatin1(kBackgroundKey), scene);
}

void restoreDefaults(UserDefaults &defaults)
{
    defaults.set(QString::fromLatin1(kEnabledKey), true);
    defaults.set(QString::fromLatin1(kBackgroundKey), QStringLiteral("lake"));
    defaults.set(QString::fromLatin1(kSceneKey), QStringLiteral("sunny"));
    defaults.set(QString::fromLatin1(kOpacityKey), 0.64);
    defaults.set(QStringLiteral("macAppearanceMode"), QStringLiteral("system"));
    defaults.set(QStringLiteral("macPrimaryColor"), QStringLiteral("blue"));
}

Selection storedSelection(const UserDefaults &defaults)
{
    Selection s;
    s.enabled = defaults.boolValue(QString::fromLatin1(kEnabledKey)).value_or(true);
    s.scene = sceneFromRawValue(defaults.string(QString::fromLatin1(kSceneKey)).value_or(QString())).value_or(Scene::sunny);
    const double opacity = defaults.doubleValue(QString::fromLatin1(kOpacityKey)).value_or(0.64);
    // Finiteness is tested first because NaN would pass through `min` and `max` unchanged. A
    // stored 0.3 becomes 0.5, and 1.0 becomes 0.95.
    s.opacity = std::isfinite(opacity) ? std::min(std::max(opacity, 0.5), 0.95) : 0.64;
    const QString raw = defaults.string(QString::fromLatin1(kBackgroundKey)).value_or(QStringLiteral("lake"));
    if (const auto b = backgroundFromRawValue(raw))
        s.background = *b;
    else if (const auto b2 = backgroundFromRawValue(rawValue(s.scene)))
        s.background = *b2;
    else
        s.background = Background::sunny;
    s.customImage = defaults.string(QString::fromLatin1(kCustomImageKey)).value_or(QString());
    return s;
}

// The larger ratio makes the picture cover both sides. For 400 x 200 in a 100 x 100 target at the
// origin, the scale is max(0.25, 0.5) = 0.5, giving 200 x 100 at x = -100, y = 0: the overhang
// falls on the left. Any empty size gives an empty rectangle and avoids a division by zero.
QRectF pictureRect(double w, double h, const QRectF &target)
{
    if (w <= 0 || h <= 0 || target.width() <= 0 || target.height() <= 0)
        return {};
    const double s = std::max(target.width() / w, target.height() / h);
    return {target.right() - w * s, target.center().y() - h * s / 2, w * s, h * s};
}

} // namespace ostrel::FrostedAppearance
