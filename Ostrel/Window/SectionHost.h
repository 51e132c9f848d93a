#pragma once

// How the window's section host is set up from the window state: the page it shows, the width
// the content needs, the name its split positions are saved under, the colour identity of the
// rail corner and of each page, and the search scope the toolbar offers.

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Shell/AppSection.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel {

class WindowState;

namespace SectionHost {

// "help" while help shows, else the displayed section's identifier.
QString selection(const WindowState &state);
int minimumContentWidth(const WindowState &state);
// The same with the section's sidebar shown or not, whatever it is now.
int minimumContentWidth(const WindowState &state, bool sidebarVisible);
// Per section; help leaves the name of the section underneath.
QString autosaveName(const WindowState &state);
std::optional<AppColorIdentity> cornerIdentity(const WindowState &state);
// The quick-open scope: "all", "meeting", "task", "note", "calendar" or "setting".
QString preferredSearchType(const WindowState &state);

} // namespace SectionHost
} // namespace ostrel
