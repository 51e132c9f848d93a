#pragma once

// The settings section as the program installs it: the built-in pages registered, and the
// section's page made over the app state.

#include "Ostrel/Settings/SettingsWindow.h"

namespace ostrel::SettingsSectionInstall {

// General, Appearance and the other pages this folder builds.
void registerBuiltInPages();
// gnome-control-center's sound panel, or pavucontrol, when installed.
void openSoundSettings();
SettingsWindow *make(app::AppState *appState, std::function<bool &()> sidebarCollapsed);

} // namespace ostrel::SettingsSectionInstall
