#pragma once

#include "Ostrel/Design/SystemColors.h"

class QLabel;

namespace ostrel {

// Gives a label's text a system colour (an error's red, say) for the current appearance, and again
// at each appearance switch: a colour fixed by a style sheet when the label is made stays that of
// the first appearance.
void followTextColor(QLabel *label, SystemColor color);
// The same for the muted colour of explanations and captions (the metadata contrast role).
void followMutedTextColor(QLabel *label);
// The same for secondary text in the contrast foreground, which strengthens toward the label
// colour with the interface contrast.
void followContrastForeground(QLabel *label);

} // namespace ostrel
