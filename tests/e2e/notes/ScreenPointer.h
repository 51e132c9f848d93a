#pragma once

#include <QtCore/QPoint>
#include <QtCore/QStringList>

namespace ostrel::test {

// Pointer input through the X server, the way a person's comes. The event loop runs while the
// tool does, so that a drag it starts is carried on.
void xdotool(const QStringList &arguments);

// Pressed at `from`, moved in eight steps to `to` and let go there (global coordinates).
void dragOnScreen(QPoint from, QPoint to);

// A click of `button` at `at` (global coordinates).
void clickOnScreen(QPoint at, int button = 1);

} // namespace ostrel::test
