#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtGui/QColor>

namespace ostrel {

// Every named platform colour the views use, with one value per appearance. This table is ours:
// chosen so that text colours stay legible (WCAG AA) on the surfaces around them.
enum class SystemColor {
    label,
    secondaryLabel,
    tertiaryLabel,
    text,
    textBackground,
    windowBackground,
    controlBackground,
    control,
    separator,
    link,
    controlAccent,
    selectedTextBackground,
    selectedText,
    findHighlight,
    teal,
    yellow,
    orange,
    green,
    red,
    blue,
    purple,
    pink,
    white,
    black,
    disabledControlText,
};

namespace SystemColors {

QColor color(SystemColor name, const Appearance &appearance);
const char *name(SystemColor name);
// Every entry of the table, in declaration order.
const std::vector<SystemColor> &all();

} // namespace SystemColors
} // namespace ostrel
