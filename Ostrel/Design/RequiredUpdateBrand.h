#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QString>
#include <QtGui/QFont>
#include <optional>

namespace ostrel {

// The required-update screen's own look: a warm paper page, a teal accent and a serif title face.
// It ignores the program's accent, contrast and frosted settings; only a high-contrast appearance
// turns it to the system's colours.
namespace RequiredUpdateBrand {

inline constexpr auto kDisplayFontName = "Newsreader16pt-Regular";

// The system colour under high contrast, otherwise the dark or the light value.
DynamicColor adaptive(SystemColor highContrast, RGB24 dark, RGB24 light);

DynamicColor background();
DynamicColor text();
DynamicColor secondaryText();
// High contrast: the system accent made to reach 4.5:1 against the page.
DynamicColor accent();
// High contrast: white or black, whichever stands out more on the accent (a tie gives white).
DynamicColor onAccent();

// The title face's name, looked up once per process among the program's resources.
std::optional<QString> displayFontName();
// Registers the font file when it holds a face whose PostScript name is `wanted`; that name when
// the face then loads, none otherwise.
std::optional<QString> registerDisplayFont(const QString &path, const QString &wanted = QString::fromLatin1(kDisplayFontName));
// The title face at `pointSize` with -1 point tracking; the system serif face when the display
// face is missing.
QFont displayFont(double pointSize);
// The PostScript names (name id 6) of a font file's naming table, in table order.
QStringList postScriptNames(const QByteArray &nameTable);

} // namespace RequiredUpdateBrand
} // namespace ostrel
