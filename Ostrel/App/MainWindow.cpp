/*
 * Builds the main window, its menus and toolbar, and keeps them in step with the app, shell,
 * sign-out, updater and preview state. Change signals from those objects lead to refresh(), which
 * gathers a WindowToolbarInput, turns it into a WindowToolbarSpec and applies that to widgets made
 * once during construction. The shell and the search field arrive later through setShell() and
 * setSearch(), so code that runs before then checks for null. A one-second timer updates the
 * meeting status alone. Two paths handle keys: Tab order is rebuilt before focus moves, and
 * section shortcuts are caught over open menus.
 */
#include "Ostrel/App/MainWindow.h"

#include "Ostrel/Shell/WindowRegions.h"

#include <QtGui/QResizeEvent>

#include "Ostrel/App/AboutWindow.h"
#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/ToolbarSearchAnchor.h"
#include "Ostrel/App/TopBarIcon.h"
#include "Ostrel/App/WindowToolbarScrim.h"
#include "Ostrel/Window/WindowToolbarSpec.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Capture/MeetingSessionControl.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/CompositedWindow.h"
#include "Ostrel/Design/FocusedEditCommands.h"
#include "Ostrel/Design/MediaPreviewOverlay.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Window/SectionHost.h"
#include "Ostrel/Shell/SharedSignOut.h"
#include "Ostrel/App/WindowContent.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

// The scope and generation form one key: scope "a" with generation 7 gives "a:7", so a new
// generation counts as a different owner. No account scope means no owner.
std::optional<QString> actionFeedbackOwner(const std::optional<QString> &accountScope, std::int64_t queueGeneration)
{
    if (!accountScope)
        return std::nullopt;
    return *accountScope + QLatin1Char(':') + QString::number(queueGeneration);
}

MainWindow::MainWindow(AppState &state, WindowRequests &requests, AppDelegate &delegate, Commands commands, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_requests(requests), m_delegate(delegate), m_commands(std::move(commands))
{
    setObjectName(QString::fromLatin1(WindowPolicy::kMainWindowName));
    setWindowTitle(QStringLiteral("Ostrel"));
    // The default size, and the minimum, shrink to a small screen: nothing opens off screen.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, kDefaultWidth, kDefaultHeight);
    // The minimum is bounded as well as the size, since a minimum larger than the screen would
    // undo the smaller resize().
    setMinimumSize(openingSize({kMinimumWidth, kMinimumHeight}, available.size()));
    resize(openingSize({kDefaultWidth, kDefaultHeight}, available.size()));
    CompositedWindow::prepare(this);
    // F6 and Shift+F6 move between the rail, the sidebar, the list and the detail.
    WindowRegions::install(this);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Added first, yet it ends up at the bottom: setShell() inserts the shell above it at index 0.
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("ostrel.window.status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_status);
    setCentralWidget(content);
    // The pages' result cards, and attachment previews over the whole content.
    m_feedback = new ActionFeedbackStore(this);
    if (m_commands.feedbackOwner)
        m_feedback->owner = m_commands.feedbackOwner;
    m_feedbackHost = new ActionFeedbackHost(content, *m_feedback);
    m_preview = new MediaPreviewOverlay(content);
    connect(&MediaPreviewModel::shared(), &MediaPreviewModel::changed, this, [this] { refresh(); });

    // Menus, toolbar, scrim and feedback host have to exist before the first refresh(), which uses
    // their pointers without a check.
    buildMenus();
    buildToolbar();
    AppSurface::applyShell(this, std::nullopt);
    m_scrim = new WindowToolbarScrim(this);
    if (SignOutCoordinator *signOut = SharedSignOut::shared())
        connect(signOut, &SignOutCoordinator::phaseChanged, this, [this] { refresh(); });
    connect(&m_state, &AppState::stateChanged, this, [this] { refresh(); });
    connect(&SoftwareUpdater::shared().readiness(), &UpdateReadiness::changed, this, [this] { refresh(); });
    refresh();
    // An open menu holds the keyboard, and the window's own shortcuts do not reach it.
    qApp->installEventFilter(this);
}

// Bounds each dimension separately, so the proportions may change. If the allowance were 40, a
// wanted 1180 by 760 on a 1024 by 768 screen would give 984 by 728. The lower bound of 1 by 1
// keeps the room positive when the screen is smaller than the allowance.
QSize MainWindow::openingSize(QSize wanted, QSize available)
{
    // Room for the frame the window manager draws around it.
    const QSize room = (available - QSize(kFrameAllowance, kFrameAllowance)).expandedTo(QSize(1, 1));
    return wanted.boundedTo(room);
}

void MainWindow::buildMenus()
{
    // The desktop's order: File, Edit, View (the shell's), Help last. The program's information
    // and updates live in Help, its settings in Edit, Quit at the end of File.
    QMenu *file = menuBar()->addMenu(Strings::TextLookup::localizedText("&File"));
    m_exportMenu = file->addMenu(Strings::TextLookup::localizedText("Export All Notes"));
    m_exportMenu->setObjectName(QStringLiteral("ostrel.menu.export"));
    // The flag passed to the export tells the two formats apart: true for Markdown, false for
    // plain text.
    m_exportMenu->addAction(Strings::TextLookup::localizedText("As Markdown…"), this, [this] {
        if (m_commands.exportAllNotes)
            m_commands.exportAllNotes(true);
    });
    m_exportMenu->addAction(Strings::TextLookup::localizedText("As Plain Text…"), this, [this] {
        if (m_commands.exportAllNotes)
            m_commands.exportAllNotes(false);
    });
    file->addAction(Strings::TextLookup::localizedText("Import Notes and Tasks…"), this, [this] {
        m_requests.openSettingsPage(SettingsCategory::imports);
        WindowPolicy::bringMainWindowForward();
    })->setObjectName(QStringLiteral("ostrel.menu.import"));
    file->addSeparator();
    // The block is asked for when the command is triggered, and before the window is raised, so a
    // blocked command has no effect at all. Settings below does the same.
    m_invite = file->addAction(Strings::TextLookup::localizedText("Invite Someone…"), this, [this] {
        if (m_commands.blocksEditing && m_commands.blocksEditing())
            return;
        WindowPolicy::bringMainWindowForward();
        if (m_commands.shellCommand)
            m_commands.shellCommand(QStringLiteral("invite"));
    });
    m_invite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_invite->setObjectName(QStringLiteral("ostrel.menu.invite"));
    file->addSeparator();
    auto *quit = file->addAction(Strings::TextLookup::localizedText("Quit Ostrel"), this, [this] { m_delegate.requestQuit(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    quit->setObjectName(QStringLiteral("ostrel.menu.quit"));

    QMenu *edit = menuBar()->addMenu(Strings::TextLookup::localizedText("&Edit"));
    edit->setObjectName(QStringLiteral("ostrel.menu.edit-menu"));
    FocusedEditCommands::addTo(edit);
    edit->addSeparator();
    m_settings = edit->addAction(Strings::TextLookup::localizedText("Settings…"), this, [this] {
        if (m_commands.blocksEditing && m_commands.blocksEditing())
            return;
        WindowPolicy::bringMainWindowForward();
        if (m_commands.shellCommand)
            m_commands.shellCommand(QStringLiteral("settings"));
    });
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setObjectName(QStringLiteral("ostrel.menu.settings"));

    QMenu *help = menuBar()->addMenu(Strings::TextLookup::localizedText("&Help"));
    help->setObjectName(QStringLiteral("ostrel.menu.help-menu"));
    auto *helpAction = help->addAction(Strings::TextLookup::localizedText("Ostrel Help"), this, [this] {
        WindowPolicy::bringMainWindowForward();
        if (m_commands.toggleHelp)
            m_commands.toggleHelp();
    });
    helpAction->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash)});
    helpAction->setObjectName(QStringLiteral("ostrel.menu.help"));
    // Three cases: a configured updater checks, a refused feed reports its reason, and with
    // neither there is no item, which is why refresh() tests `m_checkForUpdates` first.
    if (updaterIsConfigured()) {
        m_checkForUpdates = help->addAction(Strings::TextLookup::localizedText("Check for Updates…"), this, [] { SoftwareUpdater::shared().checkForUpdates(); });
        m_checkForUpdates->setObjectName(QStringLiteral("ostrel.menu.check-updates"));
    } else if (const auto refusal = updaterFeedRefusal()) {
        // A feed that was set but cannot be used: the item stays and says why.
        m_checkForUpdates = help->addAction(Strings::TextLookup::localizedText("Check for Updates…"), this,
                                            [why = *refusal] { Q_EMIT SoftwareUpdater::shared().stopped(why); });
        m_checkForUpdates->setObjectName(QStringLiteral("ostrel.menu.check-updates"));
    }
    help->addSeparator();
    help->addAction(Strings::TextLookup::localizedText("About Ostrel"), this, [] { AboutWindow::show(); })->setMenuRole(QAction::AboutRole);
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(Strings::TextLookup::localizedText("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("ostrel.toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // No shell has been set at this point, so this spec serves to create the buttons and give them
    // their ids. refresh() later applies newer specs to them by index, which relies on the
    // navigation entries keeping their order.
    const WindowToolbarSpec spec = windowToolbarSpec(toolbarInput());
    for (const auto &button : spec.navigation) {
        auto *icon = new TopBarIcon(button, m_toolbar);
        // The id is copied because `spec` is local to this method. Its suffix picks the action,
        // and an id ending in neither .back nor .forward toggles the sidebar.
        connect(icon, &QToolButton::clicked, this, [this, id = button.id] {
            if (!m_shell)
                return;
            WindowState &shell = m_shell->state();
            if (id.endsWith(QLatin1String(".back")))
                shell.goBack();
            else if (id.endsWith(QLatin1String(".forward")))
                shell.goForward();
            else
                shell.toggleSidebar();
        });
        m_navigation.push_back(icon);
    }
    // The returned actions are kept because a toolbar shows or hides an added widget through its
    // action, not through the widget's own visibility.
    for (auto *b : m_navigation)
        m_navigationActions.push_back(m_toolbar->addWidget(b));
    // Takes up the free width, pushing what follows to the right edge; setSearch() later adds a
    // matching one on the search field's other side.
    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_searchSpacer = m_toolbar->addWidget(spacer);
    m_meetingStatus = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::toolbar, m_toolbar);
    capture::MeetingSessionActions actions;
    actions.onPause = [this] {
        if (m_state.isPaused())
            m_state.resumeCapture();
        else
            m_state.pauseCapture();
    };
    // One button covers two situations: a running recording is stopped, while in any other phase a
    // start still pending is cancelled.
    actions.onStop = [this] {
        if (m_state.phase().kind == AppPhase::Case::recording)
            m_state.stopCapture(false);
        else
            m_state.cancelPendingStart();
    };
    actions.onDiscard = [this] { m_state.discardCapture(MeetingDiscardReason::requested); };
    actions.onOpen = [this] {
        if (m_commands.openCapture)
            m_commands.openCapture();
    };
    actions.onRetry = [this] {
        if (const auto job = m_state.currentJob())
            m_state.reprocessJob(job->id);
    };
    actions.onSettings = [this] {
        m_requests.openSettingsPage(SettingsCategory::meetings);
        WindowPolicy::bringMainWindowForward();
    };
    actions.onDismiss = [this] { m_state.dismissMeetingStatus(); };
    m_meetingStatus->setActions(std::move(actions));
    m_meetingStatusAction = m_toolbar->addWidget(m_meetingStatus);
    // The running time moves every second while the status shows.
    m_meetingClock = new QTimer(this);
    // Created stopped: refreshMeetingStatus() starts it when the status appears and stops it when
    // it goes.
    m_meetingClock->setInterval(1000);
    connect(m_meetingClock, &QTimer::timeout, this, &MainWindow::refreshMeetingStatus);
    m_help = new TopBarIcon(*spec.help, m_toolbar);
    connect(m_help, &QToolButton::clicked, this, [this] {
        if (m_commands.toggleHelp)
            m_commands.toggleHelp();
    });
    m_helpAction = m_toolbar->addWidget(m_help);
}

WindowToolbarInput MainWindow::toolbarInput() const
{
    WindowToolbarInput in;
    in.windowWidth = width();
    in.sidebarAvailable = m_shell != nullptr;
    if (m_shell) {
        const WindowState &shell = m_shell->state();
        in.helpVisible = shell.showHelp();
        in.sidebarCollapsed = shell.showHelp() ? shell.helpSidebarCollapsed()
                                               : shell.sectionSidebarCollapsed(shell.displayedAppSection());
        // With help open, Back is offered whatever the section's history holds, while Forward
        // follows help's own history.
        in.canGoBack = shell.showHelp() || shell.canGoBack();
        in.canGoForward = shell.showHelp() ? shell.helpNavigation().canGoForward() : shell.canGoForward();
    }
    in.mediaPreviewOpen = MediaPreviewModel::shared().isPresented();
    if (const auto status = capture::MeetingSessionStatus::make(m_state, Date::now()))
        in.meetingStatus = status->kind;
    return in;
}

void MainWindow::setShell(WindowContent *shell)
{
    m_shell = shell;
    // Stretch 1 gives the shell the free height, leaving the status line its own.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(0, shell, 1);
    // Added later, the shell would stack above the cards and the preview.
    m_feedbackHost->raise();
    if (m_preview->isVisible())
        m_preview->raise();
    connect(&shell->state(), &WindowState::changed, this, [this] { refresh(); });
    connect(shell, &WindowContent::gateChanged, this, [this] { refresh(); });
    refresh();
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Done just before the focus moves, since pages may have been made since the last time.
    keepToolbarAfterRail();
    return QMainWindow::focusNextPrevChild(next);
}

// Tab goes from the rail's last item through the toolbar's controls, left to right, and on into the
// page. Left alone, the toolbar's controls and the search panel (a child of the window, made when
// first placed) sit where they were made in the window's focus chain, before or after whichever
// pages had been made by then.
void MainWindow::keepToolbarAfterRail()
{
    if (!m_shell || !m_toolbar->isVisible())
        return;
    QWidget *previous = m_shell->rail().accountButton();
    // setTabOrder() links only widgets of the same window, so without a starting button here the
    // order stays as it is.
    if (!previous || previous->window() != this)
        return;
    std::vector<QWidget *> items;
    for (QAction *action : m_toolbar->actions()) {
        QWidget *item = m_toolbar->widgetForAction(action);
        // `m_search` may be an anchor whose controls sit in a separate host; the host is then
        // searched in its place.
        if (item && item == m_search)
            if (auto *anchor = qobject_cast<ToolbarSearchAnchor *>(m_search); anchor && anchor->host())
                item = anchor->host();
        if (item)
            items.push_back(item);
    }
    // Each item's controls, in the order the chain holds them now.
    std::vector<std::vector<QWidget *>> stops(items.size());
    // The chain is a ring, so this goes round once from the account button. The stops are
    // collected before anything is relinked, because setTabOrder() changes the very chain being
    // walked.
    for (QWidget *w = previous->nextInFocusChain(); w && w != previous; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (w == items[i] || items[i]->isAncestorOf(w)) {
                stops[i].push_back(w);
                break;
            }
    }
    // Each control is linked behind the previous one. A chain of account, page, help, back,
    // search, with the toolbar showing back, search, help, becomes account, back, search, help,
    // page.
    for (const auto &group : stops)
        for (QWidget *w : group) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

void MainWindow::setSearch(QWidget *search)
{
    m_search = search;
    // Centred: flexible space on both sides.
    QAction *before = m_toolbar->actions().value(m_toolbar->actions().indexOf(m_searchSpacer) + 1);
    // Both inserts go before the item that followed the spacer, giving spacer, search, second
    // spacer, meeting status, help.
    m_searchAction = m_toolbar->insertWidget(before, search);
    auto *after = new QWidget(m_toolbar);
    after->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->insertWidget(before, after);
    refresh();
}

void MainWindow::refresh()
{
    // Without a callback the user counts as signed out.
    const bool signedIn = m_commands.signedIn && m_commands.signedIn();
    const WindowToolbarSpec spec = windowToolbarSpec(toolbarInput());
    // The toolbar belongs to the sections: the sign-in screen and the first-run setup go without
    // it, except for the meeting status, so that a recording started there can still be stopped.
    const bool besideSections = signedIn && !(m_shell && m_shell->signInScreen());
    // Signed out with a meeting status to show, the toolbar appears, but search, navigation and
    // help stay hidden through the same flag.
    m_toolbar->setVisible(besideSections || spec.showsMeetingStatus);
    AppSurface::applyShell(this, m_shell ? SectionHost::cornerIdentity(m_shell->state()) : std::nullopt);
    if (m_search) {
        m_search->setFixedSize(spec.searchWidth, 32);
        m_search->setEnabled(spec.searchEnabled);
        m_search->setVisible(besideSections && !spec.searchHidden);
        m_searchAction->setVisible(besideSections && !spec.searchHidden);
    }
    // Stops at the shorter list, so a spec with a different number of entries cannot index past
    // either.
    for (std::size_t i = 0; i < m_navigation.size() && i < spec.navigation.size(); ++i) {
        m_navigation[i]->apply(spec.navigation[i]);
        m_navigationActions[i]->setVisible(besideSections);
    }
    m_helpAction->setVisible(besideSections && spec.help.has_value());
    refreshMeetingStatus();
    refreshScrim();
    m_invite->setVisible(signedIn);
    m_settings->setVisible(signedIn);
    m_exportMenu->setEnabled(static_cast<bool>(m_commands.exportAllNotes));
    m_feedbackHost->followOwner();
    // An update cannot be started from this item during a capture or while one is already
    // installing.
    if (m_checkForUpdates)
        m_checkForUpdates->setEnabled(!m_state.isCaptureBusy() && !SoftwareUpdater::shared().readiness().isInstalling());
    m_status->setText(m_commands.statusText ? m_commands.statusText() : QString());
    // An empty text hides the line, so it takes no height in the layout.
    m_status->setVisible(!m_status->text().isEmpty());
}

// The toolbar strip goes dark with the full-window overlays: an attachment's preview (which its
// close button there ends) or any step of a sign-out.
void MainWindow::refreshScrim()
{
    // The preview takes precedence over a sign-out when both apply: it gets the darker tint and a
    // callback that dismisses it, where the sign-out gets none.
    if (MediaPreviewModel::shared().isPresented())
        m_scrim->setPresented(true, QColor::fromRgbF(0, 0, 0, 0.62), [] { MediaPreviewModel::shared().dismiss(); });
    else
        m_scrim->setPresented(SharedSignOut::running(), QColor::fromRgbF(0, 0, 0, 0.32));
}

// Runs from refresh() and from the clock, and computes its own input and spec so that a tick needs
// no full refresh.
void MainWindow::refreshMeetingStatus()
{
    const std::optional<capture::MeetingSessionStatus> status = capture::MeetingSessionStatus::make(m_state, Date::now());
    const WindowToolbarSpec spec = windowToolbarSpec(toolbarInput());
    const bool shown = spec.showsMeetingStatus && status;
    if (shown) {
        m_meetingStatus->setStatus(*status);
        m_meetingStatus->setFixedWidth(spec.meetingControlWidth);
    } else {
        m_meetingStatus->setPresented(false);
    }
    m_meetingStatusAction->setVisible(shown);
    // Started only when idle, because start() on a running QTimer begins the interval anew, and
    // refreshes closer than a second apart would keep it from firing.
    if (shown && !m_meetingClock->isActive())
        m_meetingClock->start();
    else if (!shown)
        m_meetingClock->stop();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A resize can arrive before buildToolbar() has made the toolbar.
    if (!m_toolbar)
        return;
    // The toolbar's widths read the window's width: made at another width, the search kept the
    // width of the window it was built for (320 at the first layout, in a window 1180 wide).
    const WindowToolbarSpec spec = windowToolbarSpec(toolbarInput());
    if (m_search)
        m_search->setFixedSize(spec.searchWidth, 32);
    if (m_meetingStatusAction && m_meetingStatusAction->isVisible())
        m_meetingStatus->setFixedWidth(spec.meetingControlWidth);
}

// Does the owner step of refresh() alone, leaving toolbar and menus as they are.
void MainWindow::followFeedbackOwner()
{
    m_feedbackHost->followOwner();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The base class decides whether the close goes through; a refused one keeps the cards and
    // sends no signal.
    if (event->isAccepted()) {
        // The cards belong to what the window showed.
        m_feedback->clear();
        Q_EMIT closedByUser();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and so sees key presses for other objects too. Matching
    // the topmost popup limits it to the menu in use, and returning true keeps that menu from
    // handling the key as well.
    if (event->type() == QEvent::KeyPress)
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && menu == QApplication::activePopupWidget()
                                                         && sectionKeyOverMenu(menu, *static_cast<QKeyEvent *>(event)))
            return true;
    return QMainWindow::eventFilter(watched, event);
}

// The View menu's section keys work over a menu opened from this window: the menus close and the
// section shows.
bool MainWindow::sectionKeyOverMenu(QMenu *menu, const QKeyEvent &key)
{
    QWidget *opener = menu;
    // Climbs from a submenu through its parent menus to the widget that opened them. A menu
    // without a parent ends the climb at itself, and then the active window decides.
    while (qobject_cast<QMenu *>(opener) && opener->parentWidget())
        opener = opener->parentWidget();
    if (opener->window() != this && !isActiveWindow())
        return false;
    const QKeySequence pressed(key.keyCombination());
    for (QAction *action : menuBar()->findChildren<QAction *>()) {
        if (!action->objectName().startsWith(QLatin1String("ostrel.menu.section.")) || !action->isEnabled() || action->shortcut() != pressed)
            continue;
        // Nested menus are closed one at a time, the innermost first, until no popup is left.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // After the menu's own loop has ended.
        QTimer::singleShot(0, action, &QAction::trigger);
        return true;
    }
    return false;
}

} // namespace ostrel::app

#include "moc_MainWindow.cpp"
