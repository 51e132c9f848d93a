#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::Icons {

// The one table from the symbol names the views use to icons of the bundled set.
const std::vector<std::pair<QString, QString>> &table();
bool has(const QString &symbol);
// The SVG resource of a symbol; `navigation` picks the heavier variant.
QString resourcePath(const QString &symbol, bool navigation = false);

// The symbol drawn in `color`, `side` logical pixels square. A name with no icon gives a null
// pixmap, except in debug builds, where a magenta box shows that something is missing.
QPixmap pixmap(const QString &symbol, int side, const QColor &color, bool navigation = false, double devicePixelRatio = 1);

// The symbol as an icon drawn when first painted, at the size asked for: in `tint`, or without
// one in the palette's button text colour.
QIcon symbolIcon(const QString &symbol, const std::optional<QColor> &tint = std::nullopt);

// A 16 x 16 image for menu items: tinted when a tint is given, else a mask drawn in the
// palette's button text colour. None for no name or a name that is not in the table.
std::optional<QIcon> menuIconImage(const QString &symbol, const std::optional<QColor> &tint = std::nullopt);

} // namespace ostrel::Icons
