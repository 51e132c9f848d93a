#include "Ostrel/Settings/SettingsSection.h"

#include "Ostrel/App/UpdateReadiness.h"
#include "Ostrel/Design/LoginItem.h"
#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Settings/GeneralSettingsForm.h"
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel::SettingsSectionInstall {

void registerBuiltInPages()
{
    SettingsPages::registerPage(SettingsCategory::general, [](const SettingsPageContext &context) -> QWidget * {
        GeneralSettingsForm::Options options;
        options.defaults = context.defaults;
        options.loginItem = &LoginItemRegistration::shared();
        options.updaterConfigured = app::updaterIsConfigured();
        return new GeneralSettingsForm(std::move(options));
    });
    SettingsPages::registerPage(SettingsCategory::appearance, [](const SettingsPageContext &context) -> QWidget * {
        return new AppearanceSettingsForm(context.defaults ? *context.defaults : UserDefaults::standard());
    });
}

SettingsWindow *make(app::AppState *appState, std::function<bool &()> sidebarCollapsed)
{
    SettingsWindow::Options options;
    options.appState = appState;
    options.defaults = &UserDefaults::standard();
    options.sidebarCollapsed = std::move(sidebarCollapsed);
    return new SettingsWindow(std::move(options));
}

} // namespace ostrel::SettingsSectionInstall
