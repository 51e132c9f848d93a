#pragma once

#include <QtCore/QString>

namespace ostrel::FloatingMenuPage {

// The document inside every floating menu: no chrome of its own (the editor page supplies the
// menu's markup, styles and variables), inline script and style only, no loads of any kind.
const QString &html();

} // namespace ostrel::FloatingMenuPage
