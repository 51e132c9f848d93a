#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtCore/QMarginsF>
#include <QtGui/QColor>
#include <optional>

namespace ostrel {

// What a button finds around it when it is drawn.
struct ButtonState {
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
    bool windowInactive = false;
    // Set by an enclosing control that already dims (drawn once, by the outermost one).
    bool inheritedDisabledOpacity = false;
    // The header action button around this one shows its menu or popover.
    bool headerPresented = false;
    // An empty-state action: padded 16 x 8, at least 36 high.
    bool quietStateAction = false;
    bool destructiveRole = false;
    Appearance appearance;
};

// Borderless; a fill only under the pointer or while pressed.
struct InlineActionStyle {
    double cornerRadius = 6;
    bool showsHover = true;
};

// A soft rounded fill with a hairline border; `primary` fills it with the accent (or red).
struct SubtleSolidButtonStyle {
    bool primary = false;
    bool destructive = false;
    bool accentTint = false;
    bool isPresented = false;
    bool previewFocused = false;
};

// The prominent button of a primary action: the accent made readable under white text, darkened
// a little under the pointer when `hoverFeedback`; a destructive one keeps the red of its kind.
struct AppPrimaryButtonStyle {
    bool hoverFeedback = true;
};

// A button of an alert: flat and rounded on a fill resolved when the alert was styled; the
// accented one (the default of two or more) is labelled in white, the others in the label colour.
struct AppAlertButtonStyle {
    QColor fill;
    bool accented = false;
};

enum class HeaderActionStyle { glass, borderless, subtleSolid, appPrimary, primary, primaryHeader };

// The drawn look of a button, from the inside out.
struct ButtonSpec {
    double labelOpacity = 1;
    std::optional<QColor> foreground;   // none: the label keeps its own colours
    double cornerRadius = 8;
    QColor fill = Qt::transparent;
    QColor darkening = Qt::transparent;  // over the fill of a filled button
    std::optional<QColor> border;
    double borderWidth = 0;
    QMarginsF padding;
    double minimumHeight = 0;
    double minimumWidth = 0;
    // What the label's subtree inherits as "already dimmed".
    bool contentDimmed = false;
    // The glass control's whole-button opacity (1 or 0.45).
    double opacity = 1;
};

namespace ButtonStyles {

enum class InlineState { idle, hovered, pressed, disabled };
InlineState inlineState(const InlineActionStyle &style, const ButtonState &state);

ButtonSpec inlineAction(const InlineActionStyle &style, const ButtonState &state);
double subtleSoftLevel(const ButtonState &state, bool presented);
ButtonSpec subtleSolid(const SubtleSolidButtonStyle &style, const ButtonState &state);
// The pre-glass control look: the label on the control colour at 0.7 (or the tint), at least 22 x 22.
ButtonSpec glassControl(double radius, const std::optional<QColor> &tint, const ButtonState &state);
ButtonSpec headerAction(HeaderActionStyle style, const ButtonState &state);
// The label of a primary button: white, the label colour in an inactive window, muted when
// disabled; none (its own colours) for a destructive one.
std::optional<QColor> appPrimaryLabelColor(const ButtonState &state);
// The accent fill under white text (4.5:1), blended 11 % toward black while hovered in an active window.
QColor appPrimaryTintColor(bool hovered, const ButtonState &state);
ButtonSpec appPrimary(const AppPrimaryButtonStyle &style, const ButtonState &state);
// Radius 8, at least 80 x 36.
ButtonSpec appAlert(const AppAlertButtonStyle &style, const ButtonState &state);

} // namespace ButtonStyles
} // namespace ostrel
