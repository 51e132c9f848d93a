/*
 * Wraps escaped text in a styled div; filled in last, its own %1 stays literal.
 */
#include "Ostrel/Design/LineSpacedText.h"

namespace ostrel {

QString lineSpacedText(const QString &plain, double spacing)
{
    return QStringLiteral("<div style=\"line-height:%1px; -qt-line-height-type:line-distance; white-space:pre-wrap;\">%2</div>")
        .arg(spacing)
        .arg(plain.toHtmlEscaped());
}

} // namespace ostrel
