/*
 * Shows the profile page of the settings window and runs its account actions: name, e-mail,
 * password, Google link, photo, devices and signing out. The state lives in an
 * AccountSettingsModel, an AvatarSettingsModel and a few flags of the form. build() condenses
 * these into one AccountPaneSpec and creates the widgets anew from it. Model changes come back
 * through render(), which queues a build(), so an action changes state and leaves the drawing to
 * that path. One sheet or dialog is open at a time, and asynchronous work holds guarded pointers
 * because the form can go away while it waits.
 */
#include "Ostrel/Account/ProfileSettingsForm.h"
#include "Ostrel/Design/AppearanceMonitor.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Account/AccountPhotoControls.h"
#include "Ostrel/Account/AccountSettingsSheets.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TabularDigitsLabel.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "Ostrel/Design/SettingsPages.h"
#include "Ostrel/Shell/SharedSignOut.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Platform/Avatar/AvatarImage.h"

#include <QtCore/QTimer>
#include <cmath>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace ostrel {

using Strings::TextLookup;

namespace {

QString paneText(const char *key) { return TextLookup::localizedText(key); }

QFont paneCaptionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

// Works on a copy of the label's own palette, so that the roles other than WindowText keep their
// values.
void paneSetColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The profile's own values (its e-mail, its name): the contrast foreground, set once the label sits
// where it is shown, so that it reads the role and appearance around it.
void paneForeground(QLabel *label)
{
    paneSetColor(label, ContrastForeground::color(label, false));
}


// The layout is a QVBoxLayout without margins. Callers cast layout() back to that type, so another
// kind of layout here would break them.
QWidget *paneColumn(QWidget *parent, int spacing)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return w;
}

// The trailing content of a row: widgets side by side.
QWidget *paneTrailing(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    // Takes over each widget passed in, so callers may create labels and buttons without a parent;
    // from here on the returned widget owns them.
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    for (QWidget *child : widgets) {
        child->setParent(w);
        l->addWidget(child);
    }
    return w;
}

} // namespace

// Fills in the hooks the caller left empty, so that each of them can be replaced separately. The
// models and the avatar editor must exist before build() at the end, which reads them without a
// test, apart from m_photos.
ProfileSettingsForm::ProfileSettingsForm(Options options, QWidget *parent) : SettingsForm(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ostrel.settings.profile-page"));
    // With no scope given, the form follows the shared sign-in; this decides below whether it
    // listens to AuthClient's session changes.
    const bool live = !m_options.scope;
    m_model = std::make_unique<AccountSettingsModel>(m_options.service, m_options.scope);
    // A photo model from the options goes before the shared one. The result may be null, so its
    // uses test it first.
    m_photos = m_options.photos ? m_options.photos : AvatarSettingsModel::shared();
    m_oauth = std::make_unique<OAuthSession>(m_options.browser);
    if (!m_options.isSignedIn)
        m_options.isSignedIn = [] { return AuthClient::shared().isSignedIn(); };
    if (!m_options.accountID)
        m_options.accountID = [] { return AuthClient::shared().accountUserID(); };
    // Stays empty while signed out. handleSignInChange() compares against it to tell a real change
    // of account from a repeated notice.
    if (m_options.isSignedIn())
        m_shownAccount = m_options.accountID();
    if (!m_options.choosePhoto)
        m_options.choosePhoto = [](QWidget *parent) -> std::optional<QString> {
            // The dialog gives an empty path when it is cancelled, which is passed on as no choice
            // at all.
            const QString path = QFileDialog::getOpenFileName(parent, paneText("Change photo"), QString(),
                                                              Strings::App::imagesPngJpgJpegHeic());
            return path.isEmpty() ? std::nullopt : std::optional(path);
        };
    if (!m_options.signOut)
        m_options.signOut = [](SignOutCoordinator::Kind kind) {
            // Without a shared coordinator the request is dropped and the click has no effect.
            if (SignOutCoordinator *coordinator = SharedSignOut::shared())
                coordinator->request(kind);
        };
    if (!m_options.startGoogleLink)
        m_options.startGoogleLink = []() -> QCoro::Task<std::pair<QString, QString>> {
            // In the pair, runGoogleLink() opens the first string as the URL and hands the second
            // to OAuthSession::run().
            co_return co_await ServerClient().beginConnect(QStringLiteral("google"), {}, std::nullopt, true);
        };

    // Made once and kept for the form's whole life: each build() moves this same editor into the
    // new header instead of creating another.
    m_avatar = new AccountAvatarEditor(m_options.makeAvatar ? m_options.makeAvatar() : nullptr, this);
    m_avatar->setActions(
        [this] {
            const std::optional<QString> file = m_options.choosePhoto(this);
            if (!file || !m_photos)
                return;
            // The coroutine takes what it needs as parameters, which are copied into its frame.
            // Captures would belong to the temporary lambda and be gone after the first
            // suspension. The other coroutines started in place in this form follow the same
            // pattern.
            [](QPointer<AvatarSettingsModel> photos, QString path) -> QCoro::Task<void> {
                if (photos)
                    co_await photos->upload(AvatarImage::preparation(path));
            }(m_photos, *file);
        },
        [this] {
            [](QPointer<AvatarSettingsModel> photos) -> QCoro::Task<void> {
                if (photos)
                    co_await photos->remove();
            }(m_photos);
        });

    connect(m_model.get(), &AccountSettingsModel::changed, this, &ProfileSettingsForm::render);
    if (m_photos)
        connect(m_photos, &AvatarSettingsModel::changed, this, &ProfileSettingsForm::render);
    m_authChanged = ScopedObserver(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                   [self = QPointer<ProfileSettingsForm>(this)](const Notification &) {
                                       // Posted from wherever the sign-in changed: handled on the window's thread.
                                       if (self)
                                           QMetaObject::invokeMethod(
                                               self.data(), [self] { if (self) self->handleSignInChange(); }, Qt::QueuedConnection);
                                   });
    if (live)
        connect(&AuthClient::shared(), &AuthClient::sessionGenerationChanged, this, [this] {
            // A hidden page skips the refresh, since showEvent() starts one when the page is shown
            // again.
            if (isVisible() && m_photos)
                [](QPointer<AvatarSettingsModel> photos) -> QCoro::Task<void> {
                    if (photos)
                        co_await photos->refresh();
                }(m_photos);
        });
    // Its texts' colours are resolved for the appearance they are drawn in.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &ProfileSettingsForm::render);
    // The first drawing is made directly and not through render(), so the form has its content
    // before the event loop runs.
    applySettingsControlStyle(this);
    build();
}

AccountSheet *ProfileSettingsForm::openSheet() const { return m_sheet; }

AppDialogPresentation *ProfileSettingsForm::openDialog() const { return m_dialog; }

// Ends the link attempt and the open sheet or dialog while the members still exist, so that none
// of their signals reaches a form that is partly destroyed. A redraw queued on the way is dropped
// together with its context object.
ProfileSettingsForm::~ProfileSettingsForm()
{
    cancelLinking();
    closeSheetAndDialog();
}

void ProfileSettingsForm::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    // Every show loads the account and the photo again, so changes made elsewhere appear on
    // returning to the page. The two loads run independently, and the changes they report are
    // drawn through render().
    [](QPointer<ProfileSettingsForm> self) -> QCoro::Task<void> {
        if (self)
            co_await self->m_model->load();
    }(this);
    [](QPointer<AvatarSettingsModel> photos) -> QCoro::Task<void> {
        if (photos)
            co_await photos->refresh();
    }(m_photos);
}

void ProfileSettingsForm::hideEvent(QHideEvent *event)
{
    SettingsForm::hideEvent(event);
    // Leaving the page gives up a Google link in progress. An answer that still arrives belongs to
    // an outdated attempt and is ignored.
    cancelLinking();
}

// Waiting for the event loop also lets a click handler return before build() deletes the button
// that was clicked. Three changes reported in one pass, for example, lead to one build().
void ProfileSettingsForm::render()
{
    // Model signals come in bursts (several fields per step): draw once after them.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before build(), so that a change reported during the drawing queues another one
        // instead of being lost.
        m_renderQueued = false;
        build();
    });
}

// The red is worked out once, for the appearance at the time of the call. A later change of
// appearance is covered by the full redraw, which makes a new label.
QLabel *ProfileSettingsForm::errorText(const QString &message, QWidget *parent)
{
    auto *label = new QLabel(message, parent);
    label->setObjectName(QStringLiteral("ostrel.account.error"));
    label->setFont(paneCaptionFont());
    label->setWordWrap(true);
    paneSetColor(label, SystemAppearance::readableColor(Environment::appearance(this), DynamicColor::system(SystemColor::red)));
    return label;
}

// The colour is read as soon as the label has its parent, so pass the widget in which the note
// will be shown, not a temporary one.
QLabel *ProfileSettingsForm::noteText(const QString &message, QWidget *parent)
{
    auto *label = new QLabel(message, parent);
    label->setObjectName(QStringLiteral("ostrel.account.note"));
    label->setFont(paneCaptionFont());
    label->setWordWrap(true);
    paneForeground(label);
    return label;
}

// Replaces the whole content: it takes a snapshot of the state, derives m_spec from it, removes
// the old widgets and creates new ones. What carries over is the avatar editor and the name of the
// control that had the keyboard, so no pointer to any other widget in the content may be kept
// across a call.
void ProfileSettingsForm::build()
{
    AccountPaneInput input;
    input.account = m_model->account();
    input.loading = m_model->loading();
    input.modelBusy = m_model->busy();
    input.photoBusy = m_photos && m_photos->busy();
    input.linking = m_linking;
    input.googleAvailable = m_model->googleAvailable();
    input.hasExternalSignIn = m_model->hasExternalSignIn();
    // These two flags live in the form and not in the model, so the notes they bring survive
    // redraws until handleSignInChange() clears them for another account.
    input.emailChanged = m_emailChanged;
    input.passwordChanged = m_passwordChanged;
    m_spec = AccountPane::spec(input);

    // The rebuilt control takes the keyboard back from the one it replaces.
    QString focusedName = m_focusEditName ? QStringLiteral("ostrel.account.edit-name") : QString();
    // Valid for one build only; otherwise each later redraw would pull the keyboard back to the
    // edit button.
    m_focusEditName = false;
    // Asks the window and not the application, so the control is also found while another window
    // is active. A focused widget outside the content is left alone.
    QWidget *held = window()->focusWidget();
    if (focusedName.isEmpty() && held && m_content && m_content->isAncestorOf(held))
        focusedName = held->objectName();
    // Hidden or deleted on the way, the focused control hands the keyboard to nothing else.
    m_holdingFocus = true;
    // The editor is a child of the old header, so it must move to the form before the content is
    // deleted, or it would be deleted with it. It stays hidden unless buildHeader() places it
    // again.
    m_avatar->setParent(this);
    m_avatar->hide();
    delete m_content;
    m_content = paneColumn(this, 28);
    add(m_content);
    // The cast relies on paneColumn() installing a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_content->layout());

    if (m_spec.state == AccountPaneSpec::State::account) {
        // The account state is taken to mean that the model holds an account, so the value is read
        // without a test. The sections get a reference into the model and must copy whatever they
        // need after this build.
        const AccountOverview &o = *m_model->account();
        layout->addWidget(buildHeader(o));
        layout->addWidget(buildProfile(o));
        layout->addWidget(buildSignInMethods(o));
        layout->addWidget(buildUsage());
        layout->addWidget(buildDevices(o));
        layout->addWidget(buildSignOut());
    } else if (m_spec.state == AccountPaneSpec::State::loading) {
        auto *row = new QWidget(m_content);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new DelayedProgressView({}, true, row));
        auto *label = new QLabel(paneText("Loading account\u2026"), row);
        label->setObjectName(QStringLiteral("ostrel.account.loading"));
        h->addWidget(label);
        h->addStretch(1);
        layout->addWidget(row);
    } else if (!m_model->failure()) {
        // Reached when there is no account, no loading and no failure. After a failure the notice
        // below stands alone, since a failed load doesn't mean that the user is signed out.
        auto *label = new QLabel(paneText("Signed out."), m_content);
        label->setObjectName(QStringLiteral("ostrel.account.signed-out"));
        paneForeground(label);
        layout->addWidget(label);
    }
    // Tested apart from the state above, so the notice can also stand below the account's
    // sections, for example when a reload fails while the earlier data is still held.
    if (const auto &failure = m_model->failure()) {
        QWidget *notice = paneColumn(m_content, 8);
        notice->layout()->addWidget(errorText(*failure, notice));
        auto *retry = new QuietActionButton(paneText("Try again"), std::nullopt, ActionTone::neutral, notice);
        retry->setObjectName(QStringLiteral("ostrel.account.retry"));
        connect(retry, &QAbstractButton::clicked, this, [this] {
            [](QPointer<ProfileSettingsForm> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->m_model->load();
            }(this);
        });
        notice->layout()->addWidget(retry);
        static_cast<QVBoxLayout *>(notice->layout())->setAlignment(retry, Qt::AlignLeft);
        layout->addWidget(notice);
    }
    layout->addStretch(1);
    // A child added to a form already on screen starts hidden, so it is shown here, before the
    // keyboard goes to one of its controls.
    m_content->show();
    // Normal focus movement returns before the keyboard is handed back. If the new content has no
    // control of the remembered name, as when the account gives way to the loading row, nothing is
    // focused.
    m_holdingFocus = false;
    if (!focusedName.isEmpty())
        if (auto *focus = m_content->findChild<QWidget *>(focusedName))
            keepKeyboardOn(focus);
}

// Qt asks this way for the next control when the focused one is hidden, disabled or deleted; the
// request climbs from the control through its parents to this form. Answering true reports the
// move as done, so the focus doesn't jump during a rebuild.
bool ProfileSettingsForm::focusNextPrevChild(bool next)
{
    if (m_holdingFocus)
        return true;
    return QWidget::focusNextPrevChild(next);
}

void ProfileSettingsForm::keepKeyboardOn(QWidget *control)
{
    if (control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The rebuilt control is disabled while the pane is busy: it takes the keyboard as it was
    // enabled and keeps it disabled, so that the keyboard stays on it (never on the pane, heard as
    // a nameless filler) and is there when the next redraw enables it.
    control->setEnabled(true);
    // Still disabled after being enabled means that a parent is disabled, as with the sign-out
    // buttons inside their disabled SettingsActions. Such a control can't take the keyboard, so
    // its own flag is put back and nothing else happens.
    if (!control->isEnabled()) {
        control->setEnabled(false);
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
    // Disabling a focused widget makes Qt look for the next one, and clear the focus if none is
    // found. The flag makes focusNextPrevChild() answer true, so the focus stays where it is.
    m_holdingFocus = true;
    control->setEnabled(false);
    m_holdingFocus = false;
}

QWidget *ProfileSettingsForm::buildHeader(const AccountOverview &o)
{
    auto *header = new QWidget(m_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(14);
    // The name comes from the account and the picture from the photo model, which may not have a
    // profile yet. In that case the avatar is drawn without a key and can't be edited.
    const std::optional<AccountProfile> current = m_photos ? m_photos->currentProfile() : std::nullopt;
    m_avatar->setState(o.profile.displayName, current ? current->avatarKey : std::nullopt, m_photos && m_photos->busy(),
                       current && !current->avatarSource.isEmpty());
    m_avatar->setParent(header);
    // Editing the photo waits for the model, the link attempt and the photo model alike. It also
    // needs a profile with a non-empty avatarSource.
    m_avatar->setEnabled(!m_model->busy() && !m_linking && !(m_photos && m_photos->busy()) && current && !current->avatarSource.isEmpty());
    // Needed because both build() and the change of parent leave the editor hidden.
    m_avatar->show();
    row->addWidget(m_avatar);
    QWidget *names = paneColumn(header, 4);
    auto *name = new QLabel(m_spec.headerName, names);
    name->setObjectName(QStringLiteral("ostrel.account.header-name"));
    name->setFont(Typography::font(16, QFont::Medium));
    names->layout()->addWidget(name);
    auto *email = new QLabel(m_spec.headerEmail, names);
    email->setObjectName(QStringLiteral("ostrel.account.header-email"));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paneForeground(email);
    names->layout()->addWidget(email);
    row->addWidget(names);
    row->addStretch(1);
    return header;
}

QWidget *ProfileSettingsForm::buildProfile(const AccountOverview &o)
{
    auto *section = new SettingsSection(paneText("Profile"), m_content);
    auto *group = new SettingsGroup(section);
    auto *email = new QLabel(o.profile.email);
    email->setObjectName(QStringLiteral("ostrel.account.email"));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *change = new SettingsButton(paneText("Change email"));
    change->setObjectName(QStringLiteral("ostrel.account.change-email"));
    // The spec decides whether the button can be used, and changeEmail() tests the same field
    // again before it opens the sheet.
    change->setEnabled(m_spec.changeEmailEnabled);
    connect(change, &QAbstractButton::clicked, this, &ProfileSettingsForm::changeEmail);
    auto *emailRow = new SettingsGroupRow(paneText("Email"), std::nullopt, std::nullopt, paneTrailing(group, {email, change}), group);
    group->add(emailRow);
    // Coloured after the row has joined the group, because the colour depends on where the label
    // sits. The name below follows the same order.
    paneForeground(email);
    group->addDivider();
    auto *name = new QLabel(o.profile.displayName);
    name->setObjectName(QStringLiteral("ostrel.account.name"));
    name->setAccessibleName(o.profile.displayName);
    auto *edit = new RowActionButton(QStringLiteral("pencil"), paneText("Edit name"));
    // Lets the button take the keyboard by Tab and by click. After the name sheet closes, build()
    // finds it by its object name and gives it the focus.
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setObjectName(QStringLiteral("ostrel.account.edit-name"));
    edit->setEnabled(m_spec.editNameEnabled);
    connect(edit, &QAbstractButton::clicked, this, &ProfileSettingsForm::editName);
    auto *nameRow = new SettingsGroupRow(paneText("Name"), std::nullopt, std::nullopt, paneTrailing(group, {name, edit}), group);
    group->add(nameRow);
    paneForeground(name);
    section->add(group);
    SettingsAnchor::mark(emailRow, SettingsDestination::email, true, 0);
    SettingsAnchor::mark(nameRow, SettingsDestination::name, true, 0);
    if (m_photos && m_photos->failure()) {
        section->add(errorText(*m_photos->failure(), section));
        auto *retry = new QuietActionButton(paneText("Try again"), std::nullopt, ActionTone::neutral, section);
        retry->setObjectName(QStringLiteral("ostrel.account.photo-retry"));
        // The retry fetches the photo state again. It doesn't repeat an upload or a removal that
        // failed, as the chosen file isn't kept.
        connect(retry, &QAbstractButton::clicked, this, [this] {
            [](QPointer<AvatarSettingsModel> photos) -> QCoro::Task<void> {
                if (photos)
                    co_await photos->refresh();
            }(m_photos);
        });
        section->add(retry);
    }
    if (m_spec.emailNote)
        section->add(noteText(*m_spec.emailNote, section));
    if (m_spec.emailChangedNote)
        section->add(noteText(*m_spec.emailChangedNote, section));
    return section;
}

// Password and Google have one button each, and the state decides what it does. Results of these
// actions appear as notes or as an error below the group, apart from the load failure that build()
// shows at the end of the page.
QWidget *ProfileSettingsForm::buildSignInMethods(const AccountOverview &)
{
    auto *section = new SettingsSection(paneText("Sign-in methods"), m_content);
    auto *group = new SettingsGroup(section);
    auto *password = new SettingsButton(m_spec.passwordButton);
    password->setObjectName(QStringLiteral("ostrel.account.password"));
    password->setEnabled(m_spec.passwordButtonEnabled);
    connect(password, &QAbstractButton::clicked, this, &ProfileSettingsForm::editPassword);
    auto *passwordRow = new SettingsGroupRow(paneText("Password"), m_spec.passwordCaption, QStringLiteral("key"), password, group);
    group->add(passwordRow);
    group->addDivider();
    auto *google = new SettingsButton(m_spec.googleButton);
    google->setObjectName(QStringLiteral("ostrel.account.google"));
    google->setEnabled(m_spec.googleButtonEnabled);
    connect(google, &QAbstractButton::clicked, this, [this] {
        // Read at the click and not when the button is made, so the choice follows the latest
        // spec.
        if (m_spec.googleLinked)
            confirmUnlink();
        else
            linkGoogle();
    });
    auto *googleRow = new SettingsGroupRow(paneText("Google"), m_spec.googleCaption, QStringLiteral("g.circle.fill"), google, group);
    group->add(googleRow);
    section->add(group);
    SettingsAnchor::mark(passwordRow, SettingsDestination::password, true, 0);
    SettingsAnchor::mark(googleRow, SettingsDestination::googleSignIn, true, 0);
    if (m_spec.passwordChangedNote)
        section->add(noteText(*m_spec.passwordChangedNote, section));
    if (m_spec.googleNote)
        section->add(noteText(*m_spec.googleNote, section));
    if (const auto &failure = m_model->methodFailure())
        section->add(errorText(*failure, section));
    return section;
}

QWidget *ProfileSettingsForm::buildUsage()
{
    auto *section = new SettingsSection(paneText("Usage"), m_content);
    // Marked before the early return, so the section can be reached as a destination even when
    // there is no usage to show.
    SettingsAnchor::mark(section, SettingsDestination::usage, true, 12);
    if (!m_spec.usageAvailable) {
        section->add(noteText(paneText("Usage tracking is unavailable on this server."), section));
        return section;
    }
    auto *group = new SettingsGroup(section);
    QWidget *content = group->addContent();
    static_cast<QVBoxLayout *>(content->layout())->setSpacing(18);
    auto *header = new QWidget(content);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto *month = new QLabel(m_spec.monthTitle, header);
    month->setObjectName(QStringLiteral("ostrel.account.usage-month"));
    month->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    h->addWidget(month);
    h->addStretch(1);
    if (m_spec.resetText) {
        QLabel *reset = noteText(*m_spec.resetText, header);
        // Replaces the general name that noteText() gave the label, so that this one can be found
        // by itself.
        reset->setObjectName(QStringLiteral("ostrel.account.usage-reset"));
        h->addWidget(reset);
    }
    content->layout()->addWidget(header);
    for (const UsageMeterSpec &meter : m_spec.meters) {
        QWidget *block = paneColumn(content, 7);
        auto *line = new QWidget(block);
        auto *l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(meter.title, line));
        l->addStretch(1);
        auto *value = new TabularDigitsLabel(meter.value, Qt::AlignRight, line);
        value->setObjectName(QStringLiteral("ostrel.account.usage-value"));
        value->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        paneForeground(value);
        l->addWidget(value);
        block->layout()->addWidget(line);
        auto *bar = new QProgressBar(block);
        // A thousand steps show tenths of a percent: a progress of 0.375 becomes 375, and 0.9996
        // becomes 999 because the conversion cuts off the fraction. The progress is expected
        // between 0 and 1, as QProgressBar ignores a value outside its range.
        bar->setRange(0, 1000);
        bar->setValue(int(meter.progress * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setAccessibleName(meter.title);
        // The bar draws no text of its own, so the value shown beside it is also given to
        // assistive tools.
        DesignAccessibility::setValueText(bar, meter.value);
        block->layout()->addWidget(bar);
        content->layout()->addWidget(block);
    }
    section->add(group);
    return section;
}

QWidget *ProfileSettingsForm::buildDevices(const AccountOverview &o)
{
    auto *section = new SettingsSection(paneText("Signed-in devices"), m_content);
    SettingsAnchor::mark(section, SettingsDestination::devices, true, 12);
    // An empty list leaves the heading alone, without an empty group below it.
    if (m_spec.devices.empty())
        return section;
    auto *group = new SettingsGroup(section);
    for (std::size_t i = 0; i < m_spec.devices.size(); ++i) {
        // The rows of the spec and the account's sessions are read with the same index. Both must
        // keep the same order, or a button would sign out a different device from the one named in
        // its row.
        const DeviceRowSpec &row = m_spec.devices[i];
        if (i > 0)
            group->addDivider();
        QWidget *control = nullptr;
        if (row.current) {
            auto *badge = new QLabel(paneText("Current"));
            badge->setObjectName(QStringLiteral("ostrel.account.current-badge"));
            badge->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
            QColor fill = SystemColors::color(SystemColor::separator, Environment::appearance(this));
            // Thins the separator colour in proportion to its own alpha: 0.2 becomes 0.07. HexArgb
            // then carries that alpha into the style sheet, where a plain colour name would lose
            // it.
            fill.setAlphaF(fill.alphaF() * 0.35);
            badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; padding: 4px 8px; }").arg(fill.name(QColor::HexArgb)));
            control = badge;
        } else if (row.offersSignOut) {
            auto *button = new SettingsButton(paneText("Sign out"));
            button->setObjectName(QStringLiteral("ostrel.account.device-sign-out"));
            button->setEnabled(row.signOutEnabled);
            // Copied because the reference points into the model's account, which a reload can
            // replace before the button is clicked.
            const AccountDevice device = o.sessions[i];
            connect(button, &QAbstractButton::clicked, this, [this, device] { confirmDeviceSignOut(device); });
            control = button;
        } else {
            // Neither the current device nor one that can be signed out here: an empty widget
            // takes the place of the control.
            control = new QWidget();
        }
        auto *deviceRow = new SettingsGroupRow(row.title, row.caption.isEmpty() ? std::nullopt : std::optional(row.caption), row.icon, control, group);
        deviceRow->setObjectName(QStringLiteral("ostrel.account.device"));
        group->add(deviceRow);
    }
    section->add(group);
    return section;
}

QWidget *ProfileSettingsForm::buildSignOut()
{
    auto *section = new SettingsSection(paneText("Sign out"), m_content);
    SettingsAnchor::mark(section, SettingsDestination::signOut, true, 12);
    section->add(noteText(paneText("Signing out removes this computer's local work. Meeting chat history and drafts saved only on this computer are "
                               "permanently deleted."),
                          section));
    auto *actions = new SettingsActions(section);
    auto *here = new SettingsButton(paneText("Sign out on this computer"), true, 0, actions);
    here->setObjectName(QStringLiteral("ostrel.account.sign-out"));
    auto *everywhere = new SettingsButton(paneText("Sign out everywhere"), true, 0, actions);
    everywhere->setObjectName(QStringLiteral("ostrel.account.sign-out-everywhere"));
    actions->add(here);
    actions->add(everywhere);
    // Set on the container, which switches both buttons together.
    actions->setEnabled(m_spec.signOutEnabled);
    // No question is asked here, unlike for a single device: the click passes the kind on to the
    // hook, which by default reaches the shared SignOutCoordinator.
    connect(here, &QAbstractButton::clicked, this, [this] { m_options.signOut(SignOutCoordinator::Kind::SignOut); });
    connect(everywhere, &QAbstractButton::clicked, this, [this] { m_options.signOut(SignOutCoordinator::Kind::SignOutEverywhere); });
    section->add(actions);
    return section;
}

// Opens a sheet in place of whatever sheet or dialog is open. The closed callback runs when the
// sheet finishes, whether it was accepted or rejected, but not when closeSheetAndDialog() removes
// it.
void ProfileSettingsForm::presentSheet(AccountSheet *sheet, std::function<void()> closed)
{
    closeSheetAndDialog();
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet, closed = std::move(closed)] {
        // Compared first, so that a sheet which finishes late doesn't clear the pointer to its
        // successor.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        sheet->deleteLater();
        if (closed)
            closed();
    });
    // Returns at once, so the outcome arrives through the finished signal and the callers must not
    // wait for a result here.
    sheet->open();
}

// Takes sheet and dialog away without running their handlers: the pointer is cleared and the
// connections to the form are cut before hiding. Deletion is left to the event loop, because the
// call may come from within one of the widget's own signals.
void ProfileSettingsForm::closeSheetAndDialog()
{
    if (m_sheet) {
        AccountSheet *sheet = m_sheet;
        m_sheet = nullptr;
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
    if (m_dialog) {
        AppDialogPresentation *dialog = m_dialog;
        m_dialog = nullptr;
        dialog->disconnect(this);
        dialog->hide();
        dialog->deleteLater();
    }
}

void ProfileSettingsForm::editName()
{
    if (!m_model->account() || !m_spec.editNameEnabled)
        return;
    auto *sheet = new AccountNameSheet(m_model->account()->profile,
                                       [model = QPointer<AccountSettingsModel>(m_model.get())](QString first, QString last) -> QCoro::Task<bool> {
                                           // The sheet holds a guarded pointer to the model; if
                                           // the model is gone, the rename is reported as not
                                           // done.
                                           if (!model)
                                               co_return false;
                                           co_return co_await model->rename(first, last);
                                       },
                                       this);
    presentSheet(sheet, [this] {
        // Built at once and not through render(), so the edit button exists and has the keyboard
        // as soon as the sheet closes, after saving and after cancelling.
        m_focusEditName = true;
        build();
    });
}

void ProfileSettingsForm::changeEmail()
{
    if (!m_spec.changeEmailEnabled)
        return;
    presentSheet(new AccountEmailSheet(m_model.get(), [this] {
        // Set by the sheet's callback and not by its closing, so a cancelled sheet doesn't bring
        // up the note on the changed e-mail.
        m_emailChanged = true;
        render();
    }, this));
}

void ProfileSettingsForm::editPassword()
{
    if (!m_model->account() || !m_spec.passwordButtonEnabled)
        return;
    // An account with a password gets the sheet for changing it, and one without gets the sheet
    // for setting the first. The note on a changed password belongs to the first case and needs
    // the sheet to be accepted.
    if (m_model->account()->profile.hasPassword) {
        auto *sheet = new AccountPasswordSheet(m_model.get(), m_options.changePassword, this);
        connect(sheet, &QDialog::accepted, this, [this] {
            m_passwordChanged = true;
            render();
        });
        presentSheet(sheet);
    }
    else
        presentSheet(new AccountPasswordSetupSheet(m_model.get(), this));
}

void ProfileSettingsForm::confirmUnlink()
{
    // The dialog opens for a linked account whose button is enabled; both values come from the
    // last build.
    if (!m_spec.googleLinked || !m_spec.googleButtonEnabled)
        return;
    closeSheetAndDialog();
    auto *dialog = new AppDialogPresentation(paneText("Unlink Google sign-in?"), false, false, this);
    dialog->setObjectName(QStringLiteral("ostrel.account.unlink-dialog"));
    dialog->setMessageText(paneText("You'll use your other sign-in method to access Ostrel. Your calendar connections stay connected."));
    dialog->addAction(paneText("Cancel"), ButtonRole::cancel, [] {});
    // The action holds the model and not the form, since the removal needs nothing else. The
    // result comes back through the model's changed signal.
    dialog->addAction(paneText("Unlink"), ButtonRole::destructive, [model = QPointer<AccountSettingsModel>(m_model.get())] {
        [](QPointer<AccountSettingsModel> model) -> QCoro::Task<void> {
            if (model)
                co_await model->removeGoogle();
        }(model);
    });
    m_dialog = dialog;
    connect(dialog, &AppDialogPresentation::dismissed, this, [this, dialog] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
        dialog->deleteLater();
    });
    dialog->setPresented(true);
}

void ProfileSettingsForm::confirmDeviceSignOut(const AccountDevice &device)
{
    if (!AccountSettingsModel::canSignOut(device) || m_spec.paneBusy)
        return;
    closeSheetAndDialog();
    // The title is the name as stored, empty when the service sent none.
    auto *dialog = new AppDialogPresentation(device.deviceName, false, false, this);
    dialog->setObjectName(QStringLiteral("ostrel.account.device-dialog"));
    dialog->setMessageText(paneText("This device will need to sign in again. Unsynced changes on that device may be lost."));
    dialog->addAction(paneText("Cancel"), ButtonRole::cancel, [] {});
    // The device is copied into the action, and again into the coroutine. The reference points
    // into the button's click handler, and a redraw deletes that button while the dialog is still
    // open.
    dialog->addAction(paneText("Sign out device"), ButtonRole::destructive, [model = QPointer<AccountSettingsModel>(m_model.get()), device] {
        [](QPointer<AccountSettingsModel> model, AccountDevice device) -> QCoro::Task<void> {
            if (model)
                co_await model->signOut(device);
        }(model, device);
    });
    m_dialog = dialog;
    connect(dialog, &AppDialogPresentation::dismissed, this, [this, dialog] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
        dialog->deleteLater();
    });
    dialog->setPresented(true);
}

// Starts the attempt without waiting for it. A second click during an attempt has no effect.
void ProfileSettingsForm::linkGoogle()
{
    if (m_linking)
        return;
    [](QPointer<ProfileSettingsForm> self) -> QCoro::Task<void> {
        if (self)
            co_await self->runGoogleLink();
    }(this);
}

// Asks for the start address, runs the browser step and turns the returned status into a reload or
// a message. The form may be hidden, destroyed or given another account at each wait, so every
// step after one first checks that the attempt is still current.
QCoro::Task<void> ProfileSettingsForm::runGoogleLink()
{
    if (m_linking)
        co_return;
    QPointer<ProfileSettingsForm> self(this);
    // The id marks this attempt and the token marks the account scope it began in. If the page is
    // hidden during the browser step, cancelLinking() changes m_linkID, current() turns false and
    // the late answer is dropped.
    const Uuid id = Uuid::random();
    const Uuid generation = m_model->scopeToken();
    m_linkID = id;
    m_linking = true;
    // Removes the message of an earlier attempt, so that it doesn't stand beside the new one.
    m_model->setMethodFailure(std::nullopt);
    render();
    const auto current = [self, id, generation] { return self && self->m_linkID == id && self->m_model->scopeToken() == generation; };
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        const std::pair<QString, QString> start = co_await m_options.startGoogleLink();
        if (current()) {
            const QUrl url(start.first, QUrl::StrictMode);
            // A relative address such as "connect/start" is valid even in strict mode, hence the
            // separate test for a scheme before the browser step.
            if (url.isValid() && !url.scheme().isEmpty()) {
                const QMap<QString, QString> callback = co_await self->m_oauth->run(url, start.second);
                if (current()) {
                    // A callback without a status gives an empty string here and ends in the
                    // general message, like any unknown status.
                    const QString status = callback.value(QStringLiteral("status"));
                    // The linked state isn't set by hand: the account is loaded again, and the
                    // page shows what the service reports.
                    if (status == QLatin1String("connected"))
                        co_await self->m_model->load();
                    else if (status == QLatin1String("email_mismatch"))
                        self->m_model->setMethodFailure(
                            paneText("That Google email doesn't match your Ostrel email. Try again with the Google account that uses your Ostrel email."));
                    else if (status == QLatin1String("already_linked"))
                        self->m_model->setMethodFailure(paneText("That Google account is already linked to another Ostrel account. Try another account."));
                    else
                        self->m_model->setMethodFailure(paneText("Google couldn't be linked. Try again."));
                }
            }
        }
    } catch (const OAuthSession::Failure &f) {
        // Cancelling is the user's own choice, so it ends the attempt without an error text.
        cancelled = f.kind() == OAuthSession::Failure::Kind::cancelled;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any use of a member, since the form may have been destroyed while the
    // coroutine waited.
    if (!self)
        co_return;
    if (failure && !cancelled && current())
        m_model->setMethodFailure(FriendlyError::message(failure));
    // Tests the id alone and not the scope: an attempt that still owns m_linkID must end the busy
    // state even if the scope has changed. One that was replaced leaves the flag to its successor.
    if (m_linkID == id) {
        m_linking = false;
        render();
    }
}

void ProfileSettingsForm::cancelLinking()
{
    // Changed before cancel(), so that an attempt woken by the cancellation already finds itself
    // outdated and neither reports an error nor touches m_linking.
    m_linkID = Uuid::random();
    if (m_oauth)
        m_oauth->cancel();
    if (m_linking) {
        m_linking = false;
        render();
    }
}

// Brings the page to another account or to the signed-out state. Everything tied to the previous
// account goes first: the link attempt, open sheets and dialogs, the notes and both models.
void ProfileSettingsForm::handleSignInChange()
{
    const std::optional<QString> account = m_options.isSignedIn() ? m_options.accountID() : std::nullopt;
    // The same account signed in again changes nothing, so an open sheet survives such a notice.
    // Going from A to B, or from A to signed out, passes on to the reset.
    if (account && account == m_shownAccount)
        return;
    m_shownAccount = account;
    // The same order as in cancelLinking(), but without its redraw, because one follows below
    // after all the state has been reset.
    m_linkID = Uuid::random();
    m_oauth->cancel();
    m_linking = false;
    closeSheetAndDialog();
    m_emailChanged = false;
    m_passwordChanged = false;
    m_model->reset();
    if (m_photos)
        m_photos->resetForNewScope();
    render();
    // Signed out, the model stays as reset() left it and nothing is requested.
    if (m_options.isSignedIn())
        [](QPointer<ProfileSettingsForm> self) -> QCoro::Task<void> {
            if (self)
                co_await self->m_model->load();
        }(this);
}

void registerAccountSettingsPage()
{
    // Created without options, so the page works on the constructor's defaults and follows the
    // shared sign-in. It is returned without a parent, and the receiver has to place it.
    SettingsPages::registerPage(SettingsCategory::profile, [](const SettingsPageContext &) -> QWidget * { return new ProfileSettingsForm(); });
}

} // namespace ostrel

#include "moc_ProfileSettingsForm.cpp"
