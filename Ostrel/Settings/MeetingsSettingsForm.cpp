/*
 * Builds the Meetings page: permission rows, reminder and call switches, automatic stopping, and a
 * collapsible troubleshooting group. The constructor creates the widgets once, and two methods
 * then redraw them in place: updatePermissions() for the permission rows, and render() for the
 * call cooldown and troubleshooting. Switches write to the settings store, and the store's change
 * signals come back to the page, so changes made elsewhere show too. Permission state is not kept
 * here; permissionSettings() takes a new snapshot from the service whenever it is needed. The
 * permission service, app state and settings window are optional, and their signals are connected
 * only when they are given.
 */
#include "Ostrel/Settings/MeetingsSettingsForm.h"

#include <QtGui/QGuiApplication>

#include "Ostrel/Design/AppDisclosureGroup.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Live/MeetingPermissionsSettings.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "Ostrel/Window/SettingsWindowModel.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;
using D = SettingsDestination;

namespace {

QString meetingsText(const char *key) { return TextLookup::localizedText(key); }

// Sets the size to 12 but keeps the weight the label already had.
QLabel *meetingsCaption(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f = Typography::font(12, QFont::Weight(f.weight()));
    label->setFont(f);
    return label;
}

// Translates the capture service's state into the one the permission rows use.
live::PermissionAccess access(capture::PermissionsService::Access a)
{
    using A = capture::PermissionsService::Access;
    // There is no default case, so a compiler that checks enum switches can point out a value
    // added later.
    switch (a) {
    case A::granted: return live::PermissionAccess::granted;
    case A::denied: return live::PermissionAccess::denied;
    case A::notDetermined: return live::PermissionAccess::notDetermined;
    case A::unknown: return live::PermissionAccess::unknown;
    }
    // Reached only by a value outside the four named ones, which is then treated as unknown.
    return live::PermissionAccess::unknown;
}

// The troubleshooting texts: the caption style in the contrast foreground.
QLabel *troubleshootingText(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    paintContrastForegroundText(label);
    return label;
}

} // namespace

// The minutes offered in the picker, where 0 stands for no delay. The list is a function static,
// so the returned reference stays valid until the program exits.
const std::vector<int> &MeetingsSettingsForm::cooldownChoices()
{
    static const std::vector<int> choices{0, 5, 10, 15};
    return choices;
}

MeetingsSettingsForm::MeetingsSettingsForm(Options options, QWidget *parent) : SettingsForm(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ostrel.settings.meetings-page"));
    // The handlers below hold this reference, so the store has to outlive the form. render() picks
    // its store by the same rule and must keep doing so, or the page would read one store and
    // write another.
    SettingsStore &store = m_options.settings ? *m_options.settings : SettingsStore::shared();

    // Comes first so that the permissions stand at the top of the page, and so that the rows exist
    // before updatePermissions() is connected to signals.
    buildPermissions();

    auto *reminders = new SettingsSection(meetingsText("Meeting reminders"), this);
    auto *group = new SettingsGroup(reminders);
    m_reminders = new SettingsSwitch(store.meetingNudgeEnabled(), group);
    m_reminders->setObjectName(QStringLiteral("ostrel.settings.meeting-reminders"));
    m_reminders->setAccessibleName(meetingsText("Notify when a meeting starts"));
    auto *remindersRow = new SettingsGroupRow(meetingsText("Notify when a meeting starts"),
                                              meetingsText("Offers to take notes when a calendar meeting is about to start."), std::nullopt, m_reminders, group);
    group->add(remindersRow);
    SettingsAnchor::mark(remindersRow, D::meetingReminders, true, 0);
    group->addDivider();
    m_calls = new SettingsSwitch(store.callDetectionEnabled(), group);
    m_calls->setObjectName(QStringLiteral("ostrel.settings.call-detection"));
    m_calls->setAccessibleName(meetingsText("Detect calls and offer to take notes"));
    auto *callsRow = new SettingsGroupRow(
        meetingsText("Detect calls and offer to take notes"),
        meetingsText("When a call app like Zoom, Teams, or Slack starts using the mic, Ostrel offers to take notes."), std::nullopt, m_calls, group);
    group->add(callsRow);
    SettingsAnchor::mark(callsRow, D::callDetection, true, 0);
    group->addDivider();
    m_cooldown = new QComboBox(group);
    m_cooldown->setObjectName(QStringLiteral("ostrel.settings.call-cooldown"));
    m_cooldown->setAccessibleName(meetingsText("Time between call reminders"));
    // Each item carries its minutes as data, and both saving and selecting go by that data, not by
    // the position or the translated text. The entry for 5 reads "5 minutes" in English and holds
    // 5. The qint64 matches the %lld in the text.
    for (int minutes : cooldownChoices())
        m_cooldown->addItem(minutes == 0 ? meetingsText("No delay") : TextLookup::format("%lld minutes", {qint64(minutes)}), minutes);
    // The caption is left empty here because its wording depends on call detection; render()
    // writes it.
    m_cooldownRow = new SettingsGroupRow(meetingsText("Time between call reminders"), QString(), std::nullopt, m_cooldown, group);
    // A picker on this desktop is named by its choice; the row's title reaches it as its label.
    m_cooldownRow->titleLabel()->setBuddy(m_cooldown);
    group->add(m_cooldownRow);
    SettingsAnchor::mark(m_cooldownRow, D::callCooldown, true, 0);
    reminders->add(group);
    add(reminders);

    auto *stopping = new SettingsSection(meetingsText("Automatic stopping"), this);
    auto *stopGroup = new SettingsGroup(stopping);
    m_autoStop = new SettingsSwitch(store.autoStopEnabled(), stopGroup);
    m_autoStop->setObjectName(QStringLiteral("ostrel.settings.auto-stop"));
    m_autoStop->setAccessibleName(meetingsText("Stop automatically when the meeting ends"));
    auto *stopRow = new SettingsGroupRow(meetingsText("Stop automatically when the meeting ends"),
                                         meetingsText("After a detected call ends, Ostrel stops and writes your notes. Choose Keep going to continue. "
                                              "Meetings started by hand stay running."),
                                         std::nullopt, m_autoStop, stopGroup);
    stopGroup->add(stopRow);
    SettingsAnchor::mark(stopRow, D::autoStop, true, 0);
    stopping->add(stopGroup);
    add(stopping);

    auto *troubleGroup = new SettingsGroup(this);
    // The disclosure group made below takes this widget as its content, so everything placed in it
    // folds away together.
    m_troubleshootingContent = new QWidget(troubleGroup);
    auto *content = new QVBoxLayout(m_troubleshootingContent);
    content->setContentsMargins(0, 12, 0, 0);
    content->setSpacing(12);
    auto *about = troubleshootingText(meetingsText("Check your microphone and call audio, or save a diagnostic report for support."), m_troubleshootingContent);
    about->setObjectName(QStringLiteral("ostrel.settings.troubleshooting-text"));
    content->addWidget(about);
    auto *actions = new SettingsActions(m_troubleshootingContent);
    m_testAudio = new SettingsButton(meetingsText("Test audio"), false, 0, actions);
    m_testAudio->setObjectName(QStringLiteral("ostrel.settings.test-audio"));
    auto *save = new SettingsButton(meetingsText("Save audio diagnostics\u2026"), false, 0, actions);
    save->setObjectName(QStringLiteral("ostrel.settings.save-audio-diagnostics"));
    actions->add(m_testAudio);
    actions->add(save);
    content->addWidget(actions);
    // Explains why Test audio is disabled; render() shows it only while the app is busy with a
    // capture.
    m_busyNote = troubleshootingText(meetingsText("Test audio is unavailable while a meeting is starting, running, or preparing notes."), m_troubleshootingContent);
    content->addWidget(m_busyNote);
    m_disclosure = new AppDisclosureGroup(meetingsText("Troubleshooting"), m_troubleshootingContent, DisclosureHoverTreatment::settings, 0,
                                          troubleGroup);
    m_disclosure->header()->setObjectName(QStringLiteral("ostrel.settings.troubleshooting"));
    troubleGroup->add(m_disclosure);
    add(troubleGroup);
    SettingsAnchor::mark(troubleGroup, D::troubleshooting, true, 12);

    connect(m_reminders, &SettingsSwitch::toggled, &store, &SettingsStore::setMeetingNudgeEnabled);
    // Drawn again at once because the cooldown picker's enabled state and caption depend on this
    // switch.
    connect(m_calls, &SettingsSwitch::toggled, this, [this, &store](bool on) {
        store.setCallDetectionEnabled(on);
        render();
    });
    connect(m_autoStop, &SettingsSwitch::toggled, &store, &SettingsStore::setAutoStopEnabled);
    // activated comes only from a choice made by the user, not from setCurrentIndex(). That lets
    // render() move the picker, or empty it, without writing anything back to the store.
    connect(m_cooldown, &QComboBox::activated, this, [this, &store](int index) {
        store.setCallNudgeCooldownMinutes(m_cooldown->itemData(index).toInt());
    });
    // Switched elsewhere (the quick-open setting rows) while the page shows: the page follows.
    connect(&store, &SettingsStore::meetingNudgeEnabledChanged, this, [this, &store] { m_reminders->setOn(store.meetingNudgeEnabled()); });
    connect(&store, &SettingsStore::callDetectionEnabledChanged, this, [this, &store] {
        m_calls->setOn(store.callDetectionEnabled());
        render();
    });
    connect(&store, &SettingsStore::callNudgeCooldownMinutesChanged, this, &MeetingsSettingsForm::render);
    connect(&store, &SettingsStore::autoStopEnabledChanged, this, [this, &store] { m_autoStop->setOn(store.autoStopEnabled()); });
    // Records the user's own opening and closing in m_expanded. Without this the next render()
    // would put the group back to its earlier state.
    connect(m_disclosure, &AppDisclosureGroup::expandedChanged, this, [this](bool expanded) { setTroubleshootingExpanded(expanded); });
    connect(m_testAudio, &QPushButton::clicked, this, [this] {
        if (m_options.testAudio)
            m_options.testAudio();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_options.saveDiagnostics)
            m_options.saveDiagnostics();
    });
    if (m_options.appState)
        connect(m_options.appState, &app::AppState::stateChanged, this, &MeetingsSettingsForm::render);
    if (m_options.permissions)
        connect(m_options.permissions, &capture::PermissionsService::changed, this, &MeetingsSettingsForm::updatePermissions);
    // Back from the desktop's settings: what was switched there shows without reopening the page.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page skips this, as showEvent() refreshes it when it appears.
        if (state == Qt::ApplicationActive && isVisible())
            refreshPermissions();
    });
    // The status icons' green and red follow the appearance.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingsSettingsForm::updatePermissions);
    // Stands after all the widgets are built, because a reveal of the troubleshooting group ends
    // in render(), which touches the picker, the disclosure group and the audio button.
    if (m_options.window) {
        connect(m_options.window, &SettingsWindowModel::revealChanged, this, &MeetingsSettingsForm::revealChanged);
        // The page opened because of a reveal.
        revealChanged();
    }
    // Needed even after a reveal was handled, since only one for the troubleshooting group would
    // have drawn the page.
    render();
}

// Builds a new snapshot of the permissions together with the actions that can change them. Without
// a service the access fields keep their default values and no request actions are set, but the
// two actions that open settings are still passed on. The request actions hold the service pointer
// rather than the form, so the service must be alive when one runs.
live::MeetingPermissionsSettings MeetingsSettingsForm::permissionSettings() const
{
    capture::PermissionsService *service = m_options.permissions;
    live::MeetingPermissionsSettings state;
    if (service) {
        state.microphone = access(service->mic());
        state.systemAudio = access(service->systemAudio());
        state.speakerNamesAllowed = service->speakerNamesAllowed();
        // The service is passed to the coroutine as a parameter, not captured by it: parameters
        // are copied into the coroutine's frame, while the captures of this temporary lambda would
        // be gone once it suspends. Nothing here waits for the task; the page redraws when the
        // service signals a change.
        state.requestMicrophone = [service] { [](capture::PermissionsService *s) -> QCoro::Task<> { co_await s->requestMicrophone(); }(service); };
        state.setUpSpeakerNames = [service] { service->requestAccessibility(); };
    }
    // Microphone and system audio share one callback, so both lead to the same sound settings.
    state.openMicrophoneSettings = m_options.openSoundSettings;
    state.openSystemAudioSettings = m_options.openSoundSettings;
    return state;
}

// Creates one set of views for each row the snapshot has now. Only titles and descriptions are set
// here; status, icon and button are left blank for updatePermissions(), which later changes the
// same widgets and adds no rows.
void MeetingsSettingsForm::buildPermissions()
{
    const live::MeetingPermissionsSettings state = permissionSettings();
    auto *section = new SettingsSection(state.title(), this);
    auto *group = new SettingsGroup(section);
    const auto rows = state.rows();
    // Matched to the rows by index, so the order has to follow that of state.rows(): microphone,
    // system audio, speaker names. A row past the end of this list is still shown, but gets no
    // destination.
    const D destinations[] = {D::microphone, D::systemAudio, D::speakerNames};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The state, with the one button that can fix it after it.
        PermissionRow views;
        auto *control = new QWidget(group);
        auto *line = new QHBoxLayout(control);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        views.status = new QWidget(control);
        auto *statusLine = new QHBoxLayout(views.status);
        statusLine->setContentsMargins(0, 0, 0, 0);
        statusLine->setSpacing(6);
        views.icon = new QLabel(views.status);
        statusLine->addWidget(views.icon);
        views.text = new QLabel(views.status);
        views.text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        statusLine->addWidget(views.text);
        line->addWidget(views.status);
        views.button = new SettingsButton(QString(), false, 0, control);
        // Keeps the row's index instead of its action. The checks cover a row that has lost its
        // button since it was drawn, and the local copy of the rows keeps the action alive while
        // it runs.
        connect(views.button, &QPushButton::clicked, this, [this, i] {
            // Read at the click: the row's action follows the newest state.
            const auto now = permissionSettings().rows();
            if (i < now.size() && now[i].button && now[i].button->action)
                now[i].button->action();
        });
        line->addWidget(views.button);
        // Dividers go between rows only: three rows get two. The one before the help text is added
        // after the loop, because it is shown and hidden with that text.
        if (i > 0)
            group->addDivider();
        views.row = new SettingsGroupRow(rows[i].title, rows[i].description, std::nullopt, control, group);
        group->add(views.row);
        if (i < std::size(destinations))
            SettingsAnchor::mark(views.row, destinations[i], true, 0);
        // The vector takes a copy, so this has to come after the last pointer in views is set.
        m_permissionRows.push_back(views);
    }
    m_helpDivider = group->addDivider();
    // In the group's padded content stack, so the text keeps inside the rounded group.
    m_helpContent = group->addContent();
    auto *help = meetingsCaption(live::MeetingPermissionsSettings::accessibilityHelp(), m_helpContent);
    help->setObjectName(QStringLiteral("ostrel.settings.speaker-names-help"));
    m_helpContent->layout()->addWidget(help);
    section->add(group);
    m_permissionsNote = meetingsCaption(QString(), section);
    m_permissionsNote->setObjectName(QStringLiteral("ostrel.settings.permissions-note"));
    section->add(m_permissionsNote);
    add(section);
    // Has to be last, since it also writes to the help divider, the help text and the note made
    // just above.
    updatePermissions();
}

// Brings the permission rows up to date with a new snapshot. It runs on a service change and also
// on an appearance change, because the icon tints are resolved to fixed colours here.
void MeetingsSettingsForm::updatePermissions()
{
    // Changed in place: rows made again would show for a frame before their first layout.
    const live::MeetingPermissionsSettings state = permissionSettings();
    const auto rows = state.rows();
    const Appearance appearance = Environment::appearance(this);
    // Bounded by both counts, so a snapshot with more or fewer rows than were built cannot index
    // past either list.
    for (std::size_t i = 0; i < rows.size() && i < m_permissionRows.size(); ++i) {
        const auto &r = rows[i];
        const PermissionRow &views = m_permissionRows[i];
        // The object name follows the state as well, so a lookup by name finds the status only
        // under its present identifier.
        views.status->setObjectName(r.statusIdentifier);
        views.status->setAccessibleName(r.status);
        const bool hasIcon = r.icon != live::PermissionRowSpec::Icon::none;
        if (hasIcon) {
            const bool check = r.icon == live::PermissionRowSpec::Icon::check;
            const QColor tint = (check ? ColorTokens::readableSystemGreen() : ColorTokens::readableSystemRed()).resolve(appearance);
            // The name is set first because the next line reads it back to choose the picture.
            views.icon->setObjectName(check ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.circle"));
            views.icon->setPixmap(Icons::pixmap(views.icon->objectName(), 11, tint, false, devicePixelRatioF()));
        } else {
            // The old pixmap stays but is hidden below; clearing the name keeps a lookup from
            // finding the icon under its former state.
            views.icon->setObjectName(QString());
        }
        views.icon->setVisible(hasIcon);
        views.text->setText(r.status);
        if (r.button) {
            views.button->setText(r.button->title);
            views.button->setObjectName(r.button->identifier);
            views.button->setAccessibleName(r.button->accessibilityLabel);
        } else {
            // The old title may stay on the hidden button; only the name is cleared, for the same
            // reason as with the icon.
            views.button->setObjectName(QString());
        }
        views.button->setVisible(r.button.has_value());
    }
    // The divider and the help text change together, so no stray line is left at the bottom of the
    // group.
    m_helpDivider->setVisible(state.showsAccessibilityHelp());
    m_helpContent->setVisible(state.showsAccessibilityHelp());
    const auto note = state.note();
    m_permissionsNote->setText(note.value_or(QString()));
    m_permissionsNote->setVisible(note.has_value());
}

// Reads m_options.window without a check, so it may only be called when there is a window; the
// constructor connects and calls it under that condition.
void MeetingsSettingsForm::revealChanged()
{
    const auto &reveal = m_options.window->reveal();
    // Each reveal is acted on once, by its id. If a reveal opened the group and the user then
    // closed it, another signal carrying the same id does not open it again.
    if (!reveal || reveal->id == m_seenReveal)
        return;
    m_seenReveal = reveal->id;
    // A reveal opens the group; it never closes it.
    if (reveal->destination == D::troubleshooting)
        setTroubleshootingExpanded(true);
}

// The one place that changes m_expanded, for reveals and for clicks on the header; render() then
// passes it to the disclosure group.
void MeetingsSettingsForm::setTroubleshootingExpanded(bool expanded)
{
    m_expanded = expanded;
    render();
}

void MeetingsSettingsForm::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    refreshPermissions();
}

// Asks the service to look again at the microphone and speaker names; system audio is not asked
// about here. The rows are not redrawn directly but through the service's changed signal.
void MeetingsSettingsForm::refreshPermissions()
{
    if (!m_options.permissions)
        return;
    m_options.permissions->refreshMicrophoneStatus();
    m_options.permissions->refreshSpeakerNames();
}

// Draws what depends on call detection, the stored cooldown, the expanded state and the app's
// capture state. The three switches are not touched here; the store's signals set them.
void MeetingsSettingsForm::render()
{
    SettingsStore &store = m_options.settings ? *m_options.settings : SettingsStore::shared();
    const bool calls = store.callDetectionEnabled();
    m_cooldown->setEnabled(calls);
    // The row may have no caption label, so it is checked before the text is set.
    if (QLabel *caption = m_cooldownRow->captionLabel())
        caption->setText(calls ? meetingsText("Wait this long before offering to take notes in another call. Ostrel only asks once per call.")
                               : meetingsText("Turn on call detection to change the time between reminders."));
    // A stored value outside the choices stays stored; the picker shows none of them.
    const int index = m_cooldown->findData(int(store.callNudgeCooldownMinutes()));
    // findData() gives -1 when nothing matches, and that index clears the selection. A stored 10
    // selects index 2; a stored 7 gives -1 and an empty picker.
    m_cooldown->setCurrentIndex(index);
    m_disclosure->setExpanded(m_expanded);
    // Without an app state the page counts as not busy, so Test audio stays enabled and the note
    // hidden.
    const bool busy = m_options.appState && m_options.appState->isCaptureBusy();
    m_testAudio->setEnabled(!busy);
    m_busyNote->setVisible(busy);
}

} // namespace ostrel

#include "moc_MeetingsSettingsForm.cpp"
