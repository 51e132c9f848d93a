/*
 * Shows sign-in, sign-up, the invite-code page and the inbox page as one widget, drawn from the
 * state of a form object. Edits and clicks call the form, its changed signal calls render, and
 * render hands over to renderState, which writes the form's values into widgets built once by the
 * make methods. Around that redraw the code guards the keyboard: render notes the focused control,
 * focusNextPrevChild keeps Qt from moving on, and keepKeyboard picks a place afterwards. The
 * constructor must build the sections before it sets the tab order and renders, because both use
 * the widgets.
 */
#include "Ostrel/SignIn/SignInFormView.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/OnboardingNavigation.h"
#include "Ostrel/SignIn/SignInTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <tuple>
#include <utility>

namespace ostrel {

namespace {

using Form = OnboardingAuthenticationForm;
using Field = Form::LoginField;

using signin::text;

using signin::label;

// A hairline in the separator colour of the appearance it is drawn in.
class DividerLine : public QWidget {
public:
    explicit DividerLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("onboarding.auth.orLine"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The colour is looked up at each paint, so a change of appearance needs no more than a
        // repaint. update has several overloads, and qOverload<>() picks the one without
        // arguments.
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }
};

// Both lines have stretch 1 and share the width left over by the word, which therefore stays in
// the middle. The caller gets one widget, so the divider can be hidden together with its parent.
QWidget *orDivider(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    const auto line = [row] { return new DividerLine(row); };
    layout->addWidget(line(), 1);
    auto *word = label(text("or"), row, 11.5);
    word->setObjectName(QStringLiteral("onboarding.auth.orWord"));
    word->setWordWrap(false);
    // Secondary text between the lines, in the appearance shown.
    followContrastForeground(word);
    layout->addWidget(word);
    layout->addWidget(line(), 1);
    return row;
}

} // namespace

// setText moves the cursor to the end and drops the undo history. A redraw follows typing in the
// very same field, so equal text must be left alone or the cursor would jump while the user edits
// in the middle.
void SignInFormView::setTextIfChanged(QLineEdit *edit, const QString &value)
{
    if (edit->text() != value)
        edit->setText(value);
}

void SignInFormView::setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

// Builds one titled field and hands the title back through the reference. The title stays empty
// here because renderState sets the words, which for the invite code depend on whether it is
// required.
AppTextField *SignInFormView::addField(QVBoxLayout *column, QLabel *&title, const QString &objectName, Field target)
{
    auto *group = new QVBoxLayout;
    group->setSpacing(7);
    // Label and field start as children of the view. When the fields' layout joins
    // m_regularColumn, Qt gives them to m_regular, so hiding that widget hides them as well.
    title = label(QString(), this, 13, QFont::Medium);
    group->addWidget(title);
    auto *field = makeAuthenticationField(this);
    field->lineEdit()->setObjectName(objectName);
    // The form learns of the field first; focusField then gives the keyboard to the line edit that
    // stands for it at the moment.
    field->setOnFocus([this, target] {
        m_form.setFocused(target);
        focusField(target);
    });
    // Return submits from whichever of these fields has the keyboard.
    connect(field->lineEdit(), &QLineEdit::returnPressed, &m_form, &Form::submit);
    group->addWidget(field);
    column->addLayout(group);
    return field;
}

// The form is held by reference and must outlive the view. The make calls add their sections to
// the column in the order they appear on the page, and the stretch after them keeps the page at
// the top.
SignInFormView::SignInFormView(OnboardingAuthenticationForm &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("onboarding.auth"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The setup's bar: no Back before the first step; signing up shows the first of its five dots.
    m_navigation = new OnboardingNavigationStrip(this);
    outer->addWidget(m_navigation);
    const AuthenticationColumn screen = addAuthenticationColumn(this, outer, 0);
    m_scroll = screen.scroll;
    QWidget *content = screen.content;
    QVBoxLayout *column = screen.column;

    makeHeader(content, column);
    makeNotice(content, column);
    makeRegularForm(content, column);
    makeInviteView(content, column);
    makeConfirmView(content, column);
    column->addStretch(1);

    // Keyboard order follows the page, top to bottom, except that Tab goes from the e-mail straight to the
    // password: the reset link in the password's title row comes after the password and its reveal button.
    // The fields are ordered whole: a field's frame hands its focus to the text inside, and where the frame
    // stayed in the chain Tab went from it back into the text, round the fields alone.
    const QList<QWidget *> order{m_switchLink, m_google, m_microsoft, m_cancelProvider, m_name, m_email,
                                 m_password, m_reveal, m_forgot, m_invite, m_agreement->checkBox(), m_agreement->links(),
                                 m_submit, m_bottomSwitchLink, m_ssoCode, m_inviteContinue, m_inviteCancel, m_inviteBack,
                                 m_resend, m_confirmBack};
    // Each call places the second widget right after the first, so the pairs must run from front
    // to back: 20 entries give 19 calls, and each one builds on the chain left by the one before.
    // Controls of the hidden pages can stay in the list, since Tab passes over what isn't shown.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(&m_form, &Form::changed, this, &SignInFormView::render);
    // Google's logo has a picture per colour scheme.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &SignInFormView::render);
    // The form can ask for a field by its logical name without knowing the widgets; focusField
    // finds the right one.
    connect(&m_form, &Form::focusRequested, this, &SignInFormView::focusField);
    render();
}

void SignInFormView::makeHeader(QWidget *content, QVBoxLayout *column)
{
    m_header = new QWidget(content);
    m_headerColumn = new QVBoxLayout(m_header);
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(9);
    m_title = label(QString(), m_header, 28, QFont::Bold);
    m_title->setObjectName(QStringLiteral("onboarding.auth.title"));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    m_inviteRequired = label(text("An invite code is required."), m_header);
    m_headerColumn->addWidget(m_title);
    m_headerColumn->addWidget(m_inviteRequired);
    // Each place has its own switch, shown in its mode: moving one link between the places took the
    // keyboard off it on the way, and a screen reader heard the link three times.
    m_switchRow = makeSwitchRow(m_header, m_switchPrompt, m_switchLink);
    m_headerColumn->addWidget(m_switchRow);
    column->addWidget(m_header);
}

// Called twice, for the header and for the foot of the form. The texts are empty here and filled
// in by renderState; the two pointers come back through the references.
QWidget *SignInFormView::makeSwitchRow(QWidget *parent, QLabel *&prompt, QPushButton *&link)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    prompt = label(QString(), row);
    prompt->setWordWrap(false);
    link = makeAuthenticationLink(QString(), row);
    // Both links get this one name. keepKeyboard searches by name, and so finds the other link
    // when the one that had the keyboard is hidden.
    link->setObjectName(QStringLiteral("onboarding.auth.switchMode"));
    layout->addWidget(prompt);
    layout->addWidget(link);
    layout->addStretch(1);
    connect(link, &QPushButton::clicked, this, [this] {
        // While the flag is set, render leaves out its own keepKeyboard, so a redraw caused by
        // switchMode doesn't move the focus before the new mode stands. The choice is made once,
        // below.
        m_switching = true;
        m_form.switchMode();
        m_switching = false;
        QWidget *now = QApplication::focusWidget();
        // Acts only if the keyboard was lost on the way: nothing has it, something outside this
        // view has it, or its holder is hidden. A field the form focused during the switch keeps
        // it.
        if (!now || !isAncestorOf(now) || !now->isVisible()) {
            QPushButton *shown = m_form.mode() == Form::Mode::signUp ? m_switchLink : m_bottomSwitchLink;
            keepKeyboard(shown, shown->objectName());
        }
    });
    return row;
}

// Icon, text and colours are left open: renderState fills in the text, and colourNotice paints
// box, icon and words in one orange.
void SignInFormView::makeNotice(QWidget *content, QVBoxLayout *column)
{
    m_notice = new QFrame(content);
    m_notice->setObjectName(QStringLiteral("onboarding.auth.notice"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeText = label(QString(), m_notice, 13, QFont::Medium);
    noticeRow->addWidget(m_noticeIcon, 0, Qt::AlignTop);
    noticeRow->addWidget(m_noticeText, 1);
    column->addWidget(m_notice);
}

void SignInFormView::colourNotice()
{
    // The orange of the appearance shown, also after a switch.
    const QColor orange = SystemColors::color(SystemColor::orange, Environment::appearance(this));
    // This is called at each redraw, but a new style sheet and pixmap are needed only when the
    // colour differs from the one used last.
    if (orange == m_noticeOrange)
        return;
    m_noticeOrange = orange;
    // The box is the same orange at 12 percent. HexArgb writes the alpha into the colour's name,
    // where the plain form would lose it and fill the box solidly. In the sheet the dots of the
    // object name are escaped, because a bare dot would start a class selector.
    QColor soft = orange;
    soft.setAlphaF(0.12f);
    // The box's sheet first: setting it polishes the text again, which would drop its colour.
    m_notice->setStyleSheet(QStringLiteral("#onboarding\\.auth\\.notice { background: %1; border-radius: 9px; }").arg(soft.name(QColor::HexArgb)));
    // The pixmap has the colour drawn into it, so it must be made anew; a palette would not tint
    // it.
    m_noticeIcon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12, orange));
    QPalette palette = m_noticeText->palette();
    palette.setColor(QPalette::WindowText, orange);
    m_noticeText->setPalette(palette);
}

// Builds the page used for both signing in and signing up. The controls of both modes are made
// here, and renderState shows those that belong to the present one. Rows appear in the order in
// which they are added to m_regularColumn.
void SignInFormView::makeRegularForm(QWidget *content, QVBoxLayout *column)
{
    m_regular = new QWidget(content);
    m_regularColumn = new QVBoxLayout(m_regular);
    m_regularColumn->setContentsMargins(0, 0, 0, 0);
    m_regularColumn->setSpacing(16);
    m_lookupFailed = new AuthenticationFeedback(m_regular);
    m_lookupFailed->setObjectName(QStringLiteral("onboarding.auth.lookupFailed"));
    connect(m_lookupFailed, &AuthenticationFeedback::retryRequested, &m_form, &Form::retryProviderLookup);
    m_regularColumn->addWidget(m_lookupFailed);

    // The block adds itself to m_regularColumn, so the call must come after the column exists, and
    // its place here puts the providers above the fields.
    makeProviderBlock();

    auto *fields = new QVBoxLayout;
    fields->setSpacing(16);
    m_name = addField(fields, m_nameTitle, QStringLiteral("onboarding.auth.name"), Field::name);
    m_email = addField(fields, m_emailTitle, QStringLiteral("onboarding.auth.email"), Field::email);
    // Called between e-mail and invite code because it appends to the same layout: the place of
    // the call is the place on the page.
    makePasswordGroup(fields);
    m_invite = addField(fields, m_inviteTitle, QStringLiteral("onboarding.auth.invite"), Field::invite);
    // Addresses and codes are typed as they are: no completion or correction.
    m_email->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_invite->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_nameGroup = m_name;
    m_inviteGroup = m_invite;
    m_regularColumn->addLayout(fields);

    m_agreement = new AuthenticationLegalAgreement({}, m_regular);
    m_regularColumn->addWidget(m_agreement);
    m_credentialsFeedback = new AuthenticationFeedback(m_regular);
    m_credentialsFeedback->setObjectName(QStringLiteral("onboarding.auth.feedback"));
    m_regularColumn->addWidget(m_credentialsFeedback);
    connect(m_credentialsFeedback, &AuthenticationFeedback::retryRequested, &m_form, &Form::feedbackRetry);
    m_submit = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, m_regular);
    m_submit->setObjectName(QStringLiteral("onboarding.auth.submit"));
    m_submit->setDefault(true);
    m_regularColumn->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, &m_form, &Form::submit);
    // The stretch on either side keeps the switch row in the middle. The slot around it is what
    // renderState shows and hides, as the counterpart of m_switchRow in the header.
    m_bottomSwitchSlot = new QWidget(m_regular);
    auto *slotLayout = new QHBoxLayout(m_bottomSwitchSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addStretch(1);
    slotLayout->addWidget(makeSwitchRow(m_bottomSwitchSlot, m_bottomSwitchPrompt, m_bottomSwitchLink));
    slotLayout->addStretch(1);
    m_regularColumn->addWidget(m_bottomSwitchSlot);
    m_infoFeedback = new AuthenticationFeedback(m_regular);
    m_infoFeedback->setObjectName(QStringLiteral("onboarding.auth.info"));
    m_regularColumn->addWidget(m_infoFeedback);
    column->addWidget(m_regular);

    // textEdited reports typing but not setText, so values written by renderState don't come back
    // to the form as edits.
    connect(m_name->lineEdit(), &QLineEdit::textEdited, &m_form, &Form::setDisplayName);
    connect(m_email->lineEdit(), &QLineEdit::textEdited, &m_form, &Form::setEmail);
    connect(m_password->lineEdit(), &QLineEdit::textEdited, &m_form, &Form::setPassword);
    connect(m_invite->lineEdit(), &QLineEdit::textEdited, &m_form, &Form::setInviteCode);
    connect(m_agreement, &AuthenticationLegalAgreement::acceptedChanged, &m_form, &Form::setAcceptedBetaTerms);
}

void SignInFormView::makeProviderBlock()
{
    m_providerBlock = new QWidget(m_regular);
    auto *providers = new QVBoxLayout(m_providerBlock);
    providers->setContentsMargins(0, 0, 0, 0);
    providers->setSpacing(10);
    m_google = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, m_providerBlock);
    m_google->setObjectName(QStringLiteral("onboarding.auth.google"));
    m_google->setText(text("Continue with Google"));
    m_microsoft = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, m_providerBlock);
    m_microsoft->setObjectName(QStringLiteral("onboarding.auth.microsoft"));
    m_microsoft->setText(text("Continue with Microsoft"));
    // The browser's tab closing tells the program nothing: the waiting attempt is given up here.
    m_cancelProvider = makeAuthenticationLink(text("Cancel"), m_providerBlock);
    m_cancelProvider->setObjectName(QStringLiteral("onboarding.auth.cancelProvider"));
    m_providerFeedback = new AuthenticationFeedback(m_providerBlock);
    m_providerFeedback->setObjectName(QStringLiteral("onboarding.auth.providerFeedback"));
    providers->addWidget(m_google);
    providers->addWidget(m_microsoft);
    providers->addWidget(m_cancelProvider, 0, Qt::AlignHCenter);
    providers->addWidget(m_providerFeedback);
    // The divider belongs to the block: without provider buttons the "or" disappears with them.
    providers->addWidget(orDivider(m_providerBlock));
    m_regularColumn->addWidget(m_providerBlock);
    // The first attempt carries no invite code. If the form then holds a pending sign-in, the
    // invite page starts the same provider again with one.
    connect(m_google, &QPushButton::clicked, this, [this] { m_form.startProviderSignIn(QStringLiteral("google"), std::nullopt); });
    connect(m_microsoft, &QPushButton::clicked, this, [this] { m_form.startProviderSignIn(QStringLiteral("microsoft"), std::nullopt); });
    connect(m_cancelProvider, &QPushButton::clicked, &m_form, &Form::cancelProviderSignIn);
    connect(m_providerFeedback, &AuthenticationFeedback::retryRequested, &m_form, &Form::feedbackRetry);
}

// The password group: title row with "Forgot password?", the field with its reveal button, the hint.
void SignInFormView::makePasswordGroup(QVBoxLayout *fields)
{
    // Built apart from addField, because the title shares its row with the reset link and the
    // field carries a button. The focus callback and the Return connection are therefore repeated
    // here to make it behave like the other fields.
    auto *group = new QVBoxLayout;
    group->setSpacing(7);
    auto *titleRow = new QHBoxLayout;
    m_passwordTitle = label(text("Password"), this, 13, QFont::Medium);
    m_forgot = makeAuthenticationLink(text("Forgot password?"), this);
    m_forgot->setObjectName(QStringLiteral("onboarding.auth.forgotPassword"));
    titleRow->addWidget(m_passwordTitle);
    titleRow->addStretch(1);
    titleRow->addWidget(m_forgot);
    group->addLayout(titleRow);
    m_password = makeAuthenticationField(this);
    m_password->lineEdit()->setObjectName(QStringLiteral("onboarding.auth.password"));
    m_password->setOnFocus([this] {
        m_form.setFocused(Field::password);
        focusField(Field::password);
    });
    m_reveal = new QPushButton(this);
    m_reveal->setObjectName(QStringLiteral("onboarding.auth.reveal"));
    m_reveal->setFlat(true);
    m_reveal->setFixedSize(30, 30);
    // The symbol at 12 in its 30 frame; the style's icon size would draw it larger.
    m_reveal->setIconSize(QSize(12, 12));
    // The reveal button sits inside the password's surface, 8 after the text.
    m_password->setTrailingWidget(m_reveal, 8);
    group->addWidget(m_password);
    m_passwordHint = label(text("At least 8 characters"), this, 11.5);
    group->addSpacing(1);
    group->addWidget(m_passwordHint);
    fields->addLayout(group);
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, &m_form, &Form::submit);
    connect(m_reveal, &QPushButton::clicked, &m_form, &Form::toggleReveal);
    connect(m_forgot, &QPushButton::clicked, &m_form, &Form::openPasswordRecovery);
}

// The invitation-code and confirmation views share their build.
QVBoxLayout *SignInFormView::makeEnvelopeView(QWidget *content, QVBoxLayout *column, QWidget *&view, const QString &name,
                                               const QString &title, QLabel *&explanation)
{
    // The view and its explanation go back through the references, and the returned layout lets
    // the caller add its own controls under the text.
    view = new QWidget(content);
    view->setObjectName(name);
    auto *v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *icon = new QLabel(view);
    icon->setAlignment(Qt::AlignHCenter);
    // The label is empty so far. The list lets renderState draw the envelope in the present accent
    // for both pages.
    m_envelopeIcons.push_back(icon);
    auto *heading = label(title, view, 15, QFont::DemiBold);
    heading->setAlignment(Qt::AlignHCenter);
    explanation = label(QString(), view);
    explanation->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    explanation->setAlignment(Qt::AlignHCenter);
    // Listed so that renderState can recolour the text at each redraw; the caller needs no member
    // for that.
    m_envelopeTexts.push_back(explanation);
    v->addWidget(icon);
    v->addWidget(heading);
    v->addWidget(explanation);
    column->addWidget(view);
    return v;
}

void SignInFormView::makeInviteView(QWidget *content, QVBoxLayout *column)
{
    // A local pointer is enough: this text is set once, and the colour is reached through
    // m_envelopeTexts.
    QLabel *inviteExplanation = nullptr;
    QVBoxLayout *inviteColumn = makeEnvelopeView(content, column, m_inviteView, QStringLiteral("onboarding.auth.inviteView"), text("You need an invite"), inviteExplanation);
    inviteExplanation->setText(text("Ostrel is invite-only. Enter your invite code to finish setting up this account."));
    {
        auto *group = new QVBoxLayout;
        group->setSpacing(7);
        group->addWidget(label(text("Invite code"), m_inviteView, 13, QFont::Medium));
        m_ssoCode = makeAuthenticationField(m_inviteView);
        m_ssoCode->lineEdit()->setObjectName(QStringLiteral("onboarding.auth.ssoInvite"));
        m_ssoCode->lineEdit()->setPlaceholderText(text("Invite code"));
        m_ssoCode->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText);
        // The same focus target as the sign-up form's invitation field.
        m_ssoCode->setOnFocus([this] {
            m_form.setFocused(Field::invite);
            focusField(Field::invite);
        });
        group->addWidget(m_ssoCode);
        inviteColumn->addLayout(group);
        // The code typed here is a separate value in the form from the one of the sign-up page,
        // although both fields count as Field::invite for the focus.
        connect(m_ssoCode->lineEdit(), &QLineEdit::textEdited, &m_form, &Form::setSsoInviteCode);
    }
    m_inviteFeedback = new AuthenticationFeedback(m_inviteView);
    inviteColumn->addWidget(m_inviteFeedback);
    m_inviteContinue = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, m_inviteView);
    m_inviteContinue->setObjectName(QStringLiteral("onboarding.auth.inviteContinue"));
    m_inviteContinue->setText(text("Continue"));
    inviteColumn->addWidget(m_inviteContinue);
    m_inviteCancel = makeAuthenticationLink(text("Cancel"), m_inviteView);
    inviteColumn->addWidget(m_inviteCancel, 0, Qt::AlignHCenter);
    m_inviteBack = makeAuthenticationLink(text("Back to sign in"), m_inviteView);
    m_inviteBack->setObjectName(QStringLiteral("onboarding.auth.inviteBack"));
    inviteColumn->addWidget(m_inviteBack, 0, Qt::AlignHCenter);
    // Starts the sign-in again with the provider that is pending, now with the code. pendingSSO is
    // optional and is tested before it is read, so without a pending sign-in a click does nothing.
    connect(m_inviteContinue, &QPushButton::clicked, this, [this] {
        if (m_form.pendingSSO())
            m_form.startProviderSignIn(m_form.pendingSSO()->provider, m_form.ssoInviteCode());
    });
    connect(m_inviteCancel, &QPushButton::clicked, &m_form, &Form::cancelProviderSignIn);
    connect(m_inviteBack, &QPushButton::clicked, &m_form, &Form::backFromInvite);
    connect(m_inviteFeedback, &AuthenticationFeedback::retryRequested, &m_form, &Form::feedbackRetry);
}

// The explanation is kept in a member, unlike that of the invite page, because renderState writes
// the current address into it.
void SignInFormView::makeConfirmView(QWidget *content, QVBoxLayout *column)
{
    QVBoxLayout *confirmColumn = makeEnvelopeView(content, column, m_confirmView, QStringLiteral("onboarding.auth.confirmView"), text("Check your inbox"), m_confirmText);
    m_confirmText->setObjectName(QStringLiteral("onboarding.auth.confirmText"));
    m_confirmFeedback = new AuthenticationFeedback(m_confirmView);
    confirmColumn->addWidget(m_confirmFeedback);
    m_resend = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, m_confirmView);
    m_resend->setObjectName(QStringLiteral("onboarding.auth.resend"));
    confirmColumn->addWidget(m_resend);
    m_confirmBack = makeAuthenticationLink(text("Back to sign in"), m_confirmView);
    m_confirmBack->setObjectName(QStringLiteral("onboarding.auth.confirmBack"));
    confirmColumn->addWidget(m_confirmBack, 0, Qt::AlignHCenter);
    m_confirmInfo = new AuthenticationFeedback(m_confirmView);
    confirmColumn->addWidget(m_confirmInfo);
    connect(m_resend, &QPushButton::clicked, &m_form, &Form::resendVerification);
    connect(m_confirmBack, &QPushButton::clicked, &m_form, &Form::backFromConfirmation);
    connect(m_confirmFeedback, &AuthenticationFeedback::retryRequested, &m_form, &Form::feedbackRetry);
    m_confirmFade = new MotionProgress(m_confirmView, 1);
    // Turns each step of the progress into the view's opacity. The view is also the connection's
    // context, so no value reaches it after it is destroyed.
    connect(m_confirmFade, &MotionProgress::valueChanged, m_confirmView, [view = m_confirmView](double v) { Motion::setOpacity(view, v); });
}

void SignInFormView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_form.appear();
    // Shown with no field of its own focused (first start, after a sign-out): typing goes in.
    QWidget *focused = QApplication::focusWidget();
    // A line edit of this page that has the keyboard keeps it. Focus on one of the page's buttons,
    // outside the page or nowhere leads to the first field, as chosen by the form.
    if (!focused || !isAncestorOf(focused) || !qobject_cast<QLineEdit *>(focused))
        m_form.focusFirstField();
}

QWidget *SignInFormView::fieldWidget(Field field) const
{
    switch (field) {
    case Field::email: return m_email->lineEdit();
    case Field::password: return m_password->lineEdit();
    // Two widgets stand for the invite field. With a pending provider sign-in the one on the
    // invite page is shown, otherwise the one on the sign-up form; focusing the other would aim at
    // a hidden field.
    case Field::invite: return (m_form.pendingSSO() ? m_ssoCode : m_invite)->lineEdit();
    case Field::name: return m_name->lineEdit();
    }
    // Both callers test for null before they use the result.
    return nullptr;
}

void SignInFormView::focusField(Field field)
{
    if (QWidget *edit = fieldWidget(field))
        edit->setFocus();
}

void SignInFormView::render()
{
    // The keyboard stays on its control while the form redraws. A control hidden, disabled or
    // moved on the way would hand it down the window's chain (where the toolbar's search opens on
    // focus); parking it on the form itself was heard as a nameless filler. A disabled control
    // keeps it until it is enabled again (a busy button); a hidden one hands it to its namesake
    // or to the first control shown.
    QPointer<QWidget> held = QApplication::focusWidget();
    // Focus elsewhere in the window is none of this view's business and must not be pulled in by a
    // redraw.
    if (held && !isAncestorOf(held))
        held = nullptr;
    // Taken before the redraw, because the guarded pointer turns null if the control is destroyed
    // meanwhile, and the name is still needed to look for its namesake.
    const QString heldName = held ? held->objectName() : QString();
    // Set for the length of renderState alone. Left on, it would make focusNextPrevChild swallow
    // the user's Tab key as well.
    m_holdingFocus = !held.isNull();
    renderState();
    m_holdingFocus = false;
    // A change of mode starts at the top of the page. m_shownMode is empty at the first render, so
    // nothing is scrolled then, and redraws within one mode leave the scroll position alone.
    if (m_shownMode && *m_shownMode != m_form.mode() && m_scroll)
        m_scroll->verticalScrollBar()->setValue(0);
    m_shownMode = m_form.mode();
    // The name counts too, since the pointer may have gone null. During a switch of mode the
    // link's click handler places the keyboard instead.
    if (!m_switching && (held || !heldName.isEmpty()))
        keepKeyboard(held, heldName);
}

// Qt calls this for Tab, but also when the focused widget is hidden or disabled and the focus
// should move on. Returning true says it is dealt with, though nothing has moved, so the focus
// stays put until render decides.
bool SignInFormView::focusNextPrevChild(bool next)
{
    if (m_holdingFocus)
        return true;
    return QWidget::focusNextPrevChild(next);
}

// Finds a place for the keyboard after a redraw, in falling order: where the form has put it
// meanwhile, the control that held it, one of the same name, the field the form regards as
// focused, and at last the first control that Tab can reach. A later choice counts only if the
// earlier ones gave nothing.
void SignInFormView::keepKeyboard(QWidget *held, const QString &name)
{
    // While the page is hidden the focus is left to showEvent.
    if (!isVisible())
        return;
    QWidget *now = QApplication::focusWidget();
    // The form asked for a field meanwhile.
    if (now && now != held && isAncestorOf(now) && now->isVisible())
        return;
    const auto shown = [this](const QWidget *w) { return w->isVisibleTo(this) && w->isVisible(); };
    // A disabled control is accepted if it still has the focus, as with a button that has just
    // become busy. One that is disabled and has lost it can't take it back, so the search goes on.
    if (held && shown(held) && (held->hasFocus() || held->isEnabled())) {
        if (!held->hasFocus())
            held->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *target = nullptr;
    // For example, m_switchLink is hidden on the way from signing up to signing in, and
    // m_bottomSwitchLink, which bears the same name, takes over. The first match that is shown and
    // enabled wins.
    if (!name.isEmpty())
        for (QWidget *w : findChildren<QWidget *>(name))
            if (!target && w != held && shown(w) && w->isEnabled())
                target = w;
    // The field the form names next: a stop on the way would be heard before it.
    if (QWidget *field = !target && m_form.focused() ? fieldWidget(*m_form.focused()) : nullptr;
        field && shown(field) && field->isEnabled())
        target = field;
    // The focus chain is a ring through the whole window, so widgets outside this view are skipped
    // and the walk ends when it is back at its start. The policy is a set of bits: testing
    // TabFocus leaves out widgets that take the focus by click alone.
    for (QWidget *w = nextInFocusChain(); !target && w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && shown(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            target = w;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Writes the whole state of the form into the widgets, including those on pages not shown at the
// moment, so a page is up to date when it appears. It works from the form's present values and not
// from what changed, and can therefore be run at any time.
void SignInFormView::renderState()
{
    const Form &f = m_form;
    const bool signUp = f.mode() == Form::Mode::signUp;
    // Either a password request or a provider sign-in counts as busy. ssoWorking holds the
    // provider's id while one runs and is empty otherwise.
    const bool busy = f.working() || f.ssoWorking().has_value();
    // One of three pages is shown. A pending provider sign-in goes before a pending e-mail
    // address: with both set, regular and confirming are false and the invite page stands alone.
    const bool regular = !f.pendingSSO() && !f.pendingEmail();

    m_navigation->navigation()->setState(0, true, signUp);
    m_header->setVisible(regular);
    // The accent token: the label colour in high contrast, where an accent may not stand out.
    const QColor accent = AppPrimaryColor::shared().accentColor().resolve(AppearanceMonitor::shared().current());
    for (QLabel *icon : m_envelopeIcons)
        icon->setPixmap(Icons::pixmap(QStringLiteral("envelope.badge"), 16, accent));
    // The explanations are secondary text in the appearance shown.
    for (QLabel *explanation : m_envelopeTexts) {
        QPalette palette = explanation->palette();
        palette.setColor(QPalette::WindowText, ContrastForeground::color(explanation, false));
        explanation->setPalette(palette);
    }
    m_title->setText(signUp ? text("Create an account") : text("Sign in to Ostrel"));
    m_inviteRequired->setVisible(signUp && f.inviteCodeRequired());
    m_switchPrompt->setText(text("Already have an account?"));
    m_switchLink->setText(text("Sign in"));
    m_bottomSwitchPrompt->setText(text("New to Ostrel?"));
    m_bottomSwitchLink->setText(text("Create an account"));
    for (QLabel *label : {m_switchPrompt, m_bottomSwitchPrompt}) {
        // The prompt is secondary text beside the accent link, in the appearance shown.
        QPalette prompt = label->palette();
        prompt.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
        label->setPalette(prompt);
    }
    // While a request runs the mode can't be switched, so its answer still meets the form it was
    // sent from.
    for (QPushButton *link : {m_switchLink, m_bottomSwitchLink})
        link->setEnabled(!busy);

    // The text is set even without a notice, to an empty string, so no old words remain in the
    // hidden box.
    m_notice->setVisible(f.notice().has_value());
    m_noticeText->setText(f.notice().value_or(QString()));
    colourNotice();

    m_regular->setVisible(regular);
    m_inviteView->setVisible(f.pendingSSO().has_value());
    const bool confirming = !f.pendingSSO() && f.pendingEmail();
    // Has to be read before setVisible changes it. isHidden tells of the view's own state and not
    // of its parents', so a redraw while the whole page is out of sight doesn't start the fade
    // again.
    const bool confirmAppears = confirming && m_confirmView->isHidden();
    m_confirmView->setVisible(confirming);
    if (confirmAppears) {
        // The confirmation eases in over 0.15 s as it replaces the form.
        m_confirmFade->moveTo(0, {}, false);
        m_confirmFade->moveTo(1, Motion::easeOut(150), !Motion::reduced(this));
    }
    // The switch of the mode shown; the keyboard on the other one goes to it before that one hides,
    // so the switch pressed is heard once, as the one now shown.
    QWidget *shownSwitch = signUp ? m_switchRow : m_bottomSwitchSlot;
    // When signing up the header's row is shown and the foot's slot hidden; when signing in it is
    // the reverse. The new one is shown first, because its link must be visible to take the focus
    // from the old one.
    QWidget *hiddenSwitch = signUp ? m_bottomSwitchSlot : m_switchRow;
    shownSwitch->setVisible(true);
    if (QPushButton *from = signUp ? m_bottomSwitchLink : m_switchLink; from->hasFocus()) {
        QPushButton *to = signUp ? m_switchLink : m_bottomSwitchLink;
        if (to->isVisible() && to->isEnabled())
            to->setFocus(Qt::OtherFocusReason);
    }
    hiddenSwitch->setVisible(false);

    // Regular form.
    m_lookupFailed->setVisible(f.providerLookupFailed());
    m_lookupFailed->setContent(text("Couldn't load sign-in options"),
                               text("Check your connection, then try again. You can still use your email and password."), true,
                               !f.checkingProviders());
    const auto providers = f.providers();
    m_providerBlock->setVisible(f.showsProviderButtons());
    m_google->setVisible(providers.google);
    // The Microsoft button is for signing in: when signing up it stays hidden even if the provider
    // is available.
    m_microsoft->setVisible(providers.microsoft && !signUp);
    for (auto [button, id, method] : {std::tuple{m_google, "google", AuthClient::SignInMethod::Google},
                                      std::tuple{m_microsoft, "microsoft", AuthClient::SignInMethod::Microsoft}}) {
        button->setEnabled(!f.preview() && !busy);
        // With ssoWorking at "google" just the Google button shows as busy, while both are
        // disabled by the line above. An empty optional equals neither id.
        button->setBusy(f.ssoWorking() == QString::fromLatin1(id));
        button->setIcon(AuthenticationProviderIcon::icon(QString::fromLatin1(id), AppearanceMonitor::shared().current().dark));
        button->setLastUsed(f.isLastUsed(method));
    }
    // Cancel has one link per page. This one serves the regular page; once a sign-in is pending
    // for an invite code, m_inviteCancel takes its part.
    m_cancelProvider->setVisible(f.ssoWorking().has_value() && !f.pendingSSO());
    // The source of an error decides its place: one from a provider appears by the provider
    // buttons, one of another kind above the submit button. Thus the regular page doesn't show the
    // same message twice.
    const bool providerError = f.errorMessage() && f.feedbackSource().kind == Form::FeedbackSource::Kind::provider;
    m_providerFeedback->setVisible(providerError);
    if (providerError)
        m_providerFeedback->setContent(f.feedbackTitle(), *f.errorMessage(), true, f.hasFeedbackRetry());

    // Each field carries its title as its accessible name, set only when it changes: every
    // setting is announced as a new name, and this runs on each key typed.
    setAccessibleNameIfChanged(m_name->lineEdit(), text("Name"));
    setAccessibleNameIfChanged(m_email->lineEdit(), text("Email"));
    setAccessibleNameIfChanged(m_password->lineEdit(), text("Password"));
    setAccessibleNameIfChanged(m_invite->lineEdit(), f.inviteCodeRequired() ? text("Invite code") : text("Invite code (optional)"));
    setAccessibleNameIfChanged(m_ssoCode->lineEdit(), text("Invite code"));
    m_nameTitle->setText(text("Name"));
    m_name->lineEdit()->setPlaceholderText(text("Name"));
    m_nameTitle->setVisible(signUp);
    m_name->setVisible(signUp);
    m_emailTitle->setText(text("Email"));
    m_email->lineEdit()->setPlaceholderText(text("Email"));
    m_password->lineEdit()->setPlaceholderText(text("Password"));
    m_password->lineEdit()->setEchoMode(f.passwordVisible() ? QLineEdit::Normal : QLineEdit::Password);
    // The plain echo drops these hints; a shown password is still no text to learn or complete.
    m_password->lineEdit()->setInputMethodHints(m_password->lineEdit()->inputMethodHints() | Qt::ImhSensitiveData
                                                | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The words and the symbol tell what a press will do, not the present state: a visible
    // password gets "Hide password" and the crossed-out eye.
    const QString revealText = f.passwordVisible() ? text("Hide password") : text("Show password");
    m_reveal->setToolTip(revealText);
    setAccessibleNameIfChanged(m_reveal, revealText);
    m_reveal->setIcon(Icons::symbolIcon(f.passwordVisible() ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                                        ContrastForeground::color(m_reveal, true)));
    m_forgot->setVisible(!signUp);
    m_forgot->setEnabled(!busy);
    m_passwordHint->setVisible(signUp);
    m_inviteTitle->setText(f.inviteCodeRequired() ? text("Invite code") : text("Invite code (optional)"));
    m_invite->lineEdit()->setPlaceholderText(text("Invite code"));
    m_inviteTitle->setVisible(signUp);
    m_invite->setVisible(signUp);
    // Brings in values the form has changed itself. After typing, field and form already agree and
    // nothing is written.
    setTextIfChanged(m_name->lineEdit(), f.displayName());
    setTextIfChanged(m_email->lineEdit(), f.email());
    setTextIfChanged(m_password->lineEdit(), f.password());
    setTextIfChanged(m_invite->lineEdit(), f.inviteCode());
    setTextIfChanged(m_ssoCode->lineEdit(), f.ssoInviteCode());
    m_agreement->setVisible(signUp);
    m_agreement->setAccepted(f.acceptedBetaTerms());

    // The regular test belongs to the visibility alone. On the invite and confirmation pages the
    // same error goes to their own feedback boxes, whatever its source.
    const bool credentialsError = f.errorMessage() && f.feedbackSource().kind != Form::FeedbackSource::Kind::provider;
    m_credentialsFeedback->setVisible(credentialsError && regular);
    if (credentialsError)
        m_credentialsFeedback->setContent(f.feedbackTitle(), *f.errorMessage(), true, f.hasFeedbackRetry());
    // Mode and progress together give four labels. working is about the e-mail and password
    // request, so a provider sign-in disables this button without changing its words.
    m_submit->setText(f.working() ? (signUp ? text("Creating account…") : text("Signing in…"))
                                  : (signUp ? text("Create account") : text("Sign in")));
    m_submit->setBusy(f.working());
    m_submit->setEnabled(!f.preview() && !busy && f.canSubmit());
    m_submit->setLastUsed(f.isLastUsed(AuthClient::SignInMethod::Password));
    m_infoFeedback->setVisible(f.infoMessage().has_value() && regular);
    // The message is optional and may be read only when present; without one the hidden box keeps
    // its old content.
    if (f.infoMessage())
        m_infoFeedback->setContent(text("Check your inbox"), *f.infoMessage(), false, false);

    // Invitation-code view.
    m_inviteFeedback->setVisible(f.errorMessage().has_value());
    if (f.errorMessage())
        m_inviteFeedback->setContent(f.feedbackTitle(), *f.errorMessage(), true, f.hasFeedbackRetry());
    m_inviteContinue->setBusy(f.ssoWorking().has_value());
    // Spaces don't count as a code: three blanks are trimmed to nothing and Continue stays
    // disabled. It is also disabled while the provider is at work, so one click can't be followed
    // by a second start.
    m_inviteContinue->setEnabled(!f.ssoInviteCode().trimmed().isEmpty() && !f.ssoWorking());
    // While the provider is at work the way out is Cancel, shown below; going back returns when
    // the attempt has ended.
    m_inviteBack->setEnabled(!f.ssoWorking());
    m_inviteCancel->setVisible(f.ssoWorking().has_value() && f.pendingSSO());

    // Confirmation view.
    m_confirmText->setText(text("We sent a confirmation link to ") + f.pendingEmail().value_or(QString()) + text(". Open it, then sign in."));
    // This page has no provider buttons, so any error is shown here without asking for its source.
    m_confirmFeedback->setVisible(f.errorMessage().has_value());
    if (f.errorMessage())
        m_confirmFeedback->setContent(f.feedbackTitle(), *f.errorMessage(), true, f.hasFeedbackRetry());
    // resendWorking drives both buttons: until the e-mail has been dealt with, it can't be asked
    // for again and the page can't be left by its link.
    m_resend->setText(f.resendWorking() ? text("Sending…") : text("Resend email"));
    m_resend->setBusy(f.resendWorking());
    m_resend->setEnabled(!f.resendWorking());
    m_confirmBack->setEnabled(!f.resendWorking());
    // The same message as on the regular page, under another title, since here it answers the
    // resend button.
    m_confirmInfo->setVisible(f.infoMessage().has_value());
    if (f.infoMessage())
        m_confirmInfo->setContent(text("Email sent"), *f.infoMessage(), false, false);
}

} // namespace ostrel

#include "moc_SignInFormView.cpp"
