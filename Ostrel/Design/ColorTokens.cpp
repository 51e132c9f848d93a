/*
 * Defines the app's named colours as recipes over the system colours. A token usually returns a
 * DynamicColor whose lambda runs when the colour is resolved, so one token serves light, dark and
 * high contrast without being rebuilt. The helpers at the top supply the two common forms, a mix
 * of two system colours and the label colour at a chosen alpha. Later tokens build on earlier
 * ones, up to readableLinkColor, which resolves several surfaces and adjusts the link colour
 * against all of them.
 */
#include "Ostrel/Design/ColorTokens.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"

namespace ostrel::ColorTokens {

namespace {

QColor sys(SystemColor name, const Appearance &a) { return SystemColors::color(name, a); }

QColor labelAt(const Appearance &a, double alpha)
{
    QColor c = sys(SystemColor::label, a);
    c.setAlphaF(float(alpha));
    return c;
}

// f is the share of y: 0 leaves x as it is, 0.03 moves it three hundredths of the way to y.
QColor mix(SystemColor x, double f, SystemColor y, const Appearance &a) { return mixColors(sys(x, a), f, sys(y, a)); }

// Light, dark and high-contrast recipes in one provider.
DynamicColor byAppearance(std::function<QColor(const Appearance &)> light, std::function<QColor(const Appearance &)> dark,
                          std::function<QColor(const Appearance &)> highContrast = nullptr)
{
    // The recipes are captured by value because the provider outlives this call. High contrast is
    // tested before dark, so its recipe serves both modes; without one the light or dark recipe
    // applies.
    return DynamicColor([light, dark, highContrast](const Appearance &a) {
        if (a.highContrast && highContrast)
            return highContrast(a);
        return a.dark ? dark(a) : light(a);
    });
}

// Only the alpha is chosen here. The label colour itself is looked up for the same appearance, so
// equal alphas for light and dark can still give different colours.
DynamicColor labelAlpha(double light, double dark, double highContrast)
{
    return DynamicColor([=](const Appearance &a) { return labelAt(a, a.highContrast ? highContrast : (a.dark ? dark : light)); });
}

} // namespace

DynamicColor noteIndicatorColor()
{
    const DynamicColor warm = DynamicColor::appearanceHex(0xD5887F, 0xBC5F58);
    // The readability step runs at each resolve, because it depends on the appearance passed in.
    return DynamicColor([warm](const Appearance &a) { return SystemAppearance::readableColor(a, warm); });
}

DynamicColor chromeControlForeground() { return labelAlpha(0.7, 0.7, 1.0); }

DynamicColor mutedForeground()
{
    // Fixed greys instead of label alphas: the text looks the same on any surface, as nothing
    // shines through.
    return byAppearance([](const Appearance &) { return QColor(116, 116, 113); },
                        [](const Appearance &) { return QColor(176, 176, 178); },
                        [](const Appearance &a) { return sys(SystemColor::label, a); });
}

DynamicColor insetSurface()
{
    return byAppearance([](const Appearance &a) { return mix(SystemColor::textBackground, 0.03, SystemColor::label, a); },
                        [](const Appearance &a) { return mix(SystemColor::textBackground, 0.045, SystemColor::label, a); },
                        [](const Appearance &a) { return sys(SystemColor::controlBackground, a); });
}

DynamicColor raisedControlSurface()
{
    // A share of 0 means that the light form is the plain control background; only dark mode lifts
    // it, by 11 % white.
    return byAppearance([](const Appearance &a) { return mix(SystemColor::controlBackground, 0, SystemColor::white, a); },
                        [](const Appearance &a) { return mix(SystemColor::controlBackground, 0.11, SystemColor::white, a); },
                        [](const Appearance &a) { return sys(SystemColor::controlBackground, a); });
}

DynamicColor quietForeground() { return labelAlpha(0.6, 0.6, 0.6); }

DynamicColor avatarFill()
{
    // Mostly text background with a remainder of teal: 16 % in light mode, 26 % in dark.
    return DynamicColor([](const Appearance &a) { return mix(SystemColor::teal, a.dark ? 0.74 : 0.84, SystemColor::textBackground, a); });
}

DynamicColor avatarInk()
{
    // The ink moves teal the opposite way from the fill, towards black on the light fill and
    // towards white on the dark one, which keeps the two apart.
    return DynamicColor([](const Appearance &a) { return mix(SystemColor::teal, 0.55, a.dark ? SystemColor::white : SystemColor::black, a); });
}

DynamicColor sidebarSurface()
{
    return byAppearance([](const Appearance &a) { return mix(SystemColor::windowBackground, 0.025, SystemColor::black, a); },
                        [](const Appearance &a) { return mix(SystemColor::windowBackground, 0.06, SystemColor::black, a); },
                        [](const Appearance &a) { return sys(SystemColor::windowBackground, a); });
}

DynamicColor railSurface()
{
    // The same recipe as the sidebar with more black, 4.5 % against 2.5 % in light mode and 12 %
    // against 6 % in dark, so the rail reads as the deeper surface. In high contrast both are the
    // plain window background and no longer differ.
    return byAppearance([](const Appearance &a) { return mix(SystemColor::windowBackground, 0.045, SystemColor::black, a); },
                        [](const Appearance &a) { return mix(SystemColor::windowBackground, 0.12, SystemColor::black, a); },
                        [](const Appearance &a) { return sys(SystemColor::windowBackground, a); });
}

DynamicColor todayYellow()
{
    // Plain yellow is hard to see on a light surface, so light mode takes 32 % black;
    // attentionOrange does the same with 40 %.
    return DynamicColor([](const Appearance &a) { return a.dark ? sys(SystemColor::yellow, a) : mix(SystemColor::yellow, 0.32, SystemColor::black, a); });
}

DynamicColor attentionOrange()
{
    return DynamicColor([](const Appearance &a) { return a.dark ? sys(SystemColor::orange, a) : mix(SystemColor::orange, 0.4, SystemColor::black, a); });
}

DynamicColor softTextSurface()
{
    return DynamicColor([](const Appearance &a) {
        QColor c = mix(SystemColor::textBackground, a.dark ? 0.06 : 0.04, SystemColor::label, a);
        // Makes the surface opaque whatever alpha the mix ends up with, so nothing behind it shows
        // through.
        c.setAlphaF(1);
        return c;
    });
}

DynamicColor cardBorderColor() { return labelAlpha(0.08, 0.08, 0.55); }

DynamicColor strongSecondaryForeground() { return labelAlpha(0.75, 0.85, 0.9); }

DynamicColor chatSurfaceFill()
{
    // In dark mode this equals elevatedTextBackground; in light mode that one adds 4 % black while
    // this stays the plain text background.
    return DynamicColor([](const Appearance &a) { return a.dark ? mix(SystemColor::textBackground, 0.1, SystemColor::white, a) : sys(SystemColor::textBackground, a); });
}

DynamicColor dockSecondaryForeground() { return labelAlpha(0.65, 0.65, 0.65); }

DynamicColor elevatedTextBackground()
{
    return DynamicColor([](const Appearance &a) {
        return a.dark ? mix(SystemColor::textBackground, 0.1, SystemColor::white, a) : mix(SystemColor::textBackground, 0.04, SystemColor::black, a);
    });
}

// Shifts the colour away from the usual background of the mode: towards white in dark, towards
// black in light. The amounts come in the order dark, light, the reverse of labelAlpha.
DynamicColor shadedColor(const DynamicColor &color, double darkAmount, double lightAmount)
{
    return DynamicColor([=](const Appearance &a) {
        return a.dark ? mixColors(color.resolve(a), darkAmount, sys(SystemColor::white, a))
                      : mixColors(color.resolve(a), lightAmount, sys(SystemColor::black, a));
    });
}

DynamicColor mutedTint(const DynamicColor &color)
{
    return DynamicColor([color](const Appearance &a) { return mixColors(color.resolve(a), 0.35, sys(SystemColor::label, a)); });
}

DynamicColor labelInHighContrast(const DynamicColor &color)
{
    // High contrast discards the given colour entirely; it isn't even resolved.
    return DynamicColor([color](const Appearance &a) { return a.highContrast ? sys(SystemColor::label, a) : color.resolve(a); });
}

DynamicColor readableMutedColor(const DynamicColor &color)
{
    // Muting has to come first. Mixing in the label colour after the readability step would change
    // the contrast that step had reached.
    const DynamicColor muted = mutedTint(color);
    return DynamicColor([muted](const Appearance &a) { return SystemAppearance::readableColor(a, muted); });
}

std::optional<DynamicColor> contrastBoostStroke(bool hovered, bool selected, bool increasedContrast)
{
    // No stroke at all unless contrast is increased and the item is hovered or selected. When both
    // hold, selected decides and gives 0.55.
    if (!increasedContrast || (!hovered && !selected))
        return std::nullopt;
    return DynamicColor::system(SystemColor::label).opacity(selected ? 0.55 : 0.28);
}

// Unlike the other colour tokens this returns finished colours for one mode, so the caller has to
// ask again when the mode changes.
std::vector<QColor> aiGradient(bool dark) { return SystemAppearance::aiGradientColors(dark, false); }

DynamicColor accentTintedTextBackground()
{
    // The accent pair is fetched when the token is built; only the appearance is left until it is
    // resolved.
    const DynamicColor accent = AppPrimaryColor::shared().pairColor();
    return DynamicColor([accent](const Appearance &a) { return SystemAppearance::tintedTextBackground(a, accent); });
}

const DynamicColor &readableSystemGreen()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. What is kept is the recipe, not a finished colour, so it still follows the
    // appearance; readableSystemRed works the same way.
    static const DynamicColor color = readableMutedColor(DynamicColor::system(SystemColor::green));
    return color;
}

const DynamicColor &readableSystemRed()
{
    static const DynamicColor color = readableMutedColor(DynamicColor::system(SystemColor::red));
    return color;
}

DynamicColor readableLinkColor()
{
    return DynamicColor([](const Appearance &a) {
        // The contrast arithmetic knows no alpha, so each colour counts as opaque, and an invalid
        // one counts as black.
        auto rgb = [](const QColor &c) { return ColorMath::colorRGB24(c).value_or(0); };
        // Repeats the recipe of chatSurfaceFill. It goes first in the list below, so it decides
        // whether the link is made lighter or darker.
        const RGB24 A = rgb(a.dark ? mix(SystemColor::textBackground, 0.1, SystemColor::white, a) : sys(SystemColor::textBackground, a));
        const RGB24 B = rgb(sys(SystemColor::textBackground, a));
        const RGB24 C = rgb(sidebarSurface().resolve(a));
        // 8 % accent laid over A. Here the weight belongs to the first colour, while in mix the
        // share belongs to the second; swapping the arguments would give a nearly solid accent.
        const RGB24 D = ColorMath::blendRGB(rgb(sys(SystemColor::controlAccent, a)), A, 0.08);
        const RGB24 E = rgb(elevatedTextBackground().resolve(a));
        const RGB24 link = rgb(sys(SystemColor::link, a));
        // A link that already reaches 4.5 on all five surfaces comes back with its channels
        // unchanged. Otherwise one colour is sought that works on each of them, so the same link
        // colour can be used on any of these surfaces.
        return ColorMath::colorFromRGB24(ColorMath::contrastAdjustedColor(link, {A, B, C, D, E}, 4.5));
    });
}

} // namespace ostrel::ColorTokens
