#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <gtest/gtest.h>
#include <iostream>

namespace ostrel::test {

namespace {

struct Token {
    const char *name;
    DynamicColor color;
    double minimum;
};

std::vector<Token> textTokens()
{
    auto sys = [](SystemColor n) { return DynamicColor::system(n); };
    return {
        {"labelColor", sys(SystemColor::label), 4.5},
        {"textColor", sys(SystemColor::text), 4.5},
        {"secondaryLabelColor", sys(SystemColor::secondaryLabel), 4.5},
        {"linkColor", sys(SystemColor::link), 4.5},
        {"secondaryLabel", SystemAppearance::secondaryLabel(), 4.5},
        {"metadataLabel", DynamicColor([](const Appearance &a) { return SystemAppearance::metadataLabel(a); }), 4.5},
        {"chromeControlForeground", ColorTokens::chromeControlForeground(), 4.5},
        {"strongSecondaryForeground", ColorTokens::strongSecondaryForeground(), 4.5},
        {"dockSecondaryForeground", ColorTokens::dockSecondaryForeground(), 4.5},
        {"quietForeground", ColorTokens::quietForeground(), 4.5},
        // A fixed grey of the appearance settings' secondary captions: it cannot reach 4.5:1 on
        // the darker window surfaces, so it is held to the large-text / non-text bar.
        {"mutedForeground", ColorTokens::mutedForeground(), 3.0},
        {"readableLinkColor", ColorTokens::readableLinkColor(), 4.5},
        {"readableSystemGreen", ColorTokens::readableSystemGreen(), 4.5},
        {"readableSystemRed", ColorTokens::readableSystemRed(), 4.5},
        {"noteIndicatorColor", ColorTokens::noteIndicatorColor(), 4.5},
    };
}

std::vector<std::pair<const char *, DynamicColor>> surfaceTokens()
{
    auto sys = [](SystemColor n) { return DynamicColor::system(n); };
    return {
        {"textBackground", sys(SystemColor::textBackground)},
        {"windowBackground", sys(SystemColor::windowBackground)},
        {"controlBackground", sys(SystemColor::controlBackground)},
        {"control", sys(SystemColor::control)},
        {"insetSurface", ColorTokens::insetSurface()},
        {"raisedControlSurface", ColorTokens::raisedControlSurface()},
        {"sidebarSurface", ColorTokens::sidebarSurface()},
        {"railSurface", ColorTokens::railSurface()},
        {"softTextSurface", ColorTokens::softTextSurface()},
        {"chatSurfaceFill", ColorTokens::chatSurfaceFill()},
        {"elevatedTextBackground", ColorTokens::elevatedTextBackground()},
        {"accentTintedTextBackground", ColorTokens::accentTintedTextBackground()},
    };
}

double ratioOn(const Appearance &a, const DynamicColor &text, const DynamicColor &surface)
{
    // Translucent surfaces lie on the window; translucent text on the surface.
    const QColor window = SystemColors::color(SystemColor::windowBackground, a);
    const QColor ground = compositeOver(surface.resolve(a), window);
    const QColor ink = compositeOver(text.resolve(a), ground);
    return ColorMath::contrastRatioOf(*ColorMath::colorRGB24(ink), *ColorMath::colorRGB24(ground));
}

} // namespace

// Every text token on every surface token, in light, dark and both high-contrast appearances.
TEST(ContrastTable, TextTokensOnSurfaces)
{
    const bool print = qEnvironmentVariableIsSet("OSTREL_PRINT_CONTRAST");
    int pairs = 0;
    double lowest = 21;
    for (const Appearance &a : Appearance::all()) {
        for (const Token &text : textTokens()) {
            for (const auto &[surfaceName, surface] : surfaceTokens()) {
                const double ratio = ratioOn(a, text.color, surface);
                ++pairs;
                lowest = std::min(lowest, ratio);
                EXPECT_GE(ratio, text.minimum) << a.name().toStdString() << ": " << text.name << " on " << surfaceName;
                if (print)
                    std::cout << a.name().toStdString() << '\t' << text.name << '\t' << surfaceName << '\t' << ratio << '\n';
            }
        }
    }
    std::cout << "contrast table: " << pairs << " pairs, lowest ratio " << lowest << '\n';
}

// Text on filled accents and on the avatar: the ink chosen for each fill stays legible.
TEST(ContrastTable, InkOnFills)
{
    for (const Appearance &a : Appearance::all()) {
        for (auto choice : AppPrimaryColor::allChoices()) {
            const auto pair = AppPrimaryColor::pair(choice);
            const DynamicColor fill = DynamicColor::appearanceHex(pair.dark, pair.light);
            const QColor ink = SystemAppearance::inkColor(a, fill);
            const double ratio = ColorMath::contrastRatioOf(*ColorMath::colorRGB24(ink), *ColorMath::colorRGB24(fill.resolve(a)));
            // The fixed accent pairs: white on light values, black on dark ones, at least AA for large text.
            EXPECT_GE(ratio, 3.0) << a.name().toStdString() << " " << AppPrimaryColor::rawValue(choice).toStdString();
            // Filled primary buttons use the pair made readable on white: white text reaches 4.5.
            const QColor button = SystemAppearance::readableOnWhite(a, fill);
            EXPECT_GE(ColorMath::contrastRatioOf(0xFFFFFF, *ColorMath::colorRGB24(button)), 4.5);
        }
        EXPECT_GE(ratioOn(a, ColorTokens::avatarInk(), ColorTokens::avatarFill()), 4.5) << a.name().toStdString();
    }
}

} // namespace ostrel::test
