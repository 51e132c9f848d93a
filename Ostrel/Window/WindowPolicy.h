#pragma once

#include <functional>

class QWidget;

namespace ostrel::app {

// How every part of the program finds, restores or opens the main window (the top-level window
// named "meetings"). Closing that window leaves the program running; these bring it back.
// Main thread only.
namespace WindowPolicy {

inline constexpr auto kMainWindowName = "meetings";

// The first top-level window named "meetings", or null.
QWidget *mainMeetingsWindow();

// Activates the program, then restores, raises and focuses the main window when there is one.
void bringMainWindowForward();
// As above; without a main window, runs the registered open action.
void showMainWindow();
// Unless the quick-capture panel is up or a main window is visible or minimised, shows it.
void handleActivation();
// Runs handleActivation each time the program becomes active; installed once.
void observeActivation();

void setOpenMainWindow(std::function<void()> open);
void setQuickCapturePresenting(std::function<bool()> presenting);

void resetForTesting();

} // namespace WindowPolicy
} // namespace ostrel::app
