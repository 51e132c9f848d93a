#pragma once

class QWidget;

namespace ostrel::app {

// The program's About panel: icon, name and version line. Made on first use and kept; a second
// show only brings it forward.
namespace AboutWindow {
void show();
// The panel once shown, for tests.
QWidget *panel();
} // namespace AboutWindow

} // namespace ostrel::app
