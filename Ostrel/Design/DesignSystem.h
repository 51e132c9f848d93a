#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtGui/QPalette>

class QApplication;

namespace ostrel::DesignSystem {

// At start-up, before any window: Inter, the stored appearance mode, the Fusion style with a
// palette from the colour tokens, repainted whenever the appearance changes.
void install(QApplication &app);

// The palette of the native controls for an appearance.
QPalette palette(const Appearance &appearance);

} // namespace ostrel::DesignSystem
