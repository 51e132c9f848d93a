#pragma once

// The pages of the settings window by category. The program registers a maker per category at
// start (the sign-in pieces their account page, import its page); a category without one shows a
// quiet "not in this version" page. Main thread only.

#include "OstrelKit/Settings/SettingsCatalog.h"

#include <functional>

class QWidget;

namespace ostrel {

class UserDefaults;
class SettingsWindowModel;
namespace app {
class AppState;
}

struct SettingsPageContext {
    app::AppState *appState = nullptr;
    UserDefaults *defaults = nullptr;
    // The window: its reveal (pages that read it), its toasts (the calendar accounts page).
    SettingsWindowModel *window = nullptr;
    // Scrolls the detail so the view whose object name is "import.history." + suffix is at the top.
    std::function<void(const QString &suffix)> revealHistory;
};

namespace SettingsPages {

using Maker = std::function<QWidget *(const SettingsPageContext &)>;

// Replaces any earlier maker of the category; `accounts` and `calendars` share one page, so
// register `calendars`.
void registerPage(SettingsCategory category, Maker maker);
void unregisterPage(SettingsCategory category);
bool has(SettingsCategory category);
// A new page, or nullptr when the category has no maker.
QWidget *make(SettingsCategory category, const SettingsPageContext &context);

} // namespace SettingsPages
} // namespace ostrel
