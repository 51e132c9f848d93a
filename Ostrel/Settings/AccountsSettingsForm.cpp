#include "Ostrel/Settings/AccountsSettingsForm.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/CalendarCopyPreferencesCard.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::settings {

namespace {

QLabel *accountsLabel(QWidget *parent, const QString &name, bool caption = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (caption)
        label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    return label;
}

QPushButton *accountsButton(QWidget *parent, const QString &name, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    return button;
}

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

bool askInMessageBox(QWidget *parent, const QString &title, const QString &message, const QString &action)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Cancel, parent);
    QPushButton *confirm = box.addButton(action, QMessageBox::DestructiveRole);
    box.exec();
    return box.clickedButton() == confirm;
}

} // namespace

AccountsSettingsForm::AccountsSettingsForm(AccountsSettingsModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_confirm(askInMessageBox)
{
    setObjectName(QStringLiteral("accounts.form"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *title = new QLabel(Strings::App::calendarSources(), this);
    title->setFont(Typography::font(16, QFont::DemiBold));
    root->addWidget(title);
    m_signedOut = accountsLabel(this, QStringLiteral("accounts.signedOut"));
    m_signedOut->setText(Strings::App::yourConnectedAccountsAndCalendars());
    root->addWidget(m_signedOut);
    m_loadError = accountsLabel(this, QStringLiteral("accounts.loadError"));
    root->addWidget(m_loadError);
    m_status = accountsLabel(this, QStringLiteral("accounts.status"));
    root->addWidget(m_status);
    m_error = accountsLabel(this, QStringLiteral("accounts.error"));
    m_error->setStyleSheet(QStringLiteral("color: #C0392B;"));
    root->addWidget(m_error);

    auto *google = new QHBoxLayout;
    auto *googleText = new QVBoxLayout;
    googleText->addWidget(new QLabel(Strings::App::google(), this));
    QLabel *googleSub = accountsLabel(this, QString(), true);
    googleSub->setText(Strings::App::connectYourGoogleCalendarAccount());
    googleText->addWidget(googleSub);
    google->addLayout(googleText, 1);
    m_connectGoogle = accountsButton(this, QStringLiteral("accounts.connect.google"), QStringLiteral("Connect"));
    connect(m_connectGoogle, &QPushButton::clicked, m_model, [this] { m_model->connectAccount(QStringLiteral("google")); });
    google->addWidget(m_connectGoogle);
    root->addLayout(google);

    auto *microsoft = new QHBoxLayout;
    auto *microsoftText = new QVBoxLayout;
    microsoftText->addWidget(new QLabel(Strings::App::microsoft(), this));
    QLabel *microsoftSub = accountsLabel(this, QString(), true);
    microsoftSub->setText(Strings::App::outlookAndMicrosoft365Calendars());
    microsoftText->addWidget(microsoftSub);
    microsoft->addLayout(microsoftText, 1);
    auto *soon = new QLabel(Strings::App::comingSoon(), this);
    soon->setObjectName(QStringLiteral("accounts.microsoft.soon"));
    soon->setAccessibleName(Strings::App::microsoftCalendarsComingSoon());
    microsoft->addWidget(soon);
    root->addLayout(microsoft);

    m_accounts = new QWidget(this);
    m_accountsLayout = new QVBoxLayout(m_accounts);
    m_accountsLayout->setContentsMargins(0, 0, 0, 0);
    m_accountsLayout->setSpacing(12);
    root->addWidget(m_accounts);

    m_links = new QWidget(this);
    m_linksLayout = new QVBoxLayout(m_links);
    m_linksLayout->setContentsMargins(0, 0, 0, 0);
    m_linksLayout->setSpacing(8);
    root->addWidget(m_links);

    auto *linkRow = new QHBoxLayout;
    auto *linkText = new QVBoxLayout;
    linkText->addWidget(new QLabel(Strings::App::calendarLink(), this));
    QLabel *linkSub = accountsLabel(this, QString(), true);
    linkSub->setText(Strings::App::subscribeUsingACalendarsSharing());
    linkText->addWidget(linkSub);
    linkRow->addLayout(linkText, 1);
    m_addLink = accountsButton(this, QStringLiteral("accounts.link.add"), Strings::App::addLink());
    m_addLink->setMinimumWidth(78);
    connect(m_addLink, &QPushButton::clicked, m_model, &AccountsSettingsModel::showLinkEditor);
    linkRow->addWidget(m_addLink);
    root->addLayout(linkRow);

    m_editor = new QWidget(this);
    auto *editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(44, 0, 0, 22);
    editor->setSpacing(10);
    editor->addWidget(new QLabel(Strings::App::calendarName(), m_editor));
    m_linkName = new QLineEdit(m_editor);
    m_linkName->setObjectName(QStringLiteral("accounts.link.name"));
    m_linkName->setPlaceholderText(Strings::App::eGDesignEvents());
    m_linkName->setAccessibleName(Strings::App::calendarName());
    editor->addWidget(m_linkName);
    editor->addWidget(new QLabel(Strings::App::calendarLink(), m_editor));
    m_linkURL = new QLineEdit(m_editor);
    m_linkURL->setObjectName(QStringLiteral("accounts.link.url"));
    m_linkURL->setPlaceholderText(QStringLiteral("https://example.com/calendar.ics"));
    m_linkURL->setAccessibleName(Strings::App::calendarLink());
    editor->addWidget(m_linkURL);
    m_linkError = accountsLabel(m_editor, QStringLiteral("accounts.link.error"));
    m_linkError->setStyleSheet(QStringLiteral("color: #C0392B;"));
    editor->addWidget(m_linkError);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = accountsButton(m_editor, QStringLiteral("accounts.link.cancel"), Strings::Common::cancel());
    connect(cancel, &QPushButton::clicked, m_model, &AccountsSettingsModel::cancelLinkEditor);
    buttons->addWidget(cancel);
    m_subscribe = accountsButton(m_editor, QStringLiteral("accounts.link.submit"), QStringLiteral("Subscribe"));
    m_subscribe->setDefault(true);
    connect(m_subscribe, &QPushButton::clicked, m_model, &AccountsSettingsModel::submitLink);
    buttons->addWidget(m_subscribe);
    editor->addLayout(buttons);
    root->addWidget(m_editor);
    const auto edited = [this] { m_model->setLinkDraft(m_linkName->text(), m_linkURL->text()); };
    connect(m_linkName, &QLineEdit::textEdited, this, edited);
    connect(m_linkURL, &QLineEdit::textEdited, this, edited);
    connect(m_linkName, &QLineEdit::returnPressed, m_model, &AccountsSettingsModel::submitLink);
    connect(m_linkURL, &QLineEdit::returnPressed, m_model, &AccountsSettingsModel::submitLink);
    root->addStretch(1);

    connect(m_model, &AccountsSettingsModel::changed, this, &AccountsSettingsForm::render);
    render();
}

void AccountsSettingsForm::addCalendarCopies(CalendarCopyPreferences::Environment environment)
{
    if (m_copies)
        return;
    m_copies = new CalendarCopyPreferencesCard(std::move(environment), [model = m_model] { model->startReload(); }, this);
    auto *root = static_cast<QVBoxLayout *>(layout());
    root->insertWidget(root->indexOf(m_accounts) + 1, m_copies);
    render();
}

void AccountsSettingsForm::addDesktopSection(QWidget *section)
{
    section->setParent(this);
    // Below the title and the page's status lines, above the providers.
    static_cast<QVBoxLayout *>(layout())->insertWidget(5, section);
}

void AccountsSettingsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

void AccountsSettingsForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->disappear();
}

QWidget *AccountsSettingsForm::sourceRow(const CalendarSourceOut &source, bool link)
{
    const QString prefix = QStringLiteral("accounts.source.%1").arg(source.id);
    auto *row = new QWidget;
    row->setObjectName(prefix);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(link ? 0 : 20, 0, 0, 0);
    auto *text = new QVBoxLayout;
    auto *name = new QLabel(source.name, row);
    name->setObjectName(prefix + QStringLiteral(".name"));
    text->addWidget(name);
    QLabel *status = accountsLabel(row, prefix + QStringLiteral(".status"), true);
    status->setText(link ? QStringLiteral("Calendar link \u00B7 Read only \u00B7 ") + m_model->sourceStatusText(source)
                         : m_model->sourceStatusText(source));
    text->addWidget(status);
    layout->addLayout(text, 1);
    if (link) {
        QPushButton *sync = accountsButton(row, prefix + QStringLiteral(".sync"), Strings::App::syncNow());
        sync->setEnabled(!m_model->syncing().contains(source.id));
        connect(sync, &QPushButton::clicked, m_model, [this, source] { m_model->syncSource(source); });
        layout->addWidget(sync);
        QPushButton *remove = accountsButton(row, prefix + QStringLiteral(".remove"), Strings::App::remove());
        remove->setEnabled(!m_model->busy());
        connect(remove, &QPushButton::clicked, this, [this, source] {
            if (m_confirm(this, Strings::App::removeCalendarLink(),
                          Strings::App::thisStopsSyncingThisCalendar(), QStringLiteral("Remove")))
                m_model->removeSource(source);
        });
        layout->addWidget(remove);
    } else {
        auto *enabled = new QCheckBox(row);
        enabled->setObjectName(prefix + QStringLiteral(".enabled"));
        enabled->setAccessibleName(Strings::App::syncSourceText(source.name));
        enabled->setChecked(source.enabled);
        enabled->setEnabled(!m_model->busy());
        connect(enabled, &QCheckBox::clicked, m_model, [this, source](bool on) {
            m_model->setSourceEnabled(source, on);
            render();   // the switch shows the stored value until the reload
        });
        layout->addWidget(enabled);
    }
    return row;
}

QWidget *AccountsSettingsForm::accountCard(const ConnectionOut &connection)
{
    const QString prefix = QStringLiteral("accounts.account.%1").arg(connection.id);
    auto *card = new QWidget;
    card->setObjectName(prefix);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *head = new QHBoxLayout;
    auto *email = new QLabel(connection.email.isEmpty() ? connection.providerLabel : connection.email, card);
    email->setObjectName(prefix + QStringLiteral(".email"));
    email->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Medium)));
    head->addWidget(email, 1);
    const bool refreshing = m_model->refreshingConnections().contains(connection.id);
    if (connection.needsReconsent()) {
        QLabel *needed = accountsLabel(card, prefix + QStringLiteral(".reconnectNeeded"), true);
        needed->setText(Strings::App::reconnectNeeded());
        head->addWidget(needed);
    }
    QPushButton *sync = accountsButton(card, prefix + QStringLiteral(".sync"), refreshing ? QStringLiteral("Syncing\u2026") : Strings::App::syncNow());
    sync->setEnabled(!refreshing && !connection.needsReconsent());
    connect(sync, &QPushButton::clicked, m_model, [this, connection] { m_model->syncAccount(connection); });
    head->addWidget(sync);
    QPushButton *reconnect = accountsButton(card, prefix + QStringLiteral(".reconnect"), QStringLiteral("Reconnect"));
    reconnect->setEnabled(!m_model->connecting());
    connect(reconnect, &QPushButton::clicked, m_model, [this, connection] {
        m_model->connect(QStringLiteral("google"), connection, false);
    });
    head->addWidget(reconnect);
    QPushButton *access = accountsButton(card, prefix + QStringLiteral(".eventAccess"),
                                       connection.canManageEvents() ? Strings::App::turnOffEventAccess() : Strings::App::allowEventAccess());
    access->setEnabled(!m_model->busy() && !m_model->connecting() && (connection.canManageEvents() || m_model->calendarAppEnabled()));
    connect(access, &QPushButton::clicked, m_model, [this, connection] {
        if (connection.canManageEvents())
            m_model->turnOffEventAccess(connection);
        else
            m_model->connect(QStringLiteral("google"), connection, true);
    });
    head->addWidget(access);
    QPushButton *disconnect = accountsButton(card, prefix + QStringLiteral(".disconnect"), QStringLiteral("Disconnect"));
    disconnect->setEnabled(!m_model->busy());
    connect(disconnect, &QPushButton::clicked, this, [this, connection] {
        const QString who = connection.email.isEmpty() ? connection.providerLabel : connection.email;
        if (m_confirm(this, QStringLiteral("Disconnect ") + who + QLatin1Char('?'),
                      Strings::App::thisAccountWillBeDisconnected(),
                      QStringLiteral("Disconnect")))
            m_model->disconnect(connection);
    });
    head->addWidget(disconnect);
    layout->addLayout(head);

    if (connection.isDiscovering() || refreshing) {
        QLabel *progress = accountsLabel(card, prefix + QStringLiteral(".progress"), true);
        progress->setText(refreshing ? QStringLiteral("Syncing\u2026") : QStringLiteral("Checking calendars\u2026"));
        layout->addWidget(progress);
    }
    int calendars = 0;
    for (const CalendarSourceOut &source : m_model->sources())
        if (source.connectionID() == connection.id) {
            layout->addWidget(sourceRow(source, false));
            ++calendars;
        }
    if (calendars == 0 && !connection.isDiscovering()) {
        QLabel *none = accountsLabel(card, prefix + QStringLiteral(".empty"), true);
        none->setText(Strings::App::noCalendarsFoundForThis());
        layout->addWidget(none);
    }
    return card;
}

void AccountsSettingsForm::render()
{
    const bool signedIn = !m_model->loading() || m_model->loadError();
    m_signedOut->setVisible(m_model->loading() && !m_model->loadError());
    m_loadError->setVisible(m_model->loadError().has_value());
    m_loadError->setText(m_model->offline() ? Strings::App::offlineShowingSavedCalendars() : m_model->loadError().value_or(QString()));
    m_status->setVisible(m_model->statusMessage().has_value());
    m_status->setText(m_model->statusMessage().value_or(QString()));
    m_error->setVisible(m_model->errorMessage().has_value());
    m_error->setText(m_model->errorMessage().value_or(QString()));
    const bool connecting = m_model->connecting() == QLatin1String("google");
    m_connectGoogle->setText(connecting ? QStringLiteral("Connecting\u2026") : QStringLiteral("Connect"));
    m_connectGoogle->setEnabled(signedIn && !m_model->connecting() && m_model->features().oauth && !m_model->offline());

    clearLayout(m_accountsLayout);
    for (const ConnectionOut &connection : m_model->shownAccounts())
        m_accountsLayout->addWidget(accountCard(connection));
    if (m_copies)
        m_copies->setSources(m_model->sources(), m_model->loading(), m_model->loadError().has_value());
    clearLayout(m_linksLayout);
    for (const CalendarSourceOut &source : m_model->sources())
        if (source.kind.rawValue() == QLatin1String("ics"))
            m_linksLayout->addWidget(sourceRow(source, true));

    m_addLink->setVisible(!m_model->showingLinkEditor());
    m_addLink->setEnabled(!m_model->loading() && !m_model->offline());
    m_editor->setVisible(m_model->showingLinkEditor());
    if (m_linkName->text() != m_model->linkDraft().name)
        m_linkName->setText(m_model->linkDraft().name);
    if (m_linkURL->text() != m_model->linkDraft().url)
        m_linkURL->setText(m_model->linkDraft().url);
    m_linkName->setEnabled(!m_model->linkSubmitting());
    m_linkURL->setEnabled(!m_model->linkSubmitting());
    m_linkError->setVisible(m_model->linkDraft().error.has_value());
    m_linkError->setText(m_model->linkDraft().error.value_or(QString()));
    m_subscribe->setText(m_model->linkSubmitting() ? QStringLiteral("Subscribing\u2026") : QStringLiteral("Subscribe"));
    m_subscribe->setEnabled(!m_model->linkSubmitting() && !m_model->linkDraft().name.trimmed().isEmpty()
                            && !m_model->linkDraft().url.trimmed().isEmpty());
}

} // namespace ostrel::settings
