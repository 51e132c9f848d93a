/*
 * Builds the General page once, in the constructor, and wires each switch to the place its value
 * is kept. The update and analytics switches write to the defaults as soon as they are toggled and
 * then tell the running service. Start at login takes a longer path: the request goes to the login
 * item, its answer lands in m_launchAtLogin and m_startupFailure, and renderLoginItem() draws
 * both. Showing the page or activating its window reads the login item again, so the switch
 * follows changes made outside the app.
 */
#include "Ostrel/Settings/GeneralSettingsForm.h"

#include "Ostrel/Notifications/NotificationAccessSettings.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Platform/Autostart/LoginItem.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "Ostrel/Design/Typography.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace ostrel {

using Strings::TextLookup;
using D = SettingsDestination;

namespace {

// Returns the finished row so the caller can mark it as a settings destination. A null description
// gives a row without a caption, as the automatic checks row does.
SettingsGroupRow *switchRow(SettingsGroup *group, const char *title, const char *description, SettingsSwitch *control)
{
    // One lookup serves both the visible title and the accessible name, so the two cannot drift
    // apart.
    const QString text = TextLookup::localizedText(title);
    control->setAccessibleName(text);
    auto *row = new SettingsGroupRow(text, description ? std::optional<QString>(TextLookup::localizedText(description)) : std::nullopt,
                                     std::nullopt, control, group);
    group->add(row);
    return row;
}

// Starts without text or a colour of its own; the constructor and renderLoginItem() fill it in and
// decide when it shows.
QLabel *caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    return label;
}

} // namespace

GeneralSettingsForm::GeneralSettingsForm(Options options, QWidget *parent) : SettingsForm(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ostrel.settings.general"));
    // The toggle handlers below capture this reference, so the store behind it has to outlive the
    // form.
    UserDefaults &defaults = m_options.defaults ? *m_options.defaults : UserDefaults::standard();

    auto *onThisMac = new SettingsSection(TextLookup::localizedText("On this computer"), this);
    auto *group = new SettingsGroup(onThisMac);
    // Off is only a starting value; renderLoginItem() at the end of the constructor sets the real
    // one.
    m_startup = new SettingsSwitch(false, group);
    m_startup->setObjectName(QStringLiteral("ostrel.settings.startup"));
    SettingsAnchor::mark(switchRow(group, "Start Ostrel at login",
                                   "Quick capture (Ctrl+Alt+Space) and meeting detection only work while Ostrel is running.", m_startup),
                         D::startup, true, 0);
    connect(m_startup, &SettingsSwitch::toggled, this, &GeneralSettingsForm::setStartAtLogin);
    group->addDivider();
    auto *manage = new SettingsButton(TextLookup::localizedText("Manage\u2026"), false, 0, group);
    manage->setObjectName(QStringLiteral("ostrel.settings.notifications.manage"));
    auto *notifications = new SettingsGroupRow(TextLookup::localizedText("Notifications"), std::nullopt, std::nullopt, manage, group);
    group->add(notifications);
    SettingsAnchor::mark(notifications, D::notifications, true, 0);
    // With no callback set, the check stops early and counts as not opened, so the note shows. A
    // later press that does open the settings hides the note again.
    connect(manage, &QPushButton::clicked, this, [this] {
        const bool opened = m_options.openNotificationSettings && m_options.openNotificationSettings();
        // No common notification settings address exists on this desktop: say which server shows them.
        m_notificationsNote->setVisible(!opened);
    });
    onThisMac->add(group);
    if (m_options.notifications) {
        auto *access = new NotificationAccessSettings(*m_options.notifications, onThisMac);
        access->setObjectName(QStringLiteral("ostrel.settings.notifications.access"));
        onThisMac->add(access);
    }
    m_notificationsNote = caption(onThisMac);
    m_notificationsNote->setObjectName(QStringLiteral("ostrel.settings.notifications.note"));
    m_notificationsNote->setText(TextLookup::localizedText("Notifications are shown by your desktop's notification server; change them in your desktop's settings."));
    m_notificationsNote->hide();
    onThisMac->add(m_notificationsNote);
    m_failure = caption(onThisMac);
    m_failure->setObjectName(QStringLiteral("ostrel.settings.startup.failure"));
    m_failure->hide();
    onThisMac->add(m_failure);
    add(onThisMac);

    if (m_options.updaterConfigured) {
        auto *updates = new SettingsSection(TextLookup::localizedText("Updates"), this);
        auto *updateGroup = new SettingsGroup(updates);
        // A key that was never stored counts as on, for checks and downloads alike.
        auto *checks = new SettingsSwitch(defaults.boolValue(QString::fromLatin1(kAutomaticChecksKey)).value_or(true), updateGroup);
        checks->setObjectName(QStringLiteral("ostrel.settings.automatic-checks"));
        SettingsAnchor::mark(switchRow(updateGroup, "Automatically check for updates", nullptr, checks), D::automaticChecks, true, 0);
        updateGroup->addDivider();
        auto *downloads = new SettingsSwitch(defaults.boolValue(QString::fromLatin1(kAutomaticDownloadsKey)).value_or(true), updateGroup);
        downloads->setObjectName(QStringLiteral("ostrel.settings.automatic-downloads"));
        // Downloads depend on checks. Turning checks off only disables this switch; its stored
        // value stays, so with checks off and downloads on it shows on but cannot be pressed until
        // checks return.
        downloads->setEnabled(checks->isOn());
        SettingsAnchor::mark(switchRow(updateGroup, "Automatically download and install updates",
                                       "Updates install when Ostrel quits. Use the blue rail icon to install and relaunch sooner.", downloads),
                             D::automaticDownloads, true, 0);
        // The value is stored before the callback runs, so an updater that reads the key in
        // response finds the new setting.
        connect(checks, &SettingsSwitch::toggled, this, [this, &defaults, downloads](bool on) {
            defaults.set(QString::fromLatin1(kAutomaticChecksKey), on);
            downloads->setEnabled(on);
            if (m_options.automaticChecksChanged)
                m_options.automaticChecksChanged(on);
        });
        connect(downloads, &SettingsSwitch::toggled, this, [this, &defaults](bool on) {
            defaults.set(QString::fromLatin1(kAutomaticDownloadsKey), on);
            if (m_options.automaticDownloadsChanged)
                m_options.automaticDownloadsChanged(on);
        });
        updates->add(updateGroup);
        add(updates);
    }

    auto *privacy = new SettingsSection(TextLookup::localizedText("Privacy"), this);
    auto *privacyGroup = new SettingsGroup(privacy);
    // The stored key is an opt-out, so it is inverted for the switch. Nothing stored reads as
    // opted out: value_or(true) gives true, and the switch starts off. A stored false shows it on.
    m_analytics = new SettingsSwitch(!defaults.boolValue(QStringLiteral("productTelemetryOptOut")).value_or(true), privacyGroup);
    m_analytics->setObjectName(QStringLiteral("ostrel.settings.telemetry"));
    SettingsAnchor::mark(switchRow(privacyGroup, "Usage analytics and crash reports",
                                   "Share app usage and crash reports from this device to help improve Ostrel. Notes, meeting content and audio are excluded.",
                                   m_analytics),
                         D::analytics, true, 0);
    // Inverted again on the way back: switching on stores false under the opt-out key and enables
    // telemetry at once.
    connect(m_analytics, &SettingsSwitch::toggled, this, [&defaults](bool on) {
        defaults.set(QStringLiteral("productTelemetryOptOut"), !on);
        ProductTelemetry::setEnabled(on);
    });
    privacy->add(privacyGroup);
    add(privacy);

    if (m_options.loginItem)
        m_launchAtLogin = m_options.loginItem->status() == LoginItemRegistration::Status::enabled;
    // The failure's red is resolved for each appearance.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &GeneralSettingsForm::renderLoginItem);
    // Has to come after the switch and the failure label exist, since it writes to both.
    renderLoginItem();
}

// Takes what the login item reports after the attempt, not what was asked for, as the new state.
// If true was requested and false comes back, the failure text is set and the switch is drawn off
// again. A request that succeeds clears an earlier failure.
void GeneralSettingsForm::setStartAtLogin(bool requested)
{
    if (!m_options.loginItem)
        return;
    m_launchAtLogin = m_options.loginItem->setEnabled(requested);
    // This desktop has no approval step for autostart entries.
    m_startupFailure = m_launchAtLogin == requested
                           ? std::nullopt
                           : std::optional<QString>(TextLookup::localizedText(
                                 "Couldn\u2019t change startup settings. Add or remove Ostrel in your desktop's startup applications."));
    renderLoginItem();
}

// Reads the login item's present state and redraws. clearFailure decides whether a message from an
// earlier attempt survives: showing the page keeps it, while coming back to the window drops it,
// since the user may have settled the matter in the desktop's settings.
void GeneralSettingsForm::refreshLoginItem(bool clearFailure)
{
    if (!m_options.loginItem)
        return;
    m_options.loginItem->refresh();
    // Any status other than enabled shows as off.
    m_launchAtLogin = m_options.loginItem->status() == LoginItemRegistration::Status::enabled;
    if (clearFailure)
        m_startupFailure.reset();
    renderLoginItem();
}

// Draws the switch and the failure label from the two members and changes neither, so it can run
// at any time, also when only the appearance changed.
void GeneralSettingsForm::renderLoginItem()
{
    m_startup->setOn(m_launchAtLogin);
    m_failure->setVisible(bool(m_startupFailure));
    m_failure->setText(m_startupFailure.value_or(QString()));
    // The red is a fixed colour once resolved, so it is put into the palette anew on each call.
    QPalette p = m_failure->palette();
    p.setColor(QPalette::WindowText, SystemAppearance::readableColor(Environment::appearance(this), DynamicColor::system(SystemColor::red)));
    m_failure->setPalette(p);
}

// Keeps a failure message that was set before the page was hidden.
void GeneralSettingsForm::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    refreshLoginItem(false);
}

void GeneralSettingsForm::changeEvent(QEvent *event)
{
    // ActivationChange arrives both when the window gains and when it loses activation; the
    // isActiveWindow() test lets only the gain through.
    SettingsForm::changeEvent(event);
    // Back from the desktop's settings: show what the user chose there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshLoginItem(true);
}

} // namespace ostrel

#include "moc_GeneralSettingsForm.cpp"
