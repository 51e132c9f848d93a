/*
 * Connects the settings pages to the program's services and creates the settings window around
 * them. registerBuiltInPages stores one factory per category, and a page and its options are made
 * when its factory runs. Two process-wide slots, filled by the setters, carry the notes export and
 * the desktop calendars to those factories. makeSectionPage builds on make and ties the sidebar's
 * collapsed flag to a window state when there is one.
 */
#include "Ostrel/Settings/SettingsSection.h"

#include "Platform/DesktopSettings/NotificationSettings.h"
#include "Platform/DesktopSettings/SoundSettings.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Platform/Autostart/LoginItem.h"
#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"
#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Window/SettingsWindowModel.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Settings/AudioTestWindow.h"
#include "Ostrel/Settings/GeneralSettingsForm.h"
#include "Ostrel/Settings/MeetingsSettingsForm.h"
#include "Ostrel/Settings/NotesSettingsForm.h"
#include "Ostrel/Capture/MicrophoneLevelMonitor.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Notifications/NotificationPermissionModel.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Support/SettingsStore.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel::SettingsSectionInstall {

namespace {
// The function-local static is created on first use, so a setter can run at any point in start-up
// without depending on the order in which globals are initialized.
NotesSettingsForm::Export &notesExport()
{
    static NotesSettingsForm::Export exporter;
    return exporter;
}

// Held the same way as the exporter. The calendars factory reads it while building its page, so
// call setDesktopCalendars before that page is made.
settings::DesktopCalendars &desktopCalendars()
{
    static settings::DesktopCalendars calendars;
    return calendars;
}
} // namespace

void setDesktopCalendars(settings::DesktopCalendars calendars)
{
    desktopCalendars() = std::move(calendars);
}

// Replaces any earlier exporter. Pages that already exist use the new one from their next press.
void setNotesExport(std::function<void(bool plainText, QWidget *window)> exporter)
{
    notesExport() = std::move(exporter);
}

void registerBuiltInPages()
{
    SettingsPages::registerPage(SettingsCategory::notes, [](const SettingsPageContext &) -> QWidget * {
        // The form gets a wrapper, not the exporter itself, so the slot is read at each press and
        // an exporter set after the page was built still works. The wrapper is never empty, so
        // this inner check is the one that catches a missing exporter.
        return new NotesSettingsForm([](bool plainText, QWidget *window) {
            if (notesExport())
                notesExport()(plainText, window);
        });
    });
    SettingsPages::registerPage(SettingsCategory::meetings, [](const SettingsPageContext &context) -> QWidget * {
        MeetingsSettingsForm::Options options;
        options.appState = context.appState;
        options.window = context.window;
        // The page and the audio test below use the same permissions service.
        options.permissions = &capture::PermissionsService::shared();
        options.saveDiagnostics = [] { capture::AudioDiagnosticsExporter::save(nullptr); };
        options.openSoundSettings = platform::openSoundSettings;
        options.testAudio = [] { AudioTestWindow::toggle(capture::PermissionsService::shared(), platform::openSoundSettings); };
        return new MeetingsSettingsForm(std::move(options));
    });
    SettingsPages::registerPage(SettingsCategory::general, [](const SettingsPageContext &context) -> QWidget * {
        GeneralSettingsForm::Options options;
        options.defaults = context.defaults;
        options.loginItem = &LoginItemRegistration::shared();
        options.updaterConfigured = app::updaterIsConfigured();
        options.automaticChecksChanged = [](bool on) { app::SoftwareUpdater::shared().setAutomaticallyChecks(on); };
        options.automaticDownloadsChanged = [](bool on) { app::SoftwareUpdater::shared().setAutomaticallyDownloads(on); };
        options.openNotificationSettings = platform::openNotificationSettings;
        options.notifications = &NotificationPermissionModel::shared();
        return new GeneralSettingsForm(std::move(options));
    });
    SettingsPages::registerPage(SettingsCategory::calendars, [](const SettingsPageContext &context) -> QWidget * {
        // One client serves all calendars pages: it is made with the first and lives until the
        // program exits, so it outlasts their models.
        static ServerClient client;
        auto *model = new settings::AccountsSettingsModel(settings::AccountsSettingsModel::appServices(client), true);
        if (SettingsWindowModel *window = context.window) {
            // The model's callbacks can fire after the window model has gone. The QPointer turns
            // null then, and the message is dropped.
            QPointer<SettingsWindowModel> guard(window);
            model->onCalendarSynced = [guard](const QString &text, bool plural) {
                if (guard)
                    guard->showCalendarSynced(text, plural);
            };
            model->onConnectionFailed = [guard](const QString &text) {
                if (guard)
                    guard->showConnectionFailed(text);
            };
        }
        auto *form = new settings::AccountsSettingsForm(model);
        // The form's constructor needs the model, so the model is created first without a parent.
        // From here the form owns it and deletes it.
        model->setParent(form);
        // Either input may be missing: without an app state the source gets a null calendar store,
        // without defaults it uses the standard ones.
        form->addDesktopSection(new settings::DesktopCalendarSettingsSource(
            context.appState ? context.appState->meetingStores().desktopCalendars() : nullptr,
            context.defaults ? *context.defaults : UserDefaults::standard()));
        form->addCalendarCopies({desktopCalendars(), &calendar::CalendarSourceChoice::shared(), [] { return OpHub::currentAccountScope(); }});
        // The callback holds a bare model pointer, so the observer must not outlive the model.
        // After this factory returns, the connection below holds the only reference to it.
        auto observer = std::make_shared<ScopedObserver>(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                                         [model](const Notification &) { model->resetForAccountChange(); });
        // QObject emits destroyed before it deletes its children, so the observer is released
        // while the model, a child of the form, still exists.
        QObject::connect(form, &QObject::destroyed, [observer]() mutable { observer.reset(); });
        return form;
    });
    SettingsPages::registerPage(SettingsCategory::appearance, [](const SettingsPageContext &context) -> QWidget * {
        return new AppearanceSettingsForm(context.defaults ? *context.defaults : UserDefaults::standard());
    });
}

// The window is created without a parent, so the caller must take ownership. It works on the
// standard defaults.
SettingsWindow *make(app::AppState *appState, app::WindowRequests *requests, app::FlagBinding sidebarCollapsed)
{
    SettingsWindow::Options options;
    options.appState = appState;
    options.requests = requests;
    options.defaults = &UserDefaults::standard();
    options.sidebarCollapsed = std::move(sidebarCollapsed);
    return new SettingsWindow(std::move(options));
}

SettingsWindow *makeSectionPage(app::AppState *appState, app::WindowRequests *requests, WindowState *window)
{
    // Without a window state the flag is a static: it starts false, is shared by all pages made
    // this way and is not saved here. Being static, it needs no capture and stays valid after the
    // page is gone.
    if (!window) {
        static bool sidebarCollapsed = false;
        return make(appState, requests, {[] { return sidebarCollapsed; }, [](bool value) { sidebarCollapsed = value; }});
    }
    // The page may outlive the window state. Once that is gone, the flag reads as false and writes
    // are ignored.
    QPointer<WindowState> state(window);
    SettingsWindow *page = make(appState, requests,
                                {[state] { return state && state->sectionSidebarCollapsed(AppSection::settings); },
                                 [state](bool value) {
                                     if (state)
                                         state->setSectionSidebarCollapsed(AppSection::settings, value);
                                 }});
    // The flag can change outside this page, so the navigation refreshes on each change of the
    // window state. Qt drops the connection when either object is destroyed.
    QObject::connect(window, &WindowState::changed, page->navigation(), &app::AppNavigation::refresh);
    return page;
}

} // namespace ostrel::SettingsSectionInstall
