// The first-run setup: its steps, the progress saved per account, the account binding, and its pages.

#include "Ostrel/App/OnboardingStepPages.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingLayout.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/LoginWelcomeWordmark.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "Ostrel/SignIn/OnboardingNavigation.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportCandidateLimits.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <cmath>

namespace ostrel::test {
namespace {

// Shared fixture for the setup's tests. Members are built in declaration order: the temp folder
// names the file that the defaults open, and the store is built on those defaults. The store's
// account lambda holds this object's address, so a test keeps the fixture in place as a local and
// declares it before the flows and views that use it, which are then destroyed first.
struct FlowSetup {
    TempFolder temp;
    UserDefaults defaults{temp.file(QStringLiteral("d.json"))};
    // The signed-in account, handed out by the store's lambda at the time of the call. Assigning
    // here is how a test signs another user in, and nothing is signalled by it. A flow counts as
    // belonging to this account only while the text equals the literal given to the flow below.
    std::optional<QString> account = QStringLiteral("https://s|u1");
    OnboardingStore store{defaults, [this] { return account; }};
    // Runs of the flow's completion callback. It also rises when a flow ends because the account
    // changed, so a count of 1 does not by itself mean that the setup was saved as done.
    int finished = 0;
    // Builds a flow bound to the first account, whatever `account` holds at that moment. The step
    // given is where the flow opens and is not saved: a flow opened at 3 still leaves 1 as the
    // stored step until it moves. With `replay` true, moving and finishing leave the saved
    // progress alone.
    std::unique_ptr<OnboardingFlow> flow(int step, bool replay = false)
    {
        // Has to come before the flow is used: it gives the account its saved progress, which
        // reads 1 in a fresh store. Tests that check that nothing was saved compare with that 1.
        store.beginIfNeeded();
        // The callback keeps `this`, so the flow returned must not be used after the fixture is
        // gone.
        return std::make_unique<OnboardingFlow>(store, QStringLiteral("https://s|u1"), step, replay, [this] { ++finished; });
    }
};

// A guided import whose chosen files read as `count` notes, for the import step's pages.
ImportViewModel::Environment importEnvironment(ReadCache &cache, int count = 1)
{
    // Nothing is pending, nothing fails, and the callbacks for queueing, cancelling and retrying
    // drop what they are given. An import started with this environment therefore leaves no trace
    // in a queue; a test that needs one replaces pendingRead and enqueueImports before it builds
    // the model.
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
    env.activityRead = [] { return ImportViewModel::Activity(); };
    env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
    env.enqueueImports = [](const std::vector<SyncOp::ImportMutation> &) {};
    env.cancelImports = [](const QSet<QString> &, const QString &) {};
    env.retryImport = [](const QString &) {};
    // The paths are ignored: the result depends on `count` alone, which is captured by value
    // because the closure is called after this function has returned. With a count of 2 the draft
    // holds n0.md as "Note 0" and n1.md as "Note 1".
    env.readFiles = [count](const QStringList &, const QString &draftID, bool, const CancellationToken &) {
        std::vector<ImportCandidate> candidates;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("n%1.md").arg(i);
            candidates.push_back(importCandidateWithSourceStatus(ImportItem::make(name, QStringLiteral("note"), QStringLiteral("Note %1").arg(i), QString()), {}, false));
        }
        ImportDraft draft = ImportDraft::make(QStringLiteral("notes"), std::move(candidates));
        // The draft goes back under the id that came with the request, so the model can tell which
        // read it belongs to.
        draft.id = draftID;
        return draft;
    };
    env.discardStaging = [](const QString &) {};
    // Held by address, so the cache must outlive the environment and any model built from it. The
    // tests declare the cache ahead of the model for this reason.
    env.cache = &cache;
    return env;
}

// Follows the saved step through direct jumps, steps forward, a step back and the finish. The flow
// is used without a view, so what it does alone at the import step can be told apart from what a
// page adds.
TEST(OnboardingFlow, StepsAreSavedForTheAccountAndBackFromTheImportAsksTheImport)
{
    FlowSetup s;
    auto flow = s.flow(1);
    // Back at the import asks the import page; the step stays.
    flow->goBack();
    EXPECT_EQ(flow->step(), 1);
    EXPECT_EQ(flow->importBackRequest(), 1);
    // A direct jump is not held up by the import page as goBack is: it leaves step 1 at once, and
    // no request is raised for it.
    flow->goTo(0);
    EXPECT_EQ(flow->step(), 0);
    EXPECT_EQ(s.store.storedStep(), 1);   // the account card is saved as the import
    // Starting from the account card at 0, five moves reach 5. The stored step is compared after
    // each one, so progress is known to be written on every move and not just at the end.
    for (int expected : {1, 2, 3, 4, 5}) {
        flow->advance();
        EXPECT_EQ(flow->step(), expected);
        EXPECT_EQ(s.store.storedStep(), expected);
    }
    // The stored step follows the user backwards too: going from 5 to 4 saves 4, so it is the
    // current place and not the furthest one reached.
    flow->goBack();
    EXPECT_EQ(s.store.storedStep(), 4);
    flow->advance();
    flow->finish();
    // Finishing stores 6, one past the welcome step at 5. That is how a completed setup differs
    // from one left open on its last page.
    EXPECT_EQ(s.store.storedStep(), 6);
    EXPECT_EQ(s.finished, 1);
}

// The binding between a flow and its account, checked without a view. The account changes under a
// running flow, which then refuses to move and ends without saving; a replay for the right account
// moves freely but saves nothing either.
TEST(OnboardingFlow, AnotherAccountStopsTheFlowAndSavesNothing)
{
    FlowSetup s;
    auto flow = s.flow(3);
    s.account = QStringLiteral("https://s|u2");
    // No notice was sent to the flow here: the comparison asks for the current account when it is
    // called, so the change shows at once.
    EXPECT_FALSE(flow->accountMatches());
    // Both ways of moving are tried, since each has to check the account for itself. Either one
    // slipping through would show as a step other than 3.
    flow->advance();
    flow->goTo(5);
    EXPECT_EQ(flow->step(), 3);
    // Finishing still runs the callback, so that whoever shows the setup can close it, but writes
    // no progress.
    flow->finish();
    // The store looks up progress through the same account lambda, so the first account has to be
    // signed in again before its saved step can be read. The 1 is what the fixture's beginIfNeeded
    // left there.
    s.account = QStringLiteral("https://s|u1");
    EXPECT_EQ(s.store.storedStep(), 1);
    EXPECT_EQ(s.finished, 1);

    // The account matches again, so any refusal to save comes from the replay flag alone. An
    // ordinary flow would have stored 3 on advancing from 2 and 6 on finishing.
    auto replay = s.flow(2, true);
    replay->advance();
    replay->finish();
    EXPECT_EQ(s.store.storedStep(), 1);
}

// Once another account is the signed-in one the page shows only the closing message and Close,
// without the bar, 52 points down the page; Close ends the setup and saves nothing.
TEST(OnboardingFlowPages, AnotherAccountLeavesOnlyTheClosingMessage)
{
    FlowSetup s;
    auto flow = s.flow(OnboardingFlow::kPermissions);
    // Empty Steps are enough for this view: it is built without the account texts or an import
    // page.
    OnboardingFlowView view(*flow, {});
    view.resize(900, 800);
    view.show();
    QTest::qWait(10);
    s.account = QStringLiteral("https://s|u2");
    // Changing the fixture's variable tells nobody, so the view learns of the other account
    // through this call. The wait then lets the page be replaced before anything is looked up.
    flow->authenticationChanged();
    QTest::qWait(10);
    QLabel *message = nullptr;
    // Searched by text among the visible labels, since hidden pages may still be among the view's
    // children and must not be taken for the one shown.
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == QStringLiteral("This account changed. Close setup and reopen it to continue."))
            message = label;
    ASSERT_TRUE(message);
    EXPECT_EQ(message->mapTo(&view, QPoint(0, 0)).y(), 52);
    EXPECT_FALSE(view.findChild<OnboardingNavigation *>()->isVisible());
    // Titles of earlier pages may still exist as long as they are hidden. Having none left at all
    // passes as well.
    for (QLabel *title : view.findChildren<QLabel *>(QStringLiteral("onboarding.title")))
        EXPECT_FALSE(title->isVisible());
    QPushButton *close = nullptr;
    for (QPushButton *button : view.findChildren<QPushButton *>(QStringLiteral("onboarding.close")))
        if (button->isVisible())
            close = button;
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    EXPECT_EQ(s.finished, 1);
    s.account = QStringLiteral("https://s|u1");
    EXPECT_EQ(s.store.storedStep(), 1) << "nothing saved by the closed setup";
}

TEST(OnboardingNavigation, CapsulesAndProgressValue)
{
    // The separator colour is passed in by the caller, so a plain gray makes the fill of the steps
    // still to come easy to recognise.
    const QColor separator(Qt::gray);
    // At step 0 the first capsule is the current one: it is 22 wide with its own fill, while the
    // next is still in the separator colour.
    auto first = OnboardingNavigation::capsules(0, false, separator);
    EXPECT_EQ(first[0].width, 22);
    EXPECT_EQ(first[0].fill, QColor(0x48, 0x63, 0xD8));
    EXPECT_EQ(first[1].fill, separator);
    // Step 5 lies past the last of the five capsules, so none is current: each is 6 wide and has
    // the fill of a step already done.
    auto last = OnboardingNavigation::capsules(5, true, separator);
    for (const auto &c : last) {
        EXPECT_EQ(c.width, 6);
        EXPECT_EQ(c.fill, QColor(0xAA, 0xB7, 0xEE));
    }
    // The second argument chooses the fill of the current capsule: A6B4FF when true, as here, and
    // 4863D8 when false, as in the first check.
    EXPECT_EQ(OnboardingNavigation::capsules(2, true, separator)[2].fill, QColor(0xA6, 0xB4, 0xFF));
    // The step is counted from zero and the text from one, with an upper limit: 0 reads "1 / 5",
    // and 7 would be 8 but stays at "5 / 5".
    EXPECT_EQ(OnboardingNavigation::progressValue(0), QStringLiteral("1 / 5"));
    EXPECT_EQ(OnboardingNavigation::progressValue(7), QStringLiteral("5 / 5"));
}

// Back is pressed from the keyboard with Space or Return.
TEST(OnboardingNavigation, BackTakesSpaceAndReturn)
{
    OnboardingNavigation bar;
    bar.resize(520, 42);
    bar.setState(2, true, true);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto *back = bar.findChild<QPushButton *>(QStringLiteral("onboarding.back"));
    ASSERT_TRUE(back);
    // Counted rather than flagged, so a key that asked twice would fail as clearly as one that did
    // not ask at all.
    int asked = 0;
    QObject::connect(&bar, &OnboardingNavigation::backRequested, [&] { ++asked; });
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_EQ(asked, 1) << "Space";
    // A QPushButton answers Space by itself, but Return only when it is a default or auto-default
    // button, which it is not automatically outside a dialog. This press therefore depends on how
    // the bar sets its button up.
    QTest::keyClick(back, Qt::Key_Return);
    EXPECT_EQ(asked, 2) << "Return";
    // Qt gives the keypad's Enter a key code of its own, apart from Return, so it needs its own
    // press.
    QTest::keyClick(back, Qt::Key_Enter);
    EXPECT_EQ(asked, 3) << "Enter";
}

// The dots are one element for assistive technology, read with their value, and they move to the
// next step along their curve, or at once with reduce motion; they stay flush with the trailing edge.
TEST(OnboardingNavigation, TheDotsAreOneProgressElementThatMovesToTheNextStep)
{
    // Done before the first query, because Qt keeps the accessible interface it has made for an
    // object and hands out the same one afterwards.
    DesignAccessibility::install();
    // The monitor is shared by the whole process, and a failed ASSERT leaves the test early. The
    // guard gives the override back on every way out, so later tests do not inherit it.
    const auto noOverride = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    // The light appearance has reduce motion off, which the check for a running animation further
    // down relies on. Without the override the machine's own setting would decide.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    OnboardingNavigation bar;
    bar.resize(520, 42);
    bar.setState(0, true, false);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QWidget *dots = bar.progress();
    ASSERT_TRUE(dots);
    EXPECT_FALSE(dots->isVisible()) << "no dots while progress is not shown";
    EXPECT_NE(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name), QStringLiteral("Setup progress"))
        << "the bar with its Back is not the progress";

    // The step is the same as before and only the last argument changes: it is what shows the
    // dots.
    bar.setState(0, true, true);
    ASSERT_TRUE(dots->isVisible());
    QAccessibleInterface *progress = QAccessible::queryAccessibleInterface(dots);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("Setup progress"));
    EXPECT_EQ(progress->text(QAccessible::Value), QStringLiteral("1 / 5"));
    // What the desktop's screen readers hear of it: the bridge carries no value text.
    EXPECT_EQ(progress->text(QAccessible::Description), QStringLiteral("1 / 5"));
    // The capsules are not exposed one by one. A reader that could step into them would find five
    // parts with nothing to say.
    EXPECT_EQ(progress->childCount(), 0);
    // The right end of the dots, in the bar's coordinates, must be the bar's full width of 520,
    // leaving no margin behind them.
    EXPECT_EQ(dots->mapTo(&bar, QPoint(dots->width(), 0)).x(), bar.width());

    bar.setState(1, true, true);
    // The value is already the new step's while the capsules are still moving: what is read out
    // does not wait for the drawing.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dots)->text(QAccessible::Value), QStringLiteral("2 / 5"));
    ASSERT_TRUE(bar.capsuleMotion().isRunning());
    EXPECT_EQ(bar.capsuleMotion().animation().duration(), 260);
    // Control points (0.22, 1) and (0.36, 1): most of the way there in the first tenth.
    EXPECT_GT(bar.capsuleMotion().animation().easingCurve().valueForProgress(0.1), 0.4);
    EXPECT_LT(bar.capsuleMotion().animation().easingCurve().valueForProgress(0.1), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.capsuleMotion().isRunning(); }, 2000));
    // At rest the motion's value is 1, the state in which the capsules are drawn as those of the
    // new step.
    EXPECT_EQ(bar.capsuleMotion().value(), 1.0);

    Appearance reduced = Appearance::light();
    reduced.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(reduced);
    // With reduce motion the same kind of change starts no animation and goes straight to 1. The
    // checks follow without a wait, so a short animation would be noticed.
    bar.setState(2, true, true);
    EXPECT_FALSE(bar.capsuleMotion().isRunning());
    EXPECT_EQ(bar.capsuleMotion().value(), 1.0);

    // Part way between two steps: the widths and fills of the capsules that change lie between.
    const QColor separator(Qt::gray);
    // One point of a move: the steps it goes between, how far it has come from 0 to 1, the capsule
    // looked at and the width expected of it.
    struct Case {
        int from, to;
        double t;
        int index;
        double width;
    };
    // Widths are mixed linearly between 22 and 6. Halfway from step 0 to 1 the first capsule has
    // shrunk to 22 - 16 * 0.5 = 14 and the second has grown to 14 as well, while the third stays
    // at 6. From 4 to 5 a quarter of the way gives 22 - 16 * 0.25 = 18, with no capsule growing in
    // exchange.
    for (const Case &c : {Case{0, 1, 0.5, 0, 14}, Case{0, 1, 0.5, 1, 14}, Case{0, 1, 0, 0, 22}, Case{0, 1, 1, 1, 22},
                          Case{0, 1, 0.5, 2, 6}, Case{4, 5, 0.25, 4, 18}})
        EXPECT_DOUBLE_EQ(OnboardingNavigation::capsulesBetween(c.from, c.to, c.t, false, separator)[c.index].width, c.width)
            << c.from << "->" << c.to << " at " << c.t << ", capsule " << c.index;
    const auto half = OnboardingNavigation::capsulesBetween(0, 1, 0.5, false, separator);
    // The fill is mixed per channel in the same way: red goes from 72 to 170, so halfway it is 121
    // of 255, about 0.4745. The tolerance leaves room for the rounding inside QColor.
    EXPECT_NEAR(half[0].fill.redF(), (QColor(0x48, 0x63, 0xD8).redF() + QColor(0xAA, 0xB7, 0xEE).redF()) / 2, 1e-3);
}

TEST(OnboardingFlowPages, EachStepShowsItsTitleButtonAndHint)
{
    FlowSetup s;
    auto flow = s.flow(0);
    OnboardingFlowView::Steps steps;
    steps.accountDisplayName = [] { return QString(); };
    steps.accountEmail = [] { return QStringLiteral("a@b.c"); };
    OnboardingFlowView view(*flow, steps);
    view.resize(900, 800);
    view.show();
    QApplication::setActiveWindow(&view);
    // Gives an empty text when the title found is hidden or missing, which is how the import step,
    // which has no title from the flow, is recognised.
    const auto title = [&] {
        auto *l = view.findChild<QLabel *>(QStringLiteral("onboarding.title"));
        return l && l->isVisible() ? l->text() : QString();
    };
    // Pending events run first so that a page change has settled. Buttons of several pages can
    // share this name, so the visible one is picked; null means that the step shown has no such
    // button.
    const auto forward = [&]() -> QPushButton * {
        QTest::qWait(0);
        for (auto *b : view.findChildren<QPushButton *>(QStringLiteral("onboarding.continue")))
            if (b->isVisible())
                return b;
        return nullptr;
    };
    EXPECT_EQ(title(), QStringLiteral("Your account"));
    {
        DesignAccessibility::install();
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(view.findChild<QLabel *>(QStringLiteral("onboarding.title")));
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->role(), QAccessible::Heading);
    }
    // The Back button exists at the first step but is hidden, so the lookup succeeds and the
    // visibility is what counts.
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("onboarding.back"))->isVisible());
    ASSERT_TRUE(forward());
    forward()->click();
    // The import page's stand-in: its own way on, no title of the flow's.
    QTest::qWait(0);
    EXPECT_TRUE(title().isEmpty());
    EXPECT_TRUE(view.findChild<QPushButton *>(QStringLiteral("onboarding.back"))->isVisible());
    view.findChild<QPushButton *>(QStringLiteral("onboarding.back"))->click();
    EXPECT_EQ(flow->step(), 0);
    flow->goTo(2);
    QTest::qWait(0);
    EXPECT_EQ(title(), QStringLiteral("Connect your calendar"));
    // Two presses take the flow from 2 through 3 to 4. The button is looked up again for the
    // second one, since the first press replaced the page it was on.
    forward()->click();
    forward()->click();
    QTest::qWait(0);
    EXPECT_EQ(title(), QStringLiteral("Choose your plan"));
    EXPECT_EQ(forward()->text(), QStringLiteral("Start with Free beta"));
    // The plan's hint, centred under its button.
    QLabel *planHint = nullptr;
    for (auto *l : view.findChildren<QLabel *>())
        if (l->isVisible() && l->text() == QStringLiteral("Free during beta. No payment details needed."))
            planHint = l;
    ASSERT_TRUE(planHint);
    EXPECT_TRUE(planHint->alignment() & Qt::AlignHCenter);
    // The top of the hint must be at or below the button's bottom edge, both measured in the
    // view's coordinates because the two need not share a parent.
    EXPECT_GE(planHint->mapTo(&view, QPoint(0, 0)).y(), forward()->mapTo(&view, QPoint(0, forward()->height())).y());
    QTest::keyClick(forward(), Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(title(), QStringLiteral("Welcome to Ostrel"));
    // The welcome step has no "onboarding.continue"; its way on carries another name, which is
    // looked up next.
    EXPECT_FALSE(forward());
    auto *start = view.findChild<QPushButton *>(QStringLiteral("onboarding.getStarted"));
    ASSERT_TRUE(start);
    start->click();
    EXPECT_EQ(s.store.storedStep(), 6);

    // Here the setup has already been finished and saved. The change of account still replaces the
    // page with the closing one.
    s.account = QStringLiteral("https://s|u9");
    flow->authenticationChanged();
    QTest::qWait(0);
    EXPECT_TRUE(view.findChild<QPushButton *>(QStringLiteral("onboarding.close")));
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("onboarding.back"))->isVisible());
}

// The bar above a step lies in the page's column (at most 520 wide, centred, 44 below the top of a
// window too small for the hero pane), at every step; on the welcome step it floats over the
// column and the welcome is centred in the full height.
TEST(OnboardingFlowPages, TheBarKeepsItsPlaceInTheColumnAndTheWelcomeIsCentred)
{
    FlowSetup s;
    // Where the last dot of the progress row ends, read from the drawn bar.
    const auto lastDot = [](OnboardingNavigation *bar) {
        const QImage shot = bar->grab().toImage();
        const int y = shot.height() / 2;
        // The ground colour is read 120 pixels in from the right edge, which has to lie clear of
        // the dots. The scan then walks inwards from that edge to the first pixel that differs,
        // and gives -1 when nothing is drawn in that stretch.
        const QColor ground = shot.pixelColor(shot.width() - 120, y);
        for (int x = shot.width() - 1; x > shot.width() - 120; --x)
            if (shot.pixelColor(x, y) != ground)
                return x;
        return -1;
    };
    // Filled at the first step and compared at the later ones, so the test fixes that the dots do
    // not move without naming a pixel position.
    std::optional<int> dotAtStart;
    for (int step : {0, 2, 4, 5, 6}) {
        SCOPED_TRACE(step);
        // 6: the welcome reached by moving on from the plan.
        auto flow = s.flow(step == 6 ? 4 : step);
        OnboardingFlowView view(*flow, {});
        view.resize(900, 800);
        view.show();
        QTest::qWait(20);
        // The welcome is checked twice: opened directly at 5, and reached by advancing from 4,
        // where a page was laid out before it. From here on both count as step 5, while the trace,
        // which took its text earlier, still says 6.
        if (step == 6) {
            flow->advance();
            QTest::qWait(20);
            step = 5;
        }
        auto *bar = view.findChild<OnboardingNavigation *>();
        ASSERT_NE(bar, nullptr);
        // In a 900 wide window the column starts at (900 - 520) / 2 = 190 and ends at 710. The bar
        // starts 6 earlier, at 184, and is 526 wide, so its right end still meets the column's at
        // 710.
        const QRect place(bar->mapTo(&view, QPoint(0, 0)), bar->size());
        // The column, and 6 before it for Back, drawn that far towards the leading edge.
        EXPECT_EQ(place, QRect((900 - 520) / 2 - 6, 44, 520 + 6, 42));
        const int dot = lastDot(bar);
        ASSERT_GT(dot, 0);
        if (!dotAtStart)
            dotAtStart = dot;
        EXPECT_EQ(dot, *dotAtStart) << "the dots keep their trailing edge";
        if (step > 0) {
            // Back takes the clicks made on it, also where the welcome floats under the bar.
            auto *back = bar->findChild<QPushButton *>(QStringLiteral("onboarding.back"));
            ASSERT_TRUE(back && back->isVisible());
            EXPECT_EQ(back->mapTo(&view, QPoint(0, 0)).x(), (900 - 520) / 2 - 6) << "6 before the column";
            // childAt gives the topmost visible widget at a point. If the welcome page lay over
            // the bar, it would be found here instead of Back, and the clicks would go to it.
            const QPoint middle = back->mapTo(&view, back->rect().center());
            EXPECT_EQ(view.childAt(middle), back);
        }
        if (step == 5) {
            QWidget *badge = view.findChild<QWidget *>(QStringLiteral("onboarding.welcomeBadge"));
            auto *start = view.findChild<QPushButton *>(QStringLiteral("onboarding.getStarted"));
            ASSERT_TRUE(badge && start);
            // The free space over the badge is compared with the space under the button in the 800
            // high view. They may differ by up to 30, so this catches a page packed to one end and
            // not a small shift.
            const int above = badge->mapTo(&view, QPoint(0, 0)).y();
            const int below = 800 - (start->mapTo(&view, QPoint(0, 0)).y() + start->height());
            EXPECT_NEAR(above, below, 30) << above << " above, " << below << " below";
        }
    }
}

// Above a sign-in or reset page Back stands 6 before the column's leading edge too, the dots still
// end at its trailing edge, in a window that leaves room either side of the column or none.
TEST(OnboardingNavigation, BackStandsSixBeforeTheColumnAboveASignInPage)
{
    // At 900 the side margin is 62 and at 600 it is 28, but both leave room for the full 520: the
    // column starts at 190 and at 40, so Back is expected at 184 and at 34.
    for (const int width : {900, 600}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 300);
        // Owned by the window through its parent, and placed by hand because the window has no
        // layout. The strip therefore spans the full width and has to find the column inside it by
        // itself.
        auto *strip = new OnboardingNavigationStrip(&window);
        strip->setGeometry(0, 0, width, strip->sizeHint().height());
        strip->navigation()->setState(1, true, true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        // The margin rule is worked out again here rather than asked of the code under test, so a
        // change to the 760 limit or to either margin has to be made here too.
        const int side = width < 760 ? 28 : 62;
        const int column = std::min(520, width - 2 * side);
        const int left = (width - column) / 2;
        OnboardingNavigation *bar = strip->navigation();
        QPushButton *back = bar->backButton();
        ASSERT_TRUE(back->isVisible());
        EXPECT_EQ(back->mapTo(&window, QPoint(0, 0)).x(), left - 6);
        EXPECT_EQ(back->size(), back->sizeHint()) << "the shift leaves the button as it is";
        EXPECT_EQ(bar->progress()->mapTo(&window, QPoint(bar->progress()->width(), 0)).x(), left + column);
    }
}

// The plan's features read as their plain texts, each beside a drawn check mark, and the footer
// stands 18 under the card.
TEST(OnboardingFlowPages, ThePlanFeaturesAreLabelsWithTheirIcon)
{
    FlowSetup s;
    auto flow = s.flow(4);
    OnboardingFlowView view(*flow, {});
    view.resize(760, 820);
    view.show();
    QTest::qWait(20);
    QWidget *card = view.findChild<QWidget *>(QStringLiteral("onboarding.planCard"));
    ASSERT_TRUE(card);
    // Icons are paired with the texts by position: the first one found must belong to the first
    // feature. Asserting exactly three keeps the lookup by index further down within the list.
    const QList<QWidget *> icons = card->findChildren<QWidget *>(QStringLiteral("onboarding.planFeatureIcon"));
    ASSERT_EQ(icons.size(), 3);
    int i = 0;
    for (const char *feature : {"Notes, tasks, meetings and calendar", "Your content, together in Ostrel", "No payment details needed"}) {
        SCOPED_TRACE(feature);
        QLabel *found = nullptr;
        for (QLabel *l : card->findChildren<QLabel *>())
            if (l->text() == QLatin1String(feature))
                found = l;
        ASSERT_TRUE(found);
        QWidget *icon = icons.value(i++);
        // geometry() is relative to a widget's parent, so these comparisons count on the icon and
        // its label standing in the same one.
        EXPECT_LT(icon->geometry().right(), found->geometry().left());
        EXPECT_LT(std::abs(icon->geometry().center().y() - found->geometry().center().y()), found->height());
    }
    QLabel *more = nullptr;
    for (QLabel *l : view.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("More plans"))
            more = l;
    ASSERT_TRUE(more);
    // Card and footer are both mapped into the view. The card's top plus its height is the first
    // row under it, so the difference is exactly the gap.
    EXPECT_EQ(more->mapTo(&view, QPoint(0, 0)).y() - (card->mapTo(&view, QPoint(0, 0)).y() + card->height()), 18);
}

// A card shown in light follows a switch to dark at once: the account card is a little darker
// than the page in light and a little lighter in dark (the label colour at 3.5 %), and the plan
// card's outline takes the accent of the new appearance.
TEST(OnboardingFlowPages, CardsFollowASwitchBetweenLightAndDarkWhileShown)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Changes the monitor's override and the application's palette together, as colours may be
    // taken from either. Changing one alone would show a mix of two appearances. The wait lets the
    // widgets repaint before a picture is taken.
    const auto use = [&](const Appearance &appearance) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QTest::qWait(20);
    };
    FlowSetup s;
    for (int step : {0, 4}) {
        SCOPED_TRACE(step);
        // The view is built in light on purpose, so that the first pass of the loop below is a
        // real switch on a card already shown, and the second a switch back.
        use(Appearance::light());
        auto flow = s.flow(step);
        OnboardingFlowView::Steps steps;
        steps.accountDisplayName = [] { return QStringLiteral("Nova Newcomer"); };
        steps.accountEmail = [] { return QStringLiteral("nova@example.com"); };
        OnboardingFlowView view(*flow, steps);
        view.resize(760, 820);
        view.show();
        QTest::qWait(20);
        QWidget *card = view.findChild<QWidget *>(step == 0 ? QStringLiteral("onboarding.accountCard") : QStringLiteral("onboarding.planCard"));
        ASSERT_NE(card, nullptr);
        for (const Appearance &appearance : {Appearance::darkAppearance(), Appearance::light()}) {
            SCOPED_TRACE(appearance.name().toStdString());
            use(appearance);
            const QImage shot = view.grab().toImage();
            const QPoint origin = card->mapTo(&view, QPoint(0, 0));
            // The page's own colour is taken 6 pixels above the card's top edge, from the same
            // picture, so both samples belong to one appearance.
            const QColor page = shot.pixelColor(origin + QPoint(card->width() / 2, -6));
            if (step == 0) {
                // Sampled 12 pixels in from the right edge at half height, to stay away from the
                // card's texts and its rounded corners.
                const QColor inside = shot.pixelColor(origin + QPoint(card->width() - 12, card->height() / 2));
                if (appearance.dark)
                    EXPECT_GT(inside.lightness(), page.lightness()) << inside.name().toStdString() << " on " << page.name().toStdString();
                else
                    EXPECT_LT(inside.lightness(), page.lightness()) << inside.name().toStdString() << " on " << page.name().toStdString();
            } else {
                // The outline is not compared with the bare accent, because it is drawn
                // translucent over the page. The expected colour is worked out from the accent of
                // the appearance just switched to.
                QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
                const QColor outline = shot.pixelColor(origin + QPoint(card->width() / 2, 0));
                const double a = accent.alphaF() * 0.55;
                // Ordinary blending per channel. With an opaque accent the share is 0.55, so an
                // accent channel of 200 over a page channel of 100 gives 110 + 45 = 155. A
                // difference of up to 12 is accepted.
                const auto mix = [a](int over, int under) { return int(std::lround(over * a + under * (1 - a))); };
                EXPECT_NEAR(outline.red(), mix(accent.red(), page.red()), 12) << outline.name().toStdString();
                EXPECT_NEAR(outline.green(), mix(accent.green(), page.green()), 12) << outline.name().toStdString();
                EXPECT_NEAR(outline.blue(), mix(accent.blue(), page.blue()), 12) << outline.name().toStdString();
            }
        }
    }
    monitor.setOverride(std::nullopt);
}

// The import step hosts the import page: Back leaves for the account step only from the source
// choice; from a review it asks before the import is discarded, and the flow stays.
// What a screen reader walks on the account and welcome steps: the account card by the texts it
// shows, the welcome's check mark left out beside the title that says it; no unnamed frame.
TEST(OnboardingFlowHeard, TheAccountCardIsNamedAndTheWelcomeBadgeIsNotRead)
{
    FlowSetup s;
    for (int step : {0, 5}) {
        SCOPED_TRACE(step);
        auto flow = s.flow(step);
        OnboardingFlowView::Steps steps;
        steps.accountDisplayName = [] { return QStringLiteral("Nova Newcomer"); };
        steps.accountEmail = [] { return QStringLiteral("nova@example.com"); };
        OnboardingFlowView view(*flow, steps);
        view.resize(760, 820);
        view.show();
        QTest::qWait(20);
        std::vector<QAccessibleInterface *> heard;
        // A std::function because the lambda calls itself by name. It collects an element before
        // its children and stops at an invisible one, so whatever lies under a hidden element is
        // not counted as heard.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
            if (!face || face->state().invisible)
                return;
            heard.push_back(face);
            for (int i = 0; i < face->childCount(); ++i)
                walk(face->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&view));
        // A frame with a name passes: what fails is one announced as a border with nothing to say.
        // The object's name is added to the message to make the offender easy to find.
        for (QAccessibleInterface *face : heard)
            EXPECT_FALSE(face->role() == QAccessible::Border && face->text(QAccessible::Name).isEmpty())
                << "an unnamed frame: " << qPrintable(face->object() ? face->object()->objectName() : QString());
        if (step == 0) {
            QWidget *card = view.findChild<QWidget *>(QStringLiteral("onboarding.accountCard"));
            ASSERT_TRUE(card);
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
            ASSERT_TRUE(face);
            EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Nova Newcomer, nova@example.com"));
        } else {
            QWidget *badge = view.findChild<QWidget *>(QStringLiteral("onboarding.welcomeBadge"));
            ASSERT_TRUE(badge);
            // The badge widget exists and is shown, so its absence from the list means that it is
            // hidden from assistive technology rather than from the eye.
            for (QAccessibleInterface *face : heard)
                EXPECT_NE(face->object(), badge);
        }
    }
}

// Takes one import through choosing a source, reading, keeping and discarding, and checks at each
// point where Back leads. The page is used alone at first, and a second one inside a view on the
// same model comes at the end.
TEST(OnboardingFlow, TheImportStepStepsBackInsideTheImportFirst)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
    env.activityRead = [] { return ImportViewModel::Activity(); };
    env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
    env.enqueueImports = [](const std::vector<SyncOp::ImportMutation> &) {};
    env.cancelImports = [](const QSet<QString> &, const QString &) {};
    env.retryImport = [](const QString &) {};
    env.readFiles = [](const QStringList &, const QString &draftID, bool, const CancellationToken &) {
        ImportDraft draft = ImportDraft::make(QStringLiteral("notes"), {importCandidateWithSourceStatus(
                                                                           ImportItem::make(QStringLiteral("a.md"), QStringLiteral("note"), QStringLiteral("A"), QString()), {}, false)});
        draft.id = draftID;
        return draft;
    };
    env.discardStaging = [](const QString &) {};
    env.cache = &cache;
    ImportViewModel model(env);
    auto flow = s.flow(1);
    // The chooser is replaced by a lambda that returns a file name at once, so no file dialog can
    // open. The page refers to the flow and the model, and being declared last it is destroyed
    // before them.
    std::unique_ptr<QWidget> page(OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    page->show();
    auto *next = page->findChild<QPushButton *>(QStringLiteral("onboarding.import.continue"));
    auto *fresh = page->findChild<QPushButton *>(QStringLiteral("onboarding.import.start-fresh"));
    ASSERT_TRUE(next && fresh);
    EXPECT_FALSE(next->isVisible());  // offered once an import has completed
    EXPECT_TRUE(fresh->isVisible());   // without importing anything the setup goes on
    auto *title = page->findChild<QLabel *>(QStringLiteral("onboarding.import.title"));
    auto *subtitle = page->findChild<QLabel *>(QStringLiteral("onboarding.import.subtitle"));
    auto *divider = page->findChild<QWidget *>(QStringLiteral("onboarding.import.or"));
    auto *glyph = page->findChild<GuidedImportSourceGlyph *>(QStringLiteral("onboarding.import.glyph"));
    ASSERT_TRUE(title && subtitle && divider && glyph);
    EXPECT_FALSE(glyph->isVisible()) << "no source chosen yet";
    EXPECT_EQ(title->text(), QStringLiteral("Import your notes and tasks"));
    EXPECT_EQ(title->font(), Typography::font(28, QFont::Bold));
    EXPECT_FALSE(subtitle->isVisible());
    EXPECT_TRUE(divider->isVisible());
    // A screen reader hears "Start fresh", not the "or" and the rules around it.
    const QList<QWidget *> dividerParts = divider->findChildren<QWidget *>();
    // Two rules and the word between them. All three must be kept from a screen reader, by an
    // empty name as well as by the invisible state.
    ASSERT_EQ(dividerParts.size(), 3);
    for (QWidget *part : dividerParts) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(part);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->text(QAccessible::Name).isEmpty()) << read->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(read->state().invisible) << part->metaObject()->className();
    }
    // Its rules follow a switch of appearance while the step shows.
    const auto ruleColours = [&] {
        QStringList sheets;
        // QLabel inherits QFrame, so a search for frames finds the "or" as well. The cast filters
        // it out and leaves the two rules.
        for (const QFrame *rule : divider->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
            if (!qobject_cast<const QLabel *>(rule))
                sheets << rule->styleSheet();
        return sheets;
    };
    const auto separatorSheet = [](const Appearance &a) {
        return QStringLiteral("background: %1;").arg(SystemColors::color(SystemColor::separator, a).name(QColor::HexArgb));
    };
    const auto noOverride = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    // Dark comes first and light second, so the second pass is certain to be a change made while
    // the step is on screen. Both rules must carry the same sheet, hence a list of two equal
    // entries.
    for (const Appearance &a : {Appearance::darkAppearance(), Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(a);
        EXPECT_EQ(ruleColours(), QStringList(2, separatorSheet(a)));
    }

    // Hands the paths to the model directly, without the chooser.
    model.readFiles({QStringLiteral("a.md")}, true);
    // The read finishes in the background, so the event loop has to run for the model to take the
    // result. The loop gives up after 500 turns of 10 ms, about 5 seconds, and the assertion that
    // follows then reports it.
    for (int i = 0; i < 500 && model.busy(); ++i)
        QTest::qWait(10);
    ASSERT_NE(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Choose what to import")) << "the files' groups come first";
    EXPECT_TRUE(glyph->isVisible()) << "the chosen source leads the heading";
    EXPECT_EQ(glyph->source(), GuidedImportSource::files);
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->text(), Strings::App::importSourceTitle(GuidedImportSource::files));
    EXPECT_FALSE(divider->isVisible());
    // click() works on a hidden button as long as it is enabled, so this shows that Start fresh
    // cannot carry the flow past an import already begun, even when pressed by other means than
    // the mouse.
    fresh->click();
    EXPECT_EQ(flow->step(), 1);
    // Found before it has been shown: the dialog belongs to the page from the start, and the tests
    // below look at its visibility.
    auto *dialog = page->findChild<AppDialogPresentation *>(QStringLiteral("import.discard"));
    ASSERT_TRUE(dialog);
    // The flow stays at step 1 and passes the request to the page, which answers with the
    // question. The events are processed so that the dialog is up before it is looked at.
    flow->goBack();
    QApplication::processEvents();
    EXPECT_EQ(flow->step(), 1);
    ASSERT_TRUE(dialog->isVisible()) << "what was read is not dropped without asking";
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    // Cancelling must leave everything as it was: the same step inside the import, and the draft
    // that was read.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    ASSERT_TRUE(model.draft());
    flow->goBack();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->isVisible());
    // Looked up by its text among the dialog's buttons; the assertion after the loop stops the
    // test before a null button is clicked.
    QAbstractButton *discard = nullptr;
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Discard"))
            discard = b;
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    QApplication::processEvents();
    // Discarding drops the draft and returns to the choice of source, still inside the import
    // step. It takes a further Back to reach the account card.
    EXPECT_EQ(flow->step(), 1);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(model.draft());
    flow->goBack();
    EXPECT_EQ(flow->step(), 0);
    flow->goTo(1);
    EXPECT_EQ(fresh->text(), QStringLiteral("Start fresh"));
    // Icons are compared by what they draw at 16 by 16, since QIcon offers no comparison of
    // content. The assertion that plus and arrow differ comes first, because otherwise the two
    // checks on the button would prove nothing.
    const auto drawn = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    ASSERT_NE(drawn(Icons::symbolIcon(QStringLiteral("plus"))), drawn(Icons::symbolIcon(QStringLiteral("arrow.right"))));
    EXPECT_EQ(drawn(fresh->icon()), drawn(Icons::symbolIcon(QStringLiteral("plus"))));
    // Once the account holds an import, the same button goes on rather than starting fresh.
    cache.replace(R"({"id":"r1","label":"notes","state":"imported","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":2}})",
                  ReadCache::Kind::importReceipt, QStringLiteral("scoper1"));
    // The receipt was written straight into the cache, past the model. Going back to the start
    // after it gives the page the occasion to look at the cache again and change the button.
    model.resetAfterCompletion();
    EXPECT_EQ(fresh->text(), QStringLiteral("Continue"));
    EXPECT_EQ(drawn(fresh->icon()), drawn(Icons::symbolIcon(QStringLiteral("arrow.right"))));
    // Return in the setup's window takes the step's default.
    OnboardingFlowView::Steps steps;
    // A second page on the same model, built by the view when it shows the import step. It
    // therefore starts from the receipt in the cache and offers Continue.
    steps.importPage = [&model](OnboardingFlow &f) { return OnboardingStepPages::importStep(f, model); };
    steps.accountDisplayName = [] { return QString(); };
    steps.accountEmail = [] { return QStringLiteral("a@b.c"); };
    OnboardingFlowView view(*flow, steps);
    view.resize(900, 800);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_EQ(QApplication::activeWindow(), &view);
    // Sent to the view and not to a button, so it is the view that has to find the step's default.
    // Arriving at 2 shows that it was the way on that was taken.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(flow->step(), 2);
}

// While the import reads its files it cannot be left through the bar's Back; once it is idle
// again, Back is offered and steps back inside the import.
TEST(OnboardingFlowPages, BackAtTheImportIsOffOnlyWhileTheImportIsBusy)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    // Written by the test and read by the file reader on another thread, hence atomic. It holds
    // the read open for as long as the test needs to look at the busy state.
    std::atomic<bool> release{false};
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
    env.activityRead = [] { return ImportViewModel::Activity(); };
    env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
    env.enqueueImports = [](const std::vector<SyncOp::ImportMutation> &) {};
    env.cancelImports = [](const QSet<QString> &, const QString &) {};
    env.retryImport = [](const QString &) {};
    // Waits in short sleeps until the test lets it go. This must not run on the test's own thread,
    // which would then never reach the line that sets the flag.
    env.readFiles = [&release](const QStringList &, const QString &draftID, bool, const CancellationToken &) {
        while (!release)
            QThread::msleep(5);
        ImportDraft draft = ImportDraft::make(QStringLiteral("notes"), {importCandidateWithSourceStatus(
                                                                           ImportItem::make(QStringLiteral("a.md"), QStringLiteral("note"), QStringLiteral("A"), QString()), {}, false)});
        draft.id = draftID;
        return draft;
    };
    env.discardStaging = [](const QString &) {};
    env.cache = &cache;
    ImportViewModel model(env);
    auto flow = s.flow(1);
    OnboardingFlowView::Steps steps;
    steps.importPage = [&model](OnboardingFlow &f) { return OnboardingStepPages::importStep(f, model); };
    OnboardingFlowView view(*flow, steps);
    view.resize(900, 800);
    view.show();
    auto *back = view.findChild<QPushButton *>(QStringLiteral("onboarding.back"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(back->isEnabled());
    model.readFiles({QStringLiteral("a.md")}, true);
    // Busy is already set when readFiles returns, with no event processed in between, so there is
    // no moment in which Back could still be pressed.
    ASSERT_TRUE(model.busy());
    EXPECT_FALSE(back->isEnabled()) << "a running import is not left through Back";
    release = true;
    for (int i = 0; i < 500 && model.busy(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(model.step(), GuidedImportStep::scope) << "the files' groups are chosen first";
    // This is the same button as before, found once: the bar stays while the pages under it
    // change.
    EXPECT_TRUE(back->isEnabled());
    // Leaving the import and coming back: the bar follows the page built anew.
    flow->goTo(2);
    QTest::qWait(0);
    EXPECT_TRUE(back->isEnabled());
    flow->goTo(1);
    QTest::qWait(0);
    EXPECT_TRUE(back->isEnabled());
    // Return takes the scope's Review once a group is chosen; Back returns to the groups.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The groups are listed but none is selected, so Return has nothing to take and the step must
    // not change.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(model.step(), GuidedImportStep::scope) << "nothing chosen, nothing to review";
    ASSERT_EQ(model.scopeStep().scopeChoices().size(), 1u);
    // A single note gives a single group. Its id is all that the selection needs, and the next
    // Return is expected to open the review.
    model.scopeStep().setGroupsSelected({model.scopeStep().scopeChoices().front().id}, true);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    // From the review Back goes one step up inside the import, to the groups, and the flow stays
    // at 1.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(flow->step(), 1) << "still at the import";
}

// Space on a step's forward button, then Space again: the next step's forward button has the
// focus, so each press moves on and none lands on Back, not even for a moment (a screen reader
// heard Back on every step).
// A new step's page comes in on a 0.2-second critically damped spring, or at once with reduce
// motion; the first page and the account-changed screen come without one.
TEST(OnboardingFlowPages, ANewStepComesInOnTheSpringUnlessMotionIsReduced)
{
    FlowSetup s;
    auto flow = s.flow(0);
    OnboardingFlowView view(*flow, {});
    view.resize(900, 800);
    view.show();
    QTest::qWait(10);
    // Finds the page shown by way of its title: from the visible title it climbs to the widget
    // placed directly in the view, since it is the whole page that fades. Null when no title is
    // visible.
    const auto page = [&]() -> QWidget * {
        QWidget *w = nullptr;
        for (QLabel *title : view.findChildren<QLabel *>(QStringLiteral("onboarding.title")))
            if (title->isVisible())
                w = title;
        while (w && w->parentWidget() != &view)
            w = w->parentWidget();
        return w;
    };
    EXPECT_FALSE(view.entrance().isRunning()) << "the first page is simply there";
    EXPECT_EQ(Motion::opacity(page()), 1.0);
    const auto noOverride = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    AppearanceMonitor::shared().setOverride(Appearance::light());
    flow->goTo(OnboardingFlow::kCalendar);
    ASSERT_TRUE(view.entrance().isRunning());
    // Read straight after the move, before any event runs, so the page must already start faint. A
    // page that began at full opacity would flash once before fading in.
    EXPECT_LT(Motion::opacity(page()), 0.5);
    EXPECT_EQ(view.entrance().animation().duration(), 200);
    const QEasingCurve curve = view.entrance().animation().easingCurve();
    for (const double p : {0.1, 0.25, 0.5}) {
        // The step response of a critically damped spring, 1 - (1 + 2πx)e^(-2πx). At x = 1 it has
        // reached about 0.986, so it is divided by that to end at exactly 1. A quarter of the way
        // in, it gives about 0.466 / 0.986, or 0.47.
        const auto spring = [](double x) { return 1.0 - (1.0 + 2 * M_PI * x) * std::exp(-2 * M_PI * x); };
        EXPECT_NEAR(curve.valueForProgress(p), spring(p) / spring(1.0), 1e-6) << p;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.entrance().isRunning(); }, 2000));
    EXPECT_EQ(Motion::opacity(page()), 1.0);

    Appearance reduced = Appearance::light();
    reduced.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(reduced);
    // With reduce motion on, the new page must be fully opaque as soon as the move returns, so
    // nothing is waited for here.
    flow->advance();
    EXPECT_FALSE(view.entrance().isRunning());
    EXPECT_EQ(Motion::opacity(page()), 1.0);
}

// Each move to another step takes a screen reader to the new step's title, after the keyboard's
// move to its button; the first page says nothing of its own.
TEST(OnboardingFlowHeard, EachStepChangeTakesTheScreenReaderToItsTitle)
{
    // Outside the accessibility bus child the body is not run here: control goes to the helper
    // with this test's full name. The literal has to match the suite and test names, so renaming
    // the test means changing it too.
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("OnboardingFlowHeard.EachStepChangeTakesTheScreenReaderToItsTitle");
    ASSERT_TRUE(waitForAccessibilityBridge());
    FlowSetup s;
    auto flow = s.flow(0);
    // Created before the view, so that anything said for the first page is recorded as well; the
    // check for zero depends on it.
    FocusAnnouncements heard;
    OnboardingFlowView view(*flow, {});
    view.resize(900, 800);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::qWait(50);
    const auto titleHeard = [&] {
        int count = 0;
        // The recorded object can be gone by the time the list is read, so it is tested before its
        // name is asked for. Adding the boolean counts the matches.
        for (const FocusAnnouncements::Heard &h : heard.heard())
            count += h.object && h.object->objectName() == QStringLiteral("onboarding.title");
        return count;
    };
    EXPECT_EQ(titleHeard(), 0);
    for (const int step : {OnboardingFlow::kCalendar, OnboardingFlow::kPermissions, OnboardingFlow::kWelcome}) {
        // Emptied before every move, so the one title waited for belongs to this step and not to
        // the one before.
        heard.clear();
        flow->goTo(step);
        ASSERT_TRUE(QTest::qWaitFor([&] { return titleHeard() == 1; }, 2000)) << step;
        // The title having been heard is not enough, since a late focus change could still speak
        // over it. This pause gives such a change time to arrive before the last entry is
        // examined.
        QTest::qWait(50);
        ASSERT_FALSE(heard.heard().empty());
        QObject *last = heard.heard().back().object;
        ASSERT_TRUE(last) << step;
        EXPECT_EQ(last->objectName(), QStringLiteral("onboarding.title")) << step;
        EXPECT_EQ(qobject_cast<QLabel *>(last)->text(), OnboardingFlowView::title(step)) << step;
    }
}

// Back from the calendar to the import page, the screen reader is taken to the import page's own title.
TEST(OnboardingFlowHeard, BackToTheImportTakesTheScreenReaderToItsTitle)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("OnboardingFlowHeard.BackToTheImportTakesTheScreenReaderToItsTitle");
    ASSERT_TRUE(waitForAccessibilityBridge());
    FlowSetup s;
    auto flow = s.flow(OnboardingFlow::kCalendar);
    OnboardingFlowView::Steps steps;
    // A minimal import page: the view can recognise the title by nothing but the object name given
    // to it, so that name is what the announcement depends on.
    steps.importPage = [](OnboardingFlow &) {
        auto *page = new QWidget;
        auto *title = new QLabel(QStringLiteral("Import your notes and tasks"), page);
        title->setObjectName(QStringLiteral("onboarding.import.title"));
        (new QVBoxLayout(page))->addWidget(title);
        return page;
    };
    OnboardingFlowView view(*flow, steps);
    view.resize(900, 800);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::qWait(50);
    // Created once the calendar page is up and settled, so it records what the step back causes
    // and not the opening of the window.
    FocusAnnouncements heard;
    flow->goBack();
    ASSERT_EQ(flow->step(), OnboardingFlow::kImport);
    // Accepts the title anywhere in the record; that it comes last is not asked for here.
    const auto importTitleHeard = [&] {
        for (const FocusAnnouncements::Heard &h : heard.heard())
            if (h.object && h.object->objectName() == QStringLiteral("onboarding.import.title"))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(importTitleHeard, 2000));
}

// In the setup's import step each step of the import takes a screen reader to the step's title,
// after the page has moved the keyboard on.
TEST(OnboardingFlowHeard, EachImportStepTakesTheScreenReaderToItsTitle)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("OnboardingFlowHeard.EachImportStepTakesTheScreenReaderToItsTitle");
    ASSERT_TRUE(waitForAccessibilityBridge());
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache, 2));
    auto flow = s.flow(OnboardingFlow::kImport);
    std::unique_ptr<QWidget> page(OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    page->resize(900, 800);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto *title = page->findChild<QLabel *>(QStringLiteral("onboarding.import.title"));
    ASSERT_TRUE(title);
    FocusAnnouncements heard;
    // The last object announced, or null when nothing was heard or the object has since been
    // destroyed. The return type is written out because the two branches have different types.
    const auto lastHeard = [&]() -> QObject * { return heard.heard().empty() ? nullptr : heard.heard().back().object.data(); };
    model.selectSource(GuidedImportSource::files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == title; }, 2000));
    // Without this pause the wait above could end on the title while another announcement was
    // still on its way.
    QTest::qWait(50);
    EXPECT_EQ(lastHeard(), title) << "nothing after the title";
    // The same label serves every step of the import, so without clearing, the title heard for the
    // previous step would satisfy the next wait at once.
    heard.clear();
    model.readFiles({QStringLiteral("a.md")}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope && !model.busy(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == title; }, 2000));
    EXPECT_EQ(title->text(), QStringLiteral("Choose what to import"));
}

// Goes through the whole setup with Space alone, sending every press to whichever widget has the
// focus. A focus left on the wrong button shows up as a wrong name, and one that passes over Back
// for a moment is caught by a separate listener.
TEST(OnboardingFlowPages, TheKeyboardFocusFollowsOnToTheNextStepsForwardButton)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
    env.activityRead = [] { return ImportViewModel::Activity(); };
    env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
    env.enqueueImports = [](const std::vector<SyncOp::ImportMutation> &) {};
    env.cancelImports = [](const QSet<QString> &, const QString &) {};
    env.retryImport = [](const QString &) {};
    // Returns an empty draft, which is enough because this walk leaves the import by Start fresh
    // and reads no files.
    env.readFiles = [](const QStringList &, const QString &, bool, const CancellationToken &) { return ImportDraft(); };
    env.discardStaging = [](const QString &) {};
    env.cache = &cache;
    ImportViewModel model(env);
    auto flow = s.flow(0);
    OnboardingFlowView::Steps steps;
    steps.importPage = [&model](OnboardingFlow &f) { return OnboardingStepPages::importStep(f, model); };
    steps.accountDisplayName = [] { return QString(); };
    steps.accountEmail = [] { return QStringLiteral("a@b.c"); };
    OnboardingFlowView view(*flow, steps);
    view.resize(900, 800);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *back = view.findChild<QPushButton *>(QStringLiteral("onboarding.back"));
    auto *first = view.findChild<QPushButton *>(QStringLiteral("onboarding.continue"));
    ASSERT_TRUE(back && first);
    // Shown, the first step's way forward holds the focus without a click or Tab.
    ASSERT_EQ(QApplication::focusWidget(), first);
    // Continue, Start fresh, Continue, Continue, Start with Free beta, Get started.
    const QStringList pressed{QStringLiteral("onboarding.continue"), QStringLiteral("onboarding.import.start-fresh"),
                              QStringLiteral("onboarding.continue"), QStringLiteral("onboarding.continue"),
                              QStringLiteral("onboarding.continue"), QStringLiteral("onboarding.getStarted")};
    // Counts the times Back receives the focus. Looking between presses would miss a focus that
    // arrives on Back and is moved on within the same change of page.
    int backHeard = 0;
    const QMetaObject::Connection listening = QObject::connect(qApp, &QApplication::focusChanged, &view,
                                                               [&backHeard, back](QWidget *, QWidget *now) { backHeard += now == back; });
    // The index is at once the press and the step expected: the first button belongs to step 0 and
    // Get started to step 5.
    for (int i = 0; i < pressed.size(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "step " << i;
        ASSERT_NE(focused, back) << "step " << i;
        EXPECT_EQ(focused->objectName(), pressed[i]) << "step " << i;
        EXPECT_EQ(flow->step(), i);
        QTest::keyClick(focused, Qt::Key_Space);
        QTest::qWait(0);
    }
    EXPECT_EQ(flow->step(), OnboardingFlow::kWelcome);
    // The last press ends the setup once and leaves the flow standing on the welcome step.
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(backHeard, 0);
    // The part that follows puts the focus on Back deliberately, so the count ends here.
    QObject::disconnect(listening);
    // Back pressed from the keyboard keeps the focus on Back while it is shown.
    flow->goTo(OnboardingFlow::kPlan);
    QTest::qWait(0);
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    QTest::qWait(0);
    // Going from the plan at 4 to the permissions at 3 does not hand the focus to the forward
    // button: whoever is going back by keyboard can press again.
    EXPECT_EQ(flow->step(), OnboardingFlow::kPermissions);
    EXPECT_EQ(QApplication::focusWidget(), back);
}

// The hero pane stands beside the page only in a large window; its width and the page's margins
// follow the window.
// The question before an import is dropped stands over the middle of the setup's window, not
// wherever the page inside it happens to sit.
TEST(OnboardingLayout, TheDiscardQuestionStandsOverTheWindow)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache));
    auto flow = s.flow(1);
    OnboardingLayout layout(1, OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    layout.resize(1200, 900);
    // Moved away from the screen's corner, so that a position worked out in the window's own
    // coordinates would be visibly off from one in screen coordinates.
    layout.move(100, 50);
    layout.show();
    QTest::qWait(20);
    model.readFiles({QStringLiteral("a.md")}, true);
    for (int i = 0; i < 500 && model.busy(); ++i)
        QTest::qWait(10);
    ASSERT_NE(model.step(), GuidedImportStep::source);
    auto *page = layout.findChild<ImportPage *>();
    ASSERT_TRUE(page);
    // Asks to leave the import directly, without a flow or a Back button in between. As files have
    // been read, the question has to come up.
    page->leave();
    QTest::qWait(20);
    auto *dialog = page->findChild<AppDialogPresentation *>(QStringLiteral("import.discard"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    const QRect window = layout.geometry();
    const QRect shown = dialog->geometry();
    // At 1200 wide the hero pane takes 480, so the page's middle is at 480 + 360 = 840 from the
    // window's left, while the window's own is at 600. A dialog centred on the page would miss by
    // 240.
    EXPECT_LE(std::abs(shown.center().x() - window.center().x()), 2) << "the page stands right of the hero pane";
    EXPECT_LE(std::abs(shown.center().y() - window.center().y()), 2);
    EXPECT_TRUE(window.contains(shown));
}

// In the setup the review's list takes the height the window gives; the search, the count and
// the lines above them keep theirs, so no gap opens between them.
TEST(OnboardingLayout, TheReviewListTakesTheExtraHeight)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache, 3));
    auto flow = s.flow(1);
    OnboardingLayout layout(1, OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    layout.resize(1200, 800);
    layout.show();
    model.readFiles({QStringLiteral("a.md")}, true);
    for (int i = 0; i < 500 && model.busy(); ++i)
        QTest::qWait(10);
    auto *toReview = layout.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *all = layout.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"));
    ASSERT_TRUE(toReview && toReview->isVisible() && all);
    // The order matters: the groups have to be selected before the review can open.
    all->click();
    toReview->click();
    // The step can change to review before its list is ready, so both conditions are waited for,
    // again for about 5 seconds at most.
    for (int i = 0; i < 500 && (model.step() != GuidedImportStep::review || model.preparingReview()); ++i)
        QTest::qWait(10);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    auto *search = layout.findChild<QWidget *>(QStringLiteral("ostrel.import.review.search"));
    auto *count = layout.findChild<QWidget *>(QStringLiteral("import.review.count"));
    auto *list = layout.findChild<QWidget *>(QStringLiteral("import.review.list"));
    QWidget *footer = nullptr;
    for (auto *label : layout.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("You can import notes later in Settings."))
            footer = label;
    ASSERT_TRUE(search && count && list && footer);
    // The three gaps down the page and the height of the list, taken at one window height so that
    // two windows can be compared piece by piece.
    struct Shown {
        int searchToCount, countToList, listHeight, listToFooter;
    };
    // Changes the height alone, lets the layout settle and measures in the layout's coordinates.
    // The count is measured by its parent, the row it stands in, as that row is what borders the
    // search and the list.
    const auto measure = [&](int height) {
        layout.resize(1200, height);
        QTest::qWait(20);
        const auto top = [&](QWidget *w) { return w->mapTo(&layout, QPoint(0, 0)).y(); };
        const auto bottom = [&](QWidget *w) { return top(w) + w->height(); };
        return Shown{top(count->parentWidget()) - bottom(search), top(list) - bottom(count->parentWidget()), list->height(),
                     top(footer) - bottom(list)};
    };
    const Shown shorter = measure(800);
    const Shown taller = measure(1000);
    EXPECT_EQ(taller.searchToCount, shorter.searchToCount);
    EXPECT_EQ(taller.countToList, shorter.countToList);
    EXPECT_EQ(taller.listToFooter, shorter.listToFooter);
    // The window grows from 800 to 1000, and the list must take all 200 of it. With the three gaps
    // unchanged there is nowhere else for the height to have gone.
    EXPECT_EQ(taller.listHeight - shorter.listHeight, 200) << "three notes would be 216 high outside the setup";
}

// In the setup each step's buttons stand in the setup's footer, under the scrolled step where
// they stay in view, one under the other and centred; the settings page keeps them in its steps.
TEST(OnboardingLayout, TheImportStepsButtonsStandInTheSetupFooter)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache, 3));
    auto flow = s.flow(1);
    OnboardingLayout layout(1, OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    layout.resize(1200, 800);
    layout.show();
    QTest::qWait(20);
    auto *holder = layout.findChild<QWidget *>(QStringLiteral("onboarding.import"));
    auto *scroll = layout.findChild<QScrollArea *>(QStringLiteral("onboarding.import.scroll"));
    ASSERT_TRUE(holder && scroll);
    // Gives a reason with every failure, which a plain bool could not. The button must be shown,
    // lie outside the scroll area, start no higher than the area's bottom, and be centred in the
    // holder to within 1 pixel for odd widths.
    const auto inFooter = [&](const char *name) -> ::testing::AssertionResult {
        auto *button = layout.findChild<QPushButton *>(QString::fromLatin1(name));
        if (!button || !button->isVisible())
            return ::testing::AssertionFailure() << name << " is not shown";
        if (scroll->isAncestorOf(button))
            return ::testing::AssertionFailure() << name << " scrolls with the step";
        const int top = button->mapTo(holder, QPoint(0, 0)).y();
        if (top < scroll->geometry().bottom())
            return ::testing::AssertionFailure() << name << " stands above the step's bottom";
        const int centre = button->mapTo(holder, button->rect().center()).x();
        if (std::abs(centre - holder->width() / 2) > 1)
            return ::testing::AssertionFailure() << name << " is not centred: " << centre << " of " << holder->width();
        return ::testing::AssertionSuccess();
    };
    model.selectSource(GuidedImportSource::files);
    QTest::qWait(20);
    EXPECT_TRUE(inFooter("import.choose-files"));
    EXPECT_TRUE(inFooter("import.choose-folder"));
    // The step's ways on only: the setup's own Back goes back.
    const auto shownButtons = [&](const char *barOf) {
        // Lists the visible buttons that share a parent with the one named. Comparing this list as
        // a whole also catches a button too many, such as a second Back.
        QStringList out;
        auto *first = layout.findChild<QPushButton *>(QString::fromLatin1(barOf));
        for (auto *b : first->parentWidget()->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                out << b->objectName();
        return out;
    };
    EXPECT_EQ(shownButtons("import.choose-files"), (QStringList{QStringLiteral("import.choose-files"), QStringLiteral("import.choose-folder")}));
    auto *files = layout.findChild<QPushButton *>(QStringLiteral("import.choose-files"));
    auto *folder = layout.findChild<QPushButton *>(QStringLiteral("import.choose-folder"));
    EXPECT_LE(files->mapTo(holder, QPoint(0, files->height())).y(), folder->mapTo(holder, QPoint(0, 0)).y()) << "stacked";
    // Goes through the chooser lambda given to the page, which answers with a file name, so the
    // click starts the read as a real choice would.
    files->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope && !model.busy(); }, 5000));
    QTest::qWait(20);
    // The button still exists after its step is gone, so the pointer can be asked; it must be
    // hidden rather than left in the footer.
    EXPECT_FALSE(files->isVisible()) << "the access step's buttons go with it";
    EXPECT_TRUE(inFooter("import.scope.review"));
    EXPECT_EQ(shownButtons("import.scope.review"), QStringList{QStringLiteral("import.scope.review")});
    layout.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"))->click();
    layout.findChild<QPushButton *>(QStringLiteral("import.scope.review"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::review && !model.preparingReview(); }, 5000));
    QTest::qWait(20);
    EXPECT_FALSE(layout.findChild<QPushButton *>(QStringLiteral("import.scope.review"))->isVisible());
    EXPECT_TRUE(inFooter("import.start"));
    QWidget *hint = nullptr;
    for (auto *label : layout.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("You can import notes later in Settings."))
            hint = label;
    ASSERT_TRUE(hint);
    auto *start = layout.findChild<QPushButton *>(QStringLiteral("import.start"));
    EXPECT_LT(start->mapTo(holder, QPoint(0, 0)).y(), hint->mapTo(holder, QPoint(0, 0)).y()) << "above the setup's closing line";

    // The settings page keeps its buttons inside its steps.
    ImportViewModel other(importEnvironment(cache, 3));
    // The page is built directly here, without the setup's holder around it, so its buttons have
    // no footer to move to.
    ImportPage page(other, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; });
    page.resize(700, 800);
    page.show();
    other.readFiles({QStringLiteral("a.md")}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.step() == GuidedImportStep::scope && !other.busy(); }, 5000));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->isVisible());
}

// The setup's import step: 20 points between heading, stage and footer; the footer one stack, 16
// points apart, of the import's or the setup's ways on, a quiet "Import from another app" and the
// closing line last; the secondary lines in the contrast foreground of the appearance shown.
TEST(OnboardingLayout, TheImportFooterIsOneStackClosedBySettingsLine)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache, 3));
    auto flow = s.flow(1);
    OnboardingLayout layout(1, OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    layout.resize(1200, 800);
    layout.show();
    QTest::qWait(20);
    auto *holder = layout.findChild<QWidget *>(QStringLiteral("onboarding.import"));
    auto *footer = layout.findChild<QWidget *>(QStringLiteral("onboarding.import.footer"));
    ASSERT_TRUE(holder && footer);
    EXPECT_EQ(holder->layout()->spacing(), 20);
    EXPECT_EQ(footer->layout()->spacing(), 16);
    QLabel *hint = nullptr;
    for (auto *label : layout.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("You can import notes later in Settings."))
            hint = label;
    ASSERT_TRUE(hint);
    // Start fresh and Continue are not offered at the same time, yet both have a place in the
    // stack. Their order is therefore checked in the layout and not by where they are drawn.
    for (const char *name : {"onboarding.import.or", "onboarding.import.start-fresh", "onboarding.import.another", "onboarding.import.continue"}) {
        auto *w = layout.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        EXPECT_TRUE(footer->isAncestorOf(w)) << name;
        EXPECT_LT(footer->layout()->indexOf(w), footer->layout()->indexOf(hint)) << name << " comes before the closing line";
    }
    EXPECT_EQ(footer->layout()->indexOf(hint), footer->layout()->count() - 1);
    // The search is made by class as well as by name: a button of another kind with the same name
    // gives null and fails the next line.
    auto *another = layout.findChild<QuietActionButton *>(QStringLiteral("onboarding.import.another"));
    ASSERT_TRUE(another) << "a quiet action, not a sign-in button";
    EXPECT_TRUE(another->icon().isNull());
    model.selectSource(GuidedImportSource::files);
    QTest::qWait(20);
    auto *files = layout.findChild<QPushButton *>(QStringLiteral("import.choose-files"));
    ASSERT_TRUE(files && files->isVisible());
    EXPECT_TRUE(footer->isAncestorOf(files)) << "the step's buttons stand in the same footer";
    EXPECT_LT(files->mapTo(footer, QPoint(0, 0)).y(), hint->mapTo(footer, QPoint(0, 0)).y());

    model.readFiles({QStringLiteral("a.md")}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope && !model.busy(); }, 5000));
    auto *subtitle = layout.findChild<QLabel *>(QStringLiteral("onboarding.import.subtitle"));
    // The first label inside the divider is the "or" itself, as its rules are plain frames.
    QLabel *orText = layout.findChild<QWidget *>(QStringLiteral("onboarding.import.or"))->findChild<QLabel *>();
    ASSERT_TRUE(subtitle && subtitle->isVisible() && orText);
    const auto noOverride = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    for (const Appearance &a : {Appearance::darkAppearance(), Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(a);
        // Resolved for the appearance of this pass, so a label that kept the colour of the
        // previous one fails on the second.
        const QColor muted = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), a);
        for (QLabel *label : {subtitle, hint, orText})
            EXPECT_EQ(label->palette().color(QPalette::WindowText), muted) << label->text().toStdString();
    }
}

// In the setup the import's status stands in a frame 64 points high over the step's buttons: the
// stage with its counter and bar while parts wait in the outbox, the model's message in place of
// the page's, nothing while there is nothing to tell. The settings page keeps its status line.
TEST(OnboardingLayout, TheSetupsImportStatusStandsInAFrameOverItsButtons)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    // The outbox of this test. The model reads and fills it through lambdas that refer to it, so
    // it has to outlive the model, and nothing but the test could take entries out again.
    std::vector<SyncOp::ImportMutation> queue;
    ImportViewModel::Activity activity;
    ImportViewModel::Environment env = importEnvironment(cache, 3);
    // Replaces the two inert callbacks so that what the model queues is what it later reads as
    // pending. With the defaults, an import would start and at once have nothing waiting.
    env.pendingRead = [&queue] { return queue; };
    env.enqueueImports = [&queue](const std::vector<SyncOp::ImportMutation> &m) { queue.insert(queue.end(), m.begin(), m.end()); };
    // Read anew at every call, which lets the test switch from waiting to sending by changing the
    // variable alone.
    env.activityRead = [&activity] { return activity; };
    ImportViewModel model(env);
    auto flow = s.flow(1);
    OnboardingLayout layout(1, OnboardingStepPages::importStep(*flow, model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; }));
    layout.resize(1200, 900);
    layout.show();
    QTest::qWait(20);
    auto *frame = layout.findChild<QWidget *>(QStringLiteral("import.setup-status"));
    auto *scroll = layout.findChild<QScrollArea *>(QStringLiteral("onboarding.import.scroll"));
    auto *holder = layout.findChild<QWidget *>(QStringLiteral("onboarding.import"));
    ASSERT_TRUE(frame && scroll && holder);
    EXPECT_FALSE(frame->isVisible()) << "nothing to tell while a source is chosen";

    model.readFiles({QStringLiteral("a.md")}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope && !model.busy(); }, 5000));
    model.setMessage(QStringLiteral("Two files could not be read."));
    QTest::qWait(20);
    auto *message = layout.findChild<QLabel *>(QStringLiteral("import.setup-status.message"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Two files could not be read."));
    EXPECT_FALSE(layout.findChild<QWidget *>(QStringLiteral("import.message"))->isVisible()) << "told once, in the frame";
    // Cleared so that the message does not keep the frame open in the review, where it is expected
    // to be hidden.
    model.setMessage(std::nullopt);

    layout.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"))->click();
    layout.findChild<QPushButton *>(QStringLiteral("import.scope.review"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::review && !model.preparingReview(); }, 5000));
    QTest::qWait(20);
    EXPECT_FALSE(frame->isVisible()) << "a note import without a notice has no summary to show";

    // Takes the model as a parameter because it serves both the setup's import and the settings
    // page's. It gathers the ids of all candidates in the draft, so there has to be one already.
    const auto selectAll = [](ImportViewModel &m) {
        QList<QString> ids;
        for (const ImportCandidate &c : m.draft()->candidates)
            ids.append(c.item.id);
        m.review().setSelected(ids, true);
    };
    selectAll(model);
    model.run().startImport();
    // Asserted and not just expected, because the first entry of the queue is used further down.
    ASSERT_FALSE(queue.empty());
    QTest::qWait(20);
    auto *title = layout.findChild<QLabel *>(QStringLiteral("import.setup-status.title"));
    auto *counter = layout.findChild<QWidget *>(QStringLiteral("import.setup-status.counter"));
    auto *bar = layout.findChild<QProgressBar *>(QStringLiteral("import.setup-status.bar"));
    auto *caption = layout.findChild<QLabel *>(QStringLiteral("import.setup-status.caption"));
    ASSERT_TRUE(title && counter && bar && caption);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->height(), 64);
    EXPECT_FALSE(scroll->isAncestorOf(frame));
    // The frame is measured against the scroll area's lower edge in the holder, so it stays in
    // view however far the step is scrolled.
    EXPECT_GE(frame->mapTo(holder, QPoint(0, 0)).y(), scroll->geometry().bottom()) << "under the scrolled step";
    EXPECT_EQ(title->text(), QStringLiteral("Queued"));
    EXPECT_TRUE(counter->isVisible());
    // Three comes from the number of notes in the environment. None is counted as processed, since
    // nothing has left the queue.
    EXPECT_EQ(counter->accessibleName(), QStringLiteral("0 of 3 items processed"));
    EXPECT_FALSE(bar->isVisible()) << "no bar while queued";
    EXPECT_EQ(caption->text(), QStringLiteral("Your import is saved and waiting to start."));
    EXPECT_FALSE(layout.findChild<QWidget *>(QStringLiteral("import.review.status"))->isVisible()) << "the settings footer gave way to the frame";
    auto *cancel = layout.findChild<QAbstractButton *>(QStringLiteral("import.cancel"));
    ASSERT_TRUE(cancel && cancel->isVisible());
    EXPECT_LE(frame->mapTo(holder, QPoint(0, frame->height())).y(), cancel->mapTo(holder, QPoint(0, 0)).y()) << "over the buttons";

    // The outbox sends one of the import's parts: the bar counts the selection's items.
    activity.active = queue.front().batchID;
    // The queue is still full, so this finishes nothing. It serves to make the model look at the
    // queue and the activity again, which is when the active part is noticed.
    model.run().finishImportIfComplete();
    QTest::qWait(20);
    EXPECT_EQ(title->text(), QStringLiteral("Importing\u2026"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    // The range is the three notes selected and the value is 0, so the bar is shown empty rather
    // than as a busy bar, for which Qt takes a range of 0 to 0.
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(caption->isVisible());

    // The settings page keeps its own status line and has no frame.
    std::vector<SyncOp::ImportMutation> otherQueue;
    // A queue of its own, so the parts still waiting in the setup's import cannot appear as this
    // page's.
    ImportViewModel::Environment otherEnv = importEnvironment(cache, 3);
    otherEnv.pendingRead = [&otherQueue] { return otherQueue; };
    otherEnv.enqueueImports = [&otherQueue](const std::vector<SyncOp::ImportMutation> &m) { otherQueue.insert(otherQueue.end(), m.begin(), m.end()); };
    ImportViewModel other(otherEnv);
    ImportPage page(other, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("a.md")}; });
    page.resize(700, 800);
    page.show();
    other.readFiles({QStringLiteral("a.md")}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.step() == GuidedImportStep::scope && !other.busy(); }, 5000));
    page.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"))->click();
    page.findChild<QPushButton *>(QStringLiteral("import.scope.review"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.step() == GuidedImportStep::review && !other.preparingReview(); }, 5000));
    selectAll(other);
    other.run().startImport();
    QTest::qWait(20);
    // Not merely hidden: a page outside the setup does not create the frame at all.
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("import.setup-status")), nullptr);
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("import.review.status"))->isVisible()) << "its review's own footer";
    EXPECT_FALSE(layout.findChild<QWidget *>(QStringLiteral("import.review.status"))->isVisible()) << "the setup's frame in its place";
}

// Checks the sizes at which the layout changes as plain numbers first, and then that a real window
// follows them when its step or its size changes.
TEST(OnboardingLayout, TheHeroPaneFollowsTheWindowSize)
{
    // A window size and the measures expected for it. A hero width of 0 stands for no pane at all.
    struct Case {
        QSize window;
        bool spacious;
        int heroWidth;
        int sideMargin;
        int navigationTop;
    };
    // The sizes sit on both sides of each limit. The pane needs 940 by 780, and one point less
    // either way removes it. Its width grows from 404 at 940 to 430 at 1000 and reads 480 at 1200.
    // The side margin changes at 760 whatever the height, and the bar moves from 44 to 63 together
    // with the pane.
    const Case cases[] = {
        {{939, 800}, false, 0, 62, 44}, {{940, 779}, false, 0, 62, 44}, {{940, 780}, true, 404, 62, 63},
        {{1000, 900}, true, 430, 62, 63}, {{1200, 900}, true, 480, 62, 63}, {{759, 900}, false, 0, 28, 44}, {{760, 900}, false, 0, 62, 44},
    };
    for (const Case &c : cases) {
        const OnboardingLayoutSpec s = OnboardingLayoutSpec::make(2, c.window);
        EXPECT_EQ(s.spacious, c.spacious) << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(s.heroWidth, c.heroWidth) << c.window.width();
        EXPECT_EQ(s.sideMargin, c.sideMargin) << c.window.width();
        EXPECT_EQ(s.navigationTop, c.navigationTop) << c.window.width();
    }
    EXPECT_EQ(OnboardingLayoutSpec::make(0, {}).title, QStringLiteral("Notes, tasks,\nmeetings and calendar."));
    // A step outside the known ones takes the texts of step 0 rather than failing or coming back
    // empty.
    EXPECT_EQ(OnboardingLayoutSpec::make(9, {}).title, OnboardingLayoutSpec::make(0, {}).title);

    OnboardingLayout layout(1, new QWidget);
    layout.resize(1200, 900);
    layout.show();
    QTest::qWait(20);
    EXPECT_TRUE(layout.hero()->isVisible());
    EXPECT_EQ(layout.hero()->width(), 480);
    layout.setStep(5);
    EXPECT_EQ(layout.shownSpec().subtitle, QStringLiteral("Start using Ostrel."));
    // 900 is under the 940 needed for the pane, so the pane has to go although the height would
    // allow it.
    layout.resize(900, 900);
    QTest::qWait(20);
    EXPECT_FALSE(layout.hero()->isVisible());
}

// The frame's own measures: its minimum size, the hero's title and subtitle type and line
// spacing, the permissions step packed from the top, the pane read as one element, and the page's
// margins, which follow the window's width.
TEST(OnboardingLayout, TheFrameTakesItsMeasures)
{
    DesignAccessibility::install();
    FlowSetup s;
    auto flow = s.flow(OnboardingFlow::kCalendar);
    // Created without content because the view takes the layout as its parent, so the layout has
    // to exist first. The view is handed over on the line after it.
    OnboardingLayout layout(OnboardingFlow::kCalendar, nullptr);
    auto *view = new OnboardingFlowView(*flow, {}, &layout);
    layout.setContent(view);
    // The layout does not know the flow, so this connection is what carries a change of step to
    // the hero's texts. With the layout as context it ends when the layout is destroyed.
    QObject::connect(flow.get(), &OnboardingFlow::changed, &layout, [&] { layout.setStep(flow->step()); });
    EXPECT_EQ(layout.minimumSize(), QSize(680, 620));
    layout.resize(1200, 900);
    layout.show();
    QTest::qWait(20);

    // Two lines of the title stand 3 points closer than the font's own lines; the subtitle's 5
    // points further apart, in the body style.
    QLabel plain;
    // A plain label with the same font, wrapping and text gives the height without extra spacing.
    // The hero's labels are then compared with it, so the test does not depend on the font's real
    // size.
    plain.setFont(layout.heroTitle()->font());
    plain.setWordWrap(true);
    plain.setText(QStringLiteral("See your\nupcoming meetings."));
    // The number of lines is the plain height divided by the font's line spacing. At least two are
    // required, as a single line would have no gap to measure.
    const int titleLines = plain.heightForWidth(280) / QFontMetrics(plain.font()).lineSpacing();
    ASSERT_GE(titleLines, 2);
    // The title's adjustment applies between lines, so n lines have n - 1 of them: with two lines
    // it counts once.
    EXPECT_EQ(layout.heroTitle()->heightForWidth(280), plain.heightForWidth(280) + (titleLines - 1) * OnboardingLayout::kTitleLineSpacing);
    EXPECT_EQ(layout.heroSubtitle()->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    QLabel plainSubtitle(QStringLiteral("Keep your calendar alongside your notes and tasks."));
    plainSubtitle.setFont(layout.heroSubtitle()->font());
    plainSubtitle.setWordWrap(true);
    const int lines = plainSubtitle.heightForWidth(220) / QFontMetrics(plainSubtitle.font()).lineSpacing();
    ASSERT_GE(lines, 2);
    // The subtitle counts its spacing once for every line, not once for every gap as the title
    // does: two lines are 2 * 5 = 10 higher than in the plain label.
    EXPECT_EQ(layout.heroSubtitle()->heightForWidth(220), plainSubtitle.heightForWidth(220) + lines * OnboardingLayout::kSubtitleLineSpacing);

    // The pane is one element named by what it says.
    QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(layout.hero());
    ASSERT_TRUE(pane);
    // The line break in the title is read as a space, so the name is one sentence after the other
    // behind the wordmark's name.
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Ostrel, See your upcoming meetings. Keep your calendar alongside your notes and tasks."));
    for (QLabel *part : {layout.heroTitle(), layout.heroSubtitle()})
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(part)->state().invisible);

    // Floating between wordmark and illustration, or packed from the top on the permissions step.
    const auto titleTop = [&] { return layout.heroTitle()->mapTo(layout.hero(), QPoint(0, 0)).y(); };
    // Taken on the calendar step before the move, to be compared with the permissions step in the
    // same window.
    const int floating = titleTop();
    flow->goTo(OnboardingFlow::kPermissions);
    QTest::qWait(20);
    const int packed = titleTop();
    auto *wordmark = layout.hero()->findChild<LoginWelcomeWordmark *>();
    ASSERT_TRUE(wordmark);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // under the wordmark. The title starts 60 below that.
    EXPECT_EQ(packed, wordmark->geometry().bottom() + 1 + 60);
    EXPECT_GT(floating, wordmark->geometry().bottom() + 1 + 25 + 40) << "the free height lies around the texts";

    // The page's side margins are the frame's: 62 points from 760 wide, 28 below; 24 under it.
    const auto margins = [&] {
        for (QLabel *title : view->findChildren<QLabel *>(QStringLiteral("onboarding.title")))
            if (title->isVisible()) {
                // Climbs from the visible title to the page placed directly in the view, whose
                // layout holds the margins. When no title is visible the margins come back as -1,
                // which no expected value matches.
                QWidget *page = title;
                while (page->parentWidget() != view)
                    page = page->parentWidget();
                return page->layout()->contentsMargins();
            }
        return QMargins(-1, -1, -1, -1);
    };
    EXPECT_EQ(margins(), QMargins(62, 0, 62, 24));
    layout.resize(700, 700);
    QTest::qWait(20);
    EXPECT_EQ(margins(), QMargins(28, 0, 28, 24));
    flow->goTo(OnboardingFlow::kWelcome);
    QTest::qWait(20);
    // The welcome page keeps the side margins but has no bottom one, as it is centred in the full
    // height.
    EXPECT_EQ(margins(), QMargins(28, 0, 28, 0));
}

// The setup's column takes the whole width inside the frame's margins up to 520 points; in it the
// import step's source picker, in one column or two, is never cut short: its section stands at
// the top of the step at the height its sources need at that width.
TEST(OnboardingLayout, TheImportStepsColumnAndPickerFollowTheWidth)
{
    FlowSetup s;
    ReadCache cache{s.temp.file(QStringLiteral("cache"))};
    ImportViewModel model(importEnvironment(cache, 2));
    auto flow = s.flow(OnboardingFlow::kImport);
    OnboardingFlowView::Steps steps;
    steps.importPage = [&model](OnboardingFlow &f) { return OnboardingStepPages::importStep(f, model); };
    OnboardingLayout layout(OnboardingFlow::kImport, nullptr);
    layout.setContent(new OnboardingFlowView(*flow, steps, &layout));
    // The sizes cover three cases. 1180 leaves 1180 - 480 - 124 = 576 beside a pane of full width,
    // so the column is held at 520. 960 still has the pane and leaves clearly less than 520. 700
    // has no pane and margins of 28, leaving 644, so it is 520 again.
    for (const QSize size : {QSize(1180, 947), QSize(960, 800), QSize(700, 700)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        layout.resize(size);
        layout.show();
        QTest::qWait(30);
        const OnboardingLayoutSpec spec = OnboardingLayoutSpec::make(OnboardingFlow::kImport, size);
        auto *holder = layout.findChild<QWidget *>(QStringLiteral("onboarding.import"));
        auto *section = layout.findChild<QWidget *>(QStringLiteral("import.source"));
        auto *picker = layout.findChild<GuidedImportSourcePicker *>();
        ASSERT_TRUE(holder && section && picker);
        EXPECT_EQ(holder->width(), std::min(520, size.width() - spec.heroWidth - 2 * spec.sideMargin));
        EXPECT_EQ(section->y(), 0) << "the stage starts at the top";
        // The height a picker needs depends on its width, since its sources can stand in one
        // column or two. It is therefore asked for at the width it was actually given.
        EXPECT_GE(picker->height(), picker->heightForWidth(picker->width())) << "every source row is there";
    }
}

// What the window paints behind the setup (its frosted surface in the program): a colour no
// palette has.
class Backdrop : public QWidget {
protected:
    // Fills the whole widget with one opaque colour, so any place where the setup is see-through
    // shows it unmistakably.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 40, 160)); }
};

// The setup's frame paints the text background over whatever the window draws, in light and dark;
// a step's scrolling area draws no surface of its own, so beside it and in its empty rows the
// colour is the same.
TEST(OnboardingLayout, TheStepsScrollingAreaShowsTheWindowsSurface)
{
    FlowSetup s;
    // The palette belongs to the application, so it is kept here and put back by the guard even
    // when an assertion ends the test early.
    const QPalette palette = qApp->palette();
    const auto restore = qScopeGuard([&] {
        AppearanceMonitor::shared().setOverride(std::nullopt);
        qApp->setPalette(palette);
    });
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (int step : {2, 4}) {
            SCOPED_TRACE(testing::Message() << (appearance.dark ? "dark" : "light") << ", step " << step);
            auto flow = s.flow(step);
            Backdrop window;
            // The framed setup is a child of the backdrop, and the layout with no margins
            // stretches it over the whole window. Every pixel of the picture is thus the setup
            // painted on top of the backdrop.
            auto *framed = new OnboardingLayout(step, new OnboardingFlowView(*flow, {}), &window);
            auto *fill = new QVBoxLayout(&window);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(framed);
            window.resize(1200, 900);
            window.show();
            QTest::qWait(30);
            auto *scroll = framed->findChild<QScrollArea *>();
            ASSERT_NE(scroll, nullptr);
            const QImage shot = window.grab().toImage();
            const QPoint origin = scroll->mapTo(&window, QPoint(0, 0));
            // The lowest rows of the area hold no step content at these steps.
            const int y = origin.y() + scroll->height() - 12;
            // Two samples in one row, 6 pixels either side of the scroll area's left edge: the
            // first falls in the page's margin, the second inside the area.
            const QColor outside = shot.pixelColor(origin.x() - 6, y);
            const QColor inside = shot.pixelColor(origin.x() + 6, y);
            // Checked first and as an assertion: if the frame let the backdrop through, both
            // samples could be the same wrong colour and the comparison after it would pass for
            // nothing.
            ASSERT_EQ(outside, SystemColors::color(SystemColor::textBackground, appearance)) << "the setup stands on the text background";
            EXPECT_EQ(inside, outside) << inside.name().toStdString();
        }
    }
}

} // namespace
} // namespace ostrel::test
