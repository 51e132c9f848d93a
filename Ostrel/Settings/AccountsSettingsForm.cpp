/*
 * Draws the calendar accounts page from AccountsSettingsModel and passes the user's actions back
 * to it. A change in the model leads to render(), which makes the provider, account and link rows
 * anew, updates the link editor and the messages in place, and then brings the event-access sheet
 * and the pending questions in line. showsPreferences() selects between the settings page and the
 * shorter setup form. Because a row can be replaced while its own signal is still being handled,
 * old rows are deleted later, and row callbacks hold copies of the account or calendar they act
 * on.
 */
#include "Ostrel/Settings/AccountsSettingsForm.h"

#include <QtGui/QKeyEvent>

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/CalendarCopyPreferencesCard.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Settings/CalendarEventAccessSheet.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Settings/CalendarSetupRow.h"
#include "OstrelKit/Calendar/CalendarSourceStatus.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::settings {

using Strings::TextLookup;

namespace {

// Sets no text and no role colour. A caption that needs a colour goes through paintFormText(),
// which also marks it for repainting when the appearance switches.
QLabel *formCaption(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    return label;
}

// The property's presence marks a label as painted by this form; its value says which of the two
// colours it had.
constexpr char kFailedText[] = "ostrel.accounts.failedText";

// Red kept legible for the appearance, or the muted label colour.
void paintFormText(QLabel *label, bool failed)
{
    // Kept on the label: an appearance switch paints it again with the same role.
    label->setProperty(kFailedText, failed);
    const Appearance a = Environment::appearance(label);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, failed ? ColorTokens::readableSystemRed().resolve(a)
                                            : SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), a));
    label->setPalette(p);
}

// Deleting a layout item does not delete its widget, so both are dealt with. The widget goes later
// because the call may have come from one of its own buttons; a spacer has no widget and only its
// item is freed.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Blocks in the dialog's own event loop until it closes. Only the action button sets the answer to
// true, so cancelling or closing the dialog in another way counts as no.
bool askInAppDialog(QWidget *parent, const QString &title, const QString &message, const QString &action)
{
    AppDialogPresentation dialog(title, false, false, parent);
    dialog.setMessageText(message);
    bool confirmed = false;
    dialog.addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
    dialog.addAction(action, ButtonRole::destructive, [&confirmed] { confirmed = true; });
    dialog.exec();
    return confirmed;
}

std::optional<QColor> accountsSourceColor(const std::optional<QString> &hex)
{
    // fromRgba() keeps the alpha part of the value, which the plain QColor constructor would
    // replace with full opacity. Text that gives no colour leaves the row without one.
    if (const std::optional<std::uint32_t> rgb = calendarColor(hex))
        return QColor::fromRgba(*rgb);
    return std::nullopt;
}

// The account's own provider value is "msgraph" where the connect call takes "microsoft"; every
// other value is treated as Google.
QString accountsProviderName(const ConnectionOut &c) { return c.provider.rawValue() == QLatin1String("msgraph") ? QStringLiteral("microsoft") : QStringLiteral("google"); }

// A screen reader reads a widget's children in the order they were made: put them in the
// layout's order, so that rows made or added later are heard where they are shown.
void keepLayoutChildOrder(QLayout *layout)
{
    // lower() moves a widget to the front of its parent's child list. Going from the last item to
    // the first leaves the first in front: for A, B, C the calls lower C, then B, then A, and the
    // order ends as A, B, C.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (QWidget *w = layout->itemAt(i)->widget())
            w->lower();
}

} // namespace

// Builds once the parts that render() later only fills, shows or hides. The question and the
// opening of links are held as functions, so the code that asks or opens does not depend on a
// particular dialog or browser call.
AccountsSettingsForm::AccountsSettingsForm(AccountsSettingsModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_confirm(askInAppDialog), m_openURL([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("accounts.form"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(24, 20, 24, 20);
    m_root->setSpacing(0);

    if (m_model->showsPreferences()) {
        auto *title = new QLabel(Strings::App::calendarSources(), this);
        title->setObjectName(QStringLiteral("accounts.header"));
        title->setFont(Typography::font(15, QFont::Medium));
        DesignAccessibility::setRole(title, QAccessible::Heading);
        title->setMinimumHeight(34);
        m_root->addWidget(title);
        m_root->addSpacing(10);
    }

    // This column holds the changing rows, then the link row, then the link editor. render() swaps
    // only m_dynamic, so the editor and its half-typed text survive a redraw.
    auto *sources = new QWidget(this);
    m_sourcesLayout = new QVBoxLayout(sources);
    m_sourcesLayout->setContentsMargins(0, 0, 0, 0);
    m_sourcesLayout->setSpacing(0);
    m_dynamic = new QWidget(sources);
    m_dynamicLayout = new QVBoxLayout(m_dynamic);
    m_dynamicLayout->setContentsMargins(0, 0, 0, 0);
    m_dynamicLayout->setSpacing(0);
    m_sourcesLayout->addWidget(m_dynamic);

    m_addLink = new SettingsButton(Strings::App::addLink(), false, CalendarSetupRow::kControlMinimumWidth);
    m_addLink->setObjectName(QStringLiteral("accounts.link.add"));
    connect(m_addLink, &QPushButton::clicked, m_model, &AccountsSettingsModel::showLinkEditor);
    auto *linkRow = new CalendarSetupRow(Strings::App::calendarLink(), Strings::App::subscribeUsingACalendarsSharing(), QStringLiteral("link"),
                                         false, !m_model->showsPreferences(), m_addLink, sources);
    linkRow->setObjectName(QStringLiteral("accounts.link.row"));
    m_sourcesLayout->addWidget(linkRow);

    m_editor = new QWidget(sources);
    m_editor->setObjectName(QStringLiteral("accounts.link.editor"));
    auto *editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(44, 0, 0, 22);
    editor->setSpacing(10);
    editor->addWidget(new QLabel(Strings::App::calendarName(), m_editor));
    // The design's fields, their focus outline shown; the editable lines keep the names.
    const auto field = [this, editor](const char *name, const QString &placeholder, const QString &accessible) {
        // The caller gets the inner line edit. render() reaches the chrome around it as
        // parentWidget() to enable or disable the whole field, so the edit has to stay a direct
        // child of it.
        auto *chrome = new AppTextField(m_editor);
        chrome->setShowsFocusOutline(true);
        QLineEdit *edit = chrome->lineEdit();
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(accessible);
        editor->addWidget(chrome);
        return edit;
    };
    m_linkName = field("accounts.link.name", Strings::App::eGDesignEvents(), Strings::App::calendarName());
    editor->addWidget(new QLabel(Strings::App::calendarLink(), m_editor));
    m_linkURL = field("accounts.link.url", QStringLiteral("https://example.com/calendar.ics"), Strings::App::calendarLink());
    m_linkError = formCaption(m_editor, QStringLiteral("accounts.link.error"));
    editor->addWidget(m_linkError);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelLink = new SettingsButton(Strings::Common::cancel(), false, 0, m_editor);
    m_cancelLink->setObjectName(QStringLiteral("accounts.link.cancel"));
    connect(m_cancelLink, &QPushButton::clicked, this, &AccountsSettingsForm::cancelLinkEditor);
    buttons->addWidget(m_cancelLink);
    m_subscribe = new SettingsButton(Strings::App::subscribe(), false, 0, m_editor);
    m_subscribe->setObjectName(QStringLiteral("accounts.link.submit"));
    m_subscribe->setDefault(true);
    m_subscribe->setPrimary(true);
    connect(m_subscribe, &QPushButton::clicked, this, &AccountsSettingsForm::submitLink);
    buttons->addWidget(m_subscribe);
    editor->addLayout(buttons);
    m_sourcesLayout->addWidget(m_editor);
    const auto edited = [this] { m_model->setLinkDraft(m_linkName->text(), m_linkURL->text()); };
    // textEdited comes only from the user's typing, not from setText(), so render() can write the
    // draft back into the fields without setting the draft again.
    connect(m_linkName, &QLineEdit::textEdited, this, edited);
    connect(m_linkURL, &QLineEdit::textEdited, this, edited);
    // Return in either field submits the link and goes no further: a line edit passes the key on
    // to its parents, where a host (the setup's calendar step) would take it as its own.
    m_linkName->installEventFilter(this);
    m_linkURL->installEventFilter(this);
    // Escape closes the editor as its cancel button does, except while the link is being sent.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_editor);
    // Limits the shortcut to when the keyboard is inside the editor; elsewhere on the page Escape
    // keeps its usual meaning.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_model->linkSubmitting())
            cancelLinkEditor();
    });
    m_root->addWidget(sources);

    m_signedOut = formCaption(this, QStringLiteral("accounts.signedOut"));
    m_signedOut->setText(Strings::App::yourConnectedAccountsAndCalendars());
    m_loadErrorRow = new QWidget(this);
    auto *loadError = new QVBoxLayout(m_loadErrorRow);
    loadError->setContentsMargins(0, 0, 0, 0);
    loadError->setSpacing(8);
    m_loadError = formCaption(m_loadErrorRow, QStringLiteral("accounts.loadError"));
    loadError->addWidget(m_loadError);
    auto *retry = new QuietActionButton(Strings::App::tryAgain(), std::nullopt, ActionTone::neutral, m_loadErrorRow);
    retry->setObjectName(QStringLiteral("accounts.loadError.retry"));
    connect(retry, &QPushButton::clicked, m_model, &AccountsSettingsModel::startReload);
    loadError->addWidget(retry, 0, Qt::AlignLeft);
    m_error = formCaption(this, QStringLiteral("accounts.error"));
    m_status = formCaption(this, QStringLiteral("accounts.status"));
    // Each message's 12 points above it come and go with it: room kept for hidden messages made
    // the form taller than its content, and the setup's calendar step scrolled though it fit.
    for (QWidget *message : {static_cast<QWidget *>(m_signedOut), m_loadErrorRow, static_cast<QWidget *>(m_error), static_cast<QWidget *>(m_status)}) {
        message->setContentsMargins(0, 12, 0, 0);
        m_root->addWidget(message);
    }
    // The stretch has to stay the last item: addCalendarCopies() finds its place by counting back
    // from it.
    m_root->addStretch(1);

    connect(m_model, &AccountsSettingsModel::changed, this, &AccountsSettingsForm::render);
    // "Synced 5 minutes ago" moves on each minute; only the lines change, so the keyboard stays put.
    connect(&MinuteClock::shared(), &MinuteClock::nowChanged, this, [this] {
        if (!m_dynamic)
            return;
        // Lines are found by object name in the current rows. An account shown without a group, as
        // a plain setup row, has no such line and is passed over.
        for (const ConnectionOut &c : m_model->connections())
            if (auto *line = m_dynamic->findChild<QLabel *>(QStringLiteral("accounts.account.%1.statusLine").arg(c.id)))
                line->setText(m_model->accountView(c).statusLine);
    });
    // The form's own texts hold a colour of the appearance they were painted in.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        // Validity is what counts here, not the value: a label painted in the muted colour holds
        // false, which is still valid, while a label never painted by the form holds nothing.
        for (QLabel *label : findChildren<QLabel *>())
            if (const QVariant failed = label->property(kFailedText); failed.isValid())
                paintFormText(label, failed.toBool());
    });
    // The form is not shown yet, so this first pass fills the existing column in place.
    render();
}

// Adds the card at most once, and only on the settings page; further calls return without using
// the environment given.
void AccountsSettingsForm::addCalendarCopies(CalendarCopyPreferences::Environment environment)
{
    if (m_copies || !m_model->showsPreferences())
        return;
    m_copies = new CalendarCopyPreferencesCard(std::move(environment), [model = m_model] { model->startReload(); }, this);
    // Under the messages, 16 points below them, above the stretch.
    const int at = m_root->count() - 1;
    // With heading, space, sources, four messages and the stretch there are 8 items, so `at` is 7:
    // the space goes to 7, the card to 8, and the stretch moves to 9.
    m_root->insertSpacing(at, 16);
    m_root->insertWidget(at + 1, m_copies);
    // Gives the new card its calendars at once instead of at the model's next change.
    render();
}

// The section is made after the form but shown above its other sources, so its place among the
// children has to be put right for screen readers; render() then sets whether it is enabled.
void AccountsSettingsForm::addDesktopSection(QWidget *section)
{
    section->setParent(this);
    m_desktop = section;
    m_sourcesLayout->insertWidget(0, section);
    keepLayoutChildOrder(m_sourcesLayout);
    render();
}

void AccountsSettingsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownOnce = true;
    // Catches up on changes that came while the form was hidden. The widget already counts as
    // visible here, so render() does not put the work off again.
    if (m_renderWaits)
        render();
    m_model->appear();
}

void AccountsSettingsForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The counterpart of appear() in showEvent(): the model is told each time the form comes and
    // goes.
    m_model->disappear();
}

bool AccountsSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_linkName || watched == m_linkURL) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which is masked out so that it
        // counts as plain Enter. With Shift, Control or another modifier the key takes its normal
        // way.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            // A key held down submits once: its repeats are taken here too, but they do nothing.
            if (!key->isAutoRepeat())
                submitLink();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountsSettingsForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrower than 440 points the link editor gives up its leading inset.
    const bool compact = width() < 440;
    if (compact == m_compact)
        return;
    m_compact = compact;
    QMargins margins = m_editor->layout()->contentsMargins();
    margins.setLeft(compact ? 0 : 44);
    m_editor->layout()->setContentsMargins(margins);
}

// Gives one group for each account of this provider, or a single row with a connect button when
// there is none. `kind` is the value the accounts carry and `provider` the name used to connect
// and in object names; for Microsoft the two differ. The widget has no parent yet: the caller's
// layout gives it one.
QWidget *AccountsSettingsForm::providerSection(const QString &kind, const QString &provider, const QString &title, const QString &subtitle,
                                               bool offered)
{
    const std::vector<ConnectionOut> accounts = m_model->providerAccounts(kind);
    if (!accounts.empty()) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const ConnectionOut &c : accounts) {
            column->addWidget(accountGroup(c));
            column->addSpacing(CalendarSetupRow::metrics(!m_model->showsPreferences()).bottomMargin);
        }
        return holder;
    }
    const FeatureFlags &f = m_model->features();
    // The provider itself and both feature flags must allow it; one of them missing makes the row
    // unavailable.
    const bool available = offered && f.oauth && f.providerCalendar;
    const bool comingSoon = provider == QLatin1String("microsoft");
    const bool loading = m_model->loading();
    // While the model is loading the ordinary subtitle stays, so the row does not call a
    // connection unavailable before the answer has come. A provider that is coming soon also keeps
    // its own subtitle.
    const QString shownSubtitle = !comingSoon && !available && !loading ? Strings::App::thisConnectionIsUnavailableRight() : subtitle;
    const QString label = comingSoon                                       ? Strings::App::comingSoon()
                          : m_model->connecting() == std::optional(provider) ? Strings::App::connecting()
                                                                              : Strings::App::connect();
    auto *button = new SettingsButton(label, false, CalendarSetupRow::kControlMinimumWidth);
    button->setObjectName(QStringLiteral("accounts.connect.") + provider);
    // Anything under way blocks a new connection, whichever provider or calendar it concerns. The
    // Microsoft button stays disabled here even when the flags would allow it.
    button->setEnabled(!(comingSoon || !(available && !loading) || m_model->connecting() || m_model->busy() || m_model->linkSubmitting()
                         || m_model->offline()));
    button->setAccessibleName(comingSoon ? Strings::App::microsoftCalendarsComingSoon()
                                         : TextLookup::format("Connect %@ Calendar", {title}));
    connect(button, &QPushButton::clicked, m_model, [model = m_model, provider] { model->connectAccount(provider); });
    auto *row = new CalendarSetupRow(title, shownSubtitle, provider, true, !m_model->showsPreferences(), button);
    row->setObjectName(QStringLiteral("accounts.provider.") + provider);
    return row;
}

// Builds the whole group from the model's present values. Apart from the status line, which the
// minute clock rewrites, nothing in it is updated later: the next redraw replaces it.
QWidget *AccountsSettingsForm::accountGroup(const ConnectionOut &c)
{
    using HeaderAction = AccountsSettingsModel::AccountView::HeaderAction;
    const QString prefix = QStringLiteral("accounts.account.%1").arg(c.id);
    const AccountsSettingsModel::AccountView v = m_model->accountView(c);
    const FeatureFlags &f = m_model->features();
    const bool offline = m_model->offline();
    const bool busy = m_model->busy();
    // Covers a connection being made for any account, so one sign-in under way changes the title
    // of this button too and disables it.
    const bool connecting = m_model->connecting().has_value();

    QWidget *actions = nullptr;
    if (v.headerAction != HeaderAction::none) {
        const QString title = connecting ? Strings::App::connecting()
                              : v.headerAction == HeaderAction::connect ? Strings::App::connect()
                                                                        : Strings::Accounts::reconnect();
        auto *button = new SettingsButton(title, false, 0);
        button->setObjectName(prefix + QStringLiteral(".reconnect"));
        button->setEnabled(!busy && !connecting && !offline);
        // The account is captured by value, because a reload may replace the model's list before
        // the button is pressed.
        connect(button, &QPushButton::clicked, m_model, [model = m_model, c] { model->connect(accountsProviderName(c), c, false); });
        actions = button;
    }

    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    content->addWidget(formCaption(body, QString()));
    static_cast<QLabel *>(content->itemAt(0)->widget())->setText(Strings::App::syncCalendarsToOstrel());
    if (!v.sources.empty()) {
        auto *rows = new QWidget(body);
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (std::size_t i = 0; i < v.sources.size(); ++i) {
            const CalendarSourceOut &s = v.sources[i];
            if (i > 0)
                rowsLayout->addWidget(new SettingsGroupDivider(rows));
            const bool available = s.isAvailable();
            const QString toggleName = QStringLiteral("accounts.source.%1.toggle").arg(s.id);
            // The switch the keyboard is on stays enabled while a write runs (a disabled one would
            // lose the focus); a flip meanwhile is undone below.
            const QWidget *focused = QApplication::focusWidget();
            // Compared by name, since the switch in focus belongs to the old rows and the new one
            // does not exist yet.
            const bool holdsKeyboard = focused && focused->objectName() == toggleName;
            auto *row = new CalendarProviderRow(s.name, accountsSourceColor(s.color), s.enabled, (busy && !holdsKeyboard) || !available,
                                                available ? std::nullopt : std::optional(Strings::App::unavailableInYourAccountYour()), rows);
            row->setObjectName(QStringLiteral("accounts.source.%1").arg(s.id));
            // Its own name: the keyboard finds this calendar's switch again after a redraw.
            row->toggle()->setObjectName(toggleName);
            // Applies to the whole row, so an account that needs reconnecting, or being offline,
            // disables even the switch the keyboard is on.
            row->setEnabled(!v.needsReconnect && !offline);
            // The row is the sender, so capturing its pointer is enough: the connection ends when
            // the row does.
            connect(row, &CalendarProviderRow::enabledEdited, m_model, [model = m_model, s, row](bool on) {
                if (model->busy()) {
                    // The switch has already flipped on screen; it goes back to the value it was
                    // drawn with and nothing is sent.
                    row->setEnabledValue(s.enabled);
                    return;
                }
                model->setSourceEnabled(s, on);
            });
            rowsLayout->addWidget(row);
        }
        content->addWidget(rows);
    } else if (c.canReadCalendars() && f.providerCalendar && !c.needsReconsent()) {
        // Reached when there are no calendars to list though the account may read them. An account
        // without that access, or one that has to consent again, gets no line here.
        const bool refreshing = m_model->refreshingConnections().contains(c.id);
        if (c.isDiscovering() || refreshing) {
            // The progress row: an account being synced says so, one being looked through says that.
            auto *progress = new QWidget(body);
            progress->setObjectName(prefix + QStringLiteral(".progress"));
            auto *progressLayout = new QHBoxLayout(progress);
            progressLayout->setContentsMargins(0, 0, 0, 0);
            progressLayout->setSpacing(8);
            auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, progress);
            spinner->setFixedSize(12, 12);
            progressLayout->addWidget(spinner);
            QLabel *text = formCaption(progress, prefix + QStringLiteral(".progressText"));
            text->setWordWrap(false);
            text->setText(refreshing ? Strings::Settings::syncing() : Strings::App::checkingCalendars());
            progressLayout->addWidget(text);
            progressLayout->addStretch(1);
            content->addWidget(progress);
        } else {
            QLabel *empty = formCaption(body, prefix + QStringLiteral(".empty"));
            if (c.discoveryFailed())
                empty->setText(Strings::App::couldntLoadCalendarsYourCalendar());
            else if (c.discoveryState && c.discoveryState->rawValue() == QLatin1String("ok") && c.calendarSources == 0)
                empty->setText(Strings::App::noCalendarsFoundForThis());
            // Some states have nothing to say: with "ok" and calendarSources at 3 but no rows to
            // show, the text stays empty and the label is dropped, so it takes up no room in the
            // layout.
            if (!empty->text().isEmpty())
                content->addWidget(empty);
            else
                delete empty;
        }
    }

    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    if (f.providerCalendar && c.canReadCalendars()) {
        // The button's name is made from the account's id, and syncAction() uses it to recognise
        // the same button after a redraw.
        CalendarSyncAction *sync = syncAction(prefix + QStringLiteral(".sync"), Strings::App::syncNow(),
                                              TextLookup::format("Sync calendars for %@", {c.email.isEmpty() ? c.providerLabel : c.email}), v.busy,
                                              busy || connecting || v.needsReconnect || offline, [model = m_model, c] { model->syncAccount(c); },
                                              body);
        actionRow->addWidget(sync);
    }
    auto *disconnect = new CalendarTextAction(Strings::Accounts::disconnect(), [model = m_model, c] { model->askToDisconnect(c); }, body);
    disconnect->setObjectName(prefix + QStringLiteral(".disconnect"));
    // Also blocked while this account itself is busy, which v.busy tells apart from the model's
    // general busy state.
    disconnect->setEnabled(!busy && !connecting && !v.busy && !offline);
    actionRow->addWidget(disconnect);
    actionRow->addStretch(1);
    content->addLayout(actionRow);
    QLabel *line = formCaption(body, prefix + QStringLiteral(".statusLine"));
    line->setText(v.statusLine);
    // Painting here also marks the line, so it keeps its failed or muted colour through an
    // appearance switch.
    paintFormText(line, v.statusLineFailed);
    content->addWidget(line);

    const CalendarSettingsSource::Content card{c.providerLabel, c.email, c.provider.rawValue() == QLatin1String("google") ? QStringLiteral("google")
                                                                                                                          : QStringLiteral("microsoft"),
                                               v.needsReconnect || v.syncFailed, v.status};
    auto *group = new CalendarSettingsSource(card, actions, body);
    group->setObjectName(prefix);
    // The model remembers under this key whether the group is open, as the group itself is lost at
    // the next redraw. The prefix keeps account ids apart from link ids, which use "link:".
    const QString key = QStringLiteral("connection:%1").arg(c.id);
    group->setExpanded(m_model->sourceExpanded(key, m_model->showsPreferences()));
    connect(group, &CalendarSettingsSource::expansionRequested, m_model, [model = m_model, key](bool on) { model->setSourceExpanded(key, on); });

    // The event-access entry is the group's context menu.
    const bool offersAccess = f.oauth && f.providerCalendar && c.eventManagementSupported && (m_model->calendarAppEnabled() || c.canManageEvents());
    if (offersAccess) {
        group->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(group, &QWidget::customContextMenuRequested, group, [this, group, c](const QPoint &at) {
            // Owned by the form: choosing the entry rebuilds the groups, this one among them.
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *access = menu->addAction(Strings::App::eventAccess());
            connect(access, &QAction::triggered, m_model, [model = m_model, c] { model->openEventAccess(c); });
            menu->popup(group->mapToGlobal(at));
        });
        group->setProperty("eventAccessOffered", true);
    }
    return group;
}

// Returns the sync button for this name, reusing the focused one from the old rows when the names
// match. setState() gives it the new texts and a new action, so it acts on the fresh copy of the
// account. A button of another name is made new and has no focus.
CalendarSyncAction *AccountsSettingsForm::syncAction(const QString &name, const QString &title, std::optional<QString> accessibilityTitle,
                                                     bool busy, bool disabled, std::function<void()> action, QWidget *parent)
{
    if (CalendarSyncAction *carried = m_carriedSync; carried && carried->objectName() == name) {
        // Cleared at once, so one button cannot be placed in two rows.
        m_carriedSync = nullptr;
        // Let go first: moved while focused, the toolkit would hand the keyboard to a neighbour
        // that is about to go.
        carried->clearFocus();
        carried->setParent(parent);
        carried->setState(title, std::move(accessibilityTitle), busy, disabled, std::move(action));
        return carried;
    }
    auto *sync = new CalendarSyncAction(title, std::move(accessibilityTitle), busy, disabled, std::move(action), parent);
    sync->setObjectName(name);
    return sync;
}

// Serves both the subscribe button and Return in either field. The model decides whether the draft
// is sent; the form only looks at the outcome right after the call.
void AccountsSettingsForm::submitLink()
{
    m_model->submitLink();
    // Refused at once (a link that is no subscription link): the link field is the one to fix.
    if (!m_model->linkSubmitting() && m_model->linkDraft().error)
        m_linkURL->setFocus(Qt::OtherFocusReason);
}

void AccountsSettingsForm::cancelLinkEditor()
{
    if (m_model->linkSubmitting())
        return;
    m_model->cancelLinkEditor();
}

// One answer for both kinds of setup row, since they start the same Google connection; `first` is
// the Google half of the pair.
bool AccountsSettingsForm::onboardingDisabled() const
{
    const FeatureFlags &f = m_model->features();
    return m_model->loading() || !f.oauth || !f.providerCalendar || !m_model->providers().first || m_model->connecting() || m_model->busy()
        || m_model->linkSubmitting() || m_model->offline();
}

QWidget *AccountsSettingsForm::onboardingAccountRow(const ConnectionOut &c)
{
    const auto &sources = m_model->sources();
    // An account counts as set up if one of the known calendars belongs to it, even when it cannot
    // read calendars now.
    const bool named = std::any_of(sources.begin(), sources.end(), [&](const CalendarSourceOut &s) { return s.connection && s.connection->id == c.id; });
    if (c.canReadCalendars() || named)
        return accountGroup(c);
    // Nothing to manage yet, so the account gets a plain row that offers to connect it. render()
    // tells this row from a full group by its type when it adds spacing.
    CalendarSetupRow *row = makeOnboardingGoogleCalendarAccount(c.displayName, c.email, m_model->connecting() == std::optional(QStringLiteral("google")),
                                                                onboardingDisabled(),
                                                                [model = m_model, c] { model->connect(QStringLiteral("google"), c, false); });
    row->setObjectName(QStringLiteral("accounts.onboarding.account.%1").arg(c.id));
    return row;
}

// The group for one subscribed link. It has no header action, and its sync button is carried over
// a redraw in the same way as an account's.
QWidget *AccountsSettingsForm::linkGroup(const CalendarSourceOut &s)
{
    const QString prefix = QStringLiteral("accounts.source.%1").arg(s.id);
    // An error left from an earlier try is not shown as a failure while a new sync is pending.
    const bool failed = s.lastError.has_value() && s.syncState.rawValue() != QLatin1String("pending");
    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    QLabel *about = formCaption(body, QString());
    about->setText(Strings::App::subscribedByCalendarLinkChanges());
    content->addWidget(about);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    const bool busy = m_model->busy();
    const bool offline = m_model->offline();
    CalendarSyncAction *sync = syncAction(prefix + QStringLiteral(".sync"), Strings::App::syncNow(), std::nullopt, m_model->linkBusy(s),
                                          busy || offline, [model = m_model, s] { model->syncSource(s); }, body);
    actions->addWidget(sync);
    auto *remove = new CalendarTextAction(Strings::App::remove(), [model = m_model, s] { model->confirmRemoval(s); }, body);
    remove->setObjectName(prefix + QStringLiteral(".remove"));
    // Removing waits for a sync of this link, while other links being synced do not block it
    // unless the model as a whole is busy.
    remove->setEnabled(!busy && !m_model->syncing().contains(s.id) && !offline);
    actions->addWidget(remove);
    actions->addStretch(1);
    content->addLayout(actions);
    QLabel *status = formCaption(body, prefix + QStringLiteral(".status"));
    // Offline, the text about saved calendars takes the place of the link's own status, whatever
    // that is.
    status->setText(offline ? Strings::App::offlineShowingSavedCalendars() : m_model->sourceStatusText(s));
    content->addWidget(status);

    auto *group = new CalendarSettingsSource({s.name, Strings::App::calendarLinkReadOnly(), QStringLiteral("link"), failed,
                                              failed ? std::optional(Strings::App::syncFailed()) : std::nullopt},
                                             nullptr, body);
    group->setObjectName(prefix);
    const QString key = QStringLiteral("link:%1").arg(s.id);
    group->setExpanded(m_model->sourceExpanded(key, false));
    connect(group, &CalendarSettingsSource::expansionRequested, m_model, [model = m_model, key](bool on) { model->setSourceExpanded(key, on); });
    return group;
}

// Brings the form in line with the model and can be called at any time; with nothing changed it
// gives the same picture again. The order counts: the keyboard's place is noted before the rows
// are replaced, given back once the new ones are shown, and the Tab order is set when all rows
// exist. The sheet and the questions come last, over a finished form.
void AccountsSettingsForm::render()
{
    // Hidden after it was shown (another settings page, or its window going away, whose widgets
    // must not be given new children), nothing is drawn until it is shown again.
    if (m_shownOnce && !isVisible()) {
        // showEvent() sees this mark and draws then; however many changes came in between, one
        // pass is enough.
        m_renderWaits = true;
        return;
    }
    m_renderWaits = false;
    const bool signedIn = m_model->signedIn();
    const bool offline = m_model->offline();

    if (m_desktop)
        m_desktop->setEnabled(!m_model->linkSubmitting());
    // Shown, the rows are made anew in a fresh column at every change (a poll's reload, a toggle):
    // the keyboard, and the screen reader with it, stays on the control it was on. Not shown yet,
    // in place.
    QWidget *old = isVisible() ? m_dynamic : nullptr;
    // Taken while the old rows are untouched: moving or hiding them could already shift the focus.
    // With no old column there is nothing to take.
    const RebuildFocus focus = RebuildFocus::take(old);
    // A screen reader told of a button made anew each redraw hears one that is then thrown away.
    m_carriedSync = old ? qobject_cast<CalendarSyncAction *>(QApplication::focusWidget()) : nullptr;
    // The focused button may be one outside these rows, in the desktop's section for example; that
    // one is not replaced and must not be moved.
    if (m_carriedSync && !old->isAncestorOf(m_carriedSync))
        m_carriedSync = nullptr;
    if (old) {
        // The new column is filled while the old one still stands in the layout, and the two
        // change places only when it is complete.
        m_dynamic = new QWidget(old->parentWidget());
        m_dynamicLayout = new QVBoxLayout(m_dynamic);
        m_dynamicLayout->setContentsMargins(0, 0, 0, 0);
        m_dynamicLayout->setSpacing(0);
    } else {
        clearLayout(m_dynamicLayout);
    }
    const auto [google, microsoft] = m_model->providers();
    if (m_model->showsPreferences()) {
        m_dynamicLayout->addWidget(providerSection(QStringLiteral("google"), QStringLiteral("google"), Strings::App::google(),
                                                   Strings::App::connectYourGoogleCalendarAccount(), google));
    } else {
        // In the setup each account has its own row or group, followed by a row to add another.
        // With no account at all the ordinary connect row is used, as on the settings page.
        const std::vector<ConnectionOut> shown = m_model->shownAccounts();
        if (!shown.empty()) {
            for (const ConnectionOut &c : shown) {
                QWidget *row = onboardingAccountRow(c);
                m_dynamicLayout->addWidget(row);
                // A full account group gets its bottom space added here; a plain setup row gets
                // none.
                if (!qobject_cast<CalendarSetupRow *>(row))
                    m_dynamicLayout->addSpacing(CalendarSetupRow::metrics(true).bottomMargin);
            }
            CalendarSetupRow *add = makeOnboardingAddGoogleAccount(
                onboardingDisabled(), [model = m_model] { model->connect(QStringLiteral("google"), std::nullopt, false); });
            m_dynamicLayout->addWidget(add);
        } else {
            m_dynamicLayout->addWidget(providerSection(QStringLiteral("google"), QStringLiteral("google"), Strings::App::google(),
                                                       Strings::App::connectYourGoogleCalendarAccount(), google));
        }
    }
    m_dynamicLayout->addWidget(providerSection(QStringLiteral("msgraph"), QStringLiteral("microsoft"), Strings::App::microsoft(),
                                               Strings::App::outlookAndMicrosoft365Calendars(), microsoft));
    // Link calendars come last, after both providers, in the order the model gives them.
    for (const CalendarSourceOut &s : m_model->linkSources()) {
        m_dynamicLayout->addWidget(linkGroup(s));
        m_dynamicLayout->addSpacing(CalendarSetupRow::metrics(!m_model->showsPreferences()).bottomMargin);
    }
    // If no new row took the button, because its account has gone for example, it stays in the old
    // column and is deleted with it.
    m_carriedSync = nullptr;
    if (old) {
        // replaceWidget() hands back the layout item of the old column, which then belongs to the
        // caller. Deleting it frees the item only; the column itself is still needed to restore
        // the focus.
        delete m_sourcesLayout->replaceWidget(old, m_dynamic);
        // The new column was made after the link row and the editor, so without this a screen
        // reader would come to it last.
        keepLayoutChildOrder(m_sourcesLayout);
        // A widget made under a visible parent stays hidden until it is shown, and the keyboard
        // can only go to a control that is on screen.
        m_dynamic->show();
        focus.restore(old, m_dynamic);
        // Out of the tree at once; deleted later, as a button of it may be what called.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }

    m_signedOut->setVisible(!signedIn);
    paintFormText(m_signedOut, false);
    const bool emptyData = m_model->sources().empty() && m_model->connections().empty();
    // Offline with saved calendars the failed load is not mentioned; offline with nothing to show,
    // or online, it is.
    const bool showLoadError = m_model->loadError() && (!offline || emptyData);
    m_loadErrorRow->setVisible(showLoadError);
    m_loadError->setText(m_model->loadError().value_or(QString()));
    paintFormText(m_loadError, true);
    m_error->setVisible(m_model->errorMessage().has_value());
    m_error->setText(m_model->errorMessage().value_or(QString()));
    paintFormText(m_error, true);
    m_status->setVisible(m_model->statusMessage().has_value());
    m_status->setText(m_model->statusMessage().value_or(QString()));
    paintFormText(m_status, false);
    if (m_copies)
        m_copies->setSources(m_model->sources(), m_model->loading(), m_model->loadError().has_value());

    m_addLink->setVisible(!m_model->showingLinkEditor());
    m_addLink->setEnabled(!m_model->loading() && signedIn && !offline);
    m_editor->setVisible(m_model->showingLinkEditor());
    // The keyboard moves only when the editor opens or closes. Other redraws, such as a reload
    // while the user types, pass this by and leave it where it is.
    if (m_editorShown != m_model->showingLinkEditor()) {
        m_editorShown = m_model->showingLinkEditor();
        // Opened: typing goes to the name; closed (cancelled or subscribed): back to "Add link".
        QTimer::singleShot(0, this, [this, shown = m_editorShown] {
            // Visibility is tested again because the form may have been hidden, or the editor
            // switched once more, before this runs.
            if (shown && m_linkName->isVisible())
                m_linkName->setFocus(Qt::OtherFocusReason);
            else if (!shown && m_addLink->isVisible())
                m_addLink->setFocus(Qt::OtherFocusReason);
        });
    }
    // Written only when it differs: setText() puts the cursor at the end, which would disturb
    // someone typing in the middle of the name. The link field below follows the same rule.
    if (m_linkName->text() != m_model->linkDraft().name)
        m_linkName->setText(m_model->linkDraft().name);
    if (m_linkURL->text() != m_model->linkDraft().url)
        m_linkURL->setText(m_model->linkDraft().url);
    // The whole field, its chrome dimmed with it.
    m_linkName->parentWidget()->setEnabled(!m_model->linkSubmitting());
    m_linkURL->parentWidget()->setEnabled(!m_model->linkSubmitting());
    m_cancelLink->setEnabled(!m_model->linkSubmitting());
    m_linkError->setVisible(m_model->linkDraft().error.has_value());
    m_linkError->setText(m_model->linkDraft().error.value_or(QString()));
    paintFormText(m_linkError, true);
    m_subscribe->setText(m_model->linkSubmitting() ? Strings::App::subscribing() : Strings::App::subscribe());
    // A name or link made of spaces alone counts as empty and keeps the button disabled.
    m_subscribe->setEnabled(!m_model->linkSubmitting() && !m_model->linkDraft().name.trimmed().isEmpty()
                            && !m_model->linkDraft().url.trimmed().isEmpty());

    // The rows made anew above, and the desktop's section added after the form, take Tab where
    // they are shown.
    keepLayoutTabOrder(this);
    renderSheet();
    if ((m_model->pendingDisconnect() || m_model->pendingRemoval()) && !m_asking) {
        // Several redraws before the timer fires would otherwise queue the same question more than
        // once.
        m_asking = true;
        // Asked after this turn: the question runs its own event loop.
        QTimer::singleShot(0, this, &AccountsSettingsForm::askPending);
    }
}

// Asks one question a call, a disconnect before a removal. The pending item is copied, since the
// model may change while the question is open, and the model hears the answer whether it is yes or
// no.
void AccountsSettingsForm::askPending()
{
    m_asking = false;
    if (const std::optional<ConnectionOut> pending = m_model->pendingDisconnect()) {
        // The wording depends on whether the account can read calendars now.
        const QString message = pending->canReadCalendars() ? Strings::App::thisAccountWillBeDisconnected()
                                                            : Strings::App::thisAccountWillBeDisconnectedFrom();
        const bool confirmed = m_confirm(this, Strings::Accounts::disconnectAccountQuestionText(pending->providerLabel), message,
                                         Strings::Accounts::disconnect());
        m_model->answerDisconnect(confirmed);
        return;
    }
    if (const std::optional<CalendarSourceOut> pending = m_model->pendingRemoval()) {
        const bool confirmed = m_confirm(this, TextLookup::format("Remove %@?", {pending->name}), Strings::App::thisStopsSyncingThisCalendar(),
                                         Strings::App::removeCalendarLink());
        m_model->answerRemoval(confirmed);
    }
}

// Keeps the event-access sheet in step with the model's selection. Without a selection the sheet
// closes; with one whose account no longer exists it closes and the selection is cleared;
// otherwise it is opened if needed and its content is made anew.
void AccountsSettingsForm::renderSheet()
{
    const std::optional<CalendarEventAccessSelection> &selection = m_model->eventAccessSelection();
    if (!selection) {
        m_sheetFor.reset();
        if (m_sheet) {
            AppDialogSheet *sheet = m_sheet;
            // The member is emptied before the sheet is hidden, so code that runs because of the
            // hiding finds no sheet to work on.
            m_sheet = nullptr;
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    const auto &connections = m_model->connections();
    const auto found = std::find_if(connections.begin(), connections.end(), [&](const ConnectionOut &c) { return c.id == selection->connectionID; });
    std::optional<CalendarSourceOut> source;
    // A selection may name an account alone. In that case, or when the calendar is no longer in
    // the list, the sheet is built without one.
    if (selection->sourceID)
        for (const CalendarSourceOut &s : m_model->sources())
            if (s.id == *selection->sourceID) {
                source = s;
                break;
            }
    if (found == connections.end()) {
        // The account is gone: no sheet, and the selection goes once this render is over.
        m_sheetFor.reset();
        if (m_sheet) {
            AppDialogSheet *sheet = m_sheet;
            m_sheet = nullptr;
            sheet->disconnect(this);
            sheet->hide();
            sheet->deleteLater();
        }
        // Queued because a direct call could change the model and come back into render() before
        // this pass has finished.
        QMetaObject::invokeMethod(m_model, &AccountsSettingsModel::closeEventAccess, Qt::QueuedConnection);
        return;
    }
    if (!m_sheet) {
        // Starts with an empty widget as its content; the code below takes it out and puts in the
        // real one, the same way as for a refresh.
        m_sheet = new AppDialogSheet(new QWidget, this);
        m_sheet->setObjectName(QStringLiteral("calendar.eventAccess"));
        m_sheet->setWindowTitle(Strings::App::eventAccess());
        // Every way the sheet closes clears the selection.
        connect(m_sheet, &QDialog::finished, m_model, &AccountsSettingsModel::closeEventAccess);
    }
    // Rebuilt in place from the current account and calendar while it is shown; the keyboard stays
    // on the button it was on (a refresh of the form would otherwise leave the sheet without focus).
    auto *layout = static_cast<QVBoxLayout *>(m_sheet->layout());
    QWidget *previous = layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    const RebuildFocus focus = RebuildFocus::take(previous);
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // The request for this redraw may come from a button inside the old content. Putting
            // off the deletion also keeps `previous` alive for the focus to be restored from it
            // below.
            w->deleteLater();
        }
        delete item;
    }
    m_sheetFor = selection;
    {
        // A copy, because `found` points into the model's list and the actions are called long
        // after this method has returned.
        const ConnectionOut c = *found;
        CalendarEventAccessSheet::Actions actions;
        AccountsSettingsModel *model = m_model;
        actions.onContinue = [model, c] { model->continueEventAccess(c, true); };
        actions.onReconnect = [model, c] { model->continueEventAccess(c, false); };
        actions.onDisable = [model, c] { model->disableEventAccessFromSheet(c); };
        actions.onRefresh = [model, c] { model->refreshFromSheet(c); };
        actions.dismiss = [model] { model->closeEventAccess(); };
        actions.openURL = m_openURL;
        auto *content = new CalendarEventAccessSheet(c, source, m_model->calendarAppEnabled(), std::move(actions), m_sheet);
        layout->addWidget(content);
        // Content added to a sheet already on screen has to be shown by hand; otherwise it appears
        // together with the sheet.
        if (m_sheet->isVisible())
            content->show();
        focus.restore(previous, content);
    }
    // open() returns at once, unlike exec(), so the form goes on being redrawn under the sheet and
    // can refresh what it shows.
    if (!m_sheet->isVisible())
        m_sheet->open();
}

} // namespace ostrel::settings

#include "moc_AccountsSettingsForm.cpp"
