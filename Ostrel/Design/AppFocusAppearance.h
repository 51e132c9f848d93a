#pragma once

#include <QtCore/QString>

namespace ostrel::app {

// The program draws its own focus and selection styling, so the style's focus frames are left
// out everywhere (for widgets made before and after), around the style in use. Installed once
// per style; later calls do nothing.
namespace AppFocusAppearance {
void install();
bool installed();
} // namespace AppFocusAppearance

// The display name of an accent colour choice by its stored raw value ("blue", "forest",
// "plum", "amber", "rose"); the raw value itself for anything else.
QString accentColorName(const QString &choice);

} // namespace ostrel::app
