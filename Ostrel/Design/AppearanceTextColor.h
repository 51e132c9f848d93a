#pragma once

#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <optional>

class QLabel;
class QString;
class QWidget;

namespace ostrel {

// Gives a label's text a system colour (an error's red, say) for the current appearance, and again
// at each appearance switch: a colour fixed by a style sheet when the label is made stays that of
// the first appearance.
void followTextColor(QLabel *label, SystemColor color);
// The same colour moved toward the label colour until it stays readable on the window's surfaces.
void followReadableTextColor(QLabel *label, SystemColor color);
// The same for the muted colour of explanations and captions (the metadata contrast role).
void followMutedTextColor(QLabel *label);
// The same for the contrast foreground of secondary texts: stronger with increased contrast, and
// again when the interface-contrast amount changes.
void followContrastForeground(QLabel *label);
// A symbol drawn in the muted contrast foreground, redrawn at each appearance switch.
void followContrastSymbol(QLabel *label, const QString &symbol, int size);
// The font of a text style, raised by the interface-contrast amount the view reads (its inherited
// role and contrast model; none while it is disabled or its program inactive), set again when the
// amount changes, the view is enabled or disabled, or it moves under another container.
void followContrastTypography(QWidget *view, ContrastTextStyle style, QFont::Weight weight,
                              std::optional<ContrastRole> explicitRole = std::nullopt);

} // namespace ostrel
