#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Shell/AppSegmentedControl.h"
#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/App/TopBarIcon.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/Environment.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SectionFocusRestoring.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Shell/ShellMenuCommands.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Shell/WindowFrameRestorer.h"
#include "Ostrel/Shell/WindowRegions.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"

#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/support/TableTranslator.h"
#include "tests/support/TempFolder.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <gtest/gtest.h>

#include <map>

namespace ostrel::test {

namespace {
using S = AppSection;

// A signed-in window over its own defaults and notification centre.
WindowContent::Options signedInShellOptions(UserDefaults &defaults, NotificationCenter &center)
{
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    return options;
}

} // namespace

// Whether a screen reader walking down from `root` meets `widget`.
bool reaches(QAccessibleInterface *root, QWidget *widget, int depth = 0)
{
    if (!root || depth > 40)
        return false;
    if (root->object() == widget)
        return true;
    for (int i = 0; i < root->childCount(); ++i)
        if (reaches(root->child(i), widget, depth + 1))
            return true;
    return false;
}

TEST(WindowContentWidget, WhileACardCoversTheContentAScreenReaderReadsNoneOfIt)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shell = new WindowContent(signedInShellOptions(defaults, center));
    layout->addWidget(shell);
    window.resize(1200, 800);
    window.show();
    QTest::qWait(20);
    auto *notesTab = shell->findChild<QWidget *>(QStringLiteral("ostrel.rail.notes"));
    ASSERT_TRUE(notesTab);
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(reaches(top, notesTab));

    shell->setContentEnabled(false);
    EXPECT_FALSE(notesTab->isEnabled());
    EXPECT_FALSE(reaches(QAccessible::queryAccessibleInterface(&window), notesTab));

    shell->setContentEnabled(true);
    EXPECT_TRUE(reaches(QAccessible::queryAccessibleInterface(&window), notesTab));
}

TEST(QuietStateViewWidget, ALoadShowsNothingForAQuarterSecond)
{
    QuietStateView quick({QStringLiteral("Loading"), QString()}, QStringLiteral("archivebox"),
                         QuietStateView::Placement::detail, true);
    quick.resize(500, 400);
    quick.show();
    EXPECT_FALSE(quick.loadingVisible());
    EXPECT_FALSE(quick.titleLabel()->isVisibleTo(&quick));
    EXPECT_TRUE(quick.showsProgress());
    EXPECT_FALSE(quick.showsSymbol()) << "the indicator takes the symbol's place";
    QTest::qWait(100);
    quick.setLoading(false);
    EXPECT_TRUE(quick.titleLabel()->isVisibleTo(&quick));
    EXPECT_FALSE(quick.showsProgress());
    EXPECT_TRUE(quick.showsSymbol());
    EXPECT_FALSE(quick.bodyLabel()->isVisibleTo(&quick)) << "empty body";

    QuietStateView slow({QStringLiteral("Loading"), QStringLiteral("Body")}, QString(), QuietStateView::Placement::compact, true);
    slow.show();
    QTest::qWait(350);
    EXPECT_TRUE(slow.loadingVisible());
    EXPECT_TRUE(slow.titleLabel()->isVisibleTo(&slow));
    EXPECT_TRUE(slow.bodyLabel()->isVisibleTo(&slow));
    EXPECT_LE(slow.sizeHint().width(), QuietStateView::kMaxWidth + 2 * QuietStateView::kPadding);
}

// A page sets the state on every render: "still loading" said again must not start the quarter
// second over, or a page drawn more often than that would never show its indicator.
TEST(QuietStateViewWidget, LoadingSaidAgainKeepsTheGraceRunning)
{
    QuietStateView view({QStringLiteral("Loading meetings"), QString()}, QStringLiteral("waveform"),
                        QuietStateView::Placement::detail, true);
    view.show();
    QTest::qWait(150);
    view.setLoading(true);
    QTest::qWait(150);
    view.setLoading(true);
    EXPECT_TRUE(view.loadingVisible()) << "shown a quarter second after the load began";
    EXPECT_TRUE(view.titleLabel()->isVisibleTo(&view));

    view.setLoading(false);
    view.setLoading(true);
    EXPECT_FALSE(view.loadingVisible()) << "a new load waits its own quarter second";
}

// The symbol and the body take the contrast foreground (the icon form, the label at 0.85, and
// the text form), in light and in dark.
TEST(QuietStateViewWidget, SymbolAndBodyTakeTheContrastForeground)
{
    test::AppearanceRestore restore;
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QuietStateView view({QStringLiteral("No archived notes"), QStringLiteral("Archive a note to keep it.")},
                            QStringLiteral("archivebox"), QuietStateView::Placement::detail, false);
        view.show();
        auto *symbol = view.findChild<QLabel *>(QStringLiteral("ostrel.quietState.symbol"));
        ASSERT_TRUE(symbol);
        const QImage image = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        const QColor icon = ContrastForeground::color(symbol, true);
        ASSERT_GT(strongest.alpha(), 0);
        EXPECT_NEAR(strongest.red(), icon.red(), 3);
        EXPECT_NEAR(strongest.green(), icon.green(), 3);
        EXPECT_NEAR(strongest.blue(), icon.blue(), 3);
        EXPECT_NEAR(strongest.alphaF(), icon.alphaF(), 0.02) << "the icon form is the label at 0.85";
        EXPECT_EQ(view.bodyLabel()->palette().color(QPalette::WindowText), ContrastForeground::color(view.bodyLabel(), false));
    }
}

// With the interface contrast raised, the symbol is the contrast icon: the glyph with its halo.
TEST(QuietStateViewWidget, TheSymbolIsTheContrastIcon)
{
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    QuietStateView view({QStringLiteral("No archived notes"), QString()}, QStringLiteral("archivebox"),
                        QuietStateView::Placement::detail, false);
    view.show();
    auto *symbol = view.findChild<QLabel *>(QStringLiteral("ostrel.quietState.symbol"));
    ASSERT_TRUE(symbol);
    const QPixmap glyph = Icons::pixmap(QStringLiteral("archivebox"), 28, ContrastForeground::color(symbol, true), false,
                                        symbol->devicePixelRatioF());
    EXPECT_EQ(symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              ContrastIcon::rendered(glyph, symbol).toImage().convertToFormat(QImage::Format_ARGB32));
}

// The buttons a quiet state holds know they stand there (the styles give them the quiet state's
// padding and height); the same button elsewhere does not.
TEST(QuietStateViewWidget, ItsActionsKnowTheyStandInAQuietState)
{
    QuietStateView view({QStringLiteral("Couldn't load meetings"), QString()}, QStringLiteral("waveform"),
                        QuietStateView::Placement::detail, false);
    auto *inside = new StyledButton;
    inside->setLook(SubtleSolidButtonStyle{});
    view.addAction(inside);
    StyledButton outside;
    outside.setLook(SubtleSolidButtonStyle{});
    EXPECT_TRUE(inside->currentState().quietStateAction);
    EXPECT_FALSE(outside.currentState().quietStateAction);
    EXPECT_GE(inside->currentSpec().minimumHeight, 36);
    EXPECT_LT(outside.currentSpec().minimumHeight, inside->currentSpec().minimumHeight);
}

// The title of an empty or loading page is read as a heading, by its text.
TEST(QuietStateViewWidget, TheTitleReadsAsAHeading)
{
    DesignAccessibility::install();
    QuietStateView view({QStringLiteral("No notes yet"), QStringLiteral("Notes you write show here.")}, QStringLiteral("archivebox"),
                        QuietStateView::Placement::detail, false);
    view.show();
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(view.titleLabel());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("No notes yet"));
    view.setContent({QStringLiteral("Couldn't load notes"), QString()});
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Couldn't load notes"));
}

// A compact state given a whole column (a stacked page) keeps its own height at the top; a detail
// one is centred in all the height.
TEST(QuietStateViewWidget, CompactKeepsItsOwnHeightWhereADetailOneFillsTheColumn)
{
    for (const auto placement : {QuietStateView::Placement::compact, QuietStateView::Placement::detail}) {
        QWidget column;
        column.resize(320, 700);
        auto *stack = new QStackedLayout(&column);
        auto *quiet = new QuietStateView({QStringLiteral("No notes yet"), QStringLiteral("Create your first note.")},
                                         QStringLiteral("note.text"), placement, false);
        stack->addWidget(quiet);
        column.show();
        QCoreApplication::processEvents();
        const QRect title(quiet->titleLabel()->mapTo(&column, QPoint()), quiet->titleLabel()->size());
        const QRect body(quiet->bodyLabel()->mapTo(&column, QPoint()), quiet->bodyLabel()->size());
        if (placement == QuietStateView::Placement::compact) {
            EXPECT_LT(body.bottom(), 220) << "the texts are spread over the column";
            EXPECT_LE(body.top() - title.bottom(), 40) << "title and body drift apart";
        } else {
            EXPECT_GT(title.top(), 200) << "a detail state sits in the middle";
        }
    }
}

// In a narrow column, as the archive's sidebar, the wrapped title and message show whole.
TEST(QuietStateViewWidget, ACompactStateInANarrowColumnShowsItsWrappedTextsWhole)
{
    QWidget column;
    column.resize(230, 600);
    auto *list = new QVBoxLayout(&column);
    auto *quiet = new QuietStateView({QStringLiteral("No recently deleted notes"),
                                      QStringLiteral("Deleted notes stay here for 30 days so you can restore them.")},
                                     QStringLiteral("trash"), QuietStateView::Placement::compact, false);
    list->addWidget(quiet);
    list->addStretch(1);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    QCoreApplication::processEvents();
    for (QLabel *label : {quiet->titleLabel(), quiet->bodyLabel()}) {
        ASSERT_TRUE(label->hasHeightForWidth());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString() << " is cut";
        EXPECT_LE(label->mapTo(&column, QPoint(0, label->height())).y(), quiet->geometry().bottom() + 1);
    }
    EXPECT_LT(quiet->height(), 300) << "it keeps its own height at the top";
}

TEST(WindowFrame, SavedFramesComeBackOnlyOnAScreenAndLargeEnough)
{
    const std::vector<QRect> laptop{QRect(0, 0, 1440, 900)};
    const std::vector<QRect> docked{QRect(0, 0, 1440, 900), QRect(1440, 0, 2560, 1440)};
    struct Case {
        std::vector<double> frame;
        std::vector<QRect> screens;
        bool restored;
    };
    const Case cases[] = {
        {{100, 100, 1200, 200}, laptop, false},
        {{100, 100, 1200, 201}, laptop, true},
        {{100, 100, 200, 800}, laptop, false},
        {{100, 100, 1200}, laptop, false},
        {{100, 100, 1200, 800, 1}, laptop, false},
        {{100, 100, -1200, 800}, laptop, false},    // a negative size is no size, not its mirror
        {{1300, 100, 1200, -800}, laptop, false},
        {{1600, 100, 1200, 800}, laptop, false},    // on a display that is gone
        {{1400, 100, 1200, 800}, laptop, true},     // a strip overlaps: restored unchanged
        {{1600, 100, 1200, 800}, docked, true},
    };
    for (const Case &c : cases) {
        TempFolder folder;
        UserDefaults defaults(folder.file(QStringLiteral("d.json")));
        LastLocation location;
        location.windowFrame = c.frame;
        defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
        const auto frame = WindowFrameRestorer::frameToRestore(defaults, c.screens);
        EXPECT_EQ(frame.has_value(), c.restored) << c.frame.size() << " " << c.frame[0];
        if (frame && c.frame.size() == 4) {
            EXPECT_EQ(*frame, QRect(int(c.frame[0]), int(c.frame[1]), int(c.frame[2]), int(c.frame[3])));
        }
    }

    // The last frame saved comes back on any setup it overlaps; saving keeps the rest of the record.
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    WindowFrameRestorer::saveFrame(defaults, QRect(1700, 50, 1000, 700));
    WindowFrameRestorer::saveFrame(defaults, QRect(20, 30, 900, 600));
    EXPECT_EQ(WindowFrameRestorer::frameToRestore(defaults, docked), QRect(20, 30, 900, 600));
    EXPECT_EQ(WindowFrameRestorer::frameToRestore(defaults, laptop), QRect(20, 30, 900, 600));
    auto stored = LastLocation::fromJson(defaults.string(QStringLiteral("lastLocation"))->toUtf8());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->section, QStringLiteral("meetings"));
    stored->section = QStringLiteral("tasks");
    stored->collapsedSidebars = {QStringLiteral("notes")};
    defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(stored->toJson()));
    WindowFrameRestorer::saveFrame(defaults, QRect(40, 30, 900, 600));
    stored = LastLocation::fromJson(defaults.string(QStringLiteral("lastLocation"))->toUtf8());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->section, QStringLiteral("tasks"));
    EXPECT_EQ(stored->collapsedSidebars, std::vector<QString>{QStringLiteral("notes")});
    EXPECT_EQ(stored->windowFrame, (std::vector<double>{40, 30, 900, 600}));
}

TEST(WindowFrame, AMovedWindowComesBackThereAfterARestart)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect moved(screen.x() + 40, screen.y() + 30, 640, 480);
    {
        UserDefaults defaults(path);
        QWidget window;
        window.resize(900, 700);
        WindowFrameRestorer restorer(window, defaults);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(moved);
        QTest::qWait(WindowFrameRestorer::kSettleMs + 200);
    }
    UserDefaults reread(path);
    QWidget window;
    window.resize(900, 700);
    WindowFrameRestorer restorer(window, reread);
    EXPECT_EQ(window.geometry(), moved);
}

// A policy that pauses editing, learned while the menus are up, disables "New Note" and "Open
// Today's Note" at once, without waiting for the window to publish anything else.
// The history items' texts come from the catalogue, as the menus' others do. The first of the
// menu tests: a catalogue text is looked up once, when it is first shown.
TEST(ShellMenu, TheHistoryItemsAreCatalogueTexts)
{
    const test::TableTranslator translated({{"Back", QStringLiteral("Zur\u00FCck")}, {"Forward", QStringLiteral("Vor")}});
    ShellMenuState state;
    state.setSignedIn(true);
    state.setApps({{"notes", "Notes"}});
    QStringList titles;
    for (const auto &i : ShellMenuCommands::items(state, false))
        if (i.objectName == QStringLiteral("ostrel.menu.back") || i.objectName == QStringLiteral("ostrel.menu.forward"))
            titles << i.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Zur\u00FCck"), QStringLiteral("Vor")}));
}

TEST(ShellMenu, APolicyChangeRebuildsTheMenus)
{
    TempFolder folder;
    const QString server = QStringLiteral("https://api.example.test");
    ClientPolicyCenter policy(
        ClientIdentity{"linux", "release", 10}, folder.file(QStringLiteral("client-policy.json")), [server] { return server; },
        [](TransferRequest) -> QCoro::Task<TransferReply> { throw std::runtime_error("offline"); co_return {}; },
        [](double, CancellationToken) -> QCoro::Task<> { throw CancelledError(); co_return; }, [] { return 1.0; });
    ASSERT_FALSE(policy.blocksEditing());
    ShellMenuState state;
    state.setSignedIn(true);
    state.setApps({{"meetings", "Meetings"}, {"notes", "Notes"}});
    state.setCurrentApp(QStringLiteral("notes"));
    QMainWindow window;
    ShellMenuCommands::Sender sender;
    sender.editingBlocked = [&policy] { return policy.blocksEditing(); };
    sender.policy = &policy;
    ShellMenuCommands::install(*window.menuBar(), state, sender);
    // The items the menus hold now (replaced ones are taken out of their menu at once).
    const auto enabled = [&](const char *name) {
        for (QAction *menu : window.menuBar()->actions())
            if (menu->menu())
                for (QAction *action : menu->menu()->actions())
                    if (action->objectName() == QLatin1String(name))
                        return action->isEnabled();
        ADD_FAILURE() << "no item " << name;
        return false;
    };
    EXPECT_TRUE(enabled("ostrel.menu.new"));
    EXPECT_TRUE(enabled("ostrel.menu.daily-note"));

    policy.noteRefusal(R"({"detail":{"policy":{"revision":4,"platforms":{},"disabled_features":["editing"]}}})",
                       QUrl(server + QStringLiteral("/api/notes")));
    ASSERT_TRUE(policy.blocksEditing());
    QCoreApplication::processEvents();
    EXPECT_FALSE(enabled("ostrel.menu.new"));
    EXPECT_FALSE(enabled("ostrel.menu.daily-note"));
    EXPECT_TRUE(enabled("ostrel.menu.find"));
}

TEST(ShellMenu, ItemsFollowTheMenuState)
{
    ShellMenuState state;
    EXPECT_TRUE(ShellMenuCommands::items(state, false).empty()) << "signed out: no items";
    state.setSignedIn(true);
    state.setApps({{"meetings", "Meetings"}, {"notes", "Notes"}, {"tasks", "Tasks"}});
    state.setCurrentApp(QStringLiteral("notes"));
    state.setNotesCanCreate(false);
    state.setCanGoBack(true);
    const auto items = ShellMenuCommands::items(state, false);
    const auto find = [&](const QString &name) {
        for (const auto &i : items)
            if (i.objectName == QStringLiteral("ostrel.menu.") + name)
                return i;
        ADD_FAILURE() << name.toStdString();
        return ShellMenuItem{};
    };
    EXPECT_EQ(find(QStringLiteral("new")).title, QStringLiteral("New Note"));
    EXPECT_FALSE(find(QStringLiteral("new")).enabled);
    EXPECT_FALSE(find(QStringLiteral("daily-note")).enabled);
    EXPECT_TRUE(find(QStringLiteral("find")).enabled);
    EXPECT_TRUE(find(QStringLiteral("section.notes")).checked);
    EXPECT_FALSE(find(QStringLiteral("section.tasks")).checked);
    EXPECT_EQ(find(QStringLiteral("section.tasks")).shortcut, QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_TRUE(find(QStringLiteral("back")).enabled);
    EXPECT_FALSE(find(QStringLiteral("forward")).enabled);

    state.setCurrentApp(QStringLiteral("calendar"));
    EXPECT_EQ(ShellMenuCommands::items(state, false).front().title, QStringLiteral("New Task"));
    state.setCurrentApp(QStringLiteral("help"));
    for (const auto &i : ShellMenuCommands::items(state, false)) {
        EXPECT_FALSE(i.checked);
        EXPECT_NE(i.objectName, QStringLiteral("ostrel.menu.new"));
    }

    // While editing is blocked nothing is sent.
    NotificationCenter center;
    int posted = 0;
    center.addObserver(QString::fromLatin1(kShellCommandNotification), [&](const Notification &) { ++posted; });
    ShellMenuCommands::send({[] { return true; }, nullptr, &center}, ShellCommand::of(ShellCommand::Kind::back));
    EXPECT_EQ(posted, 0);
    ShellMenuCommands::send({[] { return false; }, nullptr, &center}, ShellCommand::of(ShellCommand::Kind::back));
    EXPECT_EQ(posted, 1);
}

// The whole window driven by the keyboard only: Tab to each rail item, Return to open it, then
// back and forward through the menu keys.
TEST(ShellWindow, KeyboardOnlyWalkThroughTheRailAndTheHistory)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    ShellMenuCommands::install(*window.menuBar(), ShellMenuState::shared(), {nullptr, [&window] { window.activateWindow(); }, &center});
    shell->state().setCalendarAppEnabled(true);
    window.resize(1000, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    AppRail &rail = shell->rail();

    std::vector<AppSection> visited;
    for (int i = 0; i < 12 && visited.size() < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (!focused || !rail.isAncestorOf(focused))
            continue;
        EXPECT_TRUE(rail.focusFromKeyboard());
        if (i == 0 && focused != rail.button(S::meetings)) {
            // The window gave the first item the focus itself: walk from there.
            QTest::keyClick(focused, Qt::Key_Backtab);
            focused = QApplication::focusWidget();
            ASSERT_EQ(focused, rail.button(S::meetings));
        }
        QTest::keyClick(focused, Qt::Key_Return);
        if (auto *button = qobject_cast<RailSectionButton *>(focused)) {
            EXPECT_EQ(shell->state().displayedAppSection(), button->section());
            visited.push_back(button->section());
        } else if (focused == rail.archiveButton()) {
            EXPECT_EQ(shell->state().displayedAppSection(), S::archive);
            visited.push_back(S::archive);
        } else if (focused == rail.accountButton()) {
            rail.accountPanel()->close();
            break;
        }
    }
    EXPECT_EQ(visited, (std::vector<AppSection>{S::meetings, S::notes, S::tasks, S::calendar, S::archive}));
    EXPECT_EQ(shell->currentWidget(), shell->sectionWidget(S::archive));
    EXPECT_TRUE(qobject_cast<QuietStateView *>(shell->currentWidget())) << "a page not in this build shows its quiet state";

    // Back through every place, then forward again, with the menu keys.
    const std::vector<AppSection> back{S::calendar, S::tasks, S::notes, S::meetings};
    for (AppSection expected : back) {
        QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(shell->state().displayedAppSection(), expected);
    }
    EXPECT_FALSE(shell->state().canGoBack());
    for (AppSection expected : {S::notes, S::tasks, S::calendar, S::archive}) {
        QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(shell->state().displayedAppSection(), expected);
    }
    // Ctrl with a digit picks the section at that place in the rail.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(shell->state().displayedAppSection(), S::notes);
    // A window too short for the rail scrolls it; a tall one shows it whole.
    EXPECT_EQ(shell->railScroll()->verticalScrollBar()->maximum(), 0);
    window.resize(1000, 420);
    QTest::qWait(50);
    EXPECT_GT(shell->railScroll()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(shell->railScroll()->verticalScrollBar()->isVisible());
    window.resize(1000, 760);
    QTest::qWait(50);

    // Help opens from the menu key and Escape closes it.
    center.post(QString::fromLatin1(kToggleHelpNotification));
    EXPECT_EQ(shell->currentWidget(), shell->helpWidget());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(shell->state().showHelp());
    EXPECT_EQ(shell->currentWidget(), shell->sectionWidget(S::notes));
    // A click, even one a button takes, turns the focus highlight off.
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(rail.focusFromKeyboard());
    QTest::mouseClick(rail.archiveButton(), Qt::LeftButton);
    EXPECT_FALSE(rail.focusFromKeyboard());
}

// A small screen (640 x 480): the section's sidebar collapses first, what still does not fit
// scrolls, and the sidebar comes back once the window is wide again.
TEST(ShellWindow, ANarrowWindowCollapsesTheSidebarFirstAndKeepsEveryControlReachable)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shell = new WindowContent(signedInShellOptions(defaults, center));
    layout->addWidget(shell);
    shell->state().switchSection(S::notes);
    window.resize(1200, 800);
    window.show();
    QTest::qWait(50);
    ASSERT_FALSE(shell->state().sectionSidebarCollapsed(S::notes));

    window.resize(640, 480);
    QTest::qWait(50);
    EXPECT_EQ(window.width(), 640) << "nothing holds the window wider than the screen";
    EXPECT_TRUE(shell->state().sectionSidebarCollapsed(S::notes));
    // The rail and the page are in the window; a page wider than what is left scrolls to it.
    EXPECT_LE(shell->railScroll()->geometry().right(), window.width());
    const int pageRoom = shell->contentScroll()->viewport()->width();
    EXPECT_TRUE(shell->currentWidget()->minimumSizeHint().width() <= pageRoom
                || shell->contentScroll()->horizontalScrollBar()->maximum() > 0);
    // Another section at that width starts without its sidebar too.
    shell->state().switchSection(S::meetings);
    QTest::qWait(20);
    EXPECT_TRUE(shell->state().sectionSidebarCollapsed(S::meetings));

    window.resize(1300, 800);
    QTest::qWait(50);
    EXPECT_FALSE(shell->state().sectionSidebarCollapsed(S::meetings));
    shell->state().switchSection(S::notes);
    QTest::qWait(20);
    EXPECT_FALSE(shell->state().sectionSidebarCollapsed(S::notes));
    // A sidebar the person hid stays hidden when the window widens.
    window.resize(640, 480);
    QTest::qWait(20);
    window.resize(1300, 800);
    QTest::qWait(20);
    ASSERT_FALSE(shell->state().sectionSidebarCollapsed(S::notes));
    shell->state().toggleSidebar();
    ASSERT_TRUE(shell->state().sectionSidebarCollapsed(S::notes));
    window.resize(1310, 800);
    QTest::qWait(20);
    EXPECT_TRUE(shell->state().sectionSidebarCollapsed(S::notes));
}

// The setup (like the sign-in screen) carries the titlebar strip along its top edge, above its
// own controls; a double-click there resizes the window.
// Where a page leaves its ground bare, the window's content fill shows, not the flat fill of the
// scroll area that holds the pages.
TEST(ShellWindow, ABarePageShowsTheWindowsContentFill)
{
    AppearanceRestore restore;
    const bool frosted = FrostedSettings::shared().selection().enabled;
    FrostedSettings::shared().setEnabled(false);
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *shell = new WindowContent(signedInShellOptions(defaults, center));
        layout->addWidget(shell);
        shell->state().switchSection(S::meetings);
        window.resize(1000, 700);
        window.show();
        QTest::qWait(50);
        ASSERT_NE(shell->currentWidget(), nullptr);
        shell->currentWidget()->hide();
        QTest::qWait(20);
        QWidget *ground = shell->contentScroll()->viewport();
        const QImage image = ground->grab().toImage();
        const QColor fill = SystemColors::color(SystemColor::textBackground, appearance);
        const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_LE(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green())
                      + std::abs(seen.blue() - fill.blue()),
                  3)
            << "the bare ground is " << seen.name().toStdString() << ", not the content fill "
            << fill.name().toStdString();
    }
    FrostedSettings::shared().setEnabled(frosted);
}

TEST(ShellWindow, TheSetupScreenCarriesTheTitlebarStripAlongItsTopEdge)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    options.onboardingOwner = []() -> std::optional<QString> { return QStringLiteral("u1"); };
    options.makeOnboarding = [](const QString &) -> QWidget * {
        auto *page = new QWidget;
        auto *back = new QPushButton(QStringLiteral("Back"), page);
        back->setGeometry(0, 0, 120, 40);
        return page;
    };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    ASSERT_NE(shell->signInScreen(), nullptr);
    auto *strip = shell->signInScreen()->findChild<TitlebarGestures *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, shell->signInScreen()->width(), 28));
    EXPECT_EQ(shell->signInScreen()->childAt(10, 10), strip) << "the strip lies above the screen's controls";
    window.resize(1000, 700);
    QTest::qWait(20);
    EXPECT_EQ(strip->width(), shell->signInScreen()->width());

    // A press alone hands nothing to the window manager (which would keep the second click of
    // a double-click from the strip); a drag does, once.
    int moves = 0;
    strip->onMove = [&](QWidget *) { ++moves; };
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(200, 14));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(200, 14));
    EXPECT_EQ(moves, 0) << "a click starts no move";
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(200, 14));
    QMouseEvent drag(QEvent::MouseMove, QPointF(230, 20), strip->mapToGlobal(QPointF(230, 20)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(strip, &drag);
    QApplication::sendEvent(strip, &drag);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(230, 20));
    EXPECT_EQ(moves, 1) << "a drag moves the window";

    const QRect expected = TitlebarGestures::toggledFrame(window.frameGeometry(), window.minimumSize(),
                                                          window.screen()->availableGeometry());
    ASSERT_NE(expected.size(), window.frameGeometry().size());
    QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(200, 14));
    QTest::qWait(20);
    EXPECT_EQ(window.frameGeometry().size(), expected.size());
}

// Signed out, the notes section is one state saying to sign in; its page comes with a sign-in.
// Finishing the first-run setup with its last button focused: the keyboard goes to the shown
// section's button in the rail (not nowhere), so Return does not press the first button of the
// page that shows next either.
TEST(ShellWindow, AfterTheFirstRunSetupTheKeyboardIsOnTheShownSection)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    bool setUp = false;
    int pressed = 0;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    options.onboardingOwner = [&]() -> std::optional<QString> { return setUp ? std::nullopt : std::optional<QString>(QStringLiteral("u1")); };
    options.makeOnboarding = [](const QString &) -> QWidget * {
        auto *page = new QWidget;
        (new QPushButton(QStringLiteral("Get started"), page))->setObjectName(QStringLiteral("finish"));
        return page;
    };
    options.makePage = [&](AppSection section) -> QWidget * {
        if (section != S::meetings)
            return nullptr;
        auto *page = new QWidget;
        auto *button = new QPushButton(QStringLiteral("Retitle"), page);
        QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
        return page;
    };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NE(shell->signInScreen(), nullptr);
    auto *finish = shell->signInScreen()->findChild<QPushButton *>(QStringLiteral("finish"));
    finish->setFocus();
    ASSERT_TRUE(finish->hasFocus());

    setUp = true;
    shell->refreshGate();
    EXPECT_EQ(shell->signInScreen(), nullptr);
    QWidget *section = shell->rail().button(S::meetings);
    ASSERT_TRUE(section);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == section; }, 2000))
        << "focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Keys go where the focus is.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Space);
    EXPECT_EQ(pressed, 0);
}

TEST(ShellWindow, SignedOutTheNotesSectionIsOneStateThatSaysToSignIn)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    bool signedIn = false;
    int notesPagesMade = 0;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    options.environment.signedIn = [&] { return signedIn; };
    options.makePage = [&](AppSection section) -> QWidget * {
        if (section != S::notes)
            return nullptr;
        ++notesPagesMade;
        return new QWidget;
    };
    WindowContent shell(options);
    shell.resize(1200, 800);
    shell.show();
    shell.state().switchSection(S::notes);
    QTest::qWait(20);
    ASSERT_NE(shell.currentWidget(), nullptr);
    EXPECT_EQ(shell.currentWidget()->objectName(), QStringLiteral("ostrel.notes.signedOut"));
    EXPECT_EQ(notesPagesMade, 0);
    const auto *quiet = qobject_cast<QuietStateView *>(shell.currentWidget());
    ASSERT_NE(quiet, nullptr);

    signedIn = true;
    center.post(QStringLiteral("ostrel.authChanged"));
    shell.state().switchSection(S::notes);
    QTest::qWait(20);
    EXPECT_EQ(notesPagesMade, 1);
    EXPECT_EQ(shell.currentWidget(), shell.sectionWidget(S::notes));
    EXPECT_NE(shell.currentWidget()->objectName(), QStringLiteral("ostrel.notes.signedOut"));
}

namespace {
class RestoringField : public QLineEdit, public SectionFocusRestoring {
public:
    void suspendSectionFocus() override { ++suspended; }
    void resumeSectionFocus() override { ++resumed; }
    int suspended = 0;
    int resumed = 0;
};
} // namespace

// The keyboard comes back to where it was in a section when the section shows again, and a field
// that keeps a focus of its own is told; focus put in the rail stays there.
TEST(ShellWindow, ASectionShownAgainGetsTheKeyboardBackWhereItWas)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    RestoringField *editor = nullptr;
    QLineEdit *taskField = nullptr;
    options.makePage = [&](AppSection section) -> QWidget * {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new QLineEdit);
        if (section == S::notes)
            column->addWidget(editor = new RestoringField);
        else if (section == S::tasks)
            column->addWidget(taskField = new QLineEdit);
        return page;
    };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shell->state().switchSection(S::notes);
    QTest::qWait(20);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    shell->state().switchSection(S::tasks);
    QTest::qWait(20);
    EXPECT_EQ(editor->suspended, 1);
    ASSERT_NE(taskField, nullptr);
    taskField->setFocus();

    shell->state().switchSection(S::notes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->resumed == 1; }, 1000));
    EXPECT_TRUE(editor->hasFocus());
    shell->state().switchSection(S::tasks);
    QTest::qWait(20);
    EXPECT_TRUE(taskField->hasFocus());

    // Focus moved to the rail before the return is not taken back.
    shell->state().switchSection(S::notes);
    shell->rail().archiveButton()->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(shell->rail().archiveButton()->hasFocus());
    EXPECT_EQ(editor->resumed, 1);
    shell->state().switchSection(S::tasks);
    QTest::qWait(20);
    shell->rail().archiveButton()->setFocus();
    shell->state().switchSection(S::notes);
    QTest::qWait(20);
    EXPECT_TRUE(shell->rail().button(S::notes)->hasFocus()) << "focus in the rail stays there, on the selected item";
    EXPECT_EQ(editor->resumed, 1);
}

// The inspector of a row of panes: the section's keyboard place is kept as it shows and given
// back as it closes with the keyboard inside it; a field that keeps a focus of its own is told.
// Focus the person moves within the section meanwhile stays where they put it.
TEST(AppSectionsFocus, ClosingTheInspectorGivesTheKeyboardBackToTheSection)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *row = new app::AppSections;
    layout->addWidget(row);
    QLineEdit *other = nullptr;
    RestoringField *editor = nullptr;
    QLineEdit *detailField = nullptr;
    app::AppSections::Configuration c;
    c.selection = QStringLiteral("list");
    c.sections = {{QStringLiteral("list"), [&] {
                       auto *page = new QWidget;
                       auto *column = new QVBoxLayout(page);
                       column->addWidget(other = new QLineEdit);
                       column->addWidget(editor = new RestoringField);
                       return page;
                   }}};
    c.inspector = [&] {
        auto *pane = new QWidget;
        (new QVBoxLayout(pane))->addWidget(detailField = new QLineEdit);
        return pane;
    };
    row->apply(c);
    window.resize(1200, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(editor && other);
    editor->setFocus();
    const auto settle = [&] { return QTest::qWaitFor([&] { return row->presentationAnimations() == 0; }, 2000); };

    c.inspectorPresented = true;
    row->apply(c);
    EXPECT_EQ(editor->suspended, 1) << "the editor is told as the inspector takes its place";
    ASSERT_TRUE(settle());
    ASSERT_TRUE(detailField && row->inspectorShown());
    detailField->setFocus();

    c.inspectorPresented = false;
    row->apply(c);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 1000)) << "the keyboard is back in the editor";
    EXPECT_EQ(editor->resumed, 1);

    c.inspectorPresented = true;
    row->apply(c);
    ASSERT_TRUE(settle());
    other->setFocus();
    c.inspectorPresented = false;
    row->apply(c);
    ASSERT_TRUE(settle());
    QTest::qWait(20);
    EXPECT_TRUE(other->hasFocus()) << "focus put elsewhere in the section stays";
    EXPECT_EQ(editor->resumed, 1);
}

TEST(ShellWindow, CtrlFOpensQuickOpenAndRevealedTasksOpenInTheirList)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    ShellMenuCommands::install(*window.menuBar(), ShellMenuState::shared(), {nullptr, [&window] { window.activateWindow(); }, &center});
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(shell->state().displayedAppSection(), S::meetings);
    shell->rail().archiveButton()->setFocus();
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shell->state().showQuickOpen());
    shell->state().setShowQuickOpen(false);
    // On the notes page the key is the menu's Find alone (a second binding would silence both).
    shell->state().switchSection(S::notes);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shell->state().showQuickOpen());
    shell->state().setShowQuickOpen(false);
    // While help shows the menu has no Find: the key puts the keyboard in help's search, over
    // every section, and opens no quick open.
    for (const S section : {S::meetings, S::settings, S::notes}) {
        SCOPED_TRACE(AppSections::rawValue(section).toStdString());
        shell->state().switchSection(section);
        if (!shell->state().showHelp())
            shell->state().toggleHelp();
        QTest::qWait(0);
        shell->rail().archiveButton()->setFocus();
        const std::int64_t asked = shell->state().helpModel()->searchFocusRequest();
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(shell->state().helpModel()->searchFocusRequest(), asked + 1);
        EXPECT_FALSE(shell->state().showQuickOpen());
        QWidget *search = window.findChild<QWidget *>(QStringLiteral("ostrel.help.search"));
        ASSERT_TRUE(search);
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->isAncestorOf(QApplication::focusWidget()); }, 1000))
            << "the keyboard is not in help's search";
    }
    shell->state().toggleHelp();
    shell->state().switchSection(S::notes);

    shell->state().revealTask(QStringLiteral("t1"), 42);
    EXPECT_EQ(shell->state().displayedAppSection(), S::tasks);
    EXPECT_EQ(shell->state().taskListSelection(), TaskListSelection::list(42));
    EXPECT_EQ(shell->state().tasksSelectedTaskID(), QStringLiteral("t1"));
    shell->state().revealTask(QStringLiteral("t2"), std::nullopt);
    EXPECT_EQ(shell->state().taskListSelection(), TaskListSelection::today());
    EXPECT_EQ(shell->state().tasksSelectedTaskID(), QStringLiteral("t2"));
    // A task picked in quick open goes the same way: the tasks page is asked to reveal it.
    shell->state().takeTaskReveal();
    WindowState::QuickOpenTarget picked;
    picked.kind = WindowState::QuickOpenTarget::Kind::task;
    picked.id = QStringLiteral("t3");
    picked.listID = 7;
    shell->state().openQuickOpenItem(picked);
    EXPECT_EQ(shell->state().displayedAppSection(), S::tasks);
    EXPECT_EQ(shell->state().taskListSelection(), TaskListSelection::list(7));
    const auto reveal = shell->state().takeTaskReveal();
    ASSERT_TRUE(reveal.has_value());
    EXPECT_EQ(reveal->taskID, QStringLiteral("t3"));
    EXPECT_EQ(reveal->listID, std::optional<std::int64_t>(7));
    // The tasks page's links: a meeting opens in the meetings section, a note in the notes one.
    shell->state().openMeetingFromTasks(QStringLiteral("m1"));
    EXPECT_EQ(shell->state().displayedAppSection(), S::meetings);
    EXPECT_EQ(shell->state().meetingSelection(), QStringLiteral("m1"));
    shell->state().openNoteFromTasks(QStringLiteral("n1"));
    EXPECT_EQ(shell->state().displayedAppSection(), S::notes);
    EXPECT_EQ(shell->state().notesSelection(), QStringLiteral("n1"));
    // The content panel's corner piece sits at the rail's edge, above the pages.
    auto *corner = shell->findChild<QWidget *>(QStringLiteral("ostrel.chrome.innerCorner"));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->geometry().topLeft(), QPoint(AppRail::kWidth, 0));
    EXPECT_TRUE(corner->isVisible());
}

} // namespace ostrel::test

namespace ostrel::test {

namespace {
struct DraggedSplitter : QSplitter {
    using QSplitter::moveSplitter;   // what a drag of the divider runs
};
} // namespace

// Only the shown section's page is made with the window; the others on their first showing, once.
TEST(ShellWindow, PagesAreMadeWhenTheirSectionIsFirstShown)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    std::map<AppSection, int> made;
    options.makePage = [&made](AppSection section) -> QWidget * {
        ++made[section];
        return section == S::tasks ? new QWidget : nullptr;
    };
    WindowContent shell(options);
    const AppSection first = shell.state().displayedAppSection();
    ASSERT_NE(first, S::tasks);
    EXPECT_EQ(made, (std::map<AppSection, int>{{first, 1}}));
    EXPECT_EQ(shell.currentWidget(), shell.sectionWidget(first));
    EXPECT_EQ(shell.sectionWidget(S::tasks), nullptr);

    shell.state().switchSection(S::tasks);
    QWidget *tasks = shell.sectionWidget(S::tasks);
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(shell.currentWidget(), tasks);
    EXPECT_EQ(tasks->objectName(), QStringLiteral("ostrel.section.tasks"));
    shell.state().switchSection(first);
    shell.state().switchSection(S::tasks);
    EXPECT_EQ(shell.sectionWidget(S::tasks), tasks);
    EXPECT_EQ(made, (std::map<AppSection, int>{{first, 1}, {S::tasks, 1}}));

    // The help page too waits for its first showing; each showing is a fresh page over the
    // shell's model, which keeps the place the user left.
    EXPECT_EQ(shell.helpWidget(), nullptr);
    shell.state().toggleHelp();
    auto *help = qobject_cast<HelpWorkspace *>(shell.helpWidget());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(shell.currentWidget(), help);
    EXPECT_EQ(help->model(), shell.state().helpModel());
    EXPECT_EQ(help->currentArticleID(), QStringLiteral("tasks"));   // the overview named like the section
    shell.state().helpModel()->open(HelpNavigationState::Location::article(QStringLiteral("add-task")));
    shell.state().toggleHelp();
    EXPECT_FALSE(shell.state().showHelp());
    EXPECT_EQ(shell.currentWidget(), tasks);
    shell.state().toggleHelp();
    auto *again = qobject_cast<HelpWorkspace *>(shell.helpWidget());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->currentArticleID(), QStringLiteral("add-task"));
    // A help link reveals its article.
    shell.state().toggleHelp();
    shell.state().openHelpRoute(*HelpRoute::fromURL(QUrl(QStringLiteral("ostrel://help/calendar")), URLSchemes::all()));
    EXPECT_TRUE(shell.state().showHelp());
    EXPECT_EQ(qobject_cast<HelpWorkspace *>(shell.helpWidget())->currentArticleID(), QStringLiteral("calendar"));
}

// The window's sidebar command folds the help centre's sidebar, and the person folding it with
// the divider sets the shell's flag, so the command's label follows.
TEST(ShellWindow, TheHelpSidebarFollowsTheShellsFlagBothWays)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    QMainWindow window;
    auto *shell = new WindowContent(signedInShellOptions(defaults, center));
    window.setCentralWidget(shell);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shell->state().toggleHelp();
    auto *help = qobject_cast<HelpWorkspace *>(shell->helpWidget());
    ASSERT_NE(help, nullptr);
    app::AppSections *row = help->navigation()->sections();
    const auto settle = [&] { return QTest::qWaitFor([&] { return row->presentationAnimations() == 0; }, 2000); };
    ASSERT_TRUE(settle());
    EXPECT_TRUE(help->sidebar()->isVisible());

    shell->state().toggleSidebar();
    EXPECT_TRUE(shell->state().helpSidebarCollapsed());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(help->sidebar()->isVisible());
    shell->state().toggleSidebar();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(help->sidebar()->isVisible());

    static_cast<DraggedSplitter *>(row->splitter())->moveSplitter(0, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shell->state().helpSidebarCollapsed());
}

// The service's rail order of an account signed in later still decides where that account lands:
// each load is compared with the account of its own request, not of the window's first one.
TEST(ShellWindow, AnotherAccountLandsByTheRailOrderTheServiceHolds)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    QString account = QStringLiteral("A");
    std::map<QString, QStringList> served{{QStringLiteral("B"), {"tasks", "notes", "meetings", "calendar"}}};
    WindowContent::Options options = signedInShellOptions(defaults, center);
    options.environment.accountID = [&]() -> std::optional<QString> { return account; };
    options.railRemote.fetch = [&](std::function<void(bool, std::optional<QStringList>)> done) {
        const auto found = served.find(account);
        done(true, found == served.end() ? std::nullopt : std::optional<QStringList>(found->second));
    };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shell->state().switchSection(S::notes);

    account = QStringLiteral("B");
    center.post(QStringLiteral("ostrel.authChanged"));
    EXPECT_EQ(shell->state().displayedAppSection(), S::tasks);
    EXPECT_EQ(shell->state().signInLanding().section, QStringLiteral("tasks")) << "the calendar rollout is still to come";
    shell->state().applyCalendarRollout(false);
    EXPECT_EQ(shell->state().displayedAppSection(), S::tasks);
    EXPECT_FALSE(shell->state().signInLanding().section) << "both answers are in";
}

// The account's rail order answers late: by then the person has opened help and is typing into
// its search. The answer neither moves the window nor takes help away from under the keys; an
// order asked for an account that has since signed out or switched is dropped as well.
TEST(ShellWindow, ALateRailOrderLeavesHelpAndItsTypingInPlace)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    QString account = QStringLiteral("A");
    bool signedIn = true;
    std::vector<std::function<void(bool, std::optional<QStringList>)>> waiting;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    options.environment.signedIn = [&] { return signedIn; };
    options.environment.accountID = [&]() -> std::optional<QString> { return account; };
    options.railRemote.fetch = [&](std::function<void(bool, std::optional<QStringList>)> done) { waiting.push_back(std::move(done)); };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QStringList tasksFirst{"tasks", "notes", "meetings", "calendar"};

    account = QStringLiteral("B");
    center.post(QStringLiteral("ostrel.authChanged"));
    ASSERT_EQ(shell->state().displayedAppSection(), S::meetings);
    ASSERT_FALSE(waiting.empty());
    shell->state().toggleHelp();
    QPointer<HelpWorkspace> help = qobject_cast<HelpWorkspace *>(shell->helpWidget());
    ASSERT_TRUE(help);
    QLineEdit *input = help->searchField()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("cal"));
    waiting.back()(true, tasksFirst);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_TRUE(help) << "help was torn down under the typing";
    QTest::keyClicks(input, QStringLiteral("endar"));
    EXPECT_EQ(input->text(), QStringLiteral("calendar"));
    EXPECT_TRUE(shell->state().showHelp());
    EXPECT_EQ(shell->state().displayedAppSection(), S::meetings);

    // Asked for C, answered after C signed out: nothing lands.
    shell->state().toggleHelp();
    account = QStringLiteral("C");
    center.post(QStringLiteral("ostrel.authChanged"));
    ASSERT_TRUE(shell->state().signInLanding().section);
    const AppSection landed = shell->state().displayedAppSection();
    const auto askedForC = waiting.back();
    signedIn = false;
    center.post(QStringLiteral("ostrel.authChanged"));
    askedForC(true, QStringList{"notes", "tasks", "meetings", "calendar"});
    EXPECT_EQ(shell->state().displayedAppSection(), landed);
}

TEST(ShellWindow, EachSectionPageKeepsItsDividerPositions)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    NotificationCenter center;
    const auto firstPaneWidth = [&](bool drag) {
        WindowContent::Options options = signedInShellOptions(defaults, center);
        // A page with two panes beside a divider.
        options.makePage = [](AppSection section) -> QWidget * {
            if (section != S::notes)
                return nullptr;
            auto *page = new QWidget;
            auto *layout = new QHBoxLayout(page);
            auto *split = new DraggedSplitter;
            split->addWidget(new QWidget);
            split->addWidget(new QWidget);
            layout->addWidget(split);
            return page;
        };
        QMainWindow window;
        auto *shell = new WindowContent(options);
        window.setCentralWidget(shell);
        window.resize(1100, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        shell->state().switchSection(S::notes);
        auto *split = static_cast<DraggedSplitter *>(shell->sectionWidget(S::notes)->findChild<QSplitter *>());
        if (drag)
            split->moveSplitter(260, 1);
        return split->sizes().value(0);
    };
    const int dragged = firstPaneWidth(true);
    EXPECT_NEAR(dragged, 260, 2);
    EXPECT_TRUE(defaults.data(QStringLiteral("ostrel-split-apps-notes-v1")).has_value());
    EXPECT_FALSE(defaults.data(QStringLiteral("ostrel-split-apps-meetings-v1")).has_value());
    // The next window puts the divider back where it was left.
    EXPECT_NEAR(firstPaneWidth(false), dragged, 2);
}

TEST(SegmentedControl, OneSegmentPerOptionAndOnlyUserPicksAreReported)
{
    AppSegmentedControl control({QStringLiteral("Notes"), QStringLiteral("Library")}, 0, QStringLiteral("Sidebar"));
    std::vector<int> picked;
    QObject::connect(&control, &AppSegmentedControl::selectionChanged, [&](int i) { picked.push_back(i); });
    control.show();
    EXPECT_EQ(control.count(), 2);
    EXPECT_EQ(control.selected(), 0);
    control.setSelected(1);
    EXPECT_TRUE(picked.empty()) << "a selection set by the view is not a pick";
    QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("segment.0")), Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<int>{0});
    control.setTitles({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(control.count(), 3);
    EXPECT_EQ(control.selected(), 0) << "kept while it still names a segment";
    EXPECT_EQ(control.title(2), QStringLiteral("C"));
    // A value that names no option leaves no segment chosen, and a pick still works after it.
    control.setSelected(-1);
    EXPECT_EQ(control.selected(), -1);
    control.setSelected(7);
    EXPECT_EQ(control.selected(), -1);
    QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("segment.2")), Qt::LeftButton);
    EXPECT_EQ(control.selected(), 2);
    EXPECT_EQ(picked, (std::vector<int>{0, 2}));
}

// A screen reader hears the control as a named group of choices, the chosen one checked.
TEST(SegmentedControl, IsHeardAsANamedGroupOfChoices)
{
    AppSegmentedControl control({QStringLiteral("Notes"), QStringLiteral("Library")}, 1, QStringLiteral("Sidebar view"));
    control.show();
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(&control);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Sidebar view"));
    ASSERT_EQ(group->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *segment = group->child(i);
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(bool(segment->state().checked), i == 1) << i;
    }
}

// New options relabel the segments in place: the segment with the keyboard keeps it, a title
// that did not change is not set again, and only the segments past the new count go.
TEST(SegmentedControl, NewOptionsRelabelTheSegmentsInPlace)
{
    AppSegmentedControl control({QStringLiteral("Notes"), QStringLiteral("Library"), QStringLiteral("Shared")}, 1, QStringLiteral("Sidebar"));
    control.show();
    control.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    QAbstractButton *second = control.findChild<QAbstractButton *>(QStringLiteral("segment.1"));
    ASSERT_TRUE(second);
    second->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(second->hasFocus());
    control.setTitles({QStringLiteral("Notes"), QStringLiteral("Catalogue")});
    QCoreApplication::processEvents();
    EXPECT_EQ(control.count(), 2);
    EXPECT_EQ(control.title(0), QStringLiteral("Notes"));
    EXPECT_EQ(control.title(1), QStringLiteral("Catalogue"));
    EXPECT_EQ(control.findChild<QAbstractButton *>(QStringLiteral("segment.1")), second) << "the segment was made again";
    EXPECT_TRUE(second->hasFocus()) << "the keyboard left the control";
    EXPECT_EQ(control.selected(), 1);
    // Growing again adds a segment that shows and can be picked.
    control.setTitles({QStringLiteral("Notes"), QStringLiteral("Catalogue"), QStringLiteral("Shared")});
    QCoreApplication::processEvents();
    QAbstractButton *third = control.findChild<QAbstractButton *>(QStringLiteral("segment.2"));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isVisible());
    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_EQ(control.selected(), 2);
}

// The chosen segment must stand apart from the others in every appearance (in dark the chosen
// shelf of the archive could hardly be told), and every segment's title must read on its fill.
TEST(SegmentedControl, TheChosenSegmentStandsApartAndTitlesReadInEveryAppearance)
{
    AppSegmentedControl control({QStringLiteral("Archived"), QStringLiteral("Recently Deleted")}, 0, QStringLiteral("Sidebar view"));
    control.resize(260, control.sizeHint().height());
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    auto *chosen = control.findChild<QAbstractButton *>(QStringLiteral("segment.0"));
    auto *other = control.findChild<QAbstractButton *>(QStringLiteral("segment.1"));
    ASSERT_TRUE(chosen && other);
    const auto rgb = [](QColor c) { return RGB24((c.red() << 16) | (c.green() << 8) | c.blue()); };
    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        // Drawn over the sidebar's window background, as the control sits there.
        QImage image(control.size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(SystemColors::color(SystemColor::windowBackground, appearance));
        control.render(&image, {}, {}, QWidget::DrawChildren);
        // A point of each segment's fill, clear of its title and of the rounded corners.
        const auto fillAt = [&](QAbstractButton *segment) {
            const QPoint at = segment->geometry().topLeft() + QPoint(8, segment->height() / 2);
            return image.pixelColor(at * 2);
        };
        const QColor chosenFill = fillAt(chosen), otherFill = fillAt(other);
        SCOPED_TRACE(appearance.name().toStdString());
        EXPECT_GE(ColorMath::contrastRatioOf(rgb(chosenFill), rgb(otherFill)), 1.2)
            << chosenFill.name().toStdString() << " against " << otherFill.name().toStdString();
        for (QAbstractButton *segment : {chosen, other}) {
            // The darkest or lightest pixel of the title, whichever is farther from the fill.
            const QColor fill = fillAt(segment);
            double best = 1;
            const QRect title = segment->geometry().adjusted(16, 4, -16, -4);
            for (int y = title.top() * 2; y < title.bottom() * 2; ++y)
                for (int x = title.left() * 2; x < title.right() * 2; ++x)
                    best = std::max(best, ColorMath::contrastRatioOf(rgb(image.pixelColor(x, y)), rgb(fill)));
            EXPECT_GE(best, 4.5) << segment->text().toStdString();
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(SidebarControls, HeaderPaddingTitleAndBackButtonFollowTheRole)
{
    EXPECT_EQ(sidebarHeaderPadding(SidebarHeaderRole::app, true), QMargins(18, 14, 18, 10));
    EXPECT_EQ(sidebarHeaderPadding(SidebarHeaderRole::collection, false), QMargins(14, 14, 14, 10));
    EXPECT_EQ(sidebarHeaderPadding(SidebarHeaderRole::collection, true), QMargins(14, 14, 14, 0));

    AppSidebarHeader page(QStringLiteral("Notes"), SidebarHeaderRole::app, false, nullptr, QString(), HeaderActionStyle::borderless);
    EXPECT_FALSE(page.backButton()) << "no back action, no button";

    int backs = 0;
    AppSidebarHeader collection(QStringLiteral("Work"), SidebarHeaderRole::collection, true, [&] { ++backs; },
                                QStringLiteral("Back to all notes"), HeaderActionStyle::borderless);
    collection.show();
    ASSERT_TRUE(collection.backButton());
    EXPECT_EQ(collection.backButton()->accessibleName(), QStringLiteral("Back to all notes"));
    QTest::mouseClick(collection.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_GE(collection.minimumHeight(), 30);
    EXPECT_GT(page.titleLabel()->font().pointSizeF(), collection.titleLabel()->font().pointSizeF());
    EXPECT_EQ(page.titleLabel()->font().weight(), QFont::Bold);
}

// The back chevron is a 15-point glyph in a 30-point square, pulled 6 past the header's inset so
// it lines up with the rows below; the title follows it 8 on.
TEST(SidebarControls, TheBackButtonSitsSixBeforeTheInsetWithALargerChevron)
{
    AppSidebarHeader header(QStringLiteral("Work"), SidebarHeaderRole::collection, false, [] {}, QStringLiteral("Back"),
                            HeaderActionStyle::borderless);
    header.resize(300, 60);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    StyledButton *back = header.backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->iconPointSize(), 15.0);
    EXPECT_EQ(back->size(), QSize(30, 30));
    EXPECT_EQ(back->geometry().left(), 14 - 6);
    EXPECT_EQ(header.titleLabel()->geometry().left(), back->geometry().right() + 1 + 8);
}

// The header stands on the sidebar's own surface: it paints none of its own, so no band of
// another colour runs across the top of a sidebar with a gradient or a picture.
TEST(SidebarControls, TheHeaderLetsTheSidebarsSurfaceShowThrough)
{
    QWidget sidebar;
    sidebar.setAutoFillBackground(true);
    QPalette palette = sidebar.palette();
    const QColor under(12, 200, 90);
    palette.setColor(QPalette::Window, under);
    sidebar.setPalette(palette);
    auto *layout = new QVBoxLayout(&sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new AppSidebarHeader(QStringLiteral("Notes"), SidebarHeaderRole::collection, false, nullptr, QString(),
                                        HeaderActionStyle::subtleSolid, &sidebar);
    layout->addWidget(header);
    layout->addStretch(1);
    sidebar.resize(240, 120);
    for (const bool dark : {false, true}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        sidebar.show();
        QApplication::processEvents();
        const QImage image = sidebar.grab().toImage();
        // Beside the title, inside the header's padding.
        EXPECT_EQ(image.pixelColor(4, 4).rgb(), under.rgb()) << (dark ? "dark" : "light");
        EXPECT_EQ(image.pixelColor(header->width() - 4, header->height() - 3).rgb(), under.rgb()) << (dark ? "dark" : "light");
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A long title is cut to the row; the control at the trailing end stays in view. The title
// follows a change of appearance.
TEST(SidebarControls, ALongTitleIsCutAndFollowsTheAppearance)
{
    const QString title = QStringLiteral("Quarterly planning notes for the whole product organisation");
    AppSidebarHeader header(title, SidebarHeaderRole::app, false, nullptr, QString(), HeaderActionStyle::borderless);
    auto *trailing = new QPushButton(QStringLiteral("+"));
    trailing->setFixedSize(30, 30);
    header.addTrailing(trailing);
    header.resize(220, 60);
    header.show();
    QApplication::processEvents();
    EXPECT_LE(header.minimumSizeHint().width(), 220) << "the title asks for no width of its own";
    EXPECT_EQ(header.width(), 220);
    EXPECT_LE(trailing->geometry().right(), header.width() - 18);
    EXPECT_LE(header.titleLabel()->geometry().right(), trailing->geometry().left());
    const int room = header.titleLabel()->contentsRect().width();
    const QString shown = SidebarTitle::shownText(title, header.titleLabel()->fontMetrics(), room);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(header.titleLabel()->fontMetrics().horizontalAdvance(shown), room);
    EXPECT_EQ(header.titleLabel()->text(), title);
    EXPECT_EQ(SidebarTitle::shownText(QStringLiteral("Notes"), header.titleLabel()->fontMetrics(), 400), QStringLiteral("Notes"));

    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    const QColor lightTitle = header.titleLabel()->palette().color(QPalette::WindowText);
    AppearanceMonitor::shared().setOverride(Appearance::named(true, false));
    EXPECT_NE(header.titleLabel()->palette().color(QPalette::WindowText), lightTitle);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(SearchFields, ClearEmptiesTheQueryKeepsFocusAndReturnSubmits)
{
    int submitted = 0;
    SidebarSearchField sidebar(QStringLiteral("Search notes"), QMargins(14, 0, 14, 8), [&] { ++submitted; });
    sidebar.show();
    sidebar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    AppSearchField *field = sidebar.field();
    EXPECT_EQ(field->input()->objectName(), QStringLiteral("ostrel.search.input"));
    EXPECT_EQ(field->input()->accessibleName(), QStringLiteral("Search notes"));
    EXPECT_FALSE(field->clearAction()->isVisible()) << "no query, no clear button";
    field->focusInput();
    QTest::keyClicks(field->input(), QStringLiteral("plan"));
    EXPECT_TRUE(field->clearAction()->isVisible());
    QTest::keyClick(field->input(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
    field->clearAction()->trigger();
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->clearAction()->isVisible());
    EXPECT_TRUE(field->input()->hasFocus());
}

// A field made in the light appearance redraws its glass and its clear mark for the dark one,
// where the light grey glyphs all but vanished.
TEST(SearchFields, TheIconsFollowTheAppearance)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    AppSearchField field(QStringLiteral("Search meetings"), QStringLiteral("s"), QFont(), {});
    field.setText(QStringLiteral("x"));
    QAbstractButton *clear = field.clearButton();
    ASSERT_TRUE(clear);
    clear->resize(24, 24);
    const QColor light = field.iconColor();
    EXPECT_EQ(light, ContrastForeground::color(&field, true)) << "the icon contrast foreground";
    const QImage lightMark = clear->grab().toImage();
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_EQ(field.iconColor(), ContrastForeground::color(&field, true)) << "the icon contrast foreground";
    EXPECT_NE(field.iconColor(), light);
    EXPECT_NE(clear->grab().toImage(), lightMark);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The clear button is the shared 24-point search clear button, a real control in the field: the
// keyboard reaches it from the input with Tab, Space presses it, the query empties and the input
// has the keyboard again. It is named and tipped "Clear search" and only there while there is text.
TEST(SearchFields, TheClearButtonIsAKeyboardControl)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sidebar = new SidebarSearchField(QStringLiteral("Search notes"), QMargins(14, 0, 14, 8), {}, &window);
    layout->addWidget(sidebar);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    AppSearchField *field = sidebar->field();
    auto *clear = qobject_cast<RowActionButton *>(field->clearButton());
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->objectName(), QStringLiteral("ostrel.search.clear"));
    EXPECT_EQ(clear->accessibleName(), QStringLiteral("Clear search"));
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear search"));
    EXPECT_FALSE(clear->isVisible());
    field->focusInput();
    QTest::keyClicks(field->input(), QStringLiteral("plan"));
    ASSERT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->size(), QSize(24, 24));
    EXPECT_TRUE(field->input()->geometry().right() < clear->geometry().left()) << "the typed text stops before the button";
    QTest::keyClick(field->input(), Qt::Key_Tab);
    ASSERT_TRUE(clear->hasFocus()) << "Tab goes from the input to its clear button";
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(field->input()->hasFocus());
    EXPECT_EQ(field->input()->width(), field->input()->parentWidget()->width() - 2 * 10 - 12 - 7)
        << "with no button the input takes the room back";
}

// The glass is the row's first item, drawn by the chrome 7 before the input and centred on the
// row, not one of the input's icons; a click on it gives the input the keyboard.
TEST(SearchFields, TheGlassStandsSevenBeforeTheInputAndTakesNoClicks)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sidebar = new SidebarSearchField(QStringLiteral("Search notes"), QMargins(14, 0, 14, 8), {}, &window);
    layout->addWidget(sidebar);
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    layout->addWidget(other);
    window.resize(300, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit *input = sidebar->field()->input();
    auto *chrome = qobject_cast<AppTextField *>(input->parentWidget());
    ASSERT_TRUE(chrome);
    EXPECT_TRUE(input->findChildren<QToolButton *>().isEmpty()) << "no icon inside the input";
    EXPECT_TRUE(input->textMargins().isNull());
    const QRect glass = chrome->leadingMarkRect().toRect();
    EXPECT_EQ(glass.size(), QSize(12, 12));
    EXPECT_EQ(glass.left(), 10) << "after the chrome's horizontal inset";
    EXPECT_EQ(input->geometry().left() - (glass.right() + 1), 7);
    EXPECT_NEAR(glass.center().y(), input->geometry().center().y(), 1);
    // The glass is drawn there, in the icon ink: some pixel of its square is far from the surface.
    const QImage drawn = chrome->grab().toImage();
    const QColor surface = drawn.pixelColor(glass.left() - 4, glass.center().y());
    bool inked = false;
    for (int y = glass.top(); y <= glass.bottom() && !inked; ++y)
        for (int x = glass.left(); x <= glass.right() && !inked; ++x)
            inked = std::abs(drawn.pixelColor(x, y).lightness() - surface.lightness()) > 60;
    EXPECT_TRUE(inked);

    other->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(chrome, Qt::LeftButton, {}, glass.center());
    EXPECT_TRUE(input->hasFocus());
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The field sits in the chrome with the search fields' vertical inset of 8 around its 24-point row.
TEST(SearchFields, TheChromeInsetsTheRowBy8)
{
    AppSearchField field(QStringLiteral("Search help"), QStringLiteral("s"), QFont(), {});
    auto *chrome = qobject_cast<AppTextField *>(field.input()->parentWidget());
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->currentSpec().padding.top(), 8);
    EXPECT_EQ(chrome->currentSpec().padding.bottom(), 8);
    EXPECT_GE(chrome->sizeHint().height(), 24 + 16);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(ScopeSummary, ChipsRemoveTheirFilterAndClearShowsOnlyWithFilters)
{
    std::vector<QString> removed;
    int cleared = 0;
    SidebarScopeSummary summary(QStringLiteral("Work"), QStringLiteral("3 notes"),
                                {{QStringLiteral("tag"), QStringLiteral("#plans"), [&] { removed.push_back(QStringLiteral("tag")); }},
                                 {QStringLiteral("pinned"), QStringLiteral("Pinned"), [&] { removed.push_back(QStringLiteral("pinned")); }}},
                                std::function<void()>([&] { ++cleared; }), true);
    summary.show();
    EXPECT_EQ(summary.chipCount(), 2);
    EXPECT_EQ(summary.resultLabel()->accessibleName(), QStringLiteral("Search in Work, 3 notes"));
    auto *chip = summary.findChild<QWidget *>(QStringLiteral("ostrel.filter.pinned"));
    ASSERT_TRUE(chip);
    QTest::mouseClick(chip->findChild<QAbstractButton *>(), Qt::LeftButton);
    EXPECT_EQ(removed, std::vector<QString>{QStringLiteral("pinned")});
    ASSERT_TRUE(summary.clearButton());
    QTest::mouseClick(summary.clearButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);

    SidebarScopeSummary noFilters(QStringLiteral("All notes"), QStringLiteral("12 notes"), {}, std::function<void()>([] {}), true);
    EXPECT_FALSE(noFilters.clearButton()) << "nothing to clear";
    SidebarScopeSummary nothing(QStringLiteral("All notes"), QString(), {}, std::nullopt, false);
    EXPECT_FALSE(nothing.resultLabel());
    EXPECT_EQ(nothing.layout()->contentsMargins().bottom(), 0);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(SidebarFooter, ActiveButtonsTakeTheAccentInkAndRowsTheirTint)
{
    const Appearance light = Appearance::light();
    const Appearance dark = Appearance::darkAppearance();
    const QColor blueLight = QColor(0x2F, 0x6D, 0xCB);
    const QColor blueDark = QColor(0x5D, 0x8D, 0xD6);
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
    struct Case {
        SidebarColors::FooterInput in;
        Appearance appearance;
        QColor text;
        QColor icon;
    };
    const QColor quietLight = SidebarColors::quietLabel().resolve(light);
    const QColor red(Qt::red);
    const Case cases[] = {
        {{true, std::nullopt, std::nullopt}, light, blueLight, blueLight},
        {{true, std::nullopt, std::nullopt}, dark, blueDark, blueDark},
        {{true, red, std::nullopt}, light, blueLight, red},        // an icon colour wins even when active
        {{false, std::nullopt, std::nullopt}, light, quietLight, quietLight},
        {{false, std::nullopt, red}, light, red, quietLight},
    };
    for (const Case &c : cases) {
        const auto colors = SidebarColors::footer(c.in, c.appearance);
        EXPECT_EQ(colors.text, c.text);
        EXPECT_EQ(colors.icon, c.icon);
    }
    // Organizer rows: soft at rest; emphasised, neutral colours turn into the label colour.
    const QColor label = SystemColors::color(SystemColor::label, light);
    EXPECT_NEAR(SidebarColors::rowTint(red, false, light).alphaF(), 0.9, 0.01);
    EXPECT_EQ(SidebarColors::rowTint(red, true, light), red);
    EXPECT_EQ(SidebarColors::rowTint(quietLight, true, light), label);

    SidebarFooterButton button(QStringLiteral("New list"), QStringLiteral("plus"), false);
    int clicks = 0;
    QObject::connect(&button, &SidebarFooterButton::clicked, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.setActive(true);
    EXPECT_EQ(button.currentColors().text, SidebarColors::activeFooterInk().resolve(AppearanceMonitor::shared().current()));
}

// The footer button (Back to Notes, Back to meetings) is a real button: a Tab stop that Space and
// Return press, read as a button by its title that assistive technology can press.
TEST(SidebarFooter, TheFooterButtonTakesTheKeyboardAndReadsAsAButton)
{
    DesignAccessibility::install();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *before = new QLineEdit(&host);
    auto *button = new SidebarFooterButton(QStringLiteral("Back to Notes"), QStringLiteral("chevron.backward"), true, &host);
    layout->addWidget(before);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &SidebarFooterButton::clicked, [&] { ++clicks; });
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Back to Notes"));
    ASSERT_TRUE(read->actionInterface());
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 3);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 4) << "a click still presses it once";
}

} // namespace ostrel::test

namespace ostrel::test {

// A page whose maker needs the window itself is not there while the window is being made: the
// notice shown meanwhile gives way to the page once it is asked for again (the meetings page).
TEST(ShellWindow, APageMadeBeforeItsMakerCouldGiveItIsMadeAgainOnRequest)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    bool ready = false;
    int made = 0;
    options.makePage = [&](AppSection) -> QWidget * {
        ++made;
        return ready ? new QWidget : nullptr;
    };
    WindowContent shell(options);
    const AppSection first = shell.state().displayedAppSection();
    ASSERT_NE(qobject_cast<QuietStateView *>(shell.sectionWidget(first)), nullptr);
    ready = true;
    shell.remakeFallbackPage(first);
    QWidget *page = shell.sectionWidget(first);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(qobject_cast<QuietStateView *>(page), nullptr);
    EXPECT_EQ(shell.currentWidget(), page);
    // A real page is kept: asking again changes nothing.
    const int before = made;
    shell.remakeFallbackPage(first);
    EXPECT_EQ(shell.sectionWidget(first), page);
    EXPECT_EQ(made, before);
}


// The window's sections are the panes of one section host: only the shown one is active, and a
// row of panes inside a hidden page is inactive throughout.
TEST(ShellWindow, OnlyTheShownSectionIsActive)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options = signedInShellOptions(defaults, center);
    QPointer<QWidget> innerSelected;
    options.makePage = [&](AppSection section) -> QWidget * {
        if (section != S::tasks)
            return new QWidget;
        auto *inner = new app::AppSections;
        app::AppSections::Configuration c;
        c.selection = QStringLiteral("list");
        c.sections = {{QStringLiteral("list"), [] { return new QWidget; }}, {QStringLiteral("board"), [] { return new QWidget; }}};
        inner->apply(c);
        innerSelected = inner->sectionWidget(QStringLiteral("list"));
        return inner;
    };
    WindowContent shell(options);
    const auto active = [](const QWidget *w) { return Environment::flag(w, Environment::appActive, true); };
    const AppSection first = shell.state().displayedAppSection();
    ASSERT_NE(first, S::tasks);
    QWidget *firstPage = shell.sectionWidget(first);
    ASSERT_TRUE(firstPage);
    EXPECT_TRUE(active(firstPage));

    shell.state().switchSection(S::tasks);
    QWidget *tasks = shell.sectionWidget(S::tasks);
    ASSERT_TRUE(tasks && innerSelected);
    EXPECT_EQ(shell.currentWidget(), tasks);
    EXPECT_TRUE(active(tasks));
    EXPECT_TRUE(active(innerSelected));
    EXPECT_FALSE(active(static_cast<app::AppSections *>(tasks)->sectionWidget(QStringLiteral("board"))));
    EXPECT_FALSE(active(firstPage));

    shell.state().toggleHelp();
    ASSERT_TRUE(shell.helpWidget());
    EXPECT_TRUE(active(shell.helpWidget()));
    EXPECT_FALSE(active(tasks));
    EXPECT_FALSE(active(innerSelected)) << "the shown pane of a hidden page is inactive";
    shell.state().toggleHelp();
    EXPECT_TRUE(active(innerSelected));
}

} // namespace ostrel::test

namespace ostrel::test {

// Ticking a tag far down the picker's list keeps the list where it was and the keyboard on that
// tag, as the host hands back its new selection: the rows are made again under the pointer.
TEST(NoteTagPickerList, ATickKeepsTheListsPlaceAndTheKeyboardOnItsTag)
{
    NoteTagPicker::Input input;
    for (int i = 0; i < 30; ++i)
        input.tags << QStringLiteral("tag%1").arg(i, 2, 10, QLatin1Char('0'));
    NoteTagPicker *picker = nullptr;
    NoteTagPicker::Actions actions;
    actions.onToggle = [&](const QString &tag) {
        if (!input.selection.remove(tag))
            input.selection.insert(tag);
        picker->setInput(input);
    };
    actions.onDone = [] {};
    NoteTagPicker shown(input, actions);
    picker = &shown;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    const auto rowOf = [&](const QString &tag) {
        QWidget *plate = shown.list()->widget()->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + tag);
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    QScrollBar *bar = shown.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is not long enough to scroll";
    shown.list()->ensureWidgetVisible(rowOf(QStringLiteral("tag15")));
    const int place = bar->value();
    ASSERT_GT(place, 0);
    QAbstractButton *row = rowOf(QStringLiteral("tag15"));
    row->setFocus();
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(input.selection.contains(QStringLiteral("tag15")));
    EXPECT_EQ(bar->value(), place);
    ASSERT_NE(rowOf(QStringLiteral("tag15")), nullptr);
    EXPECT_TRUE(rowOf(QStringLiteral("tag15"))->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), rowOf(QStringLiteral("tag15")));
    // Space on the focused row ticks it off again, in place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::qWait(50);
    EXPECT_FALSE(input.selection.contains(QStringLiteral("tag15")));
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(QApplication::focusWidget(), rowOf(QStringLiteral("tag15")));
}

} // namespace ostrel::test

namespace ostrel::test {

// F6 moves between the marked regions in their order (a hidden one skipped), to where the focus
// last was in each; Shift+F6 goes back.
TEST(WindowRegionsWidget, F6MovesBetweenRegionsAndRemembersWhereTheFocusWas)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    QWidget *areas[4];
    QLineEdit *fields[4][2];
    for (int i = 0; i < 4; ++i) {
        areas[i] = new QWidget(&window);
        auto *column = new QVBoxLayout(areas[i]);
        for (int j = 0; j < 2; ++j) {
            fields[i][j] = new QLineEdit(areas[i]);
            column->addWidget(fields[i][j]);
        }
        row->addWidget(areas[i]);
    }
    // Marked out of their order across the window.
    WindowRegions::mark(areas[0], WindowRegions::Region::detail);
    WindowRegions::mark(areas[1], WindowRegions::Region::rail);
    WindowRegions::mark(areas[2], WindowRegions::Region::sidebar);
    WindowRegions::mark(areas[3], WindowRegions::Region::list);
    WindowRegions::install(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    fields[1][0]->setFocus();
    QTest::keyClick(&window, Qt::Key_F6);
    EXPECT_TRUE(fields[2][0]->hasFocus());
    fields[2][1]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(fields[3][0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(fields[0][0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(fields[1][0]->hasFocus()) << "round to the rail";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(fields[0][0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(fields[2][1]->hasFocus()) << "back where the focus was in the sidebar";
    areas[3]->hide();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(fields[0][0]->hasFocus()) << "a hidden region is passed over";
}

// The toolbar hands its buttons their specs again on every window change (a sheet opening, a
// section switch): a name that stays the same is not said again, a new one is said once.
TEST(TopBarIcon, ANameIsSaidOnlyWhenItChanges)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TopBarIcon.ANameIsSaidOnlyWhenItChanges");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    app::TopBarButtonSpec spec{QStringLiteral("b"), QStringLiteral("header.back"), QStringLiteral("Back (Alt+Left)")};
    app::TopBarIcon icon(spec);
    icon.show();
    NamesSaid heard;
    spec.enabled = false;
    icon.apply(spec);
    spec.enabled = true;
    icon.apply(spec);
    EXPECT_EQ(heard.count(&icon), 0) << "the same name was said again";
    spec.help = QStringLiteral("Back");
    icon.apply(spec);
    EXPECT_EQ(heard.count(&icon), 1);
    EXPECT_EQ(icon.accessibleName(), QStringLiteral("Back"));
}

} // namespace ostrel::test
