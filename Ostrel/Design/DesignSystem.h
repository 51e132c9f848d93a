#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtGui/QPalette>

class QApplication;
class QMenu;
class QStyle;

namespace ostrel::DesignSystem {

// At start-up, before any window: Inter, the stored appearance mode, the Fusion style with a
// palette from the colour tokens, repainted whenever the appearance changes.
void install(QApplication &app);

// The Fusion style under the design's own touches (check box outlines on dark palettes); the
// caller owns it. Null when Fusion is missing.
QStyle *makeStyle();

// A context menu in the program's look: the 13-point menu font, at least 240 wide, items on lines
// of 24 points; its submenus too.
void styleContextMenu(QMenu *menu);

// The palette of the native controls for an appearance.
QPalette palette(const Appearance &appearance);

// The application's palette for the current appearance, handed to every widget, those with a
// style sheet too (the style sheet's style keeps the palette it polished them with otherwise).
void applyPalette(QApplication &app);

} // namespace ostrel::DesignSystem
