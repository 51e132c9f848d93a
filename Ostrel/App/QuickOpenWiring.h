#pragma once

#include "Ostrel/QuickOpen/QuickOpenPalette.h"

namespace ostrel {
struct QuickOpenItem;
class WindowContent;
class WindowState;
}

#include <functional>

namespace ostrel::calendar {
class CalendarService;
}

namespace ostrel::app {

class MainWindow;

// Puts the quick-open palette in the window's top bar, fed by the service, the read cache and
// the signed-in account, and opens what it hands back in the window's sections.
// `desktop` gives the desktop calendars once they are open (none before or without them).
// The palette's ports over the read cache, the service and the signed-in account.
QuickOpenPalette::Ports quickOpenPorts(std::function<calendar::CalendarService *()> desktop);

void installQuickOpen(MainWindow &window, WindowContent &shell, std::function<calendar::CalendarService *()> desktop = {});

// Opens what was chosen in the palette in the window's sections. A calendar event needs an account
// and, from a desktop calendar, one that `desktop` reads; it opens on the Calendar section, or on
// the tasks page's calendar without one.
void openQuickOpenChoice(WindowState &state, const QuickOpenItem &item, calendar::CalendarService *desktop);

} // namespace ostrel::app
