#pragma once

#include "Ostrel/Design/SystemColors.h"

class QLabel;
class QString;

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

} // namespace ostrel
