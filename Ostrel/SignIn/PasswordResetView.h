#pragma once

#include <QtCore/QUrl>
#include <optional>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ostrel {

class AppTextField;
class AuthClient;
class AuthenticationButton;
class AuthenticationFeedback;
class OnboardingNavigationStrip;
class PasswordResetFlow;

// The password-reset pages over the shared reset flow: ask for a link, set a new password from
// one, and what came of it. The flow does every request; the view keeps only the focus.
class PasswordResetView : public QWidget {
    Q_OBJECT
public:
    PasswordResetView(PasswordResetFlow &flow, AuthClient &auth, bool allowsRequests, std::function<void(const QUrl &)> openURL = {},
                      QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void submit();

    PasswordResetFlow &m_flow;
    AuthClient &m_auth;
    bool m_allowsRequests;
    std::function<void(const QUrl &)> m_openURL;
    OnboardingNavigationStrip *m_navigation = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_emailTitle = nullptr;
    AppTextField *m_email = nullptr;
    QLabel *m_passwordTitle = nullptr;
    AppTextField *m_password = nullptr;
    QLabel *m_confirmationTitle = nullptr;
    AppTextField *m_confirmation = nullptr;
    QLabel *m_mismatch = nullptr;
    AuthenticationFeedback *m_error = nullptr;
    AuthenticationButton *m_primary = nullptr;
    AuthenticationButton *m_requestAgain = nullptr;
    AuthenticationButton *m_signIn = nullptr;
    QPushButton *m_browser = nullptr;
    QPushButton *m_backToSignIn = nullptr;
    std::optional<int> m_shownStep;
    bool m_shownWorking = false;
    // Gives the keyboard to the step's first field, or to its one button.
    void focusStep();
};

} // namespace ostrel
