/*
 * Keeps one guard function and an install count in function-local statics; `route` returns true
 * once a guard has been called, whether it ran the navigation or still holds it.
 */
#include "Ostrel/Shell/NavigationGuard.h"

namespace ostrel {

namespace {
NavigationGuard::Guard &guardSlot()
{
    static NavigationGuard::Guard slot;
    return slot;
}

unsigned long long &installCount()
{
    static unsigned long long count = 0;
    return count;
}
} // namespace

void NavigationGuard::install(Guard guard)
{
    guardSlot() = std::move(guard);
    // `clear` leaves the count alone, so no number comes up twice.
    ++installCount();
}

unsigned long long NavigationGuard::installs() { return installCount(); }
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
