/*
 * Creates the shared menu state on first use and never deletes it.
 */
#include "Ostrel/Shell/ShellCommand.h"

namespace ostrel {

ShellMenuState &ShellMenuState::shared()
{
    static ShellMenuState *state = new ShellMenuState;
    return *state;
}

} // namespace ostrel

#include "moc_ShellCommand.cpp"
