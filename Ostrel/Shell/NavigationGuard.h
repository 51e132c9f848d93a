#pragma once

#include <functional>

namespace ostrel {

// The one process-wide slot a page with edits that must not be lost fills while it is open.
// Every section change of the main window is handed to it; it runs the change at once or only
// after the user agrees. Main thread only.
namespace NavigationGuard {
using Deferred = std::function<void()>;
using Guard = std::function<void(Deferred)>;

// Installing replaces the guard installed before.
void install(Guard guard);
void clear();
bool installed();
// Counts installs, so a guard can tell whether it is still the one installed.
unsigned long long installs();
// Hands `navigation` to the guard; false when none is installed (the caller runs it itself).
bool route(Deferred navigation);
} // namespace NavigationGuard

} // namespace ostrel
