#pragma once

// The settings section as the program installs it: the built-in pages registered, and the
// section's page made over the app state.

#include "Ostrel/Settings/CalendarCopyPreferences.h"
#include "Ostrel/Settings/SettingsWindow.h"

namespace ostrel {
class WindowState;
}

namespace ostrel::SettingsSectionInstall {

// General, Appearance and the other pages this folder builds.
void registerBuiltInPages();
// The notes export the Notes page starts (the notes section's own, loaded with its module).
void setNotesExport(std::function<void(bool plainText, QWidget *window)> exporter);
// The desktop's calendars as the calendar accounts page's "Calendar copies" card reads them;
// without them the card never shows.
void setDesktopCalendars(settings::DesktopCalendars calendars);
SettingsWindow *make(app::AppState *appState, app::WindowRequests *requests, app::FlagBinding sidebarCollapsed);
// The window's Settings section: its sidebar folds with the window's flag for the section (a flag
// of the page's own without a window state).
SettingsWindow *makeSectionPage(app::AppState *appState, app::WindowRequests *requests, WindowState *window = nullptr);

} // namespace ostrel::SettingsSectionInstall
