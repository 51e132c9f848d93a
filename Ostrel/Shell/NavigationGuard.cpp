#include "Ostrel/Shell/NavigationGuard.h"

namespace ostrel {

namespace {
NavigationGuard::Guard &guardSlot()
{
    static NavigationGuard::Guard slot;
    return slot;
}
} // namespace

void NavigationGuard::install(Guard guard) { guardSlot() = std::move(guard); }
void NavigationGuard::clear() { guardSlot() = nullptr; }
bool NavigationGuard::installed() { return static_cast<bool>(guardSlot()); }

bool NavigationGuard::route(Deferred navigation)
{
    // A copy: the guard may clear or replace itself while it runs.
    Guard guard = guardSlot();
    if (!guard)
        return false;
    guard(std::move(navigation));
    return true;
}

} // namespace ostrel
