/*
 * Builds the account pane's window-modal edit sheets and runs each one's step as a coroutine that
 * outlives the key or button press that began it. What a sheet shows derives from a few members,
 * such as the busy flag, the failure text and the step reached; render() turns them into titles,
 * visibility and enabled state, and runs at construction, at each text change and from setBusy. A
 * submit clears the old failure, turns busy on, awaits the model or the given function, and
 * touches the sheet afterwards only if it still exists. A subclass must create every widget its
 * render() reads before anything can trigger that render.
 */
#include "Ostrel/Account/AccountSettingsSheets.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace ostrel {

using Strings::TextLookup;

namespace {

// Callers pass the English wording itself as the key, so changing a sentence in this file also
// changes what is looked up.
QString sheetText(const char *key) { return TextLookup::localizedText(key); }

QFont sheetCaptionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

// Takes an exception_ptr because the coroutines keep the error past their catch block: a handler
// may not contain co_await, so whatever follows a failure is done after it.
QString sheetFriendly(std::exception_ptr error)
{
    return FriendlyError::message(error);
}

// The contrast foreground, stronger with increased contrast, again at each appearance switch.
void sheetSetMuted(QLabel *label) { followContrastForeground(label); }

} // namespace

// ---- AccountSheetMessage --------------------------------------------------------------------

AccountSheetMessage::AccountSheetMessage(QWidget *parent) : QLabel(parent)
{
    setFont(sheetCaptionFont());
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Every message line carries this same name, and a sheet can hold two of them, so a lookup by
    // name alone does not tell them apart.
    setObjectName(QStringLiteral("ostrel.account.sheet-message"));
    hide();
    recolor();
    // The red made legible for the appearance it is drawn in, also after a switch.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &AccountSheetMessage::recolor);
}

void AccountSheetMessage::setMessage(const std::optional<QString> &message)
{
    // The sheets set it on every key: a screen reader hears a name only when it changes, once (its
    // text is its name; a name of its own beside it would be said again).
    const QString text = message.value_or(QString());
    if (this->text() != text)
        setText(text);
    // Visibility follows whether there is a value, not whether the text is empty: a present but
    // empty string would still show a blank line and take up its spacing.
    setVisible(message.has_value());
}

// Recolors only when the parent changes, because the appearance is looked up from the widget
// itself. Palette events must not lead to recolor(): its setPalette raises PaletteChange, which
// would bring it straight back here.
void AccountSheetMessage::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        return;
    if (event->type() == QEvent::ParentChange)
        recolor();
}

void AccountSheetMessage::recolor()
{
    // Starts from the present palette and replaces only WindowText, the role a QLabel draws its
    // text with, so the other roles keep their colors.
    QPalette p = palette();
    p.setColor(QPalette::WindowText,
               SystemAppearance::readableColor(Environment::appearance(this), DynamicColor::system(SystemColor::red)));
    setPalette(p);
}

// ---- AccountSheet ----------------------------------------------------------------------------

AccountSheet::AccountSheet(int width, int spacing, QWidget *parent) : QDialog(parent), m_column(new QVBoxLayout(this)), m_title(new QLabel(this))
{
    setWindowModality(Qt::WindowModal);
    applyDialogChrome(this);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(spacing);
    // With the width fixed, longer wrapped text, such as a failure or a second explanation, can
    // only change the sheet's height.
    setFixedWidth(width);
    keepSheetToContent(this);
    m_title->setFont(Typography::font(15, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_column->addWidget(m_title);
}

void AccountSheet::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

// Appends the pair to the given layout, so the order of calls is the order on the sheet. The
// returned field belongs to its block, and through it to the sheet; callers keep only the pointer.
AppTextField *AccountSheet::addField(QVBoxLayout *into, const QString &label, bool secure, const QString &objectName)
{
    auto *block = new QWidget(this);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *caption = new QLabel(label, block);
    caption->setFont(sheetCaptionFont());
    stack->addWidget(caption);
    auto *field = new AppTextField(block);
    field->setMinimumFieldHeight(36);
    field->lineEdit()->setAccessibleName(label);
    if (secure)
        field->lineEdit()->setEchoMode(QLineEdit::Password);
    // An empty name leaves the field without an object name, as the e-mail sheet does for its
    // password.
    if (!objectName.isEmpty())
        field->lineEdit()->setObjectName(objectName);
    // This keeps the primary button and the messages in step with the typing. It also fires when
    // code changes the text through setText or clear, so the members render() reads must already
    // hold their new values at that point.
    connect(field->lineEdit(), &QLineEdit::textChanged, this, [this] { render(); });
    stack->addWidget(field);
    into->addWidget(block);
    return field;
}

// Goes below whatever the column already holds, so notes must be added in the order they should be
// read, and before the button row.
QLabel *AccountSheet::addNote(const QString &note)
{
    auto *label = new QLabel(note, this);
    label->setFont(sheetCaptionFont());
    label->setWordWrap(true);
    sheetSetMuted(label);
    m_column->addWidget(label);
    return label;
}

// Call it once, after the rest of the content, since the row goes to the end of the column. An
// empty primary title makes no primary button and leaves m_primary null, which is why the shared
// render() and the Return key test it first.
void AccountSheet::addButtonRow(QWidget *leading, const QString &cancelTitle, const QString &primaryTitle)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (leading) {
        // The row becomes the parent and so the owner of the leading widget. The stretch after it
        // keeps that widget at the left and the other buttons at the right.
        leading->setParent(row);
        layout->addWidget(leading);
    }
    layout->addStretch(1);
    m_cancel = new DialogActionButton(cancelTitle, ButtonRole::cancel, row);
    m_cancel->setObjectName(QStringLiteral("ostrel.account.sheet-cancel"));
    // Calls QDialog::reject directly, past the override in this class, so it has to repeat the
    // busy test itself.
    m_cancel->setAction([this] {
        if (!m_busy)
            QDialog::reject();
    });
    layout->addWidget(m_cancel);
    if (!primaryTitle.isEmpty()) {
        m_primary = new DialogActionButton(primaryTitle, ButtonRole::none, row);
        m_primary->setPrimary(true);
        m_primary->setObjectName(QStringLiteral("ostrel.account.sheet-primary"));
        m_primary->setAction([this] { submit(); });
        layout->addWidget(m_primary);
    }
    m_column->addWidget(row);
}

void AccountSheet::setBusy(bool busy)
{
    // Disabling the fields takes the keyboard from the one that had it: it goes back there when
    // the step ends, unless it was put elsewhere meanwhile.
    if (busy && !m_busy)
        m_keyboard = isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    // Changes only after the focus was noted above and before render(), which disables the fields
    // by this flag. Noting the focus later would find it already taken away.
    m_busy = busy;
    render();
    if (!busy && m_keyboard) {
        // By now render() has enabled the fields again, so the tests see the final state. Focus
        // returns only if nothing in the sheet holds it and the old widget can still take it. When
        // the e-mail sheet moves on to the code, for example, its address field is enabled but
        // hidden, so it is passed over and submit() chooses the focus itself.
        QWidget *now = QApplication::focusWidget();
        if ((!now || !isAncestorOf(now)) && m_keyboard->isEnabled() && m_keyboard->isVisibleTo(this))
            m_keyboard->setFocus(Qt::OtherFocusReason);
        m_keyboard = nullptr;
    }
}

// Overrides call this first and then add their own state. canSubmit() is virtual, so the concrete
// sheet's rule decides about the primary button each time.
void AccountSheet::render()
{
    if (m_cancel)
        m_cancel->setEnabled(!m_busy);
    if (m_primary)
        m_primary->setEnabled(!m_busy && canSubmit());
}

// QDialog sends Escape and a request to close the window through here. accept() is not held back
// by the busy flag, which lets a finished step close its sheet while still marked busy.
void AccountSheet::reject()
{
    // No interactive dismissal while a step is on its way.
    if (!m_busy)
        QDialog::reject();
}

// Return and Enter are accepted even when they do nothing, so QDialog's own default-button
// handling does not see them. Since the test reads the button's state, Return follows the same
// busy and validity rules as a click, as of the last render.
void AccountSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_primary && m_primary->isVisible() && m_primary->isEnabled())
            submit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- AccountNameSheet ------------------------------------------------------------------------

AccountNameSheet::AccountNameSheet(const AccountProfile &profile, Save save, QWidget *parent)
    : AccountSheet(420, 20, parent), m_original(profile), m_save(std::move(save))
{
    setObjectName(QStringLiteral("ostrel.account.name-sheet"));
    setTitle(sheetText("Edit name"));
    auto *fields = new QWidget(this);
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    m_first = addField(stack, sheetText("First name"), false, QStringLiteral("ostrel.account.first-name"));
    m_last = addField(stack, sheetText("Last name"), false, QStringLiteral("ostrel.account.last-name"));
    column()->addWidget(fields);
    // The length notice and the service's error have separate lines, so one can show without
    // replacing the other.
    m_limit = new AccountSheetMessage(this);
    column()->addWidget(m_limit);
    m_failure = new AccountSheetMessage(this);
    column()->addWidget(m_failure);
    addButtonRow(nullptr, sheetText("Cancel"), sheetText("Save"));
    // Filling the fields triggers render() through textChanged, so this must come after both
    // messages and the buttons exist. The call to render() at the end is still needed: setting an
    // empty name on an empty field changes nothing and sends no signal.
    m_first->lineEdit()->setText(m_original.first);
    m_last->lineEdit()->setText(m_original.last);
    setTabOrder(m_first->lineEdit(), m_last->lineEdit());
    render();
}

// Returns the text exactly as typed, outer spaces included; comparing and saving trim it
// themselves.
AccountNameDraft AccountNameSheet::draft() const { return {m_first->lineEdit()->text(), m_last->lineEdit()->text()}; }

bool AccountNameSheet::canSubmit() const
{
    const AccountNameDraft d = draft();
    // Both sides are trimmed, so outer spaces alone are no edit: with "Ana" as the original first
    // name and the last name untouched, typing "Ana " leaves Save disabled.
    const bool unchanged = d.first.trimmed() == m_original.first.trimmed() && d.last.trimmed() == m_original.last.trimmed();
    return d.isValid() && !unchanged;
}

void AccountNameSheet::render()
{
    AccountSheet::render();
    const AccountNameDraft d = draft();
    // Counts Unicode scalars of the joined name, the space between the parts included: 60 letters
    // and 59 letters make 120 and pass, 60 and 60 make 121 and show the notice. toUcs4 counts a
    // character outside the basic plane once, where QString::size would count two.
    const bool tooLong = d.displayName().toUcs4().size() > AccountNameDraft::kMaximumScalars;
    m_limit->setMessage(tooLong ? std::optional(sheetText("Keep your full name within 120 characters.")) : std::nullopt);
    m_failure->setMessage(m_failureText);
    m_first->setEnabled(!busy());
    m_last->setEnabled(!busy());
    if (m_primary)
        m_primary->setTitle(busy() ? sheetText("Saving\u2026") : sheetText("Save"));
}

void AccountNameSheet::showEvent(QShowEvent *event)
{
    AccountSheet::showEvent(event);
    m_first->lineEdit()->setFocus();
}

void AccountNameSheet::submit()
{
    if (!draft().isValid() || busy())
        return;
    // Cleared before setBusy, whose render then removes the old error while the new attempt runs.
    m_failureText.reset();
    setBusy(true);
    // The lambda captures nothing and takes its state as parameters on purpose: parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda at the
    // end of this statement, before the coroutine resumes. The QPointer becomes null if the sheet
    // is destroyed during the wait, so it is tested after the co_await.
    [](QPointer<AccountNameSheet> self, AccountNameDraft d) -> QCoro::Task<void> {
        std::exception_ptr error;
        bool saved = false;
        try {
            saved = co_await self->m_save(d.first.trimmed(), d.last.trimmed());
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error)
            self->m_failureText = sheetFriendly(error);
        // There are three outcomes: true closes the sheet, an exception leaves it open with its
        // message, and false without an exception leaves it open with no message, ready for
        // another try.
        if (saved)
            self->accept();
        self->setBusy(false);
    }(QPointer<AccountNameSheet>(this), draft());
}

// ---- AccountPasswordSheet --------------------------------------------------------------------

AccountPasswordSheet::AccountPasswordSheet(AccountSettingsModel *model, Change change, QWidget *parent)
    : AccountSheet(420, 18, parent), m_model(model), m_change(std::move(change))
{
    setObjectName(QStringLiteral("ostrel.account.password-sheet"));
    if (!m_change)
        m_change = [](QString current, QString newPassword) -> QCoro::Task<void> {
            co_await AuthClient::shared().changePassword(current, newPassword);
        };
    setTitle(sheetText("Change password"));
    auto *fields = new QWidget(this);
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    m_current = addField(stack, sheetText("Current password"), true, QStringLiteral("ostrel.account.current-password"));
    // The current password's field has a style of its own, with no minimum height; the other two
    // take the sheet's 36.
    m_current->setMinimumFieldHeight(std::nullopt);
    m_current->setInheritsMinimumHeight(false);
    m_new = addField(stack, sheetText("New password"), true, QStringLiteral("ostrel.account.new-password"));
    m_confirmation = addField(stack, sheetText("Confirm new password"), true, QStringLiteral("ostrel.account.confirm-password"));
    column()->addWidget(fields);
    // States the lower limit that the static canSubmit enforces; the two must change together.
    addNote(sheetText("Use at least 8 characters."));
    addNote(sheetText("Changing your password signs out every other device."));
    m_mismatch = new AccountSheetMessage(this);
    column()->addWidget(m_mismatch);
    m_failure = new AccountSheetMessage(this);
    column()->addWidget(m_failure);
    addButtonRow(nullptr, sheetText("Cancel"), sheetText("Change password"));
    render();
}

// Both limits are inclusive: a new password that graphemeCount measures as 8 or 200 passes, 7 or
// 201 does not. Nothing is trimmed, so spaces count and the confirmation must match exactly. The
// current password only has to be non-empty here; whether it is right is learned from the change
// itself.
bool AccountPasswordSheet::canSubmit(const QString &current, const QString &newPassword, const QString &confirmation)
{
    const int length = graphemeCount(newPassword);
    return !current.isEmpty() && length >= 8 && length <= 200 && confirmation == newPassword;
}

// Once the password has changed without a new sign-in this stays false whatever is typed, so
// submit() returns early as well.
bool AccountPasswordSheet::canSubmit() const
{
    return !m_changedSignInNeeded && canSubmit(m_current->lineEdit()->text(), m_new->lineEdit()->text(), m_confirmation->lineEdit()->text());
}

void AccountPasswordSheet::render()
{
    AccountSheet::render();
    const QString confirmation = m_confirmation->lineEdit()->text();
    // An empty confirmation is not called a mismatch, so no error shows before the user reaches
    // that field, though canSubmit still refuses it. With "longpass1" above, "long" shows the
    // message and an empty field does not. Editing either field re-evaluates it.
    const bool mismatch = !confirmation.isEmpty() && confirmation != m_new->lineEdit()->text();
    m_mismatch->setMessage(mismatch ? std::optional(sheetText("Your passwords don't match.")) : std::nullopt);
    m_failure->setMessage(m_failureText);
    // m_changedSignInNeeded is not reset anywhere in this class, so after that outcome the fields
    // stay disabled until the sheet is closed; Cancel still works.
    for (AppTextField *field : {m_current, m_new, m_confirmation})
        field->setEnabled(!busy() && !m_changedSignInNeeded);
    if (m_primary)
        m_primary->setTitle(busy() ? sheetText("Saving\u2026") : sheetText("Change password"));
}

void AccountPasswordSheet::showEvent(QShowEvent *event)
{
    AccountSheet::showEvent(event);
    m_current->lineEdit()->setFocus();
}

void AccountPasswordSheet::submit()
{
    if (!canSubmit() || busy())
        return;
    m_failureText.reset();
    setBusy(true);
    // Both passwords are copied into the coroutine when it starts, so the call does not depend on
    // the fields or on the sheet's lifetime.
    [](QPointer<AccountPasswordSheet> self, QString current, QString newPassword) -> QCoro::Task<void> {
        std::exception_ptr error;
        bool signInNeeded = false;
        try {
            co_await self->m_change(current, newPassword);
        } catch (const PasswordChangedSignInNeeded &) {
            // This exception means the password did change, so it must be told apart from a plain
            // failure, after which the same entries may be corrected and sent again.
            signInNeeded = true;
            error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (!error) {
            // The model is copied out before accept(), because the sheet may be gone by the time
            // the reload is started or finished, and its members could no longer be read. Closing
            // first also spares the user the wait for the reload.
            QPointer<AccountSettingsModel> model = self->m_model;
            self->accept();
            if (model)
                co_await model->load();
            if (self)
                self->setBusy(false);
            co_return;
        }
        self->m_failureText = sheetFriendly(error);
        if (signInNeeded) {
            // The old password no longer works: leave nothing typed that suggests a retry.
            self->m_changedSignInNeeded = true;
            // Each clear() runs render() through textChanged, so the failure text and the flag are
            // set before it. The confirmation is cleared last, and its render removes the mismatch
            // that emptying the new password alone would show.
            for (AppTextField *field : {self->m_current, self->m_new, self->m_confirmation})
                field->lineEdit()->clear();
        }
        self->setBusy(false);
    }(QPointer<AccountPasswordSheet>(this), m_current->lineEdit()->text(), m_new->lineEdit()->text());
}

// ---- AccountPasswordSetupSheet ---------------------------------------------------------------

AccountPasswordSetupSheet::AccountPasswordSetupSheet(AccountSettingsModel *model, QWidget *parent)
    : AccountSheet(420, 18, parent), m_model(model)
{
    // This sheet has no input fields, so no typing triggers render(): it runs at the end of
    // construction and from setBusy, and the address shown is read again only then.
    setObjectName(QStringLiteral("ostrel.account.password-setup-sheet"));
    setTitle(sheetText("Add password"));
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    sheetSetMuted(m_description);
    column()->addWidget(m_description);
    m_address = new QLabel(this);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column()->addWidget(m_address);
    m_failure = new AccountSheetMessage(this);
    column()->addWidget(m_failure);
    addButtonRow(nullptr, sheetText("Cancel"), sheetText("Send password link"));
    render();
}

// Uses m_cancel and m_primary without a null test, since the constructor makes both before the
// first render.
void AccountPasswordSetupSheet::render()
{
    AccountSheet::render();
    m_description->setText(m_sent ? sheetText("Check your email for a link to set your password.")
                                  : sheetText("We'll email you a secure link to set a password. Google stays linked. Setting a password signs out all "
                                         "your devices."));
    // The model may have been destroyed, or may hold no overview; in either case the address line
    // is hidden rather than left blank.
    const bool held = m_model && m_model->account();
    m_address->setText(held ? m_model->account()->profile.email : QString());
    m_address->setVisible(held);
    m_failure->setMessage(m_failureText);
    // Only the title changes, not the action: "Done" still rejects the dialog. A caller that wants
    // to know whether the link was requested must ask sent(), not the dialog's result.
    m_cancel->setTitle(m_sent ? sheetText("Done") : sheetText("Cancel"));
    m_cancel->setAccessibleName(m_cancel->title());
    // Hiding the button also stops Return, which requires it to be visible.
    m_primary->setVisible(!m_sent);
    m_primary->setTitle(busy() ? sheetText("Saving\u2026") : sheetText("Send password link"));
}

void AccountPasswordSetupSheet::submit()
{
    if (busy() || m_sent)
        return;
    m_failureText.reset();
    setBusy(true);
    [](QPointer<AccountPasswordSetupSheet> self) -> QCoro::Task<void> {
        std::exception_ptr error;
        try {
            // A missing model is raised as an exception so that it takes the same route as a
            // failed request: message set, busy ended, button still offered. Reading self without
            // a test is possible here because the coroutine runs straight from submit() up to its
            // first wait.
            if (!self->m_model)
                throw CancelledError();
            co_await self->m_model->sendPasswordSetup();
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error)
            self->m_failureText = sheetFriendly(error);
        else
            self->m_sent = true;
        // Comes after m_sent or the failure text is set, because its render is what shows the
        // result.
        self->setBusy(false);
    }(QPointer<AccountPasswordSetupSheet>(this));
}

// ---- AccountEmailSheet -----------------------------------------------------------------------

AccountEmailSheet::AccountEmailSheet(AccountSettingsModel *model, std::function<void()> completed, QWidget *parent)
    : AccountSheet(460, 18, parent), m_model(model), m_completed(std::move(completed))
{
    setObjectName(QStringLiteral("ostrel.account.email-sheet"));
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    sheetSetMuted(m_explanation);
    column()->addWidget(m_explanation);

    // Both steps are built once and kept; render() shows one of them according to whether
    // m_request holds a value. There is no separate step variable to keep in agreement.
    m_addressStep = new QWidget(this);
    auto *address = new QVBoxLayout(m_addressStep);
    address->setContentsMargins(0, 0, 0, 0);
    address->setSpacing(18);
    m_email = addField(address, sheetText("New email"), false, QStringLiteral("ostrel.account.new-email"));
    m_password = addField(address, sheetText("Current password"), true, QString());
    column()->addWidget(m_addressStep);

    m_codeStep = new QWidget(this);
    auto *code = new QVBoxLayout(m_codeStep);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(18);
    m_pendingAddress = new QLabel(m_codeStep);
    m_pendingAddress->setWordWrap(true);
    // Selected and copied by keyboard too: Tab reaches it, Ctrl+A and Ctrl+C work.
    m_pendingAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pendingAddress->setFocusPolicy(Qt::StrongFocus);
    code->addWidget(m_pendingAddress);
    m_code = addField(code, sheetText("Verification code"), false, QStringLiteral("ostrel.account.email-code"));
    auto *hint = new QLabel(sheetText("Didn't receive it, or the code expired? Go back to check the address and request another code. Wait at least a "
                                 "minute between requests."),
                            m_codeStep);
    hint->setFont(sheetCaptionFont());
    hint->setWordWrap(true);
    sheetSetMuted(hint);
    code->addWidget(hint);
    column()->addWidget(m_codeStep);

    m_failure = new AccountSheetMessage(this);
    column()->addWidget(m_failure);
    m_back = new DialogActionButton(sheetText("Back"), ButtonRole::none, this);
    m_back->setObjectName(QStringLiteral("ostrel.account.email-back"));
    m_back->setAction([this] {
        if (!busy())
            returnToAddressStep();
    });
    addButtonRow(m_back, sheetText("Cancel"), sheetText("Send verification code"));
    render();
}

// Only asks that something was entered: the address is trimmed for the test, the password is not,
// so a password of spaces counts. The form of the address is not checked here.
bool AccountEmailSheet::canSubmitAddress(const QString &email, const QString &password)
{
    return !email.trimmed().isEmpty() && !password.isEmpty();
}

// Accepts exactly six ASCII digits, with no trimming: "012345" passes, "12345" and "123456 " do
// not. Testing UTF-8 bytes shuts out other scripts' digits: six Arabic-Indic ones are 12 bytes,
// and three are 6 bytes but fall outside '0' to '9'.
bool AccountEmailSheet::canSubmitCode(const QString &code)
{
    const QByteArray bytes = code.toUtf8();
    return bytes.size() == 6 && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AccountEmailSheet::canSubmit() const
{
    return m_request ? canSubmitCode(m_code->lineEdit()->text()) : canSubmitAddress(m_email->lineEdit()->text(), m_password->lineEdit()->text());
}

void AccountEmailSheet::render()
{
    AccountSheet::render();
    const bool codeStep = m_request.has_value();
    // The title is set here rather than in the constructor, since it changes with the step, and
    // the window title follows it.
    setTitle(codeStep ? sheetText("Verify new email") : sheetText("Change email"));
    m_explanation->setText(codeStep ? sheetText("Enter the six-digit code sent to the address below. It expires in 10 minutes. Your account email stays "
                                           "the same until you confirm.")
                                    : sheetText("Confirm your password, then verify your new email with a six-digit code. Other devices will be "
                                           "signed out after the change."));
    m_addressStep->setVisible(!codeStep);
    m_codeStep->setVisible(codeStep);
    m_pendingAddress->setText(codeStep ? m_request->email : QString());
    m_back->setVisible(codeStep);
    m_back->setEnabled(!busy());
    // Covers the fields of the hidden step too, so they are already enabled when the step changes.
    for (AppTextField *field : {m_email, m_password, m_code})
        field->setEnabled(!busy());
    m_failure->setMessage(m_failureText);
    if (m_primary)
        m_primary->setTitle(codeStep ? (busy() ? sheetText("Verifying\u2026") : sheetText("Change email"))
                                     : (busy() ? sheetText("Sending code\u2026") : sheetText("Send verification code")));
}

void AccountEmailSheet::showEvent(QShowEvent *event)
{
    AccountSheet::showEvent(event);
    m_email->lineEdit()->setFocus();
}

void AccountEmailSheet::returnToAddressStep()
{
    // Must go before the clear below, whose textChanged runs render() and reads the step from
    // m_request. The address and password stay as typed, so they can be corrected or sent again
    // for a new code.
    m_request.reset();
    m_code->lineEdit()->clear();
    m_failureText.reset();
    // Needed in its own right: clearing a code field that is already empty sends no signal, and
    // the step would not switch.
    render();
    m_email->lineEdit()->setFocus();
}

void AccountEmailSheet::submit()
{
    if (!canSubmit() || busy())
        return;
    m_failureText.reset();
    setBusy(true);
    [](QPointer<AccountEmailSheet> self) -> QCoro::Task<void> {
        std::exception_ptr error;
        // Taken before any wait, this copy settles which of the two steps this run performs.
        const std::optional<AuthClient::EmailChangeRequest> request = self->m_request;
        QPointer<AccountSettingsModel> model = self->m_model;
        try {
            if (!model)
                throw CancelledError();
            if (!request) {
                AuthClient::EmailChangeRequest answer = co_await model->requestEmailChange(self->m_email->lineEdit()->text(),
                                                                                           self->m_password->lineEdit()->text());
                if (!self)
                    co_return;
                // Storing the answer is what moves the sheet to the code step; the renders that
                // follow show it.
                self->m_request = answer;
                self->m_code->lineEdit()->clear();
                self->setBusy(false);
                // Has to follow setBusy(false): until then the code field is disabled, and Qt
                // ignores setFocus on a disabled widget.
                self->m_code->lineEdit()->setFocus();
                co_return;
            }
            co_await model->confirmEmailChange(*request, self->m_code->lineEdit()->text());
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        // A failure in either step leaves m_request alone, so the sheet stays on the step that
        // failed with its entries kept: a mistyped code can be corrected without requesting
        // another.
        if (error) {
            self->m_failureText = sheetFriendly(error);
            self->setBusy(false);
            co_return;
        }
        // Runs only after a confirmed change, while the sheet is still open and busy; requesting
        // the code returns earlier and does not get here. The callback may be empty.
        if (self->m_completed)
            self->m_completed();
        self->setBusy(false);
        self->accept();
    }(QPointer<AccountEmailSheet>(this));
}

} // namespace ostrel

#include "moc_AccountSettingsSheets.cpp"
