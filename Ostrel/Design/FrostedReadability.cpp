/*
 * Finds how opaque a surface's glass has to be for its texts and icons to stay legible.
 * minimumOpacity gathers the surface colours for a role, with the sidebar tint at three heights,
 * takes the role's texts and icons from foregrounds, and bisects the opacity with passes as the
 * test. Whenever a colour cannot be converted the answer is fully opaque and is not cached, so a
 * later call tries again. The cache has no lock, so calls belong on one thread.
 */
#include "Ostrel/Design/FrostedReadability.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QHash>

#include <cmath>

namespace ostrel::FrostedReadability {

namespace {
using R = AppSurfaceRole;

// The colour is rebuilt from its 8-bit channels without alpha, and the alpha travels separately,
// because passes must blend it over each glass colour rather than over a fixed one.
std::optional<Foreground> foreground(const QColor &c, double minimum)
{
    const auto hex = ColorMath::colorRGB24(QColor(c.red(), c.green(), c.blue()));
    if (!hex)
        return std::nullopt;
    return Foreground{*hex, c.alphaF(), minimum};
}
} // namespace

const AppSurfaces::TintCurves &sidebarTint(AppSurfaceRole role)
{
    static const AppSurfaces::TintCurves navigation{{0.045, 0.006, 0.025}, {0.035, 0.005, 0.02}, {0, 0, 0}, {0, 0, 0}};
    static const AppSurfaces::TintCurves sidebar{{0.018, 0.003, 0.012}, {0.015, 0.002, 0.01}, {0, 0, 0}, {0, 0, 0}};
    static const AppSurfaces::TintCurves none{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    if (role == R::navigationSidebar)
        return navigation;
    if (role == R::sidebar || role == R::sidebarHeader)
        return sidebar;
    // All-zero curves for roles without a tint. The statics let callers keep the returned
    // reference.
    return none;
}

bool passes(const std::vector<RGB24> &surfaces, const std::vector<Foreground> &foregrounds, double opacity)
{
    static constexpr RGB24 backdrops[] = {0x000000, 0x808080, 0xFFFFFF};
    for (RGB24 s : surfaces)
        for (RGB24 b : backdrops) {
            const RGB24 glass = ColorMath::blendRGB(s, b, opacity);
            const double lg = ColorMath::relativeLuminance(glass);
            // A translucent text is measured as it appears, blended over the glass first. Both
            // sides of the ratio therefore change with the opacity.
            for (const Foreground &f : foregrounds) {
                const RGB24 shown = ColorMath::blendRGB(f.hex, glass, f.alpha);
                if (ColorMath::contrastRatio(ColorMath::relativeLuminance(shown), lg) < f.minimum)
                    return false;
            }
        }
    return true;
}

std::optional<std::vector<Foreground>> foregrounds(AppSurfaceRole role, const Appearance &appearance)
{
    const bool sidebarRole = role == R::navigationSidebar || role == R::sidebar || role == R::sidebarHeader;
    std::vector<std::optional<Foreground>> wanted{
        foreground(SystemColors::color(SystemColor::label, appearance), 4.6),
        foreground(ContrastForeground::neutralIconColor().resolve(appearance), 3.1),
        foreground(SystemAppearance::secondaryTextColor().resolve(appearance), 4.6),
        // Faint text: the label colour at 60 % (not the much fainter tertiary label, which no glass
        // makes readable and which would hold every surface fully opaque).
        foreground(DynamicColor::system(SystemColor::label).withAlpha(0.6).resolve(appearance), 4.6),
    };
    for (SystemColor c : {SystemColor::blue, SystemColor::green, SystemColor::orange, SystemColor::red})
        wanted.push_back(foreground(SystemAppearance::readableColor(appearance, DynamicColor::system(c)), 4.6));
    if (role == R::actionItems) {
        // High contrast is asked first, so it gives 0.9 in both dark and light.
        const double alpha = appearance.highContrast ? 0.9 : appearance.dark ? 0.85 : 0.75;
        wanted.push_back(foreground(DynamicColor::system(SystemColor::label).withAlpha(alpha).resolve(appearance), 4.6));
    }
    if (sidebarRole)
        wanted.push_back(foreground(ColorTokens::mutedForeground().resolve(appearance), 3.1));
    std::vector<Foreground> out;
    // One missing colour voids the whole list. Dropping just that entry would let minimumOpacity
    // settle on a value never tested against it.
    for (const auto &f : wanted) {
        if (!f)
            return std::nullopt;
        out.push_back(*f);
    }
    return out;
}

double minimumOpacity(AppSurfaceRole role, const Appearance &appearance)
{
    static QHash<QString, double> cache;
    // The accent choice is part of the key, so switching accents computes a fresh entry instead of
    // reusing an old one.
    const QString key = appearance.name() + QLatin1Char('/') + AppSurfaces::name(role) + QLatin1Char('/') +
                        AppPrimaryColor::rawValue(AppPrimaryColor::shared().selection());
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    const bool sidebarRole = role == R::navigationSidebar || role == R::sidebar || role == R::sidebarHeader;
    std::vector<RGB24> surfaces;
    const QColor base = AppSurfaces::neutralColor(role).resolve(appearance);
    const AppSurfaces::TintCurves &tint = sidebarTint(role);
    // These samples, both target blues and the mixing formula are repeated in
    // FrostedSurface::paint and must change together. With a factor of 0.045, a red channel of
    // 0.90 moves toward 0.31 and lands near 0.873.
    for (double s : {0.0, 0.45, 1.0}) {
        QColor c = base;
        if (sidebarRole && !appearance.highContrast) {
            const QColor toward = s < 0.45 ? QColor::fromRgbF(0.31f, 0.52f, 0.75f) : QColor::fromRgbF(0.16f, 0.25f, 0.39f);
            const double f = AppSurfaces::tintCurveValue(appearance.dark ? tint.accentDark : tint.accentLight, s);
            c = QColor::fromRgbF(float(c.redF() + (toward.redF() - c.redF()) * f), float(c.greenF() + (toward.greenF() - c.greenF()) * f),
                                 float(c.blueF() + (toward.blueF() - c.blueF()) * f));
        }
        if (const auto hex = ColorMath::colorRGB24(QColor(c.red(), c.green(), c.blue())))
            surfaces.push_back(*hex);
    }
    if (surfaces.size() < 3)
        return 1;
    const auto listed = foregrounds(role, appearance);
    if (!listed)
        return 1;
    const std::vector<Foreground> &shown = *listed;
    double result = 1;
    if (passes(surfaces, shown, 1)) {
        double low = 0, high = 1;
        // high has passed at every step, starting with the opaque check above. Twelve halvings
        // leave a gap of 1/4096.
        for (int i = 0; i < 12; ++i) {
            const double mid = (low + high) / 2;
            (passes(surfaces, shown, mid) ? high : low) = mid;
        }
        // Rounding goes up, to stay on the passing side: 0.6321 becomes 0.64. If every try passed,
        // high is 1/4096 and becomes 0.01.
        result = std::min(1.0, std::max(0.01, std::ceil(high * 100) / 100));
    }
    cache.insert(key, result);
    return result;
}

} // namespace ostrel::FrostedReadability
