#include "Ostrel/App/WindowContent.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Capture/MeetingSessionControl.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Invites/InvitesSheet.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Design/SplitViewAutosave.h"
#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Import/ImportCompletionOverlay.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Window/SectionHost.h"
#include "Ostrel/Shell/WindowFrameRestorer.h"
#include "OstrelKit/Base/HeapTrim.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedLayout>

#include <algorithm>

namespace ostrel {

WindowContent::WindowContent(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ostrel.shell"));
    NotificationCenter &center = m_options.center ? *m_options.center : NotificationCenter::defaultCenter();
    auto environment = m_options.environment;
    if (!environment.showInvites)
        environment.showInvites = [&center] { center.post(QString::fromLatin1(kShowInvitesNotification)); };
    if (!environment.selectMeeting)
        environment.selectMeeting = [this](const QString &id) {
            if (m_meetings)
                m_meetings->showMeeting(id);
        };
    if (!environment.editorStep)
        environment.editorStep = [](bool forward) {
            VeskEditorCoordinator *editor = VeskEditorCoordinator::focusedEditor();
            if (!editor)
                return false;
            // A focused editor whose page is gone takes the step and does nothing.
            if (EditorPageView *page = editor->view())
                page->evaluate(forward ? QStringLiteral("window.vesk.indent()") : QStringLiteral("window.vesk.outdent()"));
            return true;
        };
    m_state = new WindowState(environment, this);
    // A section switch frees what the last page read; a few quiet seconds later its pages go back.
    connect(m_state, &WindowState::changed, this, &HeapTrim::notice);
    m_meetings = new MeetingsSection(*m_state, center, this);

    m_gate = new QStackedLayout(this);
    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("ostrel.shell.sections"));
    m_gate->addWidget(m_sections);
    auto *row = new QHBoxLayout(m_sections);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    UserDefaults &defaults = environment.defaults ? *environment.defaults : UserDefaults::standard();
    m_rail = new AppRail(defaults, m_options.railRemote, m_options.railAccount, this);
    // The rail scrolls, without visible bars, only when the window is too short for it.
    m_railScroll = new QScrollArea(m_sections);
    m_railScroll->setObjectName(QStringLiteral("ostrel.rail.scroll"));
    m_railScroll->setFrameShape(QFrame::NoFrame);
    m_railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setWidgetResizable(true);
    m_railScroll->setFixedWidth(AppRail::kWidth);
    m_railScroll->setWidget(m_rail);
    row->addWidget(m_railScroll);
    // One section shows at a time; the others keep their widgets, and the keyboard's place in
    // them, until they show again.
    m_host = new app::AppSections(m_sections);
    m_host->setObjectName(QStringLiteral("ostrel.shell.content"));
    // A window narrower (or shorter) than the page's least size scrolls the page rather than
    // cutting it off: every control stays reachable on a small screen.
    m_contentScroll = new QScrollArea(this);
    m_contentScroll->setObjectName(QStringLiteral("ostrel.shell.contentScroll"));
    m_contentScroll->setFrameShape(QFrame::NoFrame);
    m_contentScroll->setFocusPolicy(Qt::NoFocus);
    m_contentScroll->setWidgetResizable(true);
    m_contentScroll->setWidget(m_host);
    // The window's content fill shows wherever a page leaves its ground bare (an empty detail),
    // not the flat fill that the scroll area gives itself and the widget it holds.
    m_host->setAutoFillBackground(false);
    AppSurface::apply(m_contentScroll, AppSurfaceRole::content)->setIdentity(std::optional<AppColorIdentity>());
    row->addWidget(m_contentScroll, 1);

    if (m_options.syncStatus) {
        m_sync = new SyncStatusRailItem(m_options.syncStatus(center), m_rail);
        m_rail->addStatusItem(m_sync);
    }
    // Rail surface over the content's top-left corner, so the panel looks rounded against it.
    auto *corner = new ChromeInnerCorner(m_sections);
    corner->move(AppRail::kWidth, 0);

    // Pages, and the help page, are made when first shown (render).
    corner->raise();

    connect(m_rail, &AppRail::selectionRequested, m_state, &WindowState::railSelect);
    connect(m_rail, &AppRail::helpRequested, m_state, &WindowState::onHelp);
    connect(m_rail, &AppRail::accountRequested, m_state, &WindowState::onAccount);
    connect(m_rail, &AppRail::invitesRequested, this, [&center] { center.post(QString::fromLatin1(kShowInvitesNotification)); });
    connect(m_rail, &AppRail::contactRequested, this, [this] {
        if (m_options.contactSupport)
            m_options.contactSupport();
    });
    connect(m_rail, &AppRail::signOutRequested, this, [this] {
        if (m_options.signOut)
            m_options.signOut();
    });
    // The epoch of the moment the order was last asked for: an order of an earlier account is dropped.
    connect(m_rail, &AppRail::orderLoaded, this, [this](const QStringList &order) {
        m_state->railOrderLoaded(order, m_railOrderEpoch);
    });
    connect(m_state, &WindowState::changed, this, &WindowContent::render);
    // Escape closes help; bound only while help shows, so it reaches the pages otherwise.
    m_closeHelp = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] {
        if (m_state->showHelp())
            m_state->toggleHelp();
    });
    m_closeHelp->setContext(Qt::WindowShortcut);
    m_closeHelp->setEnabled(false);
    // Ctrl+F is the window's find: quick open while the meetings show, help's search while help
    // shows (the menu has no Find then). The other pages' Find is the menu's, so the key is bound
    // only here and then (two bindings of one key would both stay silent).
    m_findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, this,
                              [this] { m_state->handleShellCommand(ShellCommand::of(ShellCommand::Kind::findInApp)); });
    m_findKey->setContext(Qt::WindowShortcut);
    m_findKey->setEnabled(false);

    m_observers.emplace_back(center, QString::fromLatin1(kShellCommandNotification), [this](const Notification &n) {
        const QVariant command = n.userInfo.value(QStringLiteral("command"));
        if (command.metaType() == QMetaType::fromType<ShellCommand>())
            m_state->handleShellCommand(command.value<ShellCommand>());
    });
    m_observers.emplace_back(center, QString::fromLatin1(kOpenRouteNotification),
                             [this](const Notification &n) { m_state->openRoute(n.userInfo); });
    m_observers.emplace_back(center, QString::fromLatin1(kToggleHelpNotification),
                             [this](const Notification &) { m_state->toggleHelp(); });
    m_observers.emplace_back(center, QString::fromLatin1(kShowInvitesNotification), [this, &center](const Notification &) {
        if (!m_options.invites || !window())
            return;
        if (!m_invites) {
            auto *presenter = new InvitesSheetPresenter(m_options.invites(), center, window());
            m_invites = presenter;
        }
        m_invites->show();
        m_invites->raise();
        m_invites->activateWindow();
    });
    m_observers.emplace_back(center, QString::fromLatin1(kOpenConnectionsNotification), [this](const Notification &) {
        if (m_options.environment.setSettingsCategory)
            m_options.environment.setSettingsCategory(QStringLiteral("accounts"));
        m_state->switchSection(AppSection::settings);
    });
    m_observers.emplace_back(center, QString::fromLatin1(MeetingsSection::kMeetingDiscardedNotification), [this](const Notification &n) {
        const QVariant id = n.userInfo.value(QStringLiteral("meetingID"));
        m_meetings->meetingDiscarded(id.typeId() == QMetaType::QString ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    m_observers.emplace_back(center, QString::fromLatin1(MeetingsSection::kOpenImportedItemNotification), [this](const Notification &n) {
        const QVariant item = n.userInfo.value(QStringLiteral("item"));
        const QVariant destination = n.userInfo.value(QStringLiteral("destination"));
        if (item.metaType() == QMetaType::fromType<MeetingsSection::ImportedItem>())
            m_meetings->openImportedItem(item.value<MeetingsSection::ImportedItem>());
        else if (destination.metaType() == QMetaType::fromType<WindowState::ImportDestination>())
            m_meetings->openImportedDestination(n.userInfo.value(QStringLiteral("scope")).toString(),
                                                destination.value<WindowState::ImportDestination>());
    });
    // Opening an attachment's preview closes quick open; closing it leaves quick open alone.
    MediaPreviewModel *preview = m_options.mediaPreview ? m_options.mediaPreview : &MediaPreviewModel::shared();
    connect(preview, &MediaPreviewModel::changed, this, [this, preview, presented = preview->isPresented()]() mutable {
        const bool was = std::exchange(presented, preview->isPresented());
        if (!was && presented && isVisible())
            m_state->setShowQuickOpen(false);
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.authChanged"), [this](const Notification &) {
        m_state->accountChanged();
        loadRailOrder();
        refreshGate();
    });
    render();
}

WindowContent::~WindowContent() = default;

void WindowContent::loadRailOrder()
{
    m_railOrderEpoch = m_state->authEpoch();
    m_rail->loadOrder();
}

QWidget *WindowContent::helpPage()
{
    // A fresh page on every showing (its expanded topics start afresh); the model, and so the
    // place the user left, is the shell's, made anew on an account change.
    if (m_help && m_helpShown)
        return m_help;
    if (m_help) {
        // The host lets the old page go before the new one takes its place.
        m_help = nullptr;
        applySections(m_host->selection());
    }
    QPointer<WindowState> state(m_state);
    app::AppNavigation::CollapsedBinding collapsed{[state] { return state && state->helpSidebarCollapsed(); },
                                                   [state](bool value) {
                                                       if (state)
                                                           state->setHelpSidebarCollapsed(value);
                                                   }};
    auto *help = new HelpWorkspace(m_state->helpModel(), [state](const HelpRoute &route) {
        if (state)
            state->openHelpRoute(route);
    }, {}, nullptr, std::move(collapsed));
    connect(m_state, &WindowState::changed, help->navigation(), &app::AppNavigation::refresh);
    m_help = help;
    m_helpShown = true;
    return m_help;
}

QWidget *WindowContent::signedOutPage(AppSection section)
{
    const auto &signedIn = m_options.environment.signedIn;
    if (section != AppSection::notes || !signedIn || signedIn())
        return nullptr;
    if (!m_signedOutNotes) {
        m_signedOutNotes = new QuietStateView(Strings::App::signInToSeeYourNotes(), QStringLiteral("note.text"),
                                              QuietStateView::Placement::detail, false);
        m_signedOutNotes->setObjectName(QStringLiteral("ostrel.notes.signedOut"));
    }
    return m_signedOutNotes;
}

QWidget *WindowContent::pageFor(AppSection section)
{
    if (QWidget *made = sectionWidget(section))
        return made;
    QWidget *page = m_options.makePage ? m_options.makePage(section) : nullptr;
    if (!page) {
        auto *quiet = new QuietStateView({AppSections::menuTitle(section), Strings::Shell::sectionNotInThisVersion()},
                                         AppSections::symbol(section), QuietStateView::Placement::detail, false);
        page = quiet;
        m_fallbackPages.insert(section);
    }
    page->setObjectName(QStringLiteral("ostrel.section.") + AppSections::rawValue(section));
    if (const auto identity = AppSections::colorIdentity(section))
        Environment::set(page, Environment::appColorIdentity, int(*identity));
    m_pages[section] = page;
    return page;
}

void WindowContent::remakeFallbackPage(AppSection section)
{
    const auto it = m_pages.find(section);
    if (it == m_pages.end() || !m_fallbackPages.contains(section))
        return;
    m_pages.erase(it);
    m_fallbackPages.erase(section);
    // Unlisted, the host lets the quiet state go; the page made next takes its place.
    applySections(m_host->selection());
    render();
}

QWidget *WindowContent::sectionWidget(AppSection section) const
{
    const auto it = m_pages.find(section);
    return it == m_pages.end() ? nullptr : it->second;
}

QWidget *WindowContent::currentWidget() const
{
    return m_host->currentWidget();
}

namespace {
const QString kHelpSection = QStringLiteral("help");
const QString kSignedOutNotesSection = QStringLiteral("notes.signedOut");
} // namespace

void WindowContent::applySections(const QString &selection)
{
    app::AppSections::Configuration c;
    c.selection = selection;
    const auto listed = [&c](const QString &id, QWidget *page) {
        c.sections.push_back({id, [page] { return page; }});
    };
    for (const auto &[section, page] : m_pages)
        listed(AppSections::rawValue(section), page);
    if (m_signedOutNotes)
        listed(kSignedOutNotesSection, m_signedOutNotes);
    if (m_help)
        listed(kHelpSection, m_help);
    c.minimumContentWidth = SectionHost::minimumContentWidth(*m_state);
    m_host->apply(c);
}

void WindowContent::refreshGate()
{
    QString key;
    std::optional<QString> owner;
    if (m_options.makeSignInScreen && m_state->showsSignInScreen())
        key = QStringLiteral("signIn");
    else if (m_options.makeOnboarding && m_options.onboardingOwner && (owner = m_options.onboardingOwner()))
        key = QStringLiteral("onboarding|") + *owner;
    if (key == m_gateKey && (key.isEmpty() || m_signIn))
        return;
    m_gateKey = key;
    bool gateHadKeyboard = false;
    if (m_signIn) {
        // The window itself keeps the keyboard, not whatever button follows in the focus chain.
        gateHadKeyboard = m_signIn->isAncestorOf(QApplication::focusWidget());
        if (gateHadKeyboard)
            window()->setFocus(Qt::OtherFocusReason);
        // Let go on the next turn: the screen may be inside its own sign-in call.
        m_gate->removeWidget(m_signIn);
        m_signIn->hide();
        m_signIn->deleteLater();
        m_signIn = nullptr;
    }
    if (!key.isEmpty()) {
        m_signIn = owner ? m_options.makeOnboarding(*owner) : m_options.makeSignInScreen();
        m_gate->addWidget(m_signIn);
        TitlebarGestures::layOver(m_signIn);
    }
    m_gate->setCurrentWidget(m_signIn ? m_signIn : m_sections);
    // The sections open with the keyboard on the one shown, by its button in the rail, once the
    // screen that had it is done (onboarding's "Get started", a sign-in): not on nothing.
    if (!m_signIn && gateHadKeyboard)
        QTimer::singleShot(0, this, [self = QPointer<WindowContent>(this)] {
            if (!self || self->m_signIn || (QApplication::focusWidget() && QApplication::focusWidget() != self->window()))
                return;
            if (RailSectionButton *button = self->m_rail->button(self->m_state->displayedAppSection()); button && button->isVisible())
                button->setFocus(Qt::OtherFocusReason);
        });
    Q_EMIT gateChanged();
}

void WindowContent::setContentEnabled(bool enabled)
{
    // A card over the content takes the input, and a screen reader reads the card alone.
    m_sections->setEnabled(enabled);
    DesignAccessibility::setConcealed(m_sections, !enabled);
    if (m_signIn) {
        m_signIn->setEnabled(enabled);
        DesignAccessibility::setConcealed(m_signIn, !enabled);
    }
}

void WindowContent::signOutPhaseChanged(bool running)
{
    setContentEnabled(!running);
    if (!running)
        return;
    m_state->setShowQuickOpen(false);
    QWidget *top = window() ? window() : this;
    for (capture::MeetingSessionControl *control : top->findChildren<capture::MeetingSessionControl *>())
        control->setPresented(false);
}

void WindowContent::render()
{
    refreshGate();
    const WindowState &s = *m_state;
    m_rail->setCalendarAppEnabled(s.calendarAppEnabled());
    m_rail->setHelpVisible(s.showHelp());
    m_rail->setSelection(s.displayedAppSection());
    if (auto *corner = m_sections->findChild<ChromeInnerCorner *>())
        corner->setIdentity(SectionHost::cornerIdentity(s));
    m_closeHelp->setEnabled(s.showHelp());
    m_findKey->setEnabled(s.showHelp() || s.displayedAppSection() == AppSection::meetings);
    if (m_fittedSection != s.displayedAppSection()) {
        m_fittedSection = s.displayedAppSection();
        fitSidebarToWidth();
    }
    if (!s.showHelp() || (m_help && static_cast<HelpWorkspace *>(m_help.data())->model() != s.helpModel()))
        m_helpShown = false;
    // Help is listed only while it shows: each showing is a fresh page.
    if (!s.showHelp())
        m_help = nullptr;
    QString selection;
    if (s.showHelp()) {
        helpPage();
        selection = kHelpSection;
    } else if (signedOutPage(s.displayedAppSection())) {
        selection = kSignedOutNotesSection;
    } else {
        pageFor(s.displayedAppSection());
        selection = SectionHost::selection(s);
    }
    applySections(selection);
    keepSplitPositions();
}

void WindowContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSidebarToWidth();
}

void WindowContent::fitSidebarToWidth()
{
    WindowState &s = *m_state;
    const AppSection section = s.displayedAppSection();
    // The calendar places its sources panel by its own width rules.
    if (s.showHelp() || section == AppSection::calendar || width() <= AppRail::kWidth)
        return;
    const int room = width() - AppRail::kWidth;
    const bool fitsWithSidebar = room >= SectionHost::minimumContentWidth(s, true);
    if (!s.sectionSidebarCollapsed(section) && !fitsWithSidebar) {
        m_narrowCollapsed.insert(section);
        s.setSectionSidebarCollapsed(section, true);
    } else if (fitsWithSidebar && m_narrowCollapsed.erase(section) && s.sectionSidebarCollapsed(section)) {
        s.setSectionSidebarCollapsed(section, false);
    }
}

void WindowContent::keepSplitPositions()
{
    const AppSection section = m_state->displayedAppSection();
    QWidget *page = sectionWidget(section);
    // Pages may build their content when first shown.
    if (m_state->showHelp() || !page || !page->isVisible() || m_splitsKept.count(section))
        return;
    auto *split = qobject_cast<QSplitter *>(page);
    if (!split)
        split = page->findChild<QSplitter *>();
    // A page laid out as a row of panes saves its widths under its own names.
    if (!split || qobject_cast<app::AppSections *>(split->parentWidget()))
        return;
    UserDefaults &defaults = m_options.environment.defaults ? *m_options.environment.defaults : UserDefaults::standard();
    (new SplitViewAutosave(split, defaults))->apply(SectionHost::autosaveName(*m_state));
    m_splitsKept.insert(section);
}

void WindowContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown) {
        m_meetings->setOnScreen(true);
        return;
    }
    m_shown = true;
    if (!m_restorer && window() != this && m_options.environment.defaults)
        m_restorer = new WindowFrameRestorer(*window(), *m_options.environment.defaults, this);
    loadRailOrder();
    m_state->contentShown();
    m_state->restoreLastLocation();
    m_meetings->setOnScreen(true);
    keepSplitPositions();
}

void WindowContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_shown)
        m_meetings->setOnScreen(false);
}

void keepWithSections(ImportCompletionOverlay &notices, WindowContent &shell)
{
    const auto follow = [notices = QPointer<ImportCompletionOverlay>(&notices), shell = QPointer<WindowContent>(&shell)] {
        if (notices && shell)
            notices->setSectionsShown(!shell->signInScreen());
    };
    QObject::connect(&shell, &WindowContent::gateChanged, &notices, follow);
    follow();
}

} // namespace ostrel

#include "moc_WindowContent.cpp"
