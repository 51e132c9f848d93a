/*
 * Turns a button style and the button's current state into a ButtonSpec, the plain description
 * that a widget then paints. The functions keep nothing between calls and draw nothing, so a
 * painter asks again whenever the enabled, hover, press, window or appearance state changes.
 * headerAction only picks a look and passes the state on to glassControl, inlineAction or
 * subtleSolid. In the inline and subtle looks a disabled button dims its label unless a parent
 * already does, and contentDimmed tells the content inside that dimming is taken care of.
 */
#include "Ostrel/Design/ButtonStyles.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SystemAppearance.h"

namespace ostrel::ButtonStyles {

namespace {
constexpr double kDisabledOpacity = 0.45;

// Replaces the label colour's own alpha instead of scaling it, so the level passed in is the exact
// opacity of the fill.
QColor labelAt(const Appearance &a, double alpha)
{
    QColor c = SystemColors::color(SystemColor::label, a);
    c.setAlphaF(float(alpha));
    return c;
}
} // namespace

// The order of the tests is the ranking: disabled beats pressed and pressed beats hovered. A press
// is reported even when the style shows no hover.
InlineState inlineState(const InlineActionStyle &style, const ButtonState &s)
{
    if (!s.enabled)
        return InlineState::disabled;
    if (s.pressed)
        return InlineState::pressed;
    if (style.showsHover && s.hovered)
        return InlineState::hovered;
    return InlineState::idle;
}

ButtonSpec inlineAction(const InlineActionStyle &style, const ButtonState &s)
{
    const InlineState state = inlineState(style, s);
    ButtonSpec spec;
    // Inside a parent that already dims, a disabled label stays at 1.0; otherwise both opacities
    // would multiply to 0.45 x 0.45, about 0.20.
    if (!s.enabled && !s.inheritedDisabledOpacity)
        spec.labelOpacity = kDisabledOpacity;
    else
        spec.labelOpacity = state == InlineState::pressed ? 0.8 : 1.0;
    spec.contentDimmed = s.inheritedDisabledOpacity || !s.enabled;
    spec.cornerRadius = style.cornerRadius;
    // Idle and disabled both end at alpha 0, which leaves the fill invisible.
    spec.fill = labelAt(s.appearance, state == InlineState::hovered ? 0.06 : state == InlineState::pressed ? 0.12 : 0);
    // The outline follows the raw hover, also when the style shows no hover fill.
    if (s.enabled && s.hovered && s.appearance.increasedContrast) {
        spec.border = SystemAppearance::secondaryLabel().resolve(s.appearance);
        spec.borderWidth = 1;
    }
    return spec;
}

// The first match wins. An inactive window holds 0.045 even during a press, and a presented button
// stays at 0.14 while the pointer is over it instead of dropping to the hover level 0.11.
double subtleSoftLevel(const ButtonState &s, bool presented)
{
    if (!s.enabled)
        return 0.035;
    if (s.windowInactive)
        return 0.045;
    if (s.pressed)
        return 0.19;
    if (presented)
        return 0.14;
    if (s.hovered)
        return 0.11;
    return 0.055;
}

ButtonSpec subtleSolid(const SubtleSolidButtonStyle &style, const ButtonState &s)
{
    const Appearance &a = s.appearance;
    const bool presented = style.isPresented || s.headerPresented;
    // A primary button loses its solid fill when it is disabled or its window is inactive. It then
    // takes the soft fill further down, and its label must not be white any more, which is why the
    // foreground tests the same flag.
    const bool filled = style.primary && s.enabled && !s.windowInactive;
    const double level = subtleSoftLevel(s, presented);
    ButtonSpec spec;
    spec.cornerRadius = 8;
    if (filled)
        spec.foreground = QColor(Qt::white);
    else if (style.primary && !s.enabled)
        spec.foreground = SystemAppearance::secondaryLabel().resolve(a);
    else
        spec.foreground = SystemColors::color(SystemColor::label, a);
    if (s.quietStateAction) {
        spec.padding = QMarginsF(16, 8, 16, 8);
        spec.minimumHeight = 36;
    }
    spec.labelOpacity = (s.enabled || s.inheritedDisabledOpacity) ? 1.0 : kDisabledOpacity;
    spec.contentDimmed = s.inheritedDisabledOpacity || !s.enabled;
    if (filled) {
        const DynamicColor base = style.destructive ? DynamicColor::system(SystemColor::red) : AppPrimaryColor::shared().pairColor();
        // The label on this fill is white, so either base colour is first made readable under
        // white for the current appearance.
        spec.fill = SystemAppearance::readableOnWhite(a, base);
        spec.darkening = QColor(0, 0, 0, 0);
        // A solid fill can't show its state through alpha, so a black layer does it, with the same
        // 0.19 and 0.11 that subtleSoftLevel uses for pressed and hovered. Being presented adds no
        // step here.
        spec.darkening.setAlphaF(s.pressed ? 0.19f : s.hovered ? 0.11f : 0.0f);
    } else if (style.accentTint) {
        QColor c = AppPrimaryColor::shared().pairColor().resolve(a);
        // The accent gets a little more alpha than the neutral fill in the same state: at rest
        // 0.055 + 0.045 = 0.10, pressed 0.19 + 0.045 = 0.235.
        c.setAlphaF(float(level + 0.045));
        spec.fill = c;
    } else {
        spec.fill = labelAt(a, level);
    }
    if (style.previewFocused && s.enabled) {
        spec.border = SystemAppearance::secondaryLabel().resolve(a);
        spec.borderWidth = 2;
    } else {
        spec.border = SystemColors::color(SystemColor::separator, a);
        spec.borderWidth = a.increasedContrast ? 1.5 : 0.5;
    }
    return spec;
}

ButtonSpec glassControl(double radius, const std::optional<QColor> &tint, const ButtonState &s)
{
    ButtonSpec spec;
    spec.cornerRadius = radius;
    if (tint) {
        spec.fill = *tint;
    } else {
        QColor c = SystemColors::color(SystemColor::control, s.appearance);
        // Scales the alpha the control colour already has: 0.5 would become 0.35. A tint is taken
        // as given, with its own alpha.
        c.setAlphaF(c.alphaF() * 0.7f);
        spec.fill = c;
    }
    spec.minimumHeight = 22;
    spec.minimumWidth = 22;
    spec.opacity = s.enabled ? 1 : kDisabledOpacity;
    return spec;
}

ButtonSpec headerAction(HeaderActionStyle style, const ButtonState &s)
{
    switch (style) {
    case HeaderActionStyle::glass: return glassControl(8, std::nullopt, s);
    case HeaderActionStyle::borderless: return inlineAction(InlineActionStyle{8, false}, s);
    case HeaderActionStyle::subtleSolid: return subtleSolid({}, s);
    case HeaderActionStyle::appPrimary: {
        SubtleSolidButtonStyle st;
        st.accentTint = true;
        return subtleSolid(st, s);
    }
    case HeaderActionStyle::primary:
    case HeaderActionStyle::primaryHeader: {
        SubtleSolidButtonStyle st;
        // A destructive role switches the solid fill off. The style's destructive flag stays
        // false, so the result is the neutral soft look and not a red one.
        st.primary = !s.destructiveRole;
        return subtleSolid(st, s);
    }
    }
    // Reached only with a value that is none of the enumerators.
    return subtleSolid({}, s);
}

std::optional<QColor> appPrimaryLabelColor(const ButtonState &s)
{
    if (s.destructiveRole)
        return std::nullopt;
    if (!s.enabled)
        return SystemAppearance::secondaryTextColor().resolve(s.appearance);
    return s.windowInactive ? SystemColors::color(SystemColor::label, s.appearance) : QColor(Qt::white);
}

QColor appPrimaryTintColor(bool hovered, const ButtonState &s)
{
    const QColor fill = SystemAppearance::readableOnWhite(s.appearance, AppPrimaryColor::shared().pairColor());
    // In an inactive window the pointer changes nothing; the plain fill comes back.
    if (hovered && !s.windowInactive)
        return mixColors(fill, 0.11, QColor(Qt::black));
    return fill;
}

ButtonSpec appPrimary(const AppPrimaryButtonStyle &style, const ButtonState &s)
{
    const bool applies = !s.destructiveRole;
    ButtonSpec spec;
    spec.cornerRadius = 6;
    spec.minimumHeight = 28;
    spec.padding = QMarginsF(12, 5, 12, 5);
    // Standing in an empty-state view: a little more room around the label, destructive or not.
    if (s.quietStateAction)
        spec.padding += QMarginsF(8, 4, 8, 4);
    spec.contentDimmed = s.inheritedDisabledOpacity || !s.enabled;
    if (applies) {
        // This branch runs only without the destructive role, so the label function returns a
        // colour here and never none.
        spec.foreground = appPrimaryLabelColor(s);
        spec.fill = s.enabled ? appPrimaryTintColor(style.hoverFeedback && s.hovered, s)
                              : SystemColors::color(SystemColor::disabledControlText, s.appearance);
    } else {
        // The platform's destructive prominent button.
        spec.foreground = s.enabled ? QColor(Qt::white) : SystemAppearance::secondaryTextColor().resolve(s.appearance);
        spec.fill = s.enabled ? SystemAppearance::readableOnWhite(s.appearance, DynamicColor::system(SystemColor::red))
                              : SystemColors::color(SystemColor::disabledControlText, s.appearance);
    }
    // An alpha of 48 out of 255 is about 0.19. The layer lies over a fill that may already carry
    // the hover blend, so pressing under the pointer darkens twice.
    if (s.enabled && s.pressed)
        spec.darkening = QColor(0, 0, 0, 48);
    return spec;
}

ButtonSpec appAlert(const AppAlertButtonStyle &style, const ButtonState &s)
{
    ButtonSpec spec;
    spec.cornerRadius = 8;
    // The fill arrives already resolved and is used unchanged, whatever the appearance in the
    // state; only the label of a button that isn't accented is looked up here.
    spec.fill = style.fill;
    spec.foreground = style.accented ? QColor(Qt::white) : SystemColors::color(SystemColor::label, s.appearance);
    spec.padding = QMarginsF(16, 8, 16, 8);
    spec.minimumHeight = 36;
    spec.minimumWidth = 80;
    spec.labelOpacity = s.enabled ? 1.0 : kDisabledOpacity;
    spec.contentDimmed = !s.enabled;
    return spec;
}

} // namespace ostrel::ButtonStyles
