#pragma once

// The account pane's four sheets: the name, the password change, the password set-up link and
// the two-step e-mail change. Each keeps its own busy flag and error line; while busy its fields
// and Cancel are disabled and Escape does not close it. Return runs the primary action only while
// it is enabled.

#include "Ostrel/Account/AccountSettingsModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLineEdit;

namespace ostrel {

class AppTextField;
class DialogActionButton;

// The error line of the sheets: caption type in the system red made legible, wrapping.
class AccountSheetMessage : public QLabel {
    Q_OBJECT
public:
    explicit AccountSheetMessage(QWidget *parent = nullptr);
    // None hides the line.
    void setMessage(const std::optional<QString> &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();
};

// What the sheets share: the chrome, the title, the button row and the keys.
class AccountSheet : public QDialog {
    Q_OBJECT
public:
    bool busy() const { return m_busy; }
    DialogActionButton *primaryButton() const { return m_primary; }
    DialogActionButton *cancelButton() const { return m_cancel; }
    QLabel *titleLabel() const { return m_title; }
    // The shown title also names the dialog, so a screen reader announces it by it.
    void setTitle(const QString &title);

public Q_SLOTS:
    void reject() override;

protected:
    AccountSheet(int width, int spacing, QWidget *parent);
    QVBoxLayout *column() const { return m_column; }
    // A caption label over a field; the field's accessible name is the label.
    AppTextField *addField(QVBoxLayout *into, const QString &label, bool secure, const QString &objectName);
    QLabel *addNote(const QString &text);
    void addButtonRow(QWidget *leading, const QString &cancelTitle, const QString &primaryTitle);
    void setBusy(bool busy);
    virtual void submit() = 0;
    virtual bool canSubmit() const = 0;
    // Re-reads every derived state into the widgets.
    virtual void render();
    void keyPressEvent(QKeyEvent *event) override;

    DialogActionButton *m_primary = nullptr;
    DialogActionButton *m_cancel = nullptr;

private:
    QVBoxLayout *m_column;
    QLabel *m_title;
    bool m_busy = false;
    QPointer<QWidget> m_keyboard;
};

class AccountNameSheet : public AccountSheet {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<bool>(QString first, QString last)>;
    AccountNameSheet(const AccountProfile &profile, Save save, QWidget *parent = nullptr);

    AppTextField *firstField() const { return m_first; }
    AppTextField *lastField() const { return m_last; }
    AccountSheetMessage *limitMessage() const { return m_limit; }
    AccountSheetMessage *failureMessage() const { return m_failure; }
    AccountNameDraft draft() const;
    bool canSubmit() const override;
    void submit() override;

protected:
    void render() override;
    void showEvent(QShowEvent *event) override;

private:
    AccountNameDraft m_original;
    Save m_save;
    AppTextField *m_first;
    AppTextField *m_last;
    AccountSheetMessage *m_limit;
    AccountSheetMessage *m_failure;
    std::optional<QString> m_failureText;
};

class AccountPasswordSheet : public AccountSheet {
    Q_OBJECT
public:
    using Change = std::function<QCoro::Task<void>(QString current, QString newPassword)>;
    // Without a change: the shared authentication client's.
    explicit AccountPasswordSheet(AccountSettingsModel *model, Change change = {}, QWidget *parent = nullptr);

    static bool canSubmit(const QString &current, const QString &newPassword, const QString &confirmation);
    bool canSubmit() const override;
    void submit() override;
    AppTextField *currentField() const { return m_current; }
    AppTextField *newField() const { return m_new; }
    AppTextField *confirmationField() const { return m_confirmation; }
    AccountSheetMessage *mismatchMessage() const { return m_mismatch; }
    AccountSheetMessage *failureMessage() const { return m_failure; }

protected:
    void render() override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AccountSettingsModel> m_model;
    Change m_change;
    AppTextField *m_current;
    AppTextField *m_new;
    AppTextField *m_confirmation;
    AccountSheetMessage *m_mismatch;
    AccountSheetMessage *m_failure;
    std::optional<QString> m_failureText;
    // The password changed but this device could not sign in again: nothing left to submit.
    bool m_changedSignInNeeded = false;
};

class AccountPasswordSetupSheet : public AccountSheet {
    Q_OBJECT
public:
    explicit AccountPasswordSetupSheet(AccountSettingsModel *model, QWidget *parent = nullptr);
    bool sent() const { return m_sent; }
    QLabel *description() const { return m_description; }
    QLabel *addressLabel() const { return m_address; }
    AccountSheetMessage *failureMessage() const { return m_failure; }
    bool canSubmit() const override { return !busy() && !m_sent; }
    void submit() override;

protected:
    void render() override;

private:
    QPointer<AccountSettingsModel> m_model;
    QLabel *m_description;
    QLabel *m_address;
    AccountSheetMessage *m_failure;
    std::optional<QString> m_failureText;
    bool m_sent = false;
};

class AccountEmailSheet : public AccountSheet {
    Q_OBJECT
public:
    AccountEmailSheet(AccountSettingsModel *model, std::function<void()> completed, QWidget *parent = nullptr);

    static bool canSubmitAddress(const QString &email, const QString &password);
    static bool canSubmitCode(const QString &code);
    bool canSubmit() const override;
    void submit() override;
    void returnToAddressStep();
    bool codeStep() const { return m_request.has_value(); }
    AppTextField *emailField() const { return m_email; }
    AppTextField *passwordField() const { return m_password; }
    AppTextField *codeField() const { return m_code; }
    DialogActionButton *backButton() const { return m_back; }
    AccountSheetMessage *failureMessage() const { return m_failure; }
    QLabel *pendingAddress() const { return m_pendingAddress; }

protected:
    void render() override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AccountSettingsModel> m_model;
    std::function<void()> m_completed;
    std::optional<AuthClient::EmailChangeRequest> m_request;
    QLabel *m_explanation;
    QWidget *m_addressStep;
    QWidget *m_codeStep;
    AppTextField *m_email;
    AppTextField *m_password;
    AppTextField *m_code;
    QLabel *m_pendingAddress;
    DialogActionButton *m_back;
    AccountSheetMessage *m_failure;
    std::optional<QString> m_failureText;
};

} // namespace ostrel
