#pragma once

// The account page of the settings window: the photo and name header, the profile rows, the
// sign-in methods with the Google link, the month's usage, the signed-in devices and sign-out,
// with their sheets and confirmations. It draws AccountPane's spec of its model.

#include "Ostrel/Account/AccountPaneSpec.h"
#include "Ostrel/Account/AccountSettingsModel.h"
#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace ostrel {

class AccountAvatarEditor;
class AccountSheet;
class AppDialogPresentation;
class AvatarSettingsModel;
class ProfileAvatarWidget;

class ProfileSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    struct Options {
        // Without these: the live service, the authentication client's session generation, the
        // program's photo model, the system browser and the shared sign-out.
        std::shared_ptr<AccountSettingsServing> service;
        AccountSettingsModel::Scope scope;
        AvatarSettingsModel *photos = nullptr;
        std::function<ProfileAvatarWidget *()> makeAvatar;
        // The picture file the user chose, none when cancelled.
        std::function<std::optional<QString>(QWidget *parent)> choosePhoto;
        std::function<void(SignOutCoordinator::Kind)> signOut;
        // (authorize URL, state) of a sign-in-only Google link.
        std::function<QCoro::Task<std::pair<QString, QString>>()> startGoogleLink;
        OAuthSession::Factory browser;
        std::function<bool()> isSignedIn;
        // The signed-in account's identity; without one: the shared authentication client's.
        std::function<std::optional<QString>()> accountID;
        // Without one: the shared authentication client's.
        std::function<QCoro::Task<void>(QString current, QString newPassword)> changePassword;
    };

    explicit ProfileSettingsForm(Options options, QWidget *parent = nullptr);
    // With the program's services.
    ProfileSettingsForm() : ProfileSettingsForm(Options{}) {}
    ~ProfileSettingsForm() override;

    AccountSettingsModel &model() { return *m_model; }
    const AccountPaneSpec &shownSpec() const { return m_spec; }
    bool linking() const { return m_linking; }
    bool emailChanged() const { return m_emailChanged; }
    bool passwordChanged() const { return m_passwordChanged; }
    AccountSheet *openSheet() const;
    AppDialogPresentation *openDialog() const;
    AccountAvatarEditor *avatarEditor() const { return m_avatar; }

    // The actions behind the pane's controls.
    void editName();
    void changeEmail();
    void editPassword();
    void confirmUnlink();
    void confirmDeviceSignOut(const AccountDevice &device);
    void linkGoogle();
    // A sign-in or sign-out happened: every sheet and dialog closes, the pane empties and reloads
    // when someone is signed in. A fresh session of the same account (a password change) is none.
    void handleSignInChange();
    // The pane goes away: a running Google link is abandoned.
    void cancelLinking();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // While a disabled control is given the keyboard, it keeps it.
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<void> runGoogleLink();
    void render();
    void build();
    void presentSheet(AccountSheet *sheet, std::function<void()> closed = {});
    void closeSheetAndDialog();
    QLabel *errorText(const QString &text, QWidget *parent);
    QLabel *noteText(const QString &text, QWidget *parent);
    QWidget *buildHeader(const AccountOverview &o);
    QWidget *buildProfile(const AccountOverview &o);
    QWidget *buildSignInMethods(const AccountOverview &o);
    QWidget *buildUsage();
    QWidget *buildDevices(const AccountOverview &o);
    QWidget *buildSignOut();
    // Gives `control`, rebuilt in place of the one that had the keyboard, the keyboard.
    void keepKeyboardOn(QWidget *control);

    Options m_options;
    std::unique_ptr<AccountSettingsModel> m_model;
    QPointer<AvatarSettingsModel> m_photos;
    std::unique_ptr<OAuthSession> m_oauth;
    AccountPaneSpec m_spec;
    QWidget *m_content = nullptr;
    AccountAvatarEditor *m_avatar = nullptr;
    QPointer<AccountSheet> m_sheet;
    QPointer<AppDialogPresentation> m_dialog;
    bool m_emailChanged = false;
    bool m_passwordChanged = false;
    std::optional<QString> m_shownAccount;
    bool m_linking = false;
    Uuid m_linkID = Uuid::random();
    bool m_focusEditName = false;
    bool m_holdingFocus = false;
    bool m_renderQueued = false;
    ScopedObserver m_authChanged;
};

// Installs the account page as the settings window's Profile page.
void registerAccountSettingsPage();

} // namespace ostrel
