// The required-update gate and its screen: when the gate comes up, what it saves, what the
// screen offers in each phase, and the screen's own colours and title face.

#include "Ostrel/App/ClientPolicyWorkspaceGate.h"
#include "Ostrel/App/RequiredUpdateView.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/RequiredUpdateBrand.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Support/ClientPolicy.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtGui/QAccessible>
#include <QtGui/QFontInfo>
#include <QtGui/QRawFont>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::app {
namespace {

using Availability = UpdateReadiness::Availability;

// The centre caches its policy under a scope made of the server and the platform. centerWith()
// writes this constant into the file's scope and also returns it as the centre's server, so the
// two must stay equal for the cached policy to count.
const QString kServer = QStringLiteral("https://api.example.test");

// A centre holding the policy of its cache file; its fetches fail.
std::unique_ptr<ClientPolicyCenter> centerWith(const QString &cachePath, int minimumBuild, bool editingOff,
                                               const QString &updateURL = QString(), const QString &message = QString())
{
    // The running build is 10, so minimumBuild 20 makes an update required and 0 requires none.
    // editingOff puts "editing" in the list of disabled features, which pauses the workspace
    // without an update.
    QFile file(cachePath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The URL, the message and the feature go in with a single arg() call, so a percent sign
    // inside one of them is not taken for the marker of the next.
    file.write(QStringLiteral(R"({"scope":"%1|linux","policy":{"revision":3,"platforms":{"linux":{"minimum_build":%2,"recommended_build":0,"update_url":"%3","message":"%4"}},"disabled_features":[%5]}})")
                   .arg(kServer)
                   .arg(minimumBuild)
                   .arg(updateURL, message, editingOff ? QStringLiteral("\"editing\"") : QString())
                   .toUtf8());
    // Closing writes out QFile's buffer, so the whole policy is on disk before the centre is given
    // the path.
    file.close();
    // The co_return after each throw is never reached, yet it makes the lambda a coroutine: the
    // exception then comes out where the task is awaited, not from the call itself. The clock
    // stands still at 1.
    return std::make_unique<ClientPolicyCenter>(
        ClientIdentity{"linux", "release", 10}, cachePath, [] { return kServer; },
        [](TransferRequest) -> QCoro::Task<TransferReply> { throw std::runtime_error("offline"); co_return {}; },
        [](double, CancellationToken) -> QCoro::Task<> { throw CancelledError(); co_return; }, [] { return 1.0; });
}

QString downloadURL() { return QStringLiteral("https://%1/download").arg(ClientPolicy::websiteHost()); }

// Searches the whole tree below root. The result is null when no child has the name, and also when
// the child that has it is not a T.
template <typename T> T *named(QWidget &root, const char *name)
{
    return root.findChild<T *>(QString::fromLatin1(name));
}

// What a label reads as, its markup aside.
QString readText(QLabel *label) { return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name); }

TEST(RequiredUpdateScreen, PhaseFollowsPolicyAndReadinessInOrder)
{
    struct Case { bool required; bool installing; Availability availability; RequiredUpdatePhase phase; };
    // The rows show which input wins. With no update required the phase is paused even while
    // installing with an update ready; installing then beats ready; and an update that is merely
    // available reads the same as none.
    const Case cases[] = {
        {false, true, Availability::ready, RequiredUpdatePhase::paused},
        {true, true, Availability::ready, RequiredUpdatePhase::installing},
        {true, false, Availability::ready, RequiredUpdatePhase::ready},
        {true, false, Availability::available, RequiredUpdatePhase::required},
        {true, false, Availability::none, RequiredUpdatePhase::required},
    };
    for (const Case &c : cases)
        EXPECT_EQ(requiredUpdatePhase(c.required, c.installing, c.availability), c.phase)
            << c.required << c.installing << int(c.availability);
    // The second argument says whether a check is running. In the paused phase it alone changes
    // the button's words.
    EXPECT_EQ(requiredUpdateTexts(RequiredUpdatePhase::required, false).title, QStringLiteral("An update.\nThen, back to it."));
    EXPECT_EQ(requiredUpdateTexts(RequiredUpdatePhase::paused, false).primary, QStringLiteral("Check again"));
    EXPECT_EQ(requiredUpdateTexts(RequiredUpdatePhase::paused, true).primary, QStringLiteral("Checking\u2026"));
}

// The flags are what the gate reads and the counters are what it did. Members are made in this
// order, so window must stay above editor, which it owns and deletes as its child.
struct GateFixture {
    bool blocks = false;
    bool capture = false;
    bool reset = false;
    int flushes = 0;
    int persisted = 0;
    int screens = 0;
    int refreshes = 0;
    QWidget window;
    QLineEdit *editor = new QLineEdit(&window);

    // The lambdas hold this fixture's address, so a gate must go before its fixture does.
    // Declaring the fixture first in each test gives that order.
    ClientPolicyWorkspaceGate::Sources sources()
    {
        ClientPolicyWorkspaceGate::Sources s;
        s.blocksWorkspace = [this] { return blocks; };
        s.captureBusy = [this] { return capture; };
        s.resetInProgress = [this] { return reset; };
        s.quitFlushPass = [this]() -> QCoro::Task<> {
            ++flushes;
            // On the first rise flushes is 1 and persisted still 0; on the second they are 2 and
            // 1. Writing before the pass, or leaving out a write between two passes, breaks the
            // equation.
            EXPECT_EQ(persisted, flushes - 1);   // the outbox is written after the pass, not before
            co_return;
        };
        s.persist = [this] { ++persisted; };
        s.refreshPolicy = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        s.makeScreen = [this](QWidget *parent) -> QWidget * {
            ++screens;
            return new QWidget(parent);
        };
        return s;
    }
};

TEST(ClientPolicyWorkspaceGate, ComesUpOnlyWhenNoCaptureOrResetRunsAndSavesOnEachRise)
{
    // The first argument asks for the gate, and either of the other two holds it back. The
    // function depends on its arguments alone, so these rules need no window.
    EXPECT_TRUE(ClientPolicyWorkspaceGate::active(true, false, false));
    EXPECT_FALSE(ClientPolicyWorkspaceGate::active(true, true, false));
    EXPECT_FALSE(ClientPolicyWorkspaceGate::active(true, false, true));
    EXPECT_FALSE(ClientPolicyWorkspaceGate::active(false, false, false));

    GateFixture f;
    f.window.resize(600, 400);
    f.window.show();
    ClientPolicyWorkspaceGate gate(&f.window, {f.editor}, f.sources());
    EXPECT_FALSE(gate.isActive());

    // An update required during a recording: the workspace stays usable until it ends.
    f.blocks = true;
    // Changing a flag tells the gate nothing. It reads the sources again at evaluate(), so each
    // change here is followed by that call.
    f.capture = true;
    gate.evaluate();
    EXPECT_FALSE(gate.isActive());
    EXPECT_TRUE(f.editor->isEnabled());

    f.editor->setFocus();
    f.capture = false;
    gate.evaluate();
    ASSERT_TRUE(gate.isActive());
    EXPECT_FALSE(f.editor->isEnabled());
    EXPECT_FALSE(f.editor->hasFocus());
    ASSERT_NE(gate.overlay(), nullptr);
    // This window has no menu bar, so the screen takes the full 600 by 400.
    EXPECT_EQ(gate.overlay()->geometry(), f.window.rect());
    // The fixture's pass never suspends, so it and the write after it are over when evaluate()
    // returns and both counts can be read at once.
    EXPECT_EQ(f.flushes, 1);
    EXPECT_EQ(f.persisted, 1);

    // No second pass while it stays up; down again re-enables and drops the screen.
    gate.evaluate();
    EXPECT_EQ(f.flushes, 1);
    f.blocks = false;
    gate.evaluate();
    EXPECT_FALSE(gate.isActive());
    EXPECT_TRUE(f.editor->isEnabled());
    // The gate lets go of its screen on the way down, so a pointer taken from overlay() must not
    // be kept past that point.
    EXPECT_EQ(gate.overlay(), nullptr);

    // Each rise builds a fresh screen.
    f.blocks = true;
    gate.evaluate();
    // One screen and one pass for each of the two rises; the evaluate() in between, with the gate
    // already up, added neither.
    EXPECT_EQ(f.screens, 2);
    EXPECT_EQ(f.flushes, 2);

    // Coming back to the program asks for the policy again through refreshPolicy, here while the
    // gate is up, so a requirement that was lifted can be noticed.
    gate.applicationActivated();
    EXPECT_EQ(f.refreshes, 1);
}

// The screen covers the workspace, not the window's menu bar: the program's menus (Quit, the
// update check) stay within reach of the mouse, as the menus outside a window would.
TEST(ClientPolicyWorkspaceGate, TheMenuBarStaysUncoveredAndUsable)
{
    GateFixture f;
    QMainWindow window;
    // The bar needs an entry to have any height. Without one the geometry checks below would have
    // nothing to keep clear of, which the assertion on menus.height() guards.
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"));
    auto *content = new QLineEdit;
    window.setCentralWidget(content);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Set before the gate is built, so its constructor already brings the screen up and no
    // evaluate() is needed.
    f.blocks = true;
    ClientPolicyWorkspaceGate gate(&window, {content}, f.sources());
    ASSERT_TRUE(gate.isActive());
    ASSERT_NE(gate.overlay(), nullptr);
    const QRect menus = window.menuBar()->geometry();
    ASSERT_GT(menus.height(), 0);
    // QRect::bottom() is the last row inside the rectangle, hence the added one. A bar 24 high has
    // its bottom at 23, so the screen starts at row 24 and is 400 - 23 - 1 = 376 high.
    EXPECT_EQ(gate.overlay()->geometry(), QRect(0, menus.bottom() + 1, window.width(), window.height() - menus.bottom() - 1));
    EXPECT_FALSE(gate.overlay()->geometry().intersects(menus));
    // childAt() gives the topmost visible child at the point, so this also catches a screen whose
    // geometry is right but which takes the bar's clicks.
    EXPECT_EQ(window.childAt(menus.center()), window.menuBar()) << "the screen lies over the menu bar";
    EXPECT_TRUE(window.menuBar()->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    // A new size keeps it so.
    window.resize(700, 500);
    // Lets the event loop run, so that the bar's layout and the screen have followed the new size
    // before they are measured.
    QTest::qWait(20);
    EXPECT_EQ(gate.overlay()->geometry().top(), window.menuBar()->geometry().bottom() + 1);
    EXPECT_EQ(gate.overlay()->geometry().bottom(), window.rect().bottom());
}

TEST(ClientPolicyWorkspaceGate, TheCoveredContentIsOutOfAScreenReadersReachWhileUp)
{
    GateFixture f;
    auto *content = new QWidget(&f.window);
    auto *button = new QPushButton(QStringLiteral("New note"), content);
    f.window.resize(600, 400);
    f.window.show();
    ClientPolicyWorkspaceGate gate(&f.window, {content}, f.sources());
    // True when the content is visible to a screen reader and has the button as its one child. It
    // asks for the interface anew at each call, since the one from before a rise need not be the
    // one in use after it.
    const auto reads = [&] {
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(content);
        return !made->state().invisible && made->childCount() == 1 && made->child(0)->object() == button;
    };
    EXPECT_TRUE(reads());

    f.blocks = true;
    gate.evaluate();
    ASSERT_TRUE(gate.isActive());
    QAccessibleInterface *covered = QAccessible::queryAccessibleInterface(content);
    // The button is still a child widget of content; only the accessible tree hides it. The state,
    // the count and child(0) must agree, or a reader walking the tree could still get to it.
    EXPECT_TRUE(covered->state().invisible);
    EXPECT_EQ(covered->childCount(), 0);
    EXPECT_EQ(covered->child(0), nullptr);

    f.blocks = false;
    gate.evaluate();
    EXPECT_TRUE(reads());
}

// Pieces of the window that raise themselves over its content (the toolbar's search field, the
// notice cards) stay under the screen while it is up, also those made after it came up.
TEST(ClientPolicyWorkspaceGate, TheScreenStaysAboveWhatRaisesItselfLater)
{
    GateFixture f;
    auto *early = new QWidget(&f.window);
    f.window.resize(600, 400);
    f.window.show();
    f.blocks = true;
    ClientPolicyWorkspaceGate gate(&f.window, {f.editor}, f.sources());
    ASSERT_TRUE(gate.isActive());
    // Qt keeps a parent's children in stacking order and raise() moves a widget to the end, so the
    // last one found is the topmost. Children that are windows of their own are passed over, as
    // they do not stack inside this one.
    const auto topChild = [&] {
        QWidget *top = nullptr;
        for (QObject *child : f.window.children())
            if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
                top = widget;
        return top;
    };
    ASSERT_EQ(topChild(), gate.overlay());
    early->raise();
    EXPECT_EQ(topChild(), gate.overlay());
    auto *late = new QWidget(&f.window);
    // A child made after its parent was shown stays hidden until it is shown itself.
    late->show();
    late->raise();
    EXPECT_EQ(topChild(), gate.overlay());

    f.blocks = false;
    gate.evaluate();
    late->raise();
    EXPECT_EQ(topChild(), late) << "with the screen gone, nothing is held down";
}

TEST(ClientPolicyWorkspaceGate, AlreadyUpAtFirstShowSavesNothing)
{
    GateFixture f;
    f.blocks = true;
    // The gate comes up in its constructor, before the workspace was ever open to edits, so
    // neither the pass nor the write runs. Only a rise after that, from evaluate(), saves.
    ClientPolicyWorkspaceGate gate(&f.window, {f.editor}, f.sources());
    EXPECT_TRUE(gate.isActive());
    EXPECT_NE(gate.overlay(), nullptr);
    EXPECT_EQ(f.flushes, 0);
    EXPECT_EQ(f.persisted, 0);
}

TEST(RequiredUpdateScreen, RequiredPhaseOpensTheDownloadWhenNoUpdaterIsSetUp)
{
    ostrel::test::TempFolder folder;
    auto center = centerWith(folder.file("client-policy.json"), 20, false, downloadURL(), QStringLiteral("Please update."));
    ASSERT_TRUE(center->requiredUpdate());
    // Both views below follow this one object, so it is declared before them and outlives them.
    UpdateReadiness readiness;
    std::vector<QUrl> opened;
    int checks = 0;
    RequiredUpdateView::Actions actions;
    actions.updaterConfigured = [] { return false; };
    actions.checkForUpdates = [&] { ++checks; };
    actions.openURL = [&](const QUrl &url) { opened.push_back(url); };
    actions.supportMail = QUrl(QStringLiteral("mailto:help@example.test"));
    RequiredUpdateView view(*center, readiness, actions);
    view.resize(800, 700);
    view.show();

    EXPECT_EQ(view.phase(), RequiredUpdatePhase::required);
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Update Ostrel"));
    // The screen's title reads as its heading; the program's icon above it is not read at all.
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(named<QLabel>(view, "ostrel.required-update.title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    // The title and the icon are looked up in the same parent's list. Finding the title there
    // shows that the icon's -1 means it was left out, not that the list answers -1 to everything.
    QAccessibleInterface *column = title->parent();
    ASSERT_TRUE(column);
    auto *icon = named<QLabel>(view, "ostrel.required-update.icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(column->indexOfChild(QAccessible::queryAccessibleInterface(icon)), -1);
    EXPECT_GE(column->indexOfChild(title), 0);
    EXPECT_EQ(readText(named<QLabel>(view, "ostrel.required-update.policy-message")), QStringLiteral("Please update."));
    EXPECT_TRUE(named<QLabel>(view, "ostrel.required-update.policy-message")->isVisible());
    QTest::mouseClick(view.primaryButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), downloadURL());
    // With no updater set up the press goes to the download page alone and does not also ask for a
    // check.
    EXPECT_EQ(checks, 0);

    // With the updater set up the same press checks for updates; once ready it installs.
    int installs = 0;
    actions.updaterConfigured = [] { return true; };
    actions.installNow = [&] { ++installs; };
    RequiredUpdateView configured(*center, readiness, actions);
    configured.performPrimaryAction();
    EXPECT_EQ(checks, 1);
    // The view hears of the change from readiness itself: the button's words are new as soon as
    // the call returns, with no refresh in between.
    readiness.setAvailability(Availability::ready);
    EXPECT_EQ(configured.primaryButton()->text(), QStringLiteral("Install and relaunch"));
    configured.performPrimaryAction();
    EXPECT_EQ(installs, 1);
    readiness.setInstalling(true);
    EXPECT_FALSE(configured.primaryButton()->isEnabled());
    // The disabled button stops a click, but this call does not pass through the button. The
    // action must refuse by itself while installing, or a second install would start.
    configured.performPrimaryAction();
    EXPECT_EQ(installs, 1);
}

TEST(RequiredUpdateScreen, MessagesStandTheirLinesApartByTheScreensSpacing)
{
    ostrel::test::TempFolder folder;
    auto center = centerWith(folder.file("client-policy.json"), 20, false, downloadURL(),
                             QStringLiteral("This build stopped working with the service on Monday; please update it."));
    UpdateReadiness readiness;
    RequiredUpdateView view(*center, readiness, {});
    view.resize(800, 700);
    view.show();
    const struct { const char *name; int spacing; } cases[] = {
        {"ostrel.required-update.message", 5},
        {"ostrel.required-update.policy-message", 4},
        {"ostrel.required-update.saved-work", 4},
    };
    for (const auto &c : cases) {
        QLabel *label = named<QLabel>(view, c.name);
        ASSERT_TRUE(label) << c.name;
        // The same words unspaced, in a label made as this one is.
        QLabel unspaced;
        unspaced.setFont(label->font());
        unspaced.setWordWrap(true);
        unspaced.setTextFormat(Qt::RichText);
        // A spacing of 0 sends the words through the same markup as the real label, so the two
        // heights differ by the spacing alone.
        unspaced.setText(lineSpacedText(readText(label), 0));
        const QMargins m = label->contentsMargins();
        // Narrow enough for the sentences to wrap. At least two lines are needed to tell spacing
        // added to each line from spacing added once.
        const int width = 150;
        const int unspacedHeight = unspaced.heightForWidth(width);
        // The line count comes from the height: 51 high with a line spacing of 17 makes 3 lines.
        const int lines = qRound(unspacedHeight / QFontMetricsF(label->font()).lineSpacing());
        ASSERT_GE(lines, 2) << c.name;
        // Each line stands `spacing` further down.
        EXPECT_NEAR(label->heightForWidth(width + m.left() + m.right()) - m.top() - m.bottom() - unspacedHeight, c.spacing * lines, 1.5)
            << c.name << " lines " << lines;
    }
}

// A long title and the saved-work note wrap onto as many lines as they need: each text is as
// tall as its words at the width it is given, in a window of any size.
TEST(RequiredUpdateScreen, WrappedTextsGetTheHeightTheirWidthNeeds)
{
    ostrel::test::TempFolder folder;
    auto center = centerWith(folder.file("client-policy.json"), 0, true);
    UpdateReadiness readiness;
    RequiredUpdateView view(*center, readiness, {});
    ASSERT_EQ(view.phase(), RequiredUpdatePhase::paused);
    // One view goes through all three sizes, so heights kept from a wider window would show as cut
    // text in a narrower one.
    for (const QSize size : {QSize(1180, 820), QSize(700, 900), QSize(500, 1000)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        view.show();
        // Layout work waits in the event queue after a resize, and the labels have their new sizes
        // only once it has run.
        QApplication::processEvents();
        for (const char *name : {"ostrel.required-update.title", "ostrel.required-update.message", "ostrel.required-update.saved-work"}) {
            QLabel *label = named<QLabel>(view, name);
            ASSERT_TRUE(label) << name;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << " is cut at width " << label->width();
        }
        QLabel *saved = named<QLabel>(view, "ostrel.required-update.saved-work");
        EXPECT_EQ(saved->width(), 280) << "as wide as its words want, up to 280";
    }
}

TEST(RequiredUpdateScreen, HelpOpensClosesWithEscapeAndHoldsOnlyWhatApplies)
{
    ostrel::test::TempFolder folder;
    // Editing paused, no update required: no download or check links, no policy message.
    auto center = centerWith(folder.file("client-policy.json"), 0, true, QString(), QStringLiteral("ignored"));
    ASSERT_TRUE(center->blocksEditing());
    UpdateReadiness readiness;
    RequiredUpdateView view(*center, readiness, {});
    view.show();
    EXPECT_EQ(view.phase(), RequiredUpdatePhase::paused);
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Check again"));
    // The policy does carry a message, "ignored", but it belongs to a required update and stays
    // hidden while editing is merely paused.
    EXPECT_FALSE(named<QLabel>(view, "ostrel.required-update.policy-message")->isVisible());

    // Escape with the help closed must leave it closed: the key closes and does not toggle.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.showingHelp());
    QTest::mouseClick(view.helpToggle(), Qt::LeftButton);
    EXPECT_TRUE(view.showingHelp());
    EXPECT_TRUE(named<QPushButton>(view, "ostrel.required-update.support")->isVisible());
    EXPECT_FALSE(named<QPushButton>(view, "ostrel.required-update.download")->isVisible());
    EXPECT_FALSE(named<QPushButton>(view, "ostrel.required-update.check")->isVisible());
    EXPECT_FALSE(named<QLabel>(view, "ostrel.required-update.failure")->isVisible());
    // This time the key goes to the toggle, where the focus is after a click, and must still close
    // the help.
    QTest::keyClick(view.helpToggle(), Qt::Key_Escape);
    EXPECT_FALSE(view.showingHelp());
    // A widget has the focus only in an active window, so the check is let through where the
    // platform did not activate this one.
    EXPECT_TRUE(view.helpToggle()->hasFocus() || !view.isActiveWindow());
}

// The help's two links are links to a screen reader, pressed by its action or by Return from the
// keyboard; the toggle's words and chevron stand 8 apart inside 8 of padding on each side.
TEST(RequiredUpdateScreen, TheHelpsLinksAreLinksTheKeyboardOpens)
{
    ostrel::test::TempFolder folder;
    auto center = centerWith(folder.file("client-policy.json"), 20, false, downloadURL());
    UpdateReadiness readiness;
    std::vector<QUrl> opened;
    RequiredUpdateView::Actions actions;
    actions.openURL = [&](const QUrl &url) { opened.push_back(url); };
    actions.supportMail = QUrl(QStringLiteral("mailto:help@example.test"));
    RequiredUpdateView view(*center, readiness, actions);
    view.resize(800, 700);
    view.show();
    // The links are part of the help and are not visible until it is open.
    view.toggleHelp();
    const struct { const char *name; const char *title; QString opens; } cases[] = {
        {"ostrel.required-update.download", "Download manually", downloadURL()},
        {"ostrel.required-update.support", "Contact support", QStringLiteral("mailto:help@example.test")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *link = named<QWidget>(view, c.name);
        ASSERT_TRUE(link && link->isVisible());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(link);
        ASSERT_TRUE(read && read->actionInterface());
        EXPECT_EQ(read->role(), QAccessible::Link);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(c.title));
        EXPECT_TRUE(read->state().focusable);
        // Cleared before each way of opening, so a size of 1 means that this way opened the
        // address exactly once.
        opened.clear();
        read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString(), c.opens);
        EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
        opened.clear();
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_EQ(opened.size(), 1u) << "Return opens the link";
        EXPECT_EQ(opened[0].toString(), c.opens);
    }

    QToolButton *toggle = view.helpToggle();
    const QFontMetrics metrics(toggle->font());
    // From left to right: padding, words, gap, chevron at 9 wide, padding. Words 100 wide give 8 +
    // 100 + 8 + 9 + 8 = 133.
    EXPECT_EQ(toggle->sizeHint().width(), 8 + metrics.horizontalAdvance(QStringLiteral("Having trouble?")) + 8 + 9 + 8);
    EXPECT_GE(toggle->height(), 32);
}

TEST(RequiredUpdateBrand, HighContrastAccentIsLegibleAndItsLabelTheStrongerOfWhiteAndBlack)
{
    for (const Appearance &appearance : Appearance::all()) {
        const QColor page = RequiredUpdateBrand::background().resolve(appearance);
        const QColor accent = RequiredUpdateBrand::accent().resolve(appearance);
        const QColor label = RequiredUpdateBrand::onAccent().resolve(appearance);
        // A colour with no RGB value becomes -1, which equals none of the expected values, so it
        // fails the comparison.
        const auto rgb = [](const QColor &c) { return ColorMath::colorRGB24(c).value_or(-1); };
        // Outside high contrast the screen has fixed colours of its own, one set for light and one
        // for dark. The contrast rules below hold for high contrast only, where the page colour
        // comes from the system.
        if (!appearance.highContrast) {
            EXPECT_EQ(rgb(page), appearance.dark ? 0x141110 : 0xF2EAD9);
            EXPECT_EQ(rgb(label), appearance.dark ? 0x142D29 : 0xF7F0E2);
            continue;
        }
        EXPECT_EQ(page, SystemColors::color(SystemColor::textBackground, appearance));
        EXPECT_GE(ColorMath::contrastRatioOf(rgb(accent), rgb(page)), 4.5) << appearance.name().toStdString();
        const double white = ColorMath::contrastRatioOf(0xFFFFFF, rgb(accent));
        const double black = ColorMath::contrastRatioOf(0x000000, rgb(accent));
        // The label is whichever of white and black stands out more from the accent, with white
        // taking a tie. On pure blue white reaches about 8.6 and black about 2.4, so white would
        // be chosen.
        EXPECT_EQ(rgb(label), white >= black ? 0xFFFFFF : 0x000000) << appearance.name().toStdString();
    }
}

TEST(RequiredUpdateBrand, TitleFaceIsTakenOnlyWhenTheFileHoldsIt)
{
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    if (!QFile::exists(dejaVu))
        GTEST_SKIP() << "no DejaVu Serif on this machine";
    QFile file(dejaVu);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont raw(file.readAll(), 12);
    // Read from the font's own name table, which the size of 12 given to QRawFont does not affect.
    EXPECT_TRUE(RequiredUpdateBrand::postScriptNames(raw.fontTable("name")).contains(QStringLiteral("DejaVuSerif")));
    EXPECT_EQ(RequiredUpdateBrand::registerDisplayFont(dejaVu, QStringLiteral("DejaVuSerif")), QStringLiteral("DejaVuSerif"));
    // Called without a name, the function looks for the screen's own title face. DejaVu Serif is a
    // good font file but does not hold that face, so nothing is returned, just as for a path that
    // does not exist.
    EXPECT_EQ(RequiredUpdateBrand::registerDisplayFont(dejaVu), std::nullopt);
    EXPECT_EQ(RequiredUpdateBrand::registerDisplayFont(QStringLiteral("/nonexistent.ttf")), std::nullopt);
    // The length is passed because the literal contains zero bytes, where a plain C string would
    // end. Four bytes are fewer than a name table's six-byte header, and such a table must give an
    // empty list.
    EXPECT_TRUE(RequiredUpdateBrand::postScriptNames(QByteArray("\0\0\0\x05", 4)).isEmpty());
}

// The face ships in the program's resources, and the title is set in it.
TEST(RequiredUpdateBrand, TitleFaceComesFromTheProgramsResources)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/Fonts/Newsreader.ttf")));
    // This is the PostScript name, size part included. The family name differs from it, so the
    // checks below compare only how the family begins.
    EXPECT_EQ(RequiredUpdateBrand::displayFontName(), QStringLiteral("Newsreader16pt-Regular"));
    const QFont title = RequiredUpdateBrand::displayFont(44);
    EXPECT_TRUE(title.family().startsWith(QStringLiteral("Newsreader"))) << title.family().toStdString();
    // QFont::family() repeats what was asked for, while QFontInfo tells which face was matched.
    // Only this check notices a fallback to another font.
    EXPECT_TRUE(QFontInfo(title).family().startsWith(QStringLiteral("Newsreader"))) << QFontInfo(title).family().toStdString();
}

// The face's licence ships beside it: the copyright line and the whole licence text.
TEST(RequiredUpdateBrand, FaceShipsWithItsLicence)
{
    QFile licence(QStringLiteral(":/Fonts/Newsreader-OFL.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(licence.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Copyright 2020 The Newsreader Project Authors"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
    EXPECT_TRUE(text.contains(QStringLiteral("THE FONT SOFTWARE IS PROVIDED \"AS IS\"")));
}

} // namespace
} // namespace ostrel::app
