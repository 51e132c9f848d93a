#pragma once

#include <QtCore/QString>

namespace ostrel {

// Plain text as rich text whose lines stand `spacing` points further apart than the font's own
// line height (a label spaces plain text by the font alone). Breaks and runs of spaces are kept.
QString lineSpacedText(const QString &plain, double spacing);

} // namespace ostrel
