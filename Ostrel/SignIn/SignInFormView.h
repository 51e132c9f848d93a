#pragma once

#include "Ostrel/SignIn/OnboardingAuthenticationForm.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppTextField;
class AuthenticationButton;
class AuthenticationFeedback;
class AuthenticationLegalAgreement;
class MotionProgress;
class OnboardingNavigationStrip;

// The sign-in and sign-up form on screen: the header, the notice, and one of the regular form,
// the invitation-code view and the confirmation view. It renders the form model and calls its
// actions; it keeps no state of its own.
class SignInFormView : public QWidget {
    Q_OBJECT
public:
    explicit SignInFormView(OnboardingAuthenticationForm &form, QWidget *parent = nullptr);
    OnboardingNavigationStrip *navigation() const { return m_navigation; }

    OnboardingAuthenticationForm &form() { return m_form; }
    // The confirmation view's fade in as it replaces the form.
    const MotionProgress *confirmFade() const { return m_confirmFade; }

protected:
    void showEvent(QShowEvent *event) override;
    // While the form redraws, a control that is hidden or disabled keeps the keyboard.
    bool focusNextPrevChild(bool next) override;

private:
    void render();
    // After a redraw: the keyboard on the control that had it, else on its namesake or the first
    // control shown; never on the form itself.
    void keepKeyboard(QWidget *held, const QString &name);
    void renderState();
    // A prompt and its mode link on a row.
    QWidget *makeSwitchRow(QWidget *parent, QLabel *&prompt, QPushButton *&link);
    void focusField(OnboardingAuthenticationForm::LoginField field);
    QWidget *fieldWidget(OnboardingAuthenticationForm::LoginField field) const;
    AppTextField *addField(QVBoxLayout *column, QLabel *&title, const QString &objectName, OnboardingAuthenticationForm::LoginField target);
    // The constructor's parts, top to bottom.
    void makeHeader(QWidget *content, QVBoxLayout *column);
    void makeNotice(QWidget *content, QVBoxLayout *column);
    void colourNotice();
    void makeRegularForm(QWidget *content, QVBoxLayout *column);
    void makeProviderBlock();
    void makePasswordGroup(QVBoxLayout *fields);
    QVBoxLayout *makeEnvelopeView(QWidget *content, QVBoxLayout *column, QWidget *&view, const QString &name, const QString &title,
                                  QLabel *&explanation);
    void makeInviteView(QWidget *content, QVBoxLayout *column);
    void makeConfirmView(QWidget *content, QVBoxLayout *column);
    static void setTextIfChanged(QLineEdit *edit, const QString &text);
    static void setAccessibleNameIfChanged(QWidget *widget, const QString &name);

    OnboardingAuthenticationForm &m_form;
    QScrollArea *m_scroll = nullptr;
    OnboardingNavigationStrip *m_navigation = nullptr;
    // The mode last drawn: each mode's page starts at its top.
    std::optional<OnboardingAuthenticationForm::Mode> m_shownMode;
    // Header.
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_inviteRequired = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    // The header's switch, shown while creating an account; the bottom one while signing in.
    QWidget *m_switchRow = nullptr;
    QLabel *m_switchPrompt = nullptr;
    QPushButton *m_switchLink = nullptr;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeIcon = nullptr;
    QColor m_noticeOrange;
    QLabel *m_noticeText = nullptr;
    // Regular form.
    QWidget *m_regular = nullptr;
    QVBoxLayout *m_regularColumn = nullptr;
    AuthenticationFeedback *m_lookupFailed = nullptr;
    QWidget *m_providerBlock = nullptr;
    AuthenticationButton *m_google = nullptr;
    AuthenticationButton *m_microsoft = nullptr;
    QPushButton *m_cancelProvider = nullptr;
    AuthenticationFeedback *m_providerFeedback = nullptr;
    QWidget *m_nameGroup = nullptr;
    QLabel *m_nameTitle = nullptr;
    AppTextField *m_name = nullptr;
    QLabel *m_emailTitle = nullptr;
    AppTextField *m_email = nullptr;
    QLabel *m_passwordTitle = nullptr;
    AppTextField *m_password = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_forgot = nullptr;
    QLabel *m_passwordHint = nullptr;
    QWidget *m_inviteGroup = nullptr;
    QLabel *m_inviteTitle = nullptr;
    AppTextField *m_invite = nullptr;
    AuthenticationLegalAgreement *m_agreement = nullptr;
    AuthenticationFeedback *m_credentialsFeedback = nullptr;
    AuthenticationButton *m_submit = nullptr;
    QWidget *m_bottomSwitchSlot = nullptr;
    QLabel *m_bottomSwitchPrompt = nullptr;
    QPushButton *m_bottomSwitchLink = nullptr;
    AuthenticationFeedback *m_infoFeedback = nullptr;
    // Invitation-code view.
    QWidget *m_inviteView = nullptr;
    AppTextField *m_ssoCode = nullptr;
    AuthenticationFeedback *m_inviteFeedback = nullptr;
    AuthenticationButton *m_inviteContinue = nullptr;
    QPushButton *m_inviteBack = nullptr;
    QPushButton *m_inviteCancel = nullptr;
    // Confirmation view.
    QWidget *m_confirmView = nullptr;
    MotionProgress *m_confirmFade = nullptr;
    QLabel *m_confirmText = nullptr;
    std::vector<QLabel *> m_envelopeIcons;
    std::vector<QLabel *> m_envelopeTexts;
    AuthenticationFeedback *m_confirmFeedback = nullptr;
    AuthenticationButton *m_resend = nullptr;
    QPushButton *m_confirmBack = nullptr;
    AuthenticationFeedback *m_confirmInfo = nullptr;
    bool m_holdingFocus = false;
    // The mode switch is under way: the form hands the keyboard to the first field itself.
    bool m_switching = false;
};

} // namespace ostrel
