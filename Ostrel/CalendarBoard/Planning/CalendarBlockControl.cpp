/*
 * Shows the calendar block of one work session and turns the user's choices about it into intents
 * for the owner's callback. Opening the control raises a generation counter and starts a load of
 * the calendars and the old deadline mirrors; once both answers are in, refresh() puts an editor
 * in the entry button's place. The editor keeps its choices in a state object without widgets, and
 * Save, Remove and Stop syncing all end in commit(), which collapses the control on success and
 * keeps it as it was on an exception. refresh() is the one place that derives the visible rows
 * from the members, so a change of state has to be followed by a call to it. A load's answer
 * counts only while its generation and account scope are still the current ones.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarBlockControl.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace ostrel::calendar {

namespace {

// The fixed title of the intents that turn a block off. The editor state works with
// Strings::App::busy() instead and compares titles against that text, so the two constants are not
// interchangeable.
const QString kBusy = QStringLiteral("Busy");

// Plain text is forced because calendar names from the server pass through here too: QLabel would
// otherwise guess the format and could render a name containing tags as markup.
QLabel *captionText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    followContrastForeground(label);
    return label;
}

QFont bodyFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
}

// Sets the common starting look. What varies is changed on the returned button later, as refresh()
// does with the entry button's title, busy and presented state.
DetailActionButton *actionButton(const QString &icon, const QString &title, HeaderActionStyle style, QWidget *parent)
{
    auto *button = new DetailActionButton(icon, title, parent);
    button->setTitle(title);
    button->setTone(ActionTone::neutral);
    button->setStyle(style);
    button->setBusy(false);
    button->setPresented(false);
    button->setExpands(false);
    button->setIconPointSize(13.5);
    button->setIconOpacity(1);
    button->setIconGradient(false);
    button->setTitleInset(9);
    return button;
}

// A notice's button: plain, in the subtle solid look at the quiet-state size, with its symbol.
DetailActionButton *noticeButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = actionButton(symbol, title, HeaderActionStyle::subtleSolid, parent);
    button->setFont(bodyFont());
    Environment::set(button, Environment::quietStateAction, true);
    return button;
}

// The fallback for an absent openSettings, in the editor as well as in the control. It only posts
// a notification; opening the settings is left to whoever observes it.
void postOpenConnections()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.openConnections"));
}

} // namespace

// Rules ------------------------------------------------------------------------------------------

std::vector<CalendarSourceOut> CalendarBlockRules::eligibleSources(const std::vector<CalendarSourceOut> &sources)
{
    // All conditions must hold together, and an absent eventAccess counts as no right to create. A
    // Google calendar that is enabled and has canCreate is still left out when it is marked
    // writable. The order of the input is kept.
    std::vector<CalendarSourceOut> eligible;
    for (const CalendarSourceOut &source : sources)
        if (source.kind == CalendarKind::google && source.enabled && !source.writable && source.eventAccess && source.eventAccess->canCreate)
            eligible.push_back(source);
    return eligible;
}

// A session without a block is not out of sync. Both states take the editor and the entry button
// away in refresh(), but only "conflict" brings the notice and the Stop syncing button.
bool CalendarBlockRules::blockIsOutOfSync(const WorkSessionOut &session)
{
    return session.calendarBlock
           && (session.calendarBlock->state == QLatin1String("conflict") || session.calendarBlock->state == QLatin1String("detached"));
}

// No value means that the status row is hidden; a deleted block is treated like one that never
// existed.
std::optional<QString> CalendarBlockRules::statusText(const WorkSessionOut &session)
{
    if (!session.calendarBlock || session.calendarBlock->state == QLatin1String("deleted"))
        return std::nullopt;
    return Strings::App::calendarBlockStatusTitle(session.calendarBlock->state);
}

// The reason is looked at only in the "paused" state. There "legacy_mirror_pending" gets the text
// about the deadline mirror, and any other reason, or none, gets the general one.
std::optional<QString> CalendarBlockRules::pauseNotice(const WorkSessionOut &session)
{
    if (!session.calendarBlock || session.calendarBlock->state != QLatin1String("paused"))
        return std::nullopt;
    if (session.calendarBlock->reason == QLatin1String("legacy_mirror_pending"))
        return Strings::App::aDeadlineMirrorStillNeeds();
    return Strings::App::yourChangeIsSavedIt();
}

// Having a block is not enough: one that exists with enabled off gives false, which leaves the
// calendar picker open and the Remove button out.
bool CalendarBlockRules::blockEnabled(const WorkSessionOut &session)
{
    return session.calendarBlock && session.calendarBlock->enabled;
}

// keepExternal is what sets this apart from removalIntent(): both turn the block off, but this one
// asks for the external event to be kept. No sourceID is set, so it stays at the intent's default.
WorkCalendarBlockIntent CalendarBlockRules::stopSyncingIntent()
{
    WorkCalendarBlockIntent intent;
    intent.enabled = false;
    intent.title = kBusy;
    intent.availability = QStringLiteral("busy");
    intent.visibility = QStringLiteral("private");
    intent.upgradeLegacy = false;
    intent.keepExternal = true;
    return intent;
}

// Editor state -----------------------------------------------------------------------------------

void CalendarBlockEditorState::loadFromBlock(const WorkSessionOut &session)
{
    if (session.calendarBlock) {
        sourceID = session.calendarBlock->sourceID;
        availability = session.calendarBlock->availability;
        visibility = session.calendarBlock->visibility;
        exportedTitle = session.calendarBlock->title;
    } else {
        // 0 is the id of the picker's "choose a calendar" item, so a session without a block
        // starts with no calendar chosen and canSave() finds no match for it.
        sourceID = 0;
        availability = QStringLiteral("busy");
        visibility = QStringLiteral("private");
        exportedTitle = Strings::App::busy();
    }
    // Whether the task title is in use is not stored but derived: a block titled "Draft report"
    // opens with the box ticked, one with the busy text opens unticked. The stored title is kept
    // as it is, even if the task has been renamed since.
    useTaskTitle = exportedTitle != Strings::App::busy();
}

// Ticking takes the task's present title, not the one the block had. With a block titled "Draft"
// and a task now called "Final", unticking and ticking again changes the exported title from
// "Draft" to "Final".
void CalendarBlockEditorState::setUseTaskTitle(bool on, const QString &taskTitle)
{
    useTaskTitle = on;
    exportedTitle = on ? taskTitle : Strings::App::busy();
}

// Saving needs permission to enable, a chosen calendar that is among the eligible ones, and
// consent to the switch if old mirrors exist. With calendars 3 and 7, sourceID 7 and one mirror,
// it stays false until upgrade is ticked; with sourceID 9 it is false whatever the box says.
bool CalendarBlockEditorState::canSave(bool canEnable, const std::vector<CalendarSourceOut> &sources, const LegacyMirrorPreview &preview) const
{
    if (!canEnable)
        return false;
    const bool known = std::any_of(sources.begin(), sources.end(), [this](const CalendarSourceOut &s) { return s.id == sourceID; });
    return known && (preview.mirrors.empty() || upgrade);
}

// Copies the choices without checking them, so canSave() has to be asked first, as
// CalendarBlockEditor::save() does.
WorkCalendarBlockIntent CalendarBlockEditorState::saveIntent() const
{
    WorkCalendarBlockIntent intent;
    intent.enabled = true;
    intent.sourceID = sourceID;
    intent.title = exportedTitle;
    intent.availability = availability;
    intent.visibility = visibility;
    intent.upgradeLegacy = upgrade;
    intent.keepExternal = false;
    return intent;
}

// Static on purpose: choices made in the open editor but not saved have no part in a removal.
// upgradeLegacy and keepExternal stay at the intent's defaults.
WorkCalendarBlockIntent CalendarBlockEditorState::removalIntent()
{
    WorkCalendarBlockIntent intent;
    intent.enabled = false;
    intent.title = kBusy;
    intent.availability = QStringLiteral("busy");
    intent.visibility = QStringLiteral("private");
    return intent;
}

// The account's email tells apart calendars that have the same name in different accounts.
QString CalendarBlockEditorState::sourceLabel(const CalendarSourceOut &source)
{
    return source.name + QStringLiteral(" \u00B7 ") + (source.connection ? source.connection->email : QString());
}

// Editor -----------------------------------------------------------------------------------------

CalendarBlockEditor::CalendarBlockEditor(Inputs inputs, QWidget *parent) : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("calendar.block.editor"));
    // No stop of its own: a screen reader would hear an unnamed container; Escape reaches it
    // from its controls.
    setFocusPolicy(Qt::NoFocus);
    // Filled in here so that the settings button can call it unchecked; calling an empty
    // std::function throws.
    if (!m_in.openSettings)
        m_in.openSettings = postOpenConnections;
    // The state comes before the widgets, because each of them takes its first value from it.
    m_state.loadFromBlock(m_in.session);
    const bool blockEnabled = CalendarBlockRules::blockEnabled(m_in.session);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *form = new QVBoxLayout;
    form->setSpacing(12);
    // Without an eligible calendar the pickers, the title and the Save button are never made,
    // which is why refresh() tests m_title and m_save. Cancel, and Remove for an enabled block,
    // are still offered.
    if (!m_in.sources.empty()) {
        auto *rows = new QFormLayout;
        m_calendar = new QComboBox(this);
        m_calendar->setObjectName(QStringLiteral("calendar.block.calendar"));
        m_calendar->setFont(bodyFont());
        m_calendar->addItem(Strings::App::chooseACalendar(), QVariant::fromValue<qint64>(0));
        for (const CalendarSourceOut &source : m_in.sources)
            m_calendar->addItem(CalendarBlockEditorState::sourceLabel(source), QVariant::fromValue<qint64>(source.id));
        // A calendar that is no longer eligible shows as none chosen; saving then stays off.
        m_calendar->setCurrentIndex(std::max(0, m_calendar->findData(QVariant::fromValue<qint64>(m_state.sourceID))));
        // An enabled block keeps its calendar: the picker is locked, and the caption below it
        // tells the user to remove the current block first.
        m_calendar->setEnabled(!blockEnabled);
        // Connected after the first index is set, so that filling the picker does not write back
        // into the state. If the stored calendar is 9 and the list has 3 and 7, findData() gives
        // -1, the picker shows item 0, and m_state.sourceID remains 9 until the user picks;
        // canSave() refuses 9 because it is not in the list.
        connect(m_calendar, &QComboBox::currentIndexChanged, this, [this] {
            m_state.sourceID = m_calendar->currentData().toLongLong();
            refresh();
        });
        DesignAccessibility::readPickerByName(m_calendar, Strings::App::googleCalendar());
        rows->addRow(Strings::App::googleCalendar(), m_calendar);
        form->addLayout(rows);
        if (blockEnabled)
            form->addWidget(captionText(Strings::App::removeTheCurrentGoogleBlock(), this));
        auto *more = new QFormLayout;
        // Two lines at most, the rest cut with an ellipsis rather than clipped mid-line.
        m_title = new LineLimitedLabel(m_state.exportedTitle, 2, this);
        m_title->setObjectName(QStringLiteral("calendar.block.title"));
        m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_title->setFont(bodyFont());
        more->addRow(Strings::App::calendarTitle(), m_title);
        m_useTaskTitle = new QCheckBox(Strings::App::useTaskTitle(), this);
        m_useTaskTitle->setObjectName(QStringLiteral("calendar.block.use-task-title"));
        m_useTaskTitle->setFont(bodyFont());
        m_useTaskTitle->setChecked(m_state.useTaskTitle);
        // Also connected after the box got its first value: a toggle during construction would
        // replace the stored title with the task's current one.
        connect(m_useTaskTitle, &QCheckBox::toggled, this, [this](bool on) {
            m_state.setUseTaskTitle(on, m_in.taskTitle);
            refresh();
        });
        more->addRow(QString(), m_useTaskTitle);
        auto *showAs = new QComboBox(this);
        showAs->setObjectName(QStringLiteral("calendar.block.show-as"));
        showAs->setFont(bodyFont());
        showAs->addItem(Strings::App::busy(), QStringLiteral("busy"));
        showAs->addItem(Strings::App::free(), QStringLiteral("free"));
        // findData() answers -1 for a value that is not listed, and index -1 would leave the box
        // blank; max() falls back to the first item.
        showAs->setCurrentIndex(std::max(0, showAs->findData(m_state.availability)));
        // No refresh() here or for the visibility: neither the shown title nor canSave() depends
        // on these two values.
        connect(showAs, &QComboBox::currentIndexChanged, this, [this, showAs] { m_state.availability = showAs->currentData().toString(); });
        DesignAccessibility::readPickerByName(showAs, Strings::App::showAs());
        more->addRow(Strings::App::showAs(), showAs);
        auto *visibility = new QComboBox(this);
        visibility->setObjectName(QStringLiteral("calendar.block.visibility"));
        visibility->setFont(bodyFont());
        visibility->addItem(Strings::App::privateText(), QStringLiteral("private"));
        visibility->addItem(Strings::App::calendarDefault(), QStringLiteral("default"));
        visibility->setCurrentIndex(std::max(0, visibility->findData(m_state.visibility)));
        connect(visibility, &QComboBox::currentIndexChanged, this, [this, visibility] { m_state.visibility = visibility->currentData().toString(); });
        DesignAccessibility::readPickerByName(visibility, Strings::App::visibility());
        more->addRow(Strings::App::visibility(), visibility);
        form->addLayout(more);
        form->addWidget(captionText(Strings::App::onlyThisTitleAndPlanned(), this));
        // The switch box exists only when there are mirrors to switch from. canSave() waits for it
        // in just that case, so Save is never blocked by a box the user cannot see.
        if (!m_in.preview.mirrors.empty()) {
            auto *divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            form->addWidget(divider);
            form->addWidget(captionText(Strings::App::switchFromDeadlineMirrors(), this));
            for (const LegacyMirrorPreviewItem &mirror : m_in.preview.mirrors)
                form->addWidget(captionText(mirror.calendarName, this));
            form->addWidget(captionText(Strings::App::removeUnchangedDeadlineMirrorsFor(), this));
            m_upgrade = new QCheckBox(Strings::App::switchThisTaskToSession(), this);
            m_upgrade->setObjectName(QStringLiteral("calendar.block.upgrade"));
            m_upgrade->setFont(bodyFont());
            connect(m_upgrade, &QCheckBox::toggled, this, [this](bool on) {
                m_state.upgrade = on;
                refresh();
            });
            form->addWidget(m_upgrade);
        }
    } else {
        form->addWidget(captionText(Strings::App::noEligibleGoogleCalendarsCheck(), this));
        auto *settings = noticeButton(Strings::App::openCalendarSettings(), QStringLiteral("link"), this);
        settings->setObjectName(QStringLiteral("calendar.block.open-settings"));
        connect(settings, &QAbstractButton::clicked, this, [this] { m_in.openSettings(); });
        form->addWidget(settings, 0, Qt::AlignLeft);
    }
    stack->addLayout(form);

    auto *actions = new QHBoxLayout;
    auto *cancel = actionButton(QStringLiteral("xmark"), Strings::Common::cancel(), HeaderActionStyle::subtleSolid, this);
    cancel->setObjectName(QStringLiteral("calendar.block.cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_in.onCancel)
            m_in.onCancel();
    });
    actions->addWidget(cancel);
    actions->addSpacing(8);
    actions->addStretch(1);
    if (!m_in.sources.empty()) {
        m_save = actionButton(QStringLiteral("calendar"), Strings::Common::save(), HeaderActionStyle::appPrimary, this);
        m_save->setObjectName(QStringLiteral("calendar.block.save"));
        connect(m_save, &QAbstractButton::clicked, this, &CalendarBlockEditor::save);
        actions->addWidget(m_save);
    }
    stack->addLayout(actions);

    // Removal stands apart from Save and its conditions: it is offered for an enabled block even
    // if enabling is not allowed or no calendar is eligible.
    if (blockEnabled) {
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        stack->addWidget(divider);
        auto *remove = actionButton(QStringLiteral("calendar"), Strings::App::removeGoogleBlock(), HeaderActionStyle::subtleSolid, this);
        remove->setObjectName(QStringLiteral("calendar.block.remove"));
        connect(remove, &QAbstractButton::clicked, this, &CalendarBlockEditor::removeBlock);
        stack->addWidget(remove, 0, Qt::AlignLeft);
        stack->addWidget(captionText(Strings::App::thisPlannedTimeStaysIn(), this));
    }
    // Gives Save its first enabled state; the handlers above run only on later changes.
    refresh();
}

bool CalendarBlockEditor::canSave() const
{
    return m_state.canSave(m_in.canEnable, m_in.sources, m_in.preview);
}

// Permission can change while the editor is open. Only the Save button follows; the choices made
// so far stay.
void CalendarBlockEditor::setCanEnable(bool canEnable)
{
    m_in.canEnable = canEnable;
    refresh();
}

// Checks again although the button is disabled when saving is not possible, so that a call by
// another route sends no incomplete intent.
void CalendarBlockEditor::save()
{
    if (!canSave() || !m_in.onSave)
        return;
    // The control's callback may close this editor during the call. It hides the editor and uses
    // deleteLater(), so the click handler still returns into a living object.
    m_in.onSave(m_state.saveIntent());
}

void CalendarBlockEditor::removeBlock()
{
    if (m_in.onSave)
        m_in.onSave(CalendarBlockEditorState::removalIntent());
}

// Updates just what depends on the state, the title and Save. The pickers and boxes already show
// what the user set, and writing to them here would fire their signals again.
void CalendarBlockEditor::refresh()
{
    if (m_title)
        m_title->setText(m_state.exportedTitle);
    if (m_save)
        m_save->setActionEnabled(canSave());
}

bool CalendarBlockEditor::event(QEvent *event)
{
    // Escape is the editor's own: a shortcut of what holds it (a drawer's close) must not take it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
            // triggering a shortcut; keyPressEvent() then handles it. Escape with a modifier is
            // not claimed.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The editor takes no focus itself, so the key arrives from a child that left it unhandled. It is
// accepted even without an onCancel, so that it stops here and does not climb to the control,
// which has its own Escape handling.
void CalendarBlockEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_in.onCancel)
            m_in.onCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The action is moved into the click handler and lives as long as the connection; an empty one
// makes the click do nothing.
CalendarConnectButton::CalendarConnectButton(const QString &title, std::function<void()> action, QWidget *parent)
    : QuietActionButton(title, std::nullopt, ActionTone::neutral, parent)
{
    setBusy(false);
    setActionEnabled(true);
    setToolTip(Strings::App::openCalendarSettings());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

// Control ----------------------------------------------------------------------------------------

CalendarBlockControl::CalendarBlockControl(WorkSessionOut session, QString taskTitle,
                                           std::function<void(const WorkCalendarBlockIntent &)> onCommit, Services services,
                                           QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_taskTitle(std::move(taskTitle)), m_onCommit(std::move(onCommit)),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendar.block"));
    // The control can hold the keyboard itself: refresh() falls back to it when a closing editor
    // has nowhere else to return the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Every absent service gets its default here, so load() and animate() can call them without a
    // test. The coroutine lambdas capture nothing and take their arguments by value: a coroutine's
    // captures belong to the lambda object, while its parameters are kept in its own frame.
    if (!m_services.sources)
        m_services.sources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return co_await ServerClient().listCalendarSources(); };
    if (!m_services.preview)
        m_services.preview = [](QString id, CancellationToken cancel) -> QCoro::Task<LegacyMirrorPreview> {
            co_return co_await WorkCalendarBlockingPolicy::preview(std::move(id), std::move(cancel));
        };
    if (!m_services.accountScope)
        m_services.accountScope = [] { return OpHub::currentAccountScope(); };
    // Asked at each change of expansion, so a new setting takes effect without rebuilding the
    // control.
    if (!m_services.reduceMotion)
        m_services.reduceMotion = [] { return AppearanceMonitor::shared().current().reduceMotion; };
    if (!m_services.openSettings)
        m_services.openSettings = postOpenConnections;

    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(10);
    m_stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The rows are made once, in their display order, and afterwards only shown, hidden or
    // retitled by refresh(). The editor is the exception: it is inserted right after m_entry, so
    // moving that button moves the editor as well.
    m_status = captionText(QString(), this);
    m_status->setObjectName(QStringLiteral("calendar.block.status"));
    m_stack->addWidget(m_status);
    m_conflict = captionText(Strings::App::yourGoogleChangesAreKept(), this);
    m_conflict->setObjectName(QStringLiteral("calendar.block.conflict"));
    m_stack->addWidget(m_conflict);
    m_stop = noticeButton(Strings::App::stopSyncing(), QStringLiteral("link"), this);
    m_stop->setObjectName(QStringLiteral("calendar.block.stop-syncing"));
    connect(m_stop, &QAbstractButton::clicked, this, &CalendarBlockControl::stopSyncing);
    m_stack->addWidget(m_stop, 0, Qt::AlignLeft);
    m_entry = actionButton(QStringLiteral("calendar"), Strings::App::blockInCalendar(), HeaderActionStyle::subtleSolid, this);
    m_entry->setObjectName(QStringLiteral("calendar.block.entry"));
    connect(m_entry, &QAbstractButton::clicked, this, &CalendarBlockControl::expand);
    m_stack->addWidget(m_entry, 0, Qt::AlignLeft);
    m_loadFailure = captionText(Strings::App::couldntCheckCalendarAccessTry(), this);
    m_loadFailure->setObjectName(QStringLiteral("calendar.block.load-failed"));
    m_stack->addWidget(m_loadFailure);
    m_retry = noticeButton(Strings::App::tryAgain(), QStringLiteral("arrow.clockwise"), this);
    m_retry->setObjectName(QStringLiteral("calendar.block.try-again"));
    connect(m_retry, &QAbstractButton::clicked, this, [this] { startLoad(); });
    m_stack->addWidget(m_retry, 0, Qt::AlignLeft);
    m_saveFailure = captionText(Strings::App::couldntSaveThisCalendarChange(), this);
    m_saveFailure->setObjectName(QStringLiteral("calendar.block.save-failed"));
    m_stack->addWidget(m_saveFailure);
    m_pause = captionText(QString(), this);
    m_pause->setObjectName(QStringLiteral("calendar.block.paused"));
    m_stack->addWidget(m_pause);
    refresh();
}

CalendarBlockControl::~CalendarBlockControl()
{
    ++m_generation;
}

// Remembered as well as passed on: an editor opened later gets the value through its inputs.
void CalendarBlockControl::setCanEnable(bool canEnable)
{
    m_canEnable = canEnable;
    if (m_editor)
        m_editor->setCanEnable(canEnable);
}

// A request opens the control once for each new id. If A opened it and the user closed it, passing
// A again leaves it closed, while B opens it. An absent or null id is stored and opens nothing.
void CalendarBlockControl::setExpansionRequest(const std::optional<QUuid> &request)
{
    const bool changed = request != m_expansionRequest;
    m_expansionRequest = request;
    if (changed && m_expansionRequest && !m_expansionRequest->isNull())
        expand();
}

// In compact form the entry button is hidden while collapsed, so opening then relies on an
// expansion request or a call to expand().
void CalendarBlockControl::setCompactEntry(bool compact)
{
    m_compactEntry = compact;
    refresh();
}

void CalendarBlockControl::expand()
{
    setExpanded(true);
}

// The preview is dropped because refresh() takes its presence as the sign that a load has
// finished; a stale one would bring the editor back at the next opening before the new answers
// arrive. The owner hears of the dismissal last, when the editor is already gone. This also runs
// after Stop syncing, when nothing was expanded.
void CalendarBlockControl::collapse()
{
    setExpanded(false);
    m_preview.reset();
    refresh();
    if (m_onDismiss)
        m_onDismiss();
}

void CalendarBlockControl::setExpanded(bool expanded)
{
    // A repeated expand() changes nothing, so it neither starts a second load nor discards the
    // running one.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    // Each change of `expanded` ends the previous opening's read; an opening starts its own.
    ++m_generation;
    animate();
    // Must follow the raised generation, since startLoad() hands the current value to the load.
    // Before the first show nothing is read; showEvent() makes up for it.
    if (m_expanded && m_shown)
        startLoad();
    refresh();
}

// An exception from the owner means the change was not taken: the failure row appears and an open
// editor stays with its choices. The row goes away with the next commit that succeeds. Without a
// callback the commit counts as successful and collapses.
void CalendarBlockControl::commit(const WorkCalendarBlockIntent &intent)
{
    try {
        if (m_onCommit)
            m_onCommit(intent);
    } catch (...) {
        m_saveFailed = true;
        refresh();
        return;
    }
    m_saveFailed = false;
    collapse();
}

void CalendarBlockControl::stopSyncing()
{
    commit(CalendarBlockRules::stopSyncingIntent());
}

// The task is not kept; the load runs on by itself and finds its way back through the QPointer.
// The retry button comes here too and reuses the present generation, as the expansion has not
// changed.
void CalendarBlockControl::startLoad()
{
    load(QPointer<CalendarBlockControl>(this), m_generation);
}

// Static, with a QPointer, because the control can be destroyed during any await. The members are
// used freely up to the first await, and after it not before the pointer has been tested.
QCoro::Task<> CalendarBlockControl::load(QPointer<CalendarBlockControl> self, std::uint64_t generation)
{
    // Remembered to compare at the end: calendars read under one account must not appear under
    // another.
    const std::optional<QString> scope = self->m_services.accountScope();
    // A count, not a flag, since loads can overlap: closing and reopening starts a second one
    // while the first still waits, and each must take back only its own share of the busy state.
    ++self->m_runningLoads;
    self->m_loadFailed = false;
    self->refresh();
    std::optional<Reading> reading;
    bool failed = false;
    if (self->m_read) {
        // Called through a local copy, so that the function object outlives the await even if the
        // control does not. The two services below are copied for the same reason.
        auto read = self->m_read;
        try {
            reading = co_await read();
        } catch (...) {
            failed = true;
        }
    } else {
        auto readSources = self->m_services.sources;
        auto readPreview = self->m_services.preview;
        const QString id = self->m_session.id;
        // Both reads run at once; the calendars are awaited first.
        CancellationSource previewCancel;
        // QCoro tasks start when they are called, not when they are awaited, so both requests are
        // under way before the first co_await.
        QCoro::Task<std::vector<CalendarSourceOut>> sourcesRead = readSources();
        QCoro::Task<LegacyMirrorPreview> previewRead = readPreview(id, previewCancel.token());
        std::optional<std::vector<CalendarSourceOut>> sources;
        try {
            sources = co_await std::move(sourcesRead);
        } catch (...) {
            failed = true;
            // Its answer could not be used: the preview's request is given up.
            previewCancel.cancel();
        }
        // The preview read is awaited either way, so that it never outlives the load.
        try {
            // A reading needs both answers. If the calendars failed, a preview that still arrives
            // is ignored and the load counts as failed.
            LegacyMirrorPreview preview = co_await std::move(previewRead);
            if (sources)
                reading = Reading{std::move(*sources), std::move(preview)};
        } catch (...) {
            failed = true;
        }
    }
    // The control went away during the wait: there is no counter to lower and nobody to tell.
    if (!self)
        co_return;
    // Lowered before the checks, so that an outdated or failed load also ends its share of the
    // busy state.
    --self->m_runningLoads;
    // If opening made the generation 5, closing 6 and reopening 7, the first load returns with 5,
    // differs from 7 and is dropped; the load started with 7 delivers.
    const bool cancelled = self->m_generation != generation;
    // An answer for a changed account is dropped without setting m_loadFailed, as the read itself
    // went well. The failure row is kept for a load that failed and is still the current one.
    if (!failed && reading && !cancelled && self->m_services.accountScope() == scope) {
        self->m_sources = std::move(reading->first);
        self->m_preview = std::move(reading->second);
    }
    if (failed && !cancelled)
        self->m_loadFailed = true;
    self->refresh();
    // Sent for outdated and failed loads too, after the rows are up to date, so it says that a
    // load ended, not that it brought data.
    Q_EMIT self->loadSettled();
}

void CalendarBlockControl::animate()
{
    m_lastChangeAnimated = !m_services.reduceMotion();
    if (!m_lastChangeAnimated)
        return;
    auto *effect = new QGraphicsOpacityEffect(this);
    // The widget owns its effect and deletes the previous one here, along with the fade that is
    // its child. A second change within the 180 ms therefore starts again at 0.4 instead of
    // running two fades.
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(180);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.4);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start();
}

// Can be called at any time and repeatedly. An editor that is already open is left alone, so
// unsaved choices survive a refresh; the inputs are read only when it is created.
void CalendarBlockControl::refresh()
{
    const std::optional<QString> status = CalendarBlockRules::statusText(m_session);
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(bool(status));

    const bool outOfSync = CalendarBlockRules::blockIsOutOfSync(m_session);
    const bool conflict = outOfSync && m_session.calendarBlock->state == QLatin1String("conflict");
    m_conflict->setVisible(conflict);
    m_stop->setVisible(conflict);

    // Until the preview is in, an expanded control is not editing yet: the entry button stays and
    // shows the busy state.
    const bool editing = !outOfSync && m_expanded && m_preview;
    if (editing && !m_editor) {
        CalendarBlockEditor::Inputs inputs;
        inputs.session = m_session;
        inputs.taskTitle = m_taskTitle;
        inputs.sources = eligibleSources();
        inputs.preview = *m_preview;
        inputs.canEnable = m_canEnable;
        // Capturing this is sound because the editor is a child of the control and is destroyed
        // with it.
        inputs.onSave = [this](const WorkCalendarBlockIntent &intent) { commit(intent); };
        inputs.onCancel = [this] { collapse(); };
        inputs.openSettings = m_services.openSettings;
        m_editor = new CalendarBlockEditor(std::move(inputs), this);
        // In the main row's place, before the failure rows.
        m_stack->insertWidget(m_stack->indexOf(m_entry) + 1, m_editor);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly, and the focus is to go to one of its controls next.
        m_editor->show();
        focusFirstWithin(m_editor);
    }
    // For a compact control: collapsed, no button; expanded and loading, the busy button; with the
    // preview in, the editor instead. Out of sync, there is neither.
    const bool entry = !outOfSync && !editing && (!m_compactEntry || m_expanded);
    if (!editing && m_editor) {
        // The keyboard in the closing editor goes back to what opened it (the entry button, else
        // the opener the owner named), before the editor hides: it would fall to the window's
        // next control (the rail).
        QWidget *focused = window()->focusWidget();
        if (focused && (focused == m_editor || m_editor->isAncestorOf(focused))) {
            // Set before the choice below, which rejects an invisible target: a button still
            // hidden from the editing phase would lose the focus to the control itself.
            m_entry->setVisible(entry);
            // m_keyboardReturn gives null once the opener has been destroyed, and the control then
            // takes the focus.
            QWidget *back = entry ? static_cast<QWidget *>(m_entry) : m_keyboardReturn.data();
            if (!back || !back->isVisible() || !back->isEnabled())
                back = this;
            back->setFocus(Qt::OtherFocusReason);
        }
        // Deleted later: a press inside the editor may be what closed it.
        m_editor->hide();
        m_editor->deleteLater();
        // Cleared at once although the deletion is deferred, so that an opening before then builds
        // a new editor and does not reuse the closing one.
        m_editor = nullptr;
    }

    m_entry->setVisible(entry);
    const QString entryTitle = CalendarBlockRules::blockEnabled(m_session) ? Strings::App::calendarBlock() : Strings::App::blockInCalendar();
    m_entry->setTitle(entryTitle);
    m_entry->setToolTip(entryTitle);
    m_entry->setBusy(loading());
    m_entry->setPresented(m_expanded);

    m_loadFailure->setVisible(m_loadFailed);
    m_retry->setVisible(m_loadFailed);
    m_saveFailure->setVisible(m_saveFailed);
    const std::optional<QString> pause = CalendarBlockRules::pauseNotice(m_session);
    m_pause->setText(pause.value_or(QString()));
    m_pause->setVisible(bool(pause));
}

// Covers Escape while the focus is on the control or its buttons, as during a load; an open editor
// handles its own. When collapsed the key goes on to the base class, so what surrounds the control
// can use it.
void CalendarBlockControl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_expanded) {
        collapse();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Only the first show counts; hiding and showing again does not reload.
void CalendarBlockControl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before setExpanded(), which loads only when this is true. The two branches exclude each
    // other, so a first show starts one load at most.
    m_shown = true;
    if (m_expansionRequest && !m_expansionRequest->isNull() && !m_expanded)
        setExpanded(true);   // loads
    else if (m_expanded)
        startLoad();
}

} // namespace ostrel::calendar

#include "moc_CalendarBlockControl.cpp"
