#pragma once

namespace ostrel {
class MeetingsWindowView;
}

namespace ostrel::app {

class MainWindow;

// Puts the quick-open palette in the window's top bar, fed by the service, the read cache and
// the signed-in account, and opens what it hands back in the window's sections.
void installQuickOpen(MainWindow &window, MeetingsWindowView &shell);

} // namespace ostrel::app
