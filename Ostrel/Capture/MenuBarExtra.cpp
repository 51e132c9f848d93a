/*
 * Turns a snapshot of the capture state into a flat list of menu items and rebuilds the tray menu
 * from that list. The spec functions read only their input and the localized strings, so the
 * choice of items needs no widget. The QObject half owns the menu, asks m_actions.input for a new
 * snapshot on every refresh, and passes triggered items to m_actions.perform. Opening the menu
 * runs the opened callback before the refresh, so whatever the callback updates is already in the
 * snapshot shown. The menu is built even where the desktop has no tray; only the tray icon is
 * conditional.
 */
#include "Ostrel/Capture/MenuBarExtra.h"
#include "Ostrel/Design/MnemonicText.h"

#include "Ostrel/Design/Icons.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace ostrel {

namespace {
using Item = MenuBarExtraItem;
using Phase = app::AppPhase;

// The action stays none, and refresh() disables text items whatever their enabled field says.
Item menuText(QString title, int maxLines = 1)
{
    Item i;
    i.kind = Item::Kind::text;
    i.title = std::move(title);
    i.maxLines = maxLines;
    return i;
}

Item menuButton(QString title, Item::Action action, bool enabled = true, QKeySequence shortcut = {})
{
    Item i;
    i.kind = Item::Kind::button;
    i.title = std::move(title);
    i.action = action;
    i.enabled = enabled;
    i.shortcut = std::move(shortcut);
    return i;
}

Item menuSeparator()
{
    Item i;
    i.kind = Item::Kind::separator;
    return i;
}

// An empty title means an event without a name, not a missing event; callers test the optional
// before they come here.
QString untitledOr(const QString &title)
{
    return title.isEmpty() ? Strings::Meeting::untitledMeeting() : title;
}

// The tray's icon: the product's initial on the accent, drawn so it needs no bundled image; a
// status symbol takes the initial's place on the same tile, which shows on light and dark panels.
QIcon trayIcon(const std::optional<QString> &symbol)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2F, 0x6D, 0xCB));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
    if (symbol) {
        // The 20-pixel symbol at offset 6 is centred in the 32-pixel pixmap: 6 + 20 + 6 = 32.
        painter.drawPixmap(QPointF(6, 6), Icons::pixmap(*symbol, 20, Qt::white));
        return QIcon(pixmap);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("O"));
    return QIcon(pixmap);
}
} // namespace

// A phase other than processing gets the general word, as does a stage value outside the
// enumerators. The switch has no default, so a compiler that warns about unhandled enumerators can
// point out a new stage.
QString MenuBarExtraSpec::processingLabel(const Phase &phase)
{
    if (phase.kind != Phase::Case::processing)
        return Strings::Pipeline::processing();
    switch (phase.stage) {
    case app::PipelineStage::transcribe: return Strings::Pipeline::transcribingEllipsis();
    case app::PipelineStage::enhance: return Strings::Pipeline::writingNotesEllipsis();
    case app::PipelineStage::write: return Strings::Pipeline::finalizingEllipsis();
    }
    return Strings::Pipeline::processing();
}

// Recording, processing, error and noConversation keep the state's symbol, unless it is empty.
std::optional<QString> MenuBarExtraSpec::iconSymbol(const MenuBarExtraInput &in)
{
    if (in.phase.kind == Phase::Case::idle || in.phase.kind == Phase::Case::done || in.statusSymbol.isEmpty())
        return std::nullopt;
    return in.statusSymbol;
}

QString MenuBarExtraSpec::failureLabel(app::PipelineStage stage)
{
    switch (stage) {
    case app::PipelineStage::transcribe: return Strings::Pipeline::transcribingWord();
    case app::PipelineStage::enhance: return Strings::Pipeline::writingNotesWord();
    case app::PipelineStage::write: return Strings::Pipeline::finalizingWord();
    }
    return {};
}

// Builds the list from top to bottom: warnings, the items of the phase, events, then the program's
// commands. Each phase adds at least one item, so the separator after the switch never opens the
// menu.
std::vector<MenuBarExtraItem> MenuBarExtraSpec::items(const MenuBarExtraInput &in)
{
    std::vector<Item> out;
    // Any one of the three conditions is enough to disable the item; it stays in the menu, greyed.
    const bool takeNotesDisabled = in.microphoneDenied || !in.policyAllowsCapture || !in.policyAllowsEditing;
    const auto takeNotes = [&] { return menuButton(Strings::Meeting::takeNotes(), Item::Action::takeNotes, !takeNotesDisabled); };

    if (in.captureWarning)
        out.push_back(menuText(*in.captureWarning, 6));
    if (in.microphoneDenied) {
        out.push_back(menuText(Strings::Capture::microphoneAccessIsOff(), 2));
        out.push_back(menuButton(Strings::MenuBar::fixInSettingsToMeetings(), Item::Action::fixMicrophone));
    }
    switch (in.phase.kind) {
    case Phase::Case::recording:
        // An armed automatic stop adds to the usual recording items and does not replace them.
        // Armed and paused together give five: the ending notice, keep going, the paused text,
        // resume and stop.
        if (in.autoStopArmed) {
            out.push_back(menuText(Strings::Meeting::meetingEndedStoppingSoon()));
            out.push_back(menuButton(Strings::Meeting::keepGoing(), Item::Action::keepGoing));
        }
        if (in.isPaused) {
            out.push_back(menuText(Strings::MenuBar::paused()));
            out.push_back(menuButton(Strings::MenuBar::resume(), Item::Action::resume));
        } else {
            // The cast drops any fraction of a second, and the time of day is shown in local time.
            const QDateTime started = QDateTime::fromSecsSinceEpoch(qint64(in.phase.started.unixSeconds()));
            out.push_back(menuText(Strings::MenuBar::Keys::takingNotesSinceText_key(
                QLocale().toString(started.time(), QLocale::ShortFormat))));
            out.push_back(menuButton(Strings::MenuBar::pause(), Item::Action::pause));
        }
        out.push_back(menuButton(Strings::Meeting::stopAndSummarize(), Item::Action::stop));
        break;
    case Phase::Case::processing:
        out.push_back(menuText(Strings::MenuBar::processingStageText(processingLabel(in.phase))));
        out.push_back(takeNotes());
        break;
    case Phase::Case::done:
        out.push_back(takeNotes());
        out.push_back(menuButton(Strings::MenuBar::openLastNote(), Item::Action::openLastNote));
        break;
    case Phase::Case::error:
        out.push_back(menuText(Strings::Pipeline::stageFailedText(failureLabel(in.phase.stage)), 3));
        out.push_back(menuButton(Strings::MenuBar::retry(), Item::Action::retry));
        out.push_back(takeNotes());
        break;
    case Phase::Case::idle:
        out.push_back(takeNotes());
        break;
    case Phase::Case::noConversation:
        out.push_back(menuText(Strings::Meeting::noConfirmedSpeechWasFound2(), 2));
        out.push_back(menuButton(Strings::MenuBar::retry(), Item::Action::retry));
        out.push_back(takeNotes());
        break;
    }
    out.push_back(menuSeparator());

    bool anyEvent = false;
    if (in.currentEvent) {
        out.push_back(menuText(Strings::MenuBar::currentMeetingText(untitledOr(*in.currentEvent))));
        anyEvent = true;
    }
    // The local calendar's next event wins over the service's.
    if (in.nextEvent) {
        // Presence decides here, not the text: a local event with an empty title is shown as
        // untitled even when the service has a named one.
        out.push_back(menuText(Strings::MenuBar::nextMeetingText(untitledOr(*in.nextEvent))));
        anyEvent = true;
    } else if (in.serviceNextEvent) {
        out.push_back(menuText(Strings::MenuBar::nextMeetingText(*in.serviceNextEvent)));
        anyEvent = true;
    }
    // Added only after an event line; otherwise two separators would follow each other.
    if (anyEvent)
        out.push_back(menuSeparator());

    out.push_back(menuButton(Strings::MenuBar::openOstrel(), Item::Action::openOstrel));
    out.push_back(menuButton(Strings::MenuBar::quickCapture(), Item::Action::quickCapture,
                             !in.editingBlocked));
    out.push_back(menuButton(Strings::MenuBar::newNoteFromClipboard(), Item::Action::noteFromClipboard,
                             !in.editingBlocked));
    // Without an updater the item is left out; with one it is greyed while a capture is busy or an
    // update is installing.
    if (in.updaterConfigured)
        out.push_back(menuButton(Strings::MenuBar::checkForUpdates(), Item::Action::checkForUpdates,
                                 !in.captureBusy && !in.updateInstalling));
    out.push_back(menuButton(Strings::MenuBar::settings(), Item::Action::settings, true, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    const bool recording = in.phase.kind == Phase::Case::recording;
    // Only the wording depends on the recording. Both titles send the same quit action, so
    // finishing the notes is up to whoever performs it.
    out.push_back(menuButton(recording ? Strings::TextLookup::localizedText("Finish Notes & Quit") : Strings::TextLookup::localizedText("Quit Ostrel"), Item::Action::quit,
                             true, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return out;
}

MenuBarExtra::MenuBarExtra(Actions actions, QObject *parent) : QObject(parent), m_actions(std::move(actions))
{
    // QMenu takes only a widget as parent and this object is none, so the destructor deletes the
    // menu.
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("ostrel.tray.menu"));
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_actions.opened)
            m_actions.opened();
        refresh();
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        if (m_actions.closed)
            m_actions.closed();
    });
    // Asked once, at construction. Without a tray m_icon stays null for the life of this object,
    // hence the null checks on it elsewhere.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setToolTip(QStringLiteral("Ostrel"));
        m_icon->setContextMenu(m_menu);
    }
    // Refreshed before the icon is shown, because a tray icon needs a picture by the time it
    // becomes visible.
    refresh();
    if (m_icon)
        m_icon->show();
}

MenuBarExtra::~MenuBarExtra()
{
    // QSystemTrayIcon does not own its context menu. The icon itself goes later, as a child of
    // this object.
    delete m_menu;
}

bool MenuBarExtra::available() const
{
    return m_icon && m_icon->isVisible();
}

// Replaces all the actions rather than updating them, so a pointer to an action must not be kept
// across a call. The icon is redrawn only when its symbol changes.
void MenuBarExtra::refresh()
{
    // Freed later: the state change being shown may come from an item still being triggered.
    for (QAction *action : m_menu->actions()) {
        m_menu->removeAction(action);
        if (action->parent() == m_menu)
            action->deleteLater();
    }
    const MenuBarExtraInput input = m_actions.input ? m_actions.input() : MenuBarExtraInput{};
    const std::optional<QString> symbol = MenuBarExtraSpec::iconSymbol(input);
    // m_iconShown marks the first pass. m_iconSymbol starts as none, so a first symbol of none
    // would compare equal and the program's own icon would never be drawn.
    if (!m_iconShown || symbol != m_iconSymbol) {
        m_iconShown = true;
        m_iconSymbol = symbol;
        // Kept even without a tray, so icon() still answers.
        m_currentIcon = trayIcon(symbol);
        if (m_icon)
            m_icon->setIcon(m_currentIcon);
    }
    if (input.phase.kind == app::AppPhase::Case::error)
        qCCritical(Log::app).noquote()
            << QStringLiteral("pipeline failed at %1: %2").arg(MenuBarExtraSpec::failureLabel(input.phase.stage), input.phase.message);
    for (const MenuBarExtraItem &item : MenuBarExtraSpec::items(input)) {
        if (item.kind == MenuBarExtraItem::Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(MnemonicText::literal(item.title));
        action->setShortcut(item.shortcut);
        if (item.kind == MenuBarExtraItem::Kind::text) {
            // Moves on before the connect below, so a text line has no handler.
            action->setEnabled(false);
            continue;
        }
        action->setEnabled(item.enabled);
        // The action is captured by value: the item belongs to a list that is gone when the loop
        // ends, long before a click.
        connect(action, &QAction::triggered, this, [this, what = item.action] {
            if (m_actions.perform)
                m_actions.perform(what);
        });
    }
}

} // namespace ostrel

#include "moc_MenuBarExtra.cpp"
