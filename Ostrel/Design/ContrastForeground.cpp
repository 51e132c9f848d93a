/*
 * Picks a base colour by the kind of element, then mixes it toward the label colour by the
 * contrast amount times a share set by the role. The overload for a view gathers role, appearance
 * and amount from it and passes them to the one that computes.
 */
#include "Ostrel/Design/ContrastForeground.h"

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtWidgets/QWidget>
#include <cmath>

namespace ostrel::ContrastForeground {

namespace {
double blendFactor(ContrastRole role)
{
    switch (role) {
    case ContrastRole::navigation: return 0.25;
    case ContrastRole::control: return 0.15;
    case ContrastRole::metadata: return 0.25;
    case ContrastRole::reading: return 0.1;
    }
    return 0;
}
} // namespace

DynamicColor neutralIconColor() { return DynamicColor::system(SystemColor::label).withAlpha(0.85); }

double effectiveAmount(const QWidget *view, const AppContrast *source)
{
    if (view && (!view->isEnabled() || !Environment::flag(view, Environment::appActive, true)))
        return 0;
    if (!source)
        source = Environment::contrastSource(view);
    return (source ? *source : AppContrast::shared()).amount();
}

QColor color(const Input &input, const Appearance &appearance, double amount)
{
    DynamicColor base;
    ContrastRole role = ContrastRole::metadata;
    // A settings icon takes precedence over the icon flag and is treated as navigation whatever
    // role it inherits.
    if (input.settingsSelected) {
        base = *input.settingsSelected ? DynamicColor::system(SystemColor::label) : ColorTokens::mutedForeground();
        role = ContrastRole::navigation;
    } else if (input.icon) {
        base = neutralIconColor();
        role = input.inheritedRole.value_or(ContrastRole::control);
    } else {
        base = SystemAppearance::secondaryTextColor();
        role = input.inheritedRole.value_or(ContrastRole::metadata);
    }
    Appearance drawn = appearance;
    drawn.highContrast = appearance.increasedContrast;
    // clamp would let NaN through, so non-finite amounts, infinity included, count as 0.
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    const QColor resolved = base.resolve(drawn);
    // For a control at amount 0.5 the share is 0.5 * 0.15 = 0.075; even at full amount it does not
    // exceed 0.25.
    return mixColors(resolved, a * blendFactor(role), SystemColors::color(SystemColor::label, drawn));
}

QColor color(const QWidget *view, bool icon, std::optional<bool> settingsSelected)
{
    return color(Input{icon, settingsSelected, Environment::role(view)}, Environment::appearance(view), effectiveAmount(view));
}

} // namespace ostrel::ContrastForeground
