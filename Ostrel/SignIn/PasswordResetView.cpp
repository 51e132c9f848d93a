/*
 * Draws the password reset as one page whose contents follow the step held by the flow object.
 * Typing and clicks go from the widgets to the flow, the flow answers with its changed signal, and
 * render then rewrites titles, fields, buttons and messages from the flow's present values. The
 * view itself remembers just the step and the working state it last drew, so that render can tell
 * when the keyboard has to be placed again. The widgets are built once in the constructor and
 * later shown or hidden, so the first render has to come after they exist.
 */
#include "Ostrel/SignIn/PasswordResetView.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/OnboardingNavigation.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "Ostrel/SignIn/SignInTexts.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

using Step = PasswordResetFlow::Step;

using signin::text;

using signin::label;

} // namespace

// The flow and the auth client are kept as references, so both must outlive the view.
PasswordResetView::PasswordResetView(PasswordResetFlow &flow, AuthClient &auth, bool allowsRequests,
                                     std::function<void(const QUrl &)> openURL, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_auth(auth), m_allowsRequests(allowsRequests), m_openURL(std::move(openURL))
{
    setObjectName(QStringLiteral("onboarding.reset"));
    // With this fallback m_openURL can be called later without a test for an empty function, which
    // would throw.
    if (!m_openURL)
        m_openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The setup's bar with its Back, which closes the reset; no progress dots.
    m_navigation = new OnboardingNavigationStrip(this);
    outer->addWidget(m_navigation);
    m_back = m_navigation->navigation()->backButton();
    const AuthenticationColumn screen = addAuthenticationColumn(this, outer, 0);
    QWidget *content = screen.content;
    QVBoxLayout *column = screen.column;

    auto *header = new QVBoxLayout;
    header->setSpacing(9);
    m_title = label(QString(), content, 28, QFont::Bold);
    m_title->setObjectName(QStringLiteral("onboarding.reset.title"));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    m_detail = label(QString(), content);
    m_detail->setObjectName(QStringLiteral("onboarding.reset.detail"));
    // The step's explanation is secondary text under its title.
    followContrastForeground(m_detail);
    header->addWidget(m_title);
    header->addWidget(m_detail);
    column->addLayout(header);

    auto *body = new QVBoxLayout;
    body->setSpacing(14);
    // Builds a title over its field and writes both pointers through the reference parameters into
    // the members. Name, placeholder and accessible name go on the inner line edit, which is the
    // widget that takes the keyboard.
    const auto field = [&](QLabel *&title, AppTextField *&edit, const QString &titleText, const QString &name, bool secure) {
        auto *row = new QVBoxLayout;
        row->setSpacing(7);
        title = label(titleText, content, 13, QFont::Medium);
        edit = makeAuthenticationField(content);
        edit->lineEdit()->setObjectName(name);
        edit->lineEdit()->setPlaceholderText(titleText);
        edit->lineEdit()->setAccessibleName(titleText);
        if (secure)
            edit->lineEdit()->setEchoMode(QLineEdit::Password);
        row->addWidget(title);
        row->addWidget(edit);
        body->addLayout(row);
    };
    field(m_emailTitle, m_email, text("Email"), QStringLiteral("onboarding.reset.email"), false);
    field(m_passwordTitle, m_password, text("New password"), QStringLiteral("onboarding.reset.password"), true);
    field(m_confirmationTitle, m_confirmation, text("Confirm password"), QStringLiteral("onboarding.reset.confirmation"), true);
    m_mismatch = label(text("The passwords don't match."), content);
    m_mismatch->setObjectName(QStringLiteral("onboarding.reset.mismatch"));
    // The system red moved just far enough toward the label colour to read on the page, again
    // whenever the appearance changes.
    const auto recolourMismatch = [this] {
        // Starting from the label's own palette keeps its other colour roles; just the text role
        // is replaced.
        QPalette p = m_mismatch->palette();
        p.setColor(QPalette::WindowText,
                   SystemAppearance::readableColor(AppearanceMonitor::shared().current(), DynamicColor::system(SystemColor::red)));
        m_mismatch->setPalette(p);
    };
    // The signal tells of later changes alone, so the first colour is set by hand.
    recolourMismatch();
    // The label is the connection's context: when it is destroyed Qt drops the connection, and the
    // shared monitor no longer calls a lambda that uses it.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_mismatch, recolourMismatch);
    body->addWidget(m_mismatch);
    m_error = new AuthenticationFeedback(content);
    m_error->setObjectName(QStringLiteral("onboarding.reset.error"));
    body->addWidget(m_error);
    m_primary = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, content);
    m_primary->setObjectName(QStringLiteral("onboarding.reset.primary"));
    m_requestAgain = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, content);
    m_requestAgain->setObjectName(QStringLiteral("onboarding.reset.requestAgain"));
    m_requestAgain->setText(text("Request a new link"));
    m_signIn = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, content);
    m_signIn->setObjectName(QStringLiteral("onboarding.reset.signIn"));
    m_signIn->setText(text("Sign in"));
    m_browser = makeAuthenticationLink(text("Continue in browser"), content);
    m_backToSignIn = makeAuthenticationLink(text("Back to sign in"), content);
    m_backToSignIn->setObjectName(QStringLiteral("onboarding.reset.backToSignIn"));
    for (QWidget *w : {static_cast<QWidget *>(m_primary), static_cast<QWidget *>(m_requestAgain), static_cast<QWidget *>(m_signIn)})
        body->addWidget(w);
    body->addWidget(m_browser, 0, Qt::AlignLeft);
    body->addWidget(m_backToSignIn, 0, Qt::AlignLeft);
    column->addLayout(body);
    // The stretch takes the spare height, which keeps header and body at the top of the column.
    column->addStretch(1);

    // textEdited fires for the user's typing and not for setText, so the values render writes into
    // the fields don't travel back to the flow as new input.
    connect(m_email->lineEdit(), &QLineEdit::textEdited, &m_flow, &PasswordResetFlow::setEmail);
    connect(m_password->lineEdit(), &QLineEdit::textEdited, &m_flow, &PasswordResetFlow::setPassword);
    connect(m_confirmation->lineEdit(), &QLineEdit::textEdited, &m_flow, &PasswordResetFlow::setConfirmation);
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, &PasswordResetView::submit);
    // Return in the first password field moves on to the confirmation; Return there submits.
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_confirmation->lineEdit()->setFocus(); });
    connect(m_confirmation->lineEdit(), &QLineEdit::returnPressed, this, &PasswordResetView::submit);
    connect(m_primary, &QPushButton::clicked, this, &PasswordResetView::submit);
    // Starts over with the address the flow already holds, so the user needn't type it again.
    connect(m_requestAgain, &QPushButton::clicked, this, [this] { m_flow.begin(m_flow.email()); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_flow.close(m_auth); });
    connect(m_back, &QPushButton::clicked, &m_flow, &PasswordResetFlow::dismiss);
    connect(m_backToSignIn, &QPushButton::clicked, &m_flow, &PasswordResetFlow::dismiss);
    connect(m_browser, &QPushButton::clicked, this, [this] {
        // The flow may have no address to give, and then the click opens nothing.
        if (const auto url = m_flow.browserResetURL(AppIdentity::webURLString()))
            m_openURL(*url);
    });
    // The flow may already stand at some step when the view is made, and no signal would tell of
    // it: hence the direct render after connecting.
    connect(&m_flow, &PasswordResetFlow::changed, this, &PasswordResetView::render);
    render();
}

// Shared by the primary button and by Return in the e-mail and confirmation fields. The Confirm
// step is answered first and needs no permission for requests; what remains goes to the flow as an
// asynchronous submit.
void PasswordResetView::submit()
{
    if (m_flow.step() == Step::Confirm) {
        m_flow.confirm();
        return;
    }
    // Return in a field gets here without passing the primary button, so its disabled state alone
    // would not stop a request.
    if (!m_allowsRequests)
        return;
    // The lambda captures nothing and takes the guarded pointer as a parameter, because parameters
    // are copied into the coroutine's frame while captures would vanish with the temporary lambda
    // at its first suspension. After the await nothing of the view is touched, so the page may
    // close while the request runs.
    [](QPointer<PasswordResetView> self) -> QCoro::Task<void> {
        if (self)
            co_await self->m_flow.submit(self->m_auth);
    }(QPointer<PasswordResetView>(this));
}

void PasswordResetView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A field's own Return (it passes the key on) has already acted.
    const bool fromField = m_email->lineEdit()->hasFocus() || m_password->lineEdit()->hasFocus() || m_confirmation->lineEdit()->hasFocus();
    // Enter on the number pad carries KeypadModifier, so that bit is masked out. Ctrl+Return still
    // has another bit set and goes to the base class.
    if (!enter || fromField || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The two buttons are not shown in the same step, so at most one can act. If the one shown is
    // disabled, the key goes on to the base class.
    if (m_signIn->isVisible() && m_signIn->isEnabled())
        m_signIn->click();
    else if (m_primary->isVisible() && m_primary->isEnabled())
        m_primary->click();
    else
        QWidget::keyPressEvent(event);
}

// Runs once from the constructor and again on each changed signal. It sets the visibility of the
// controls first and places the keyboard last, because focusStep chooses by what is shown.
void PasswordResetView::render()
{
    const auto step = m_flow.step();
    // Having no step is stored as -1, so that it too can be compared with what was drawn before.
    // m_shownStep is empty until the first render, which therefore counts as a change.
    const int stepValue = step ? int(*step) : -1;
    const bool stepChanged = !m_shownStep || *m_shownStep != stepValue;
    m_shownStep = stepValue;
    const bool working = m_flow.working();
    // The step is optional: compared with a plain value, an empty one is equal to none, so these
    // flags are false without a step.
    const bool invalid = step == Step::Invalid;
    m_title->setText(invalid ? text("This reset link has expired") : m_flow.title());
    m_detail->setText(invalid ? text("Request another link to set your password.") : m_flow.message());
    m_navigation->navigation()->setState(1, !working, false);

    const bool request = step == Step::Request;
    const bool password = step == Step::Password;
    m_emailTitle->setVisible(request);
    m_email->setVisible(request);
    m_email->setEnabled(!working);
    for (QWidget *w : {static_cast<QWidget *>(m_passwordTitle), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_confirmationTitle), static_cast<QWidget *>(m_confirmation)})
        w->setVisible(password);
    m_password->setEnabled(!working);
    m_confirmation->setEnabled(!working);
    // setText puts the cursor at the end. Someone correcting the third letter of an address would
    // be thrown to its end after one key if the same text were written back, so only a differing
    // value is set.
    if (m_email->lineEdit()->text() != m_flow.email())
        m_email->lineEdit()->setText(m_flow.email());
    if (m_password->lineEdit()->text() != m_flow.password())
        m_password->lineEdit()->setText(m_flow.password());
    if (m_confirmation->lineEdit()->text() != m_flow.confirmation())
        m_confirmation->lineEdit()->setText(m_flow.confirmation());
    m_mismatch->setVisible(password && m_flow.showsMismatch());

    m_error->setVisible(m_flow.errorMessage().has_value());
    if (m_flow.errorMessage())
        m_error->setContent(text("Couldn't complete the reset"), *m_flow.errorMessage(), true, false);

    const bool confirm = step == Step::Confirm;
    m_primary->setVisible(request || password || confirm);
    // Confirm has one label; the other two choices also have one for a request under way. In the
    // steps that hide the button the last pair is set too, without being seen.
    m_primary->setText(confirm   ? text("Continue")
                       : request ? (working ? text("Sending the reset link…") : text("Send reset link"))
                                 : (working ? text("Updating password…") : text("Update password")));
    m_primary->setBusy(working);
    // Confirm just waits for the flow to be idle. Otherwise requests must be allowed and the flow
    // must accept the input: with m_allowsRequests false the button stays disabled however well
    // the passwords match.
    m_primary->setEnabled(confirm ? !working
                                  : m_allowsRequests && (request ? m_flow.canRequest() : m_flow.canSubmitPassword()));
    m_primary->setDefault(confirm);
    m_requestAgain->setVisible(step == Step::Inbox || invalid);
    const bool signIn = step == Step::Success || step == Step::SignIn;
    m_signIn->setVisible(signIn);
    // After another account's reset there is nobody to sign in: the button only closes the page.
    m_signIn->setText(step == Step::Success && m_flow.resetsAnotherAccount() ? text("Done") : text("Sign in"));
    m_signIn->setDefault(signIn);
    // Offered by the token and not by the step: the link is there as long as the flow holds one.
    m_browser->setVisible(m_flow.token().has_value());
    m_browser->setEnabled(!working);
    // This and the bar's Back are exact opposites. At Request the link shows and Back hides; at
    // Success, or with no step, the link hides and Back shows.
    m_backToSignIn->setVisible(step && !signIn);
    m_backToSignIn->setEnabled(!working);
    // One way back at a time: the bar's Back only where "Back to sign in" is not offered.
    m_back->setVisible(!(step && !signIn));
    // The fields are disabled while a request runs (the link's check, a submit), which takes the
    // keyboard out of them: it comes back when the request ends.
    const bool requestEnded = m_shownWorking && !working;
    // Saved after requestEnded has been worked out from the old value; the other way round the end
    // of a request would never be noticed.
    m_shownWorking = working;
    // At the end of a request the keyboard is placed again just when it is outside the page, so a
    // control the user has reached meanwhile keeps it. With no focus widget at all, isAncestorOf
    // answers false and the step gets it.
    if (stepChanged || (requestEnded && !isAncestorOf(QApplication::focusWidget())))
        focusStep();
}

void PasswordResetView::focusStep()
{
    // A new step takes the keyboard into its first field; a step without one gives it to its
    // button, so that Return and Space act and the keys never land outside the page.
    const auto step = m_flow.step();
    // The buttons are tested with isVisibleTo, which asks whether they would show if the page did.
    // That gives the right choice during the constructor's render too, when isVisible would still
    // be false.
    QWidget *target = nullptr;
    if (step == Step::Request)
        target = m_email->lineEdit();
    else if (step == Step::Password)
        target = m_password->lineEdit();
    else if (m_signIn->isVisibleTo(this))
        target = m_signIn;
    else if (m_primary->isVisibleTo(this))
        target = m_primary;
    else if (m_requestAgain->isVisibleTo(this))
        target = m_requestAgain;
    // Without a step none of the candidates is shown. The focus is then taken away, so that keys
    // don't go on to a field of the step before.
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else if (focusWidget())
        focusWidget()->clearFocus();
}

void PasswordResetView::showEvent(QShowEvent *event)
{
    // After the base class, focus that already lies within the page is left alone.
    QWidget::showEvent(event);
    // Made while hidden (the page replaces the sign-in form), its focus was never given.
    if (!focusWidget() || !isAncestorOf(QApplication::focusWidget()))
        focusStep();
}

} // namespace ostrel

#include "moc_PasswordResetView.cpp"
