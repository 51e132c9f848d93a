/*
 * Derives the sidebar's colours from the system label and the accent pair. The DynamicColor
 * results hold a rule that runs when it is resolved for an appearance, while rowTint and footer
 * are given the appearance and return plain colours, footer by resolving both rules.
 */
#include "Ostrel/Design/SidebarColors.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

namespace ostrel {

namespace {
QColor labelAt(const Appearance &a, double alpha)
{
    QColor c = SystemColors::color(SystemColor::label, a);
    // Scales the label's own alpha instead of replacing it: a label at 0.8 asked for 0.65 ends at
    // 0.52.
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}
} // namespace

DynamicColor SidebarColors::quietLabel()
{
    return DynamicColor([](const Appearance &a) { return labelAt(a, a.highContrast ? 0.85 : 0.65); });
}

DynamicColor SidebarColors::activeFooterInk()
{
    return DynamicColor([](const Appearance &a) {
        // The selection is read when the colour is resolved, not when it is made.
        const AppPrimaryColor::Pair pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
        return ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light);
    });
}

QColor SidebarColors::rowTint(const QColor &color, bool emphasised, const Appearance &appearance)
{
    if (!emphasised) {
        QColor c = color;
        c.setAlphaF(c.alphaF() * 0.9);
        return c;
    }
    const QColor neutral = labelAt(appearance, 0.85);
    // The quiet text colour comes both as the label at 65 % of its own alpha and as the muted label.
    if (color == quietLabel().resolve(appearance) || color == SystemAppearance::secondaryLabel().resolve(appearance) || color == neutral)
        return SystemColors::color(SystemColor::label, appearance);
    return color;
}

SidebarColors::FooterColors SidebarColors::footer(const FooterInput &in, const Appearance &appearance)
{
    const QColor ink = activeFooterInk().resolve(appearance);
    const QColor quiet = quietLabel().resolve(appearance);
    FooterColors out;
    // When active, the ink beats a given textColor; a given iconColor beats the ink.
    out.text = in.active ? ink : in.textColor.value_or(quiet);
    out.icon = in.iconColor ? *in.iconColor : (in.active ? ink : quiet);
    return out;
}

} // namespace ostrel
