// Window aids: Escape dismissal, focus requests, the feedback cards, the meeting chooser.

#include "CaptureFakes.h"

#include "Ostrel/App/AppNotices.h"
#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/App/AboutWindow.h"
#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/Meetings/MeetingChooser.h"
#include "Ostrel/Window/PaneSplitter.h"
#include "Ostrel/Recording/RecordNudge.h"
#include "Ostrel/App/TopBarIcon.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Window/WindowEscapeDismissal.h"
#include "Ostrel/Design/ActionButtons.h"
#include "tests/support/EventLoopWait.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "Platform/Compositor/DesktopCompositor.h"
#include "Ostrel/Shell/ShellMenuCommands.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>
#include <tuple>

namespace ostrel::app::test {
namespace {

// The key goes to the text field, not to either panel, so the dismissals have to see Escape for
// the whole window. Which of the two enabled panels answers a typed key is left open here; the
// direct closeFirst() calls at the end pin the order down.
TEST(WindowEscapeDismissal, PlainEscapeClosesTheFirstEnabledPanelOfItsWindow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    auto *panelA = new QWidget(&window);
    auto *panelB = new QWidget(&window);
    auto *a = new WindowEscapeDismissal(panelA);
    auto *b = new WindowEscapeDismissal(panelB);
    int closedA = 0;
    int closedB = 0;
    a->setClose([&] { ++closedA; });
    b->setClose([&] { ++closedB; });
    window.show();
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Escape);
    // The dismissals were given their callbacks but not switched on, so the same key that closes a
    // panel below must do nothing here. setClose() alone doesn't arm a dismissal.
    EXPECT_EQ(closedA + closedB, 0); // not enabled yet
    a->setDismissEnabled(true);
    b->setDismissEnabled(true);
    // A modified Escape is not a dismissal: with Shift held, A's counter has to stay at 0 although
    // its dismissal is enabled by now.
    QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(closedA, 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_GE(closedA + closedB, 1);

    QWidget other;
    // The second argument names where the key belongs. A widget of another window must not close a
    // panel of this one, and the false result tells the caller that nothing was closed.
    EXPECT_FALSE(WindowEscapeDismissal::closeFirst(&window, &other));
    // Counters go back to zero because the typed Escape above has already raised one of them.
    // After this, exactly A = 1 and B = 0 shows that the dismissal made first wins and that one
    // call closes one panel.
    closedA = closedB = 0;
    EXPECT_TRUE(WindowEscapeDismissal::closeFirst(&window, &window));
    EXPECT_EQ(closedA, 1);
    EXPECT_EQ(closedB, 0);
}

// The bubble shows under the button as soon as the hover is active, centred or kept 8 points
// inside the trailing edge, and goes with the hover or the button's use.
TEST(TopBarIcon, TheTooltipShowsBelowWhileTheHoverIsActive)
{
    QWidget window;
    window.resize(300, 120);
    // One spec serves both buttons and is changed between them. The first button's bubble is still
    // expected to read "Back" after spec.help has become "Help", so a button has to hold on to the
    // values it was built with.
    TopBarButtonSpec spec{QStringLiteral("b"), QStringLiteral("header.back"), QStringLiteral("Back")};
    auto *centred = new TopBarIcon(spec, &window);
    centred->move(100, 10);
    spec.id = QStringLiteral("h");
    spec.help = QStringLiteral("Help");
    spec.tooltipAtTrailingEdge = true;
    auto *trailing = new TopBarIcon(spec, &window);
    trailing->move(250, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(centred->toolTip().isEmpty()) << "no delayed desktop tooltip besides the bubble";

    // The hover is made by hand, since no pointer moves in the test. sendEvent() delivers it
    // before returning, so the bubble has to exist and be visible at once, without a turn of the
    // event loop.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(centred, &enter);
    ASSERT_TRUE(centred->tooltip());
    RailTooltip *tip = centred->tooltip();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->title(), QStringLiteral("Back"));
    const int shadow = RailTooltip::shadowMargin();
    // The bubble's widget is larger than the card it draws, because the shadow needs room on all
    // four sides. Taking the margin off again gives the card itself, which is what the placement
    // rules are about.
    const QRect card = tip->geometry().adjusted(shadow, shadow, -shadow, -shadow);
    EXPECT_GE(card.top(), centred->geometry().bottom()) << "below the button";
    // One point of difference is allowed because QRect::center() is a whole number: when the two
    // widths differ by an odd amount, the centres can't match exactly.
    EXPECT_LE(std::abs(card.center().x() - centred->geometry().center().x()), 1) << "centred under it";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(centred, &leave);
    EXPECT_TRUE(ostrel::test::waitUntil([&] { return !tip->isVisible(); })) << "gone once it has faded out";

    QCoreApplication::sendEvent(trailing, &enter);
    ASSERT_TRUE(trailing->tooltip());
    const QRect end = trailing->tooltip()->geometry().adjusted(shadow, shadow, -shadow, -shadow);
    // QRect::right() is left + width - 1, so 1 is added on both sides to compare real edges. For a
    // button at x = 250 and W wide, its edge is 250 + W and the card has to end at 242 + W.
    EXPECT_EQ(end.right() + 1, trailing->geometry().right() + 1 - 8) << "8 points inside the trailing edge";
    // The pointer has not left this button, so the hover is still active when the new spec
    // arrives. Being disabled has to take the bubble away by itself, and without the wait that the
    // fade above needed.
    spec.enabled = false;
    trailing->apply(spec);
    EXPECT_FALSE(trailing->tooltip()->isVisible()) << "a button that cannot be used shows no bubble";
}

} // namespace
} // namespace ostrel::app::test

#include "Ostrel/Window/AppSections.h"

namespace ostrel::app::test {
namespace {

// Follows one section through the three things that can happen to it: deselected and selected
// again, where it keeps its widget and focus; covered by the inspector's own changes, where it
// stays active; and dropped and listed again, where it gets a new widget.
TEST(AppSections, SectionsKeepTheirWidgetsAndFocus)
{
    QWidget window;
    auto *sections = new AppSections(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(sections);
    // Filled by the builders as they run, so an id shows up here once its section has been made. A
    // section built again replaces its entry, and the map then points at the newer field.
    std::map<QString, QLineEdit *> fields;
    const auto section = [&fields](const QString &id) {
        return AppSections::Section{id, [&fields, id] {
                                        auto *w = new QWidget;
                                        auto *l = new QVBoxLayout(w);
                                        l->addWidget(new QLineEdit(w));
                                        // The recorded field is the second of two. If coming back
                                        // to the section merely focused the first thing that takes
                                        // focus, the unrecorded field above it would get it and
                                        // the check on hasFocus() would fail.
                                        auto *f = new QLineEdit(w);
                                        l->addWidget(f);
                                        fields[id] = f;
                                        return w;
                                    }};
    };
    AppSections::Configuration c;
    c.sections = {section(QStringLiteral("notes")), section(QStringLiteral("tasks"))};
    c.selection = QStringLiteral("notes");
    sections->apply(c);
    window.resize(1200, 800);
    window.show();
    // setFocus() gives a widget the real focus only inside the active window; elsewhere it is just
    // remembered. Without this line the later hasFocus() check would have nothing to rely on.
    QApplication::setActiveWindow(&window);
    settle();
    fields[QStringLiteral("notes")]->setFocus();
    settle();
    // Kept to compare by address later: selecting "tasks" and then "notes" again has to bring back
    // this very widget, with whatever state it holds, and not an equal one built anew.
    QWidget *notes = sections->sectionWidget(QStringLiteral("notes"));
    c.selection = QStringLiteral("tasks");
    sections->apply(c);
    settle();
    EXPECT_TRUE(sections->isActive(QStringLiteral("tasks")));
    EXPECT_FALSE(sections->isActive(QStringLiteral("notes")));
    c.selection = QStringLiteral("notes");
    sections->apply(c);
    settle();
    EXPECT_EQ(sections->sectionWidget(QStringLiteral("notes")), notes);
    EXPECT_TRUE(fields[QStringLiteral("notes")]->hasFocus());

    // The inspector is inactive while hidden, like the sections not shown.
    const auto active = [](const QWidget *w) { return Environment::flag(w, Environment::appActive, true); };
    // Shows that the inspector's builder really ran on apply(). Searching for a label is enough to
    // find its widget, as the section builders above make line edits and no labels.
    bool made = false;
    c.inspector = [&made] {
        made = true;
        return new QLabel(QStringLiteral("inspector"));
    };
    c.inspectorPresented = true;
    sections->apply(c);
    auto *inspector = window.findChild<QLabel *>();
    ASSERT_TRUE(made && inspector);
    EXPECT_TRUE(active(inspector));
    EXPECT_FALSE(active(sections->sectionWidget(QStringLiteral("tasks"))));
    // The same label is examined after being hidden, so hiding must keep the inspector's widget
    // alive and just turn its active flag off. The selected section's flag must not change with
    // it.
    c.inspectorPresented = false;
    sections->apply(c);
    EXPECT_FALSE(active(inspector));
    EXPECT_TRUE(active(notes));

    // A section dropped and listed again under the same name is made anew and shown.
    const auto listed = c.sections;
    // "notes" leaves the list while c.selection still names it. When the full list comes back, the
    // selection has not been touched, yet the section must be built again and become the current
    // widget. The old pointer serves only for comparison from here on.
    c.sections = {section(QStringLiteral("tasks"))};
    sections->apply(c);
    c.sections = listed;
    sections->apply(c);
    QWidget *again = sections->sectionWidget(QStringLiteral("notes"));
    ASSERT_TRUE(again);
    EXPECT_NE(again, notes);
    EXPECT_EQ(sections->currentWidget(), again);
    EXPECT_TRUE(active(again));

    // A sidebar dropped from the configuration goes away; one added comes back.
    c.sidebar = AppSections::Sidebar{};
    sections->apply(c);
    EXPECT_TRUE(sections->sidebarShown());
    c.sidebar.reset();
    sections->apply(c);
    EXPECT_FALSE(sections->sidebarShown());
}

// A window holding one row of panes: a sidebar, the content and a resizable inspector.
struct PaneRow {
    // Declared before the sections because their initialiser takes its address, and members are
    // set up in the order they are declared. Being the parent, it also deletes them when the row
    // goes.
    QWidget window;
    AppSections *sections = new AppSections(&window);
    // The wanted state, not the current one: a test edits it freely, and nothing changes in the
    // row until apply() passes it on.
    AppSections::Configuration c;

    PaneRow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sections);
        // The sections have no builders, since the tests using this row look at widths and pane
        // visibility and not at what a section shows.
        c.sections = {{QStringLiteral("a"), nullptr}, {QStringLiteral("b"), nullptr}};
        c.selection = QStringLiteral("a");
        c.sidebar = AppSections::Sidebar{};
        c.inspectorPresented = true;
        c.inspector = [] { return new QWidget; };
        c.inspectorMinimumWidth = 300;
        // No upper limit makes the inspector resizable, so it can take up whatever the other two
        // panes leave. A minimum equal to the maximum would pin it, and its divider with it.
        c.inspectorMaximumWidth = QWIDGETSIZE_MAX;
        c.minimumContentWidth = 300;
        window.resize(1300, 700);
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // Lets the row settle before returning, which suits checks on final widths. A test that wants
    // to see the first moment of a slide calls sections->apply(c) itself instead.
    void apply()
    {
        sections->apply(c);
        settle();
    }
    // The splitter's order is sidebar, content, inspector, so index 0 is the sidebar, 1 the
    // content and 2 the inspector throughout these tests.
    int sidebar() const { return sections->splitter()->sizes().at(0); }
    int content() const { return sections->splitter()->sizes().at(1); }
    // Widths set by the program, not dragged: nothing is saved.
    void setWidths(int sidebarWidth, int contentWidth)
    {
        // Needs a row that has been shown, because the total is taken from its current sizes. The
        // inspector gets the rest: for a total of 1280, setWidths(300, 400) asks for 300, 400 and
        // 580. Keeping the total matters, as QSplitter spreads any surplus or shortage over the
        // panes and the widths would miss the numbers asked for.
        QList<int> sizes = sections->splitter()->sizes();
        const int total = sizes[0] + sizes[1] + sizes[2];
        sections->splitter()->setSizes({sidebarWidth, contentWidth, total - sidebarWidth - contentWidth});
        settle();
    }
};

TEST(AppSections, ALayoutsFirstWidthsAreGivenOnceAndOnlyOnceItIsLaidOut)
{
    ostrel::test::AppearanceRestore restore;
    Appearance still = Appearance::light();
    // With reduced motion panes take their new widths without a slide, so the sizes read after
    // settle() are final ones and can be compared exactly.
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    UserDefaults &defaults = UserDefaults::standard();
    const QString first = QStringLiteral("seed-first");
    const QString second = QStringLiteral("seed-second");
    // These are the standard defaults shared by the whole process. A width left under either name
    // by an earlier run would win over the first widths and hide what is tested; the same keys are
    // removed again at the end.
    defaults.remove(AppSections::autosaveKey(first));
    defaults.remove(AppSections::autosaveKey(second));

    PaneRow row;
    row.c.autosaveName = first;
    row.c.sidebar->preferredWidth = 260;
    row.c.preferredContentWidth = 420;
    // Given before the row has a size: the widths wait for it.
    row.apply();
    row.show();
    EXPECT_EQ(row.sidebar(), 260);
    EXPECT_EQ(row.content(), 420);

    // Moves the sidebar off 260 before the name changes. From here on a width tells its source:
    // 300 was carried over, 240 comes from the second layout's first widths, and 260 would mean
    // that the first layout was seeded again.
    row.setWidths(300, 400);
    row.c.autosaveName = second;
    row.c.sidebar->preferredWidth = 240;
    // Without a preferred content width only the sidebar has a first width to take, so the check
    // below is on the sidebar alone.
    row.c.preferredContentWidth.reset();
    row.apply();
    EXPECT_EQ(row.sidebar(), 240) << "a new layout takes its first widths";

    // Back to a layout already given its widths, with nothing saved: not seeded again.
    row.c.autosaveName = first;
    row.c.sidebar->preferredWidth = 260;
    row.apply();
    // The first layout asks for 260 but had its widths at the start, and setWidths() saves
    // nothing. With neither a first nor a saved width to use, the row simply keeps the 240 it has.
    EXPECT_EQ(row.sidebar(), 240);
    // A configuration without a name keeps the layout in use.
    row.c.autosaveName.reset();
    // Taking the name away must not make the row forget which layouts were seeded. If it did,
    // naming the first one again would bring 260 in place of 240.
    row.apply();
    row.c.autosaveName = first;
    row.apply();
    EXPECT_EQ(row.sidebar(), 240);

    // Saved widths win over the first ones in a row made later.
    row.setWidths(330, 400);
    // The state is stored by hand because widths set by the program are not saved. It holds 330
    // for the sidebar, while the next row asks for 240 under the same name, so the result shows
    // which of the two is used.
    defaults.set(AppSections::autosaveKey(second), row.sections->splitter()->saveState());
    // A second row with no memory of what the first one seeded, which leaves the saved state as
    // the only reason not to take 240.
    PaneRow later;
    later.c.autosaveName = second;
    later.c.sidebar->preferredWidth = 240;
    later.apply();
    later.show();
    EXPECT_EQ(later.sidebar(), 330);
    defaults.remove(AppSections::autosaveKey(first));
    defaults.remove(AppSections::autosaveKey(second));
}

// A wider window goes to the panes holding their width least; the others keep theirs.
TEST(AppSections, TheSpareWidthGoesToThePanesHoldingTheirsLeast)
{
    ostrel::test::AppearanceRestore restore;
    Appearance still = Appearance::light();
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    // The two settings under test, followed by which panes should end up wider. The three flags
    // cover the whole row, so a case also states which panes have to hold still.
    struct Case {
        const char *name;
        int contentHolding;
        bool contentListSidebar;
        bool sidebarGrows, contentGrows, inspectorGrows;
    };
    // Each row goes from 1300 to 1600 wide, so 300 are to spare. In the first case both the
    // content and the content-list sidebar hold on, and the inspector takes it all. In the second
    // the content is level with the inspector and gets the width in its place. In the third the
    // sidebar and the inspector share it.
    for (const Case &k : {Case{"content over a content-list sidebar", 300, true, false, false, true},
                          Case{"content at the inspector's", 250, true, false, true, false},
                          Case{"plain sidebar beside a holding content", 300, false, true, false, true},
                          Case{"content below both", 200, false, false, true, false}}) {
        SCOPED_TRACE(k.name);
        PaneRow row;
        row.c.contentHoldingPriority = k.contentHolding;
        row.c.sidebarIsContentList = k.contentListSidebar;
        row.apply();
        row.show();
        // Starts the panes above their minimum widths of 300 for content and inspector. A pane
        // squeezed to its minimum could otherwise grow for that reason and not because of its
        // priority.
        row.setWidths(250, 400);
        // Measured and not assumed, because the dividers also take part of the window's width and
        // the three panes don't add up to 1300.
        const QList<int> before = row.sections->splitter()->sizes();
        row.window.resize(1600, 700);
        settle();
        const QList<int> after = row.sections->splitter()->sizes();
        // Compares whether a pane grew, not by how much. Where two panes grow together, the way
        // they divide the 300 is left open.
        EXPECT_EQ(after[0] > before[0], k.sidebarGrows);
        EXPECT_EQ(after[1] > before[1], k.contentGrows);
        EXPECT_EQ(after[2] > before[2], k.inspectorGrows);
    }
}

// Widths saved under a row's earlier name serve its new one until it has its own.
TEST(AppSections, ANewNameTakesTheWidthsSavedUnderTheEarlierOne)
{
    ostrel::test::AppearanceRestore restore;
    Appearance still = Appearance::light();
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    // The test has its own defaults file, handed to AppSections below, so the shared store is not
    // involved. The folder is declared first and therefore outlives the object that uses a file in
    // it.
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    // A plain splitter of three panes produces the saved state, standing for a row that was closed
    // under its earlier name. It needs as many panes as the real row for the sizes to match up.
    QSplitter earlier;
    earlier.addWidget(new QWidget);
    earlier.addWidget(new QWidget);
    earlier.addWidget(new QWidget);
    // QSplitter's saved state carries the handle width along with the sizes. An unusual 3 makes it
    // visible if restoring the widths also brought in the dividers of the earlier row.
    earlier.setHandleWidth(3);
    earlier.resize(1300, 100);
    earlier.setSizes({310, 420, 570});
    defaults.set(AppSections::autosaveKey(QStringLiteral("old")), earlier.saveState());
    // Done before the row gets its name: the widths have to be under "new" by the time apply()
    // looks for them, or the row would take its first width of 240.
    AppSections::adoptSavedLayout(defaults, QStringLiteral("old"), QStringLiteral("new"));

    QWidget window;
    auto *sections = new AppSections(&window, &defaults);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sections);
    // Read before apply() restores anything, so it is the row's own divider width and not one
    // taken from the saved state.
    const int handle = sections->splitter()->handleWidth();
    AppSections::Configuration c;
    c.sections = {{QStringLiteral("a"), nullptr}};
    c.selection = QStringLiteral("a");
    c.sidebar = AppSections::Sidebar{};
    c.sidebar->preferredWidth = 240;
    c.inspectorPresented = true;
    c.inspector = [] { return new QWidget; };
    c.inspectorMaximumWidth = QWIDGETSIZE_MAX;
    c.minimumContentWidth = 300;
    c.autosaveName = QStringLiteral("new");
    sections->apply(c);
    window.resize(1300, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    // Not exact, because the dividers count too: the earlier row asked for 310 + 420 + 570 = 1300
    // in a width of 1300, but two handles of 3 leave 1294 for the panes, and this row's handles
    // may differ again. A margin of 10 still keeps 310 well apart from 240.
    EXPECT_NEAR(sections->splitter()->sizes().value(0), 310, 10) << "the saved width, not the first 240";
    EXPECT_EQ(sections->splitter()->handleWidth(), handle) << "the row keeps its own dividers";

    // A name with widths of its own keeps them.
    earlier.setSizes({200, 500, 600});
    // The old name now holds different widths, 200 in place of 310 for the sidebar. If adopting
    // copied them regardless, the bytes stored under "new" would change, and that is what the
    // comparison below looks for.
    defaults.set(AppSections::autosaveKey(QStringLiteral("old")), earlier.saveState());
    const auto own = defaults.data(AppSections::autosaveKey(QStringLiteral("new")));
    AppSections::adoptSavedLayout(defaults, QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(defaults.data(AppSections::autosaveKey(QStringLiteral("new"))), own);
}

// The widths are remembered when the selection moves on and given back when it returns. Here "a"
// is left at 280 and 500, "b" is then set to 230 and 420, and neither pair may leak into the
// other.
TEST(AppSections, EachSectionComesBackToItsOwnSidebarAndContentWidths)
{
    ostrel::test::AppearanceRestore restore;
    Appearance still = Appearance::light();
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    PaneRow row;
    row.c.preservesContentWidth = true;
    row.apply();
    row.show();
    row.setWidths(280, 500);
    row.c.selection = QStringLiteral("b");
    row.apply();
    row.setWidths(230, 420);
    // "a" appears at both ends on purpose: its second visit comes after "b" was restored, so it
    // fails if bringing one section's widths back also wrote them over the other's.
    for (const auto &[section, sidebar, content] : {std::tuple{"a", 280, 500}, std::tuple{"b", 230, 420}, std::tuple{"a", 280, 500}}) {
        SCOPED_TRACE(section);
        row.c.selection = QString::fromLatin1(section);
        row.apply();
        EXPECT_EQ(row.sidebar(), sidebar);
        EXPECT_EQ(row.content(), content);
    }
    // Not kept: every section shares the widths.
    row.c.preservesContentWidth = false;
    // The loop ended on "a", so the new widths of 250 and 450 are set there. "b" still has 230 and
    // 420 from before, and with the setting off these must be ignored in favour of what is on
    // screen.
    row.apply();
    row.setWidths(250, 450);
    row.c.selection = QStringLiteral("b");
    row.apply();
    EXPECT_EQ(row.sidebar(), 250);
    EXPECT_EQ(row.content(), 450);
}

// Runs the same steps with and without reduced motion. The end state is equal in both; what
// differs is the moment right after apply(), when a slide is either running or was never started.
TEST(AppSections, SidePanesSlideInAndOutUnlessMotionIsReduced)
{
    ostrel::test::AppearanceRestore restore;
    ostrel::test::forEachMotion([](bool reduce) {
        PaneRow row;
        // The inspector starts hidden, which leaves the sidebar as the only pane that moves at
        // first. The number of animations can then be checked as exactly 1.
        row.c.inspectorPresented = false;
        row.c.sidebar->preferredWidth = 260;
        row.apply();
        row.show();
        const int open = row.sidebar();
        ASSERT_GT(open, 0);

        row.c.sidebar->presented = false;
        // Applied without the settling that row.apply() adds, because the next lines look at the
        // state before the event loop has had time to run the slide.
        row.sections->apply(row.c);
        if (reduce) {
            EXPECT_EQ(row.sections->presentationAnimations(), 0);
            EXPECT_FALSE(row.sections->sidebarShown()) << "hidden at once";
        } else {
            EXPECT_EQ(row.sections->presentationAnimations(), 1);
            // While it slides out the sidebar still counts as shown. Code that asks sidebarShown()
            // right after an apply() therefore gets the state on screen, not the one being moved
            // to.
            EXPECT_TRUE(row.sections->sidebarShown()) << "still sliding out";
            // Polls for a width strictly between 0 and the open one, and gives up after one
            // slide's length. A pane that jumped straight to hidden would never be seen in
            // between.
            EXPECT_TRUE(QTest::qWaitFor([&] { return row.sections->sidebarShown() && row.sidebar() > 0 && row.sidebar() < open; },
                                        AppSections::kPaneMotionMilliseconds))
                << "narrowing on its way out";
        }
        // Waits 150 ms longer than the slide takes, since timers can run late. The wait is the
        // same under reduced motion, where nothing should have changed meanwhile.
        QTest::qWait(AppSections::kPaneMotionMilliseconds + 150);
        EXPECT_FALSE(row.sections->sidebarShown());
        EXPECT_EQ(row.sections->presentationAnimations(), 0);

        // Shown again: it comes back to the width it was left at.
        row.c.sidebar->presented = true;
        row.sections->apply(row.c);
        // Coming in is not the mirror of going out here: the sidebar counts as shown from the
        // first moment, in both modes, and then widens.
        EXPECT_TRUE(row.sections->sidebarShown());
        if (!reduce)
            EXPECT_TRUE(QTest::qWaitFor([&] { return row.sidebar() > 0 && row.sidebar() < open; }, AppSections::kPaneMotionMilliseconds))
                << "widening on its way in";
        QTest::qWait(AppSections::kPaneMotionMilliseconds + 150);
        // The width has to match the one measured before hiding. The in-between widths of the
        // slide must not have been remembered as the sidebar's own.
        EXPECT_EQ(row.sidebar(), open);

        // The inspector the same way, ending at its width.
        row.c.inspectorPresented = true;
        row.sections->apply(row.c);
        EXPECT_EQ(row.sections->presentationAnimations(), reduce ? 0 : 1);
        QTest::qWait(AppSections::kPaneMotionMilliseconds + 150);
        EXPECT_TRUE(row.sections->inspectorShown());
        // The inspector was never shown in this row before, so there is no earlier width to match.
        // Its minimum of 300 is the bound to check.
        EXPECT_GE(row.sections->splitter()->sizes().at(2), 300);
        EXPECT_EQ(row.sections->presentationAnimations(), 0);
    });
}

// Focus mode hides the sidebar and the content together and leaves the inspector the row; on
// leaving it both come back at the widths they had.
TEST(AppSections, HidingTheSidebarAndContentTogetherGivesTheirWidthsBack)
{
    ostrel::test::AppearanceRestore restore;
    ostrel::test::forEachMotion([](bool reduce) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        PaneRow row;
        // The notes page's row: a content-list sidebar and a list holding its width over the detail's.
        row.c.sidebar->minimumWidth = 160;
        row.c.sidebar->maximumWidth = QWIDGETSIZE_MAX;
        row.c.sidebar->preferredWidth = 220;
        // Together with the content's holding priority of 300 this makes the inspector the pane
        // that takes up spare width, so both hidden panes have to win their room back from it.
        row.c.sidebarIsContentList = true;
        row.c.minimumContentWidth = 200;
        row.c.preferredContentWidth = 240;
        row.c.contentHoldingPriority = 300;
        row.c.preservesContentWidth = true;
        row.c.inspectorMinimumWidth = 360;
        row.c.inspectorCanCollapse = false;
        row.apply();
        row.show();
        // Away from the preferred widths of 220 and 240. If the panes came back at their first
        // widths and not at the ones they had, the comparison at the end would show it.
        row.setWidths(250, 310);
        const QList<int> before = row.sections->splitter()->sizes();

        // Both flags are changed before the one apply(), so the two panes leave in the same pass.
        // They return the same way, and neither may take the width the other one gave up.
        row.c.sidebar->presented = false;
        row.c.contentPresented = false;
        row.apply();
        QTest::qWait(AppSections::kPaneMotionMilliseconds + 150);
        ASSERT_FALSE(row.sections->sidebarShown());

        row.c.sidebar->presented = true;
        row.c.contentPresented = true;
        row.apply();
        QTest::qWait(AppSections::kPaneMotionMilliseconds + 150);
        settle();
        // All three sizes are compared exactly. The window keeps its width throughout, so any
        // point lost or gained by one pane would also show up in another.
        EXPECT_EQ(row.sections->splitter()->sizes(), before);
    });
}

// Hidden windows change their panes at once: nothing is there to see a slide.
TEST(AppSections, PanesOfAHiddenWindowChangeAtOnce)
{
    ostrel::test::AppearanceRestore restore;
    Appearance moving = Appearance::light();
    // Motion is explicitly allowed, which leaves the hidden window as the only reason for the
    // panes to change without a slide. The row's show() is not called anywhere in this test.
    moving.reduceMotion = false;
    AppearanceMonitor::shared().setOverride(moving);
    PaneRow row;
    row.apply();
    row.c.sidebar->presented = false;
    row.c.inspectorPresented = false;
    row.sections->apply(row.c);
    EXPECT_EQ(row.sections->presentationAnimations(), 0);
    EXPECT_FALSE(row.sections->sidebarShown());
    EXPECT_FALSE(row.sections->inspectorShown());
}

} // namespace
} // namespace ostrel::app::test

#include "Ostrel/App/WindowToolbarScrim.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace ostrel::app::test {
namespace {

// Checks where the strip lies, what dismisses the overlay, and when the close button shows. The
// scrim follows the window's size by itself while it is presented.
TEST(WindowToolbarScrim, CoversTheStripAboveTheContentWhileAnOverlayShows)
{
    QMainWindow window;
    // The strip is the part of the window above its central widget. The toolbar with an action
    // gives that part some height; without one the check on strip().height() could not hold.
    window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Back"));
    window.setCentralWidget(new QWidget);
    window.resize(900, 600);
    window.show();
    settle();
    // Made after the window and on the stack, so it is destroyed first. A child deleted before its
    // parent takes itself off the parent's list, and the window won't try to delete it again.
    WindowToolbarScrim scrim(&window);
    EXPECT_FALSE(scrim.covering());
    int dismissed = 0;
    scrim.setPresented(true, QColor(0, 0, 0, 158), [&] { ++dismissed; });
    EXPECT_TRUE(scrim.covering());
    EXPECT_GT(scrim.strip().height(), 0);
    EXPECT_EQ(scrim.strip().width(), 900);
    EXPECT_EQ(scrim.geometry(), scrim.strip());
    EXPECT_TRUE(scrim.closeButton()->isVisible());
    // The button's left edge stands 46 from the trailing edge: in a window 900 wide that is x =
    // 854.
    EXPECT_EQ(scrim.closeButton()->x(), 900 - 46);
    EXPECT_FALSE(scrim.closeButton()->icon().isNull()) << "the close button carries the xmark";
    EXPECT_TRUE(scrim.closeButton()->text().isEmpty());
    // The click lands at x = 10, far from the button at 854, so the strip itself has to dismiss
    // the overlay and not just its button.
    QTest::mouseClick(&scrim, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(dismissed, 1);
    // Presented again with no callback: there is nothing for a close button to do, so it goes,
    // while the strip goes on covering the toolbar.
    scrim.setPresented(true);
    EXPECT_FALSE(scrim.closeButton()->isVisible());
    // Done while the overlay is up. The strip has to follow the window to 1000 without another
    // call of setPresented().
    window.resize(1000, 600);
    settle();
    EXPECT_EQ(scrim.geometry().width(), 1000);
    scrim.setPresented(false);
    EXPECT_FALSE(scrim.covering());
}

// The strip's close button is a control of its own: Tab reaches it, it shows its ring, and Return
// or Space closes the overlay.
TEST(WindowToolbarScrim, TheCloseButtonTakesTheKeyboard)
{
    AppFocusAppearance::install();
    QMainWindow window;
    window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Back"));
    window.setCentralWidget(new QLineEdit);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The keyboard focus belongs to the active window, and the check on hasFocus() below depends
    // on it.
    window.activateWindow();
    settle();
    WindowToolbarScrim scrim(&window);
    int dismissed = 0;
    scrim.setPresented(true, QColor(0, 0, 0, 158), [&] { ++dismissed; });
    QToolButton *close = scrim.closeButton();
    ASSERT_TRUE(close->isVisible());
    EXPECT_TRUE(close->focusPolicy() & Qt::TabFocus);
    // A picture of the button without focus. The ring is checked by comparing pixels before and
    // after, so nothing else about the button may change between the two grabs.
    const QImage plain = close->grab().toImage();
    close->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(close->hasFocus());
    EXPECT_NE(close->grab().toImage(), plain) << "no focus ring";
    // Both keys reach the button because the callback merely counts and leaves the overlay up;
    // taking it down is the business of whoever presented it. The total of 2 also means that one
    // key press dismisses once and not twice.
    QTest::keyClick(close, Qt::Key_Return);
    QTest::keyClick(close, Qt::Key_Space);
    EXPECT_EQ(dismissed, 2);
}

} // namespace
} // namespace ostrel::app::test

namespace ostrel::app::test {
namespace {

// Takes cards through their whole life: added, replaced under the same key, timed out, undone and
// closed. The host is hidden whenever the store is empty, so its visibility is checked along with
// the cards.
TEST(ActionFeedbackHost, ShowsTheStoreCardsAndRunsTheirUndo)
{
    QWidget window;
    window.resize(800, 600);
    auto *page = new QWidget(&window);
    ActionFeedbackStore store;
    // Entries carry the owner they were made for, and the helper below uses the same "page". A
    // store whose owner differs from an entry's does not take that entry, as the account test
    // further down shows.
    store.owner = [] { return std::optional<QString>(QStringLiteral("page")); };
    auto *host = new ActionFeedbackHost(&window, store);
    window.show();
    EXPECT_EQ(ActionFeedbackHost::storeFor(page), &store);
    QWidget elsewhere;
    // The store is found through the window a widget belongs to. One outside has no host to find,
    // and callers get a null pointer that they have to check.
    EXPECT_EQ(ActionFeedbackHost::storeFor(&elsewhere), nullptr);
    EXPECT_FALSE(host->isVisible());   // nothing to show: no room taken, no clicks caught

    // Cards are looked up among the host's direct children each time and the list is not kept,
    // because adding, replacing or dropping an entry changes it.
    const auto cards = [&] { return host->findChildren<NotificationCard *>(QString(), Qt::FindDirectChildrenOnly); };
    const auto shown = [&] {
        QStringList headlines;
        for (NotificationCard *card : cards())
            if (card->isVisibleTo(host))
                headlines.append(card->content().headline);
        return headlines;
    };
    const auto entry = [](const char *headline, std::function<QCoro::Task<>()> undo) {
        NotificationCardContent content;
        content.headline = QString::fromLatin1(headline);
        content.primaryLabel = QStringLiteral("Undo");
        return ActionFeedbackStore::Entry{QUuid::createUuid(), QStringLiteral("page"), content, true, std::move(undo)};
    };
    // Counts finished undo actions. The coroutine below has no waiting point and a QCoro task
    // starts running when it is called, so the count is already up when the click returns.
    int undone = 0;
    const auto undo = [&]() -> QCoro::Task<> {
        ++undone;
        co_return;
    };
    store.add(entry("Archived.", undo), QStringLiteral("note:1"));
    store.add(entry("Moved.", undo), QStringLiteral("note:1"));   // the same key replaces the card
    // No key, so it can't replace or be replaced through one, and a life of 60 ms. The two cards
    // above it have no time given and must still be there when this one has gone.
    store.add(entry("Saved.", nullptr), std::nullopt, std::chrono::milliseconds(60));
    EXPECT_TRUE(host->isVisible());
    // Three entries were added but two cards show: "Moved." took the place of "Archived." under
    // the key note:1. The order is that of adding, which the index at(1) below relies on.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Moved."), QStringLiteral("Saved.")}));
    // The window's bottom trailing corner.
    EXPECT_EQ(host->geometry().bottom(), window.height() - ActionFeedbackHost::kEdgeInset - 1);
    // QRect::right() and bottom() are the last point inside, hence the extra 1: in a window 800
    // wide with an inset of N, the host ends at 799 - N.
    EXPECT_EQ(host->geometry().right(), window.width() - ActionFeedbackHost::kTrailingInset - 1);

    // A card without an undo does nothing when pressed; the timed card leaves by itself.
    cards().at(1)->activated(QStringLiteral("Undo"));
    EXPECT_EQ(undone, 0);
    // Checks every 20 ms and stops as soon as one card is left, giving the 60 ms card up to about
    // 2 seconds before the check below decides.
    for (int waited = 0; shown().size() > 1 && waited < 2000; waited += 20)
        QTest::qWait(20);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Moved.")});

    auto *primary = cards().at(0)->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(primary, nullptr);
    // Running the undo also uses the card up: the entry leaves the store and, being the last one,
    // takes the host with it.
    primary->click();
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(host->isVisible());

    // Closing a card drops it without its undo.
    store.add(entry("Deleted.", undo));
    // Finds the button on the newly added card, now the host's first. Closing has to empty the
    // store just as the undo did, but the count stays at 1.
    auto *close = cards().at(0)->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(undone, 1);
}

TEST(ActionFeedbackHost, CardKeepsClearOfThePageButtonsAtTheBottom)
{
    // Where the page's buttons stand decides the place: the bottom, else the top, else just above
    // the buttons at the bottom (a question dock's bar under a header of buttons), else the bottom.
    // The buttons of a grid the page lets cards cover (a calendar's blocks) do not count; a card
    // being typed in inside that grid does.
    enum class At { bottom, top, aboveBottomButtons };
    // Button positions are the y of their top edge in a window 600 high. Grid and form positions
    // are empty by default, so the first cases have plain page buttons alone.
    struct Case {
        const char *name;
        std::vector<int> buttonYs;
        At at;
        std::vector<int> gridYs = {};
        std::vector<int> formInGridYs = {};
    };
    const std::vector<Case> cases{
        {"no buttons", {}, At::bottom},
        {"a link at the bottom", {560}, At::top},
        {"a button at the top only", {20}, At::bottom},
        {"buttons at both edges", {20, 560}, At::aboveBottomButtons},
        {"two rows at the bottom under a header", {20, 520, 560}, At::aboveBottomButtons},
        {"buttons all the way up", {20, 80, 140, 200, 260, 320, 380, 440, 500, 560}, At::bottom},
        {"a grid of blocks at the bottom", {}, At::bottom, {380, 440, 500, 560}},
        {"a grid above a bar at the bottom", {560}, At::top, {20, 140, 260, 380, 500}},
        {"a card being typed in at the grid's foot", {}, At::top, {20, 140, 260, 380}, {560}},
    };
    // Buttons are 200 by 30 at x = 300. One at y = 560 reaches down to 589 and stands where a
    // bottom card would go, so the card moves to the top; adding one at y = 20 blocks that too,
    // and the card goes between them. Buttons 60 apart leave gaps of 30, too little for a card, so
    // it falls back to the bottom.
    for (const Case &c : cases) {
        QWidget window;
        window.resize(800, 600);
        for (int y : c.buttonYs) {
            auto *button = new QPushButton(QStringLiteral("Back to sign in"), &window);
            button->setGeometry(300, y, 200, 30);
        }
        auto *grid = new QWidget(&window);
        grid->setGeometry(0, 0, 800, 600);
        // Marks the grid and what is inside it as something cards may cover. That is why blocks at
        // 380 to 560 leave the card at the bottom, where a page button at 560 alone would have
        // sent it to the top.
        ActionFeedbackHost::letCardsCover(grid);
        for (int y : c.gridYs) {
            auto *block = new QPushButton(QStringLiteral("Standup"), grid);
            block->setGeometry(300, y, 200, 30);
        }
        auto *form = new QWidget(grid);
        form->setGeometry(0, 0, 800, 600);
        // Passing false takes a part back out of the covered area, although it lies inside the
        // grid. The form fills the whole window, yet without buttons in it nothing is blocked, so
        // it is the buttons that count and not the form's own rectangle.
        ActionFeedbackHost::letCardsCover(form, false);
        for (int y : c.formInGridYs) {
            auto *add = new QPushButton(QStringLiteral("Add"), form);
            add->setGeometry(300, y, 200, 30);
        }
        ActionFeedbackStore store;
        store.owner = [] { return std::optional<QString>(QStringLiteral("page")); };
        auto *host = new ActionFeedbackHost(&window, store);
        // Shown before the card is added, so the buttons are visible and in place when the host
        // looks for a free spot.
        window.show();
        NotificationCardContent content;
        content.headline = QStringLiteral("Couldn't sync.");
        store.add(ActionFeedbackStore::Entry{QUuid::createUuid(), QStringLiteral("page"), content, true, nullptr});
        // Read right after add() with no turn of the event loop, so adding an entry has to place
        // the host before it returns.
        const QRect at = host->geometry();
        switch (c.at) {
        case At::bottom: EXPECT_EQ(at.bottom(), window.height() - ActionFeedbackHost::kEdgeInset - 1) << c.name; break;
        case At::top: EXPECT_EQ(at.top(), ActionFeedbackHost::kEdgeInset) << c.name; break;
        case At::aboveBottomButtons:
            // This place has no fixed position, as it depends on the card's height and on the
            // buttons. The checks bound it instead: below the top place, above the bottom one, and
            // over no button.
            EXPECT_GT(at.top(), ActionFeedbackHost::kEdgeInset) << c.name;
            EXPECT_LT(at.bottom(), window.height() - ActionFeedbackHost::kEdgeInset - 1) << c.name;
            // The card's own buttons are left out, since they lie inside the host and would count
            // as covered. Positions are mapped to the window because a button may sit in a parent
            // of its own, while the host's rectangle is in window coordinates.
            for (QPushButton *button : window.findChildren<QPushButton *>())
                if (!host->isAncestorOf(button))
                    EXPECT_FALSE(QRect(button->mapTo(&window, QPoint(0, 0)), button->size()).intersects(at))
                        << c.name << " covers the button at " << button->y();
            break;
        }
        EXPECT_EQ(at.right(), window.width() - ActionFeedbackHost::kTrailingInset - 1) << c.name;
    }
}

// An owner is the account together with the sync queue's generation, such as "acct-1:4". A card is
// taken, kept and undone only while its owner is the current one, so a late result can't act on
// another account or on a queue that was reset.
TEST(MainWindow, ResultCardsBelongToTheSignedInAccountAndTheQueueGeneration)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    // The owner callback reads this and the generation by reference on every call. Assigning to
    // them below changes the current owner at once, but the window hears of it only through
    // followFeedbackOwner().
    std::optional<QString> scope = QStringLiteral("acct-1");
    std::int64_t generation = 4;
    MainWindow::Commands commands;
    commands.feedbackOwner = [&] { return actionFeedbackOwner(scope, generation); };
    MainWindow window(state, requests, delegate, std::move(commands));
    auto *page = new QWidget(window.centralWidget());
    window.show();

    ActionFeedbackStore *store = ActionFeedbackHost::storeFor(page);
    ASSERT_EQ(store, &window.feedback());
    ASSERT_EQ(store->owner(), std::optional<QString>(QStringLiteral("acct-1:4")));
    auto *host = window.findChild<ActionFeedbackHost *>();
    ASSERT_NE(host, nullptr);

    // A page captures the owner when its action starts and posts the result with it.
    int undone = 0;
    // Posts as a page would, with an owner handed in and not looked up, so the test can post under
    // an owner that is no longer current.
    const auto post = [&](const QString &owner) {
        NotificationCardContent content;
        content.headline = QStringLiteral("Archived.");
        content.primaryLabel = QStringLiteral("Undo");
        store->add({QUuid::createUuid(), owner, content, true, [&]() -> QCoro::Task<> {
                        ++undone;
                        co_return;
                    }});
    };
    // A copy of "acct-1:4", taken while it is current. It stays the same when the generation moves
    // on and so stands for work that was started earlier.
    const QString started = *store->owner();
    post(started);
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_TRUE(host->isVisible());
    auto *undo = host->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(store->entries().empty());

    // A reset of the sync queue empties the cards; a result of work started before it is dropped,
    // and so is the undo of a card that outlived its owner.
    post(started);
    generation = 5;
    // Makes the window compare the owner again after the change from "acct-1:4" to "acct-1:5". The
    // card posted just before belongs to the former and has to go, together with the visible host.
    window.followFeedbackOwner();
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(host->isVisible());
    post(started);
    EXPECT_TRUE(store->entries().empty());
    post(*store->owner());
    ASSERT_EQ(store->entries().size(), 1u);
    // The account changes without followFeedbackOwner(), so the card of "acct-1:5" is still in the
    // store when its action is run. runAction() must therefore check the owner itself, and the
    // count stays at 1.
    scope = QStringLiteral("acct-2");
    store->runAction(store->entries().front().id);
    EXPECT_EQ(undone, 1);

    // Signed out: nothing is shown, whatever the page captured.
    scope.reset();
    window.followFeedbackOwner();
    EXPECT_TRUE(store->entries().empty());
    post(QStringLiteral("acct-2:5"));
    // Signed out there is no owner at all. An entry with an empty owner must not pass as a match
    // for that, and neither may "acct-2:5", the last owner there was.
    post(QString());
    EXPECT_TRUE(store->entries().empty());
}

// Signed out the window shows the sign-in screen alone: no toolbar with its search. The line
// under the content shows only when it has something to say.
TEST(MainWindow, TheToolbarAndStatusLineFollowTheSignIn)
{
    // The window reads both callbacks when refresh() is called, so each step changes the variables
    // first and refreshes afterwards.
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    bool signedIn = false;
    QString status;
    MainWindow::Commands commands;
    commands.signedIn = [&] { return signedIn; };
    commands.statusText = [&] { return status; };
    MainWindow window(state, requests, delegate, std::move(commands));
    auto *search = new QLineEdit;
    window.setSearch(search);
    window.show();
    auto *toolbar = window.findChild<QToolBar *>();
    auto *line = window.findChild<QLabel *>(QStringLiteral("ostrel.window.status"));
    ASSERT_TRUE(toolbar && line);

    window.refresh();
    // The window is already showing at this point, so isVisible() speaks for the toolbar and its
    // search field themselves and not for a hidden parent.
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(search->isVisible());
    EXPECT_FALSE(line->isVisible());

    signedIn = true;
    window.refresh();
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(search->isVisible());
    EXPECT_FALSE(line->isVisible());

    status = QStringLiteral("Can't reach the server. Check your connection and try again.");
    window.refresh();
    EXPECT_TRUE(line->isVisible());
    // Both conditions end before one refresh(), and the toolbar and the status line each have to
    // follow their own.
    status.clear();
    signedIn = false;
    window.refresh();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(line->isVisible());
}

// The search field's width follows the window's width as the toolbar's Part computes it, not
// the width the window had when the field was put in (a window 1180 wide kept a field of 320).
TEST(MainWindow, TheSearchWidthFollowsTheWindowsWidth)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    MainWindow window(state, requests, delegate, std::move(commands));
    auto *search = new QLineEdit;
    window.setSearch(search);
    window.show();
    // The numbers fit the window's width less 512, kept between 320 and 520: 1180 would give 668
    // and is cut to 520, 900 gives 388, 800 would give 288 and is raised to 320, 1000 gives 488.
    // The widths go down and up again, so a field that could only shrink would fail at the last
    // one.
    const struct {
        int width;
        int search;
    } cases[] = {{1180, 520}, {900, 388}, {800, 320}, {1000, 488}};
    for (const auto &c : cases) {
        window.resize(c.width, 600);
        QApplication::processEvents();
        // Stops if the window did not take the width asked for, for instance because its minimum
        // is larger. The search width would then be judged against the wrong number.
        ASSERT_EQ(window.width(), c.width);
        EXPECT_EQ(search->width(), c.search) << c.width;
    }
}

// The desktop's menu order and keys, and a window that fits the screen it opens on (the
// offscreen screen is smaller than the default size).
TEST(MainWindow, MenusInTheDesktopsOrderAndAWindowThatFitsTheScreen)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    MainWindow window(state, requests, delegate, std::move(commands));
    ShellMenuState menuState;
    menuState.setSignedIn(true);
    menuState.setApps({{"meetings", "Meetings"}, {"notes", "Notes"}});
    menuState.setCurrentApp(QStringLiteral("notes"));
    ShellMenuCommands::install(*window.menuBar(), menuState, {});
    // Entries of the menu bar without a menu of their own are passed over. The ampersands belong
    // to the texts, as they mark the letter used with Alt.
    QStringList titles;
    for (QAction *a : window.menuBar()->actions())
        if (a->menu())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"), QStringLiteral("&Help")}));
    // Actions are found by object name. A missing one gives an empty key sequence, which equals
    // none of the expected keys, so the check fails without following a null pointer.
    const auto shortcut = [&](const char *name) {
        auto *action = window.findChild<QAction *>(QString::fromLatin1(name));
        return action ? action->shortcut() : QKeySequence();
    };
    EXPECT_EQ(shortcut("ostrel.menu.sidebar"), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(shortcut("ostrel.menu.back"), QKeySequence(Qt::ALT | Qt::Key_Left));
    EXPECT_EQ(shortcut("ostrel.menu.forward"), QKeySequence(Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(shortcut("ostrel.menu.quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(shortcut("ostrel.menu.help"), QKeySequence(Qt::Key_F1));

    const QSize available = window.screen()->availableGeometry().size();
    // The comparisons below mean something only when the default size does not fit. On a larger
    // screen they would pass without the window having been made smaller.
    ASSERT_LT(available.width(), MainWindow::kDefaultWidth) << "the test wants a screen smaller than the default size";
    EXPECT_LE(window.width(), available.width());
    EXPECT_LE(window.height(), available.height());
    // The minimum has to come down along with the size; otherwise Qt would enlarge the window to
    // it again.
    EXPECT_LE(window.minimumWidth(), window.width());
    // A size that fits is left alone. One that doesn't is cut to the screen less 32 each way: 640
    // - 32 = 608 and 480 - 32 = 448.
    EXPECT_EQ(MainWindow::openingSize({1180, 988}, {1920, 1080}), QSize(1180, 988));
    EXPECT_EQ(MainWindow::openingSize({1180, 988}, {640, 480}), QSize(608, 448));
}

// A menu open over the window holds the keyboard; the View menu's section keys still switch, and
// other keys stay the menu's.
TEST(MainWindow, SectionKeysWorkOverAnOpenMenu)
{
    // While a menu is open, key presses go to the popup, so the shortcuts of the window's menu bar
    // need help to work. The test sends its keys to the menu itself, as the desktop would.
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    MainWindow window(state, requests, delegate, std::move(commands));
    ShellMenuState menuState;
    menuState.setSignedIn(true);
    menuState.setApps({{"meetings", "Meetings"}, {"notes", "Notes"}});
    menuState.setCurrentApp(QStringLiteral("meetings"));
    // The commands are given a notification center of their own, so what arrives in the list below
    // can only come from this test's menu bar.
    NotificationCenter center;
    ShellMenuCommands::install(*window.menuBar(), menuState, {nullptr, nullptr, &center});
    QStringList sent;
    center.addObserver(QString::fromLatin1(kShellCommandNotification), [&](const Notification &n) {
        sent << n.userInfo.value(QStringLiteral("command")).value<ShellCommand>().section;
    });
    auto *button = new QPushButton(QStringLiteral("Retitle"), window.centralWidget());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QMenu menu(button);
    menu.addAction(QStringLiteral("Shorter"));
    menu.addAction(QStringLiteral("Clearer"));
    // popup() returns at once, where exec() would wait for the menu to close and the test could
    // not go on to send keys.
    menu.popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_TRUE(menu.isVisible()) << "an arrow key is the menu's";
    // The keys follow the order of the apps given above, so Ctrl+2 is the second one, "notes". The
    // current app is "meetings", which makes it a real switch.
    QTest::keyClick(&menu, Qt::Key_2, Qt::ControlModifier);
    EXPECT_FALSE(menu.isVisible());
    // The menu must be closed when the key press returns, but the command may come a little later,
    // so it is waited for up to a second. Comparing the whole list then shows that it was sent
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 1000));
    EXPECT_EQ(sent, QStringList{QStringLiteral("notes")});
}

// One About panel for the process: a card on the text background whose version line can be copied.
TEST(AboutWindow, OnePanelOnTheTextBackgroundWithASelectableVersion)
{
    // The panel is held by the class and not by the caller: show() makes or raises it and panel()
    // hands it out, which is why the tests compare pointers to tell one panel from two.
    app::AboutWindow::show();
    QWidget *panel = app::AboutWindow::panel();
    ASSERT_TRUE(panel);
    app::AboutWindow::show();
    EXPECT_EQ(app::AboutWindow::panel(), panel) << "a second show brings the same panel forward";
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("About Ostrel"));
    EXPECT_TRUE(panel->autoFillBackground());
    // Compared with the system colour for the panel's own appearance, so the check holds in light
    // and dark alike.
    EXPECT_EQ(panel->palette().color(QPalette::Window), SystemColors::color(SystemColor::textBackground, Environment::appearance(panel)));
    auto *version = panel->findChild<QLabel *>(QStringLiteral("ostrel.about.version"));
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Closing may only hide the panel. If it were deleted on close, the pointer kept here would
    // dangle and the next show() would make another one.
    panel->close();
    app::AboutWindow::show();
    EXPECT_EQ(app::AboutWindow::panel(), panel) << "closing keeps the panel for the next show";
    // The panel lives as long as the process, so it is closed here to keep it from standing open
    // during later tests that go through the top-level windows.
    panel->close();
}

TEST(MeetingChooser, OffersEachMeetingAndAnswersTheChosenOne)
{
    UpcomingEvent review;
    review.uid = QStringLiteral("review");
    review.title = QStringLiteral("Review");
    review.startsAt = Date::now();
    // A copy of the first meeting, with the same start, that differs in its names and in having a
    // local event id. That id is what gives its entry the ending checked below.
    UpcomingEvent standup = review;
    standup.uid = QStringLiteral("standup");
    standup.title = QStringLiteral("Standup");
    standup.localEventID = QStringLiteral("EK-1");
    const std::vector<UpcomingEvent> meetings{review, standup};
    const QStringList items = MeetingChooser::items(meetings);
    // Two meetings give three entries, since the first stands for no meeting. Entry i is therefore
    // meetings[i - 1] for i above 0: entry 2 is the standup and entry 0 has no event.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], Strings::CaptureSelection::withoutACalendarMeeting());
    EXPECT_TRUE(items[1].startsWith(QStringLiteral("Review \u00B7 ")));
    EXPECT_FALSE(items[1].endsWith(Strings::CaptureSelection::fromThisMac()));
    EXPECT_TRUE(items[2].endsWith(QStringLiteral(" \u00B7 ") + Strings::CaptureSelection::fromThisMac()));

    // Answers the house sheet the way a user would: pick an entry, then a button or a key.
    // "Take notes" is the drawn default and takes Return; Cancel and Escape cancel.
    enum class Answer { take, returnKey, cancel, escape };
    QStringList seen;
    const auto answer = [&](int index, Answer how) {
        // choose() doesn't return until the sheet is answered, so the answer is queued beforehand
        // and runs from the event loop that choose() spins. It has to find the sheet already
        // visible, as it looks just once.
        QTimer::singleShot(0, [index, how, &seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                EXPECT_EQ(qobject_cast<QMessageBox *>(w), nullptr) << "a stock message box opened";
                auto *box = qobject_cast<AppDialogPresentation *>(w);
                if (!box || !box->isVisible() || box->objectName() != QStringLiteral("ostrel.meeting-chooser"))
                    continue;
                // Collects what a user could read: the window's title, the labels on show, then
                // the buttons, with a star after the one drawn as the default. The star lets a
                // single list check both the texts and the default.
                QStringList texts{box->windowTitle()};
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (label->isVisibleTo(box) && !label->text().isEmpty())
                        texts << label->text();
                for (DialogActionButton *b : box->findChildren<DialogActionButton *>())
                    texts << b->text() + (b->primary() ? QStringLiteral("*") : QString());
                seen = texts;
                // Drawn as an alert: "Take notes", the first of two, alone under white on the accent.
                const std::vector<DialogActionButton *> buttons = box->buttons();
                // Deliberately not a fatal check: leaving the lambda here would leave the sheet
                // unanswered and choose() waiting. The test on the size below guards front() and
                // back() instead.
                EXPECT_EQ(buttons.size(), 2u);
                if (buttons.size() == 2) {
                    EXPECT_EQ(buttons.front()->currentSpec().foreground, QColor(Qt::white));
                    EXPECT_EQ(buttons.back()->currentSpec().fill,
                              SystemColors::color(SystemColor::control, AppearanceMonitor::shared().current()));
                }
                // Picking the entry comes before the button or key, since those close the sheet
                // and the choice is read from the list.
                box->findChild<QComboBox *>(QStringLiteral("ostrel.meeting-chooser.list"))->setCurrentIndex(index);
                switch (how) {
                case Answer::take:
                    box->findChild<DialogActionButton *>(QStringLiteral("ostrel.meeting-chooser.take"))->click();
                    break;
                case Answer::returnKey:
                    QTest::keyClick(box, Qt::Key_Return);
                    break;
                case Answer::cancel:
                    box->cancelButton()->click();
                    break;
                case Answer::escape:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                }
            }
        });
        return MeetingChooser::choose(meetings, nullptr);
    };
    const MeetingChoice second = answer(2, Answer::take);
    EXPECT_EQ(second.kind, MeetingChoice::Kind::chosen);
    ASSERT_TRUE(second.event);
    EXPECT_EQ(second.event->uid, QStringLiteral("standup"));
    // The heading appears twice, once as the window's title and once as a label. Cancel comes
    // before "Take notes" because findChildren() goes by the order of the child widgets, while
    // buttons() above has "Take notes" first.
    const QStringList expected{Strings::CaptureSelection::chooseAMeeting(), Strings::CaptureSelection::chooseAMeeting(),
                               Strings::CaptureSelection::moreThanOneMeetingIs(), QStringLiteral("Cancel"),
                               Strings::Meeting::takeNotes() + QStringLiteral("*")};
    EXPECT_EQ(seen, expected) << seen.join(u'|').toStdString();
    const MeetingChoice byReturn = answer(1, Answer::returnKey);
    EXPECT_EQ(byReturn.kind, MeetingChoice::Kind::chosen);
    ASSERT_TRUE(byReturn.event);
    EXPECT_EQ(byReturn.event->uid, QStringLiteral("review"));
    // Taking notes with entry 0 is an answer of its own, different from cancelling: the user goes
    // ahead without a meeting.
    EXPECT_EQ(answer(0, Answer::take).kind, MeetingChoice::Kind::noMeeting);
    // A real meeting is selected in both cancelled cases, so the selection alone must not count as
    // a choice.
    EXPECT_EQ(answer(1, Answer::cancel).kind, MeetingChoice::Kind::cancelled);
    EXPECT_EQ(answer(2, Answer::escape).kind, MeetingChoice::Kind::cancelled);
}

// The program's own notices are house sheets with their texts and one "OK" (drawn as the
// default); OK and Return both close them; none is a stock message box.
TEST(AppNotices, EachNoticeIsAHouseSheetThatOkAndReturnClose)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The name is the object name by which the sheet is found among the top-level windows; title
    // and message are compared with its labels word for word.
    struct Case {
        QString name;
        QString title;
        QString message;
        std::function<void()> show;
    };
    const Case cases[] = {
        {QStringLiteral("ostrel.quit.saveFailed"), QStringLiteral("Ostrel Stayed Open"),
         QStringLiteral("Your latest changes couldn't be saved to disk, so Ostrel didn't quit. Check that your disk has free space, "
                        "then quit again."),
         [&window] { app::AppNotices::quitStoppedBySaveFailure(&window); }},
        {QStringLiteral("ostrel.update.stopped"), QStringLiteral("Update Stopped"), QStringLiteral("The download was interrupted."),
         [&window] { app::AppNotices::updateStopped(QStringLiteral("The download was interrupted."), &window); }},
        {QStringLiteral("ostrel.instance.folderNotOwned"), QStringLiteral("Ostrel"), Strings::App::anotherUserOwnsTheInstanceFolder(),
         [&window] { app::AppNotices::instanceFolderNotOwned(&window); }},
    };
    // Every notice is opened twice, first closed with the OK button and then with Return, because
    // one way working says nothing about the other.
    for (const Case &c : cases)
        for (const bool byReturn : {false, true}) {
            QStringList seen;
            // A QPointer turns null when the sheet is deleted. Waiting for that at the end shows
            // that the sheet is gone and not merely hidden.
            QPointer<AppDialogPresentation> sheet;
            const auto answer = [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    EXPECT_EQ(qobject_cast<QMessageBox *>(w), nullptr) << "a stock message box opened";
                    auto *box = qobject_cast<AppDialogPresentation *>(w);
                    if (!box || !box->isVisible() || box->objectName() != c.name)
                        continue;
                    sheet = box;
                    for (QLabel *label : box->findChildren<QLabel *>())
                        if (label->isVisibleTo(box) && !label->text().isEmpty())
                            seen << label->text();
                    for (DialogActionButton *b : box->findChildren<DialogActionButton *>())
                        seen << b->text() + (b->primary() ? QStringLiteral("*") : QString());
                    if (byReturn)
                        QTest::keyClick(box, Qt::Key_Return);
                    else
                        box->findChild<DialogActionButton *>(QStringLiteral("ostrel.alert.ok"))->click();
                }
            };
            // Queued before the notice opens, so it works whether show() waits for the answer or
            // returns at once. The lambda refers to variables of this round, which is why the
            // round waits for the texts before it ends.
            QTimer::singleShot(0, answer);
            c.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); })) << c.name.toStdString();
            // Exactly three texts: title, message and one button, whose star marks it as the
            // default. An additional label or a second button would make the lists differ.
            EXPECT_EQ(seen, (QStringList{c.title, c.message, QStringLiteral("OK*")})) << seen.join(u'|').toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet; })) << c.name.toStdString() << " stays after " << (byReturn ? "Return" : "OK");
        }
}

TEST(PaneSplitter, DividerRules)
{
    using PaneDividers::Pane;
    // A pane here is whether it is open, its minimum and its maximum width. It can be resized when
    // the two widths differ; the fixed one below has 380 for both.
    const Pane flexible{true, 100, QWIDGETSIZE_MAX};
    const Pane fixed{true, 380, 380};
    const Pane collapsed{false, 100, QWIDGETSIZE_MAX};
    struct Case {
        std::vector<Pane> panes;
        int divider;
        bool resizable;
    };
    // Divider i lies between panes i and i + 1, and both have to be open and resizable for it to
    // move. Numbers with no pane on one side, such as -1 or the last pane's own, must give false
    // and not read past the list.
    const Case cases[] = {
        {{flexible, flexible, fixed}, 0, true},
        {{flexible, flexible, fixed}, 1, false},   // the fixed inspector
        {{collapsed, flexible, flexible}, 0, false},
        {{flexible, flexible}, 1, false},           // no pane after it
        {{flexible, flexible}, -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaneDividers::isResizable(c.panes, c.divider), c.resizable) << c.divider;

    const QRect bounds(0, 0, 12, 500);
    // The inset cuts the top off and keeps the bottom where it was: 500 - 52 leaves a height of
    // 448. Zero and negative insets cut nothing, and one larger than the height leaves an empty
    // rectangle, not one of negative height.
    EXPECT_EQ(PaneDividers::clippedBelowTopInset(QRect(0, 0, 12, 500), bounds, 52), QRect(0, 52, 12, 448));
    EXPECT_EQ(PaneDividers::clippedBelowTopInset(QRect(0, 0, 12, 500), bounds, 0), QRect(0, 0, 12, 500));
    EXPECT_EQ(PaneDividers::clippedBelowTopInset(QRect(0, 0, 12, 500), bounds, -4), QRect(0, 0, 12, 500));
    EXPECT_TRUE(PaneDividers::clippedBelowTopInset(QRect(0, 0, 12, 500), bounds, 800).isEmpty());
}

// The same rules as above on a live splitter: each handle works out from its two neighbours
// whether it may move, and the top inset becomes a mask on the handle.
TEST(PaneSplitter, FixedPanesKeepTheirDividerAndTheTopStripIsFree)
{
    PaneSplitter splitter;
    auto *sidebar = new QWidget;
    auto *content = new QWidget;
    auto *inspector = new QWidget;
    sidebar->setMinimumWidth(100);
    // A fixed width makes minimum and maximum equal, which is what tells the second divider that
    // it can't be moved.
    inspector->setFixedWidth(200);
    splitter.addWidget(sidebar);
    splitter.addWidget(content);
    splitter.addWidget(inspector);
    splitter.resize(900, 400);
    splitter.show();
    QCoreApplication::processEvents();
    // QSplitter keeps a hidden handle at index 0, so handle(1) is the divider between the first
    // two panes and handle(2) the one before the inspector.
    auto *first = qobject_cast<PaneSplitterHandle *>(splitter.handle(1));
    auto *second = qobject_cast<PaneSplitterHandle *>(splitter.handle(2));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width(), PaneSplitter::kGrabBand);
    EXPECT_TRUE(first->resizable());
    EXPECT_FALSE(second->resizable());
    EXPECT_EQ(second->cursor().shape(), Qt::ArrowCursor);

    // Dragging the fixed inspector's divider changes nothing; the sidebar's divider moves.
    const QList<int> before = splitter.sizes();
    // Positions are in the handle's own coordinates. Going from x = 6 to -60 pulls 66 to the left,
    // which would widen the inspector if its divider could move.
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(6, 200));
    QTest::mouseMove(second, QPoint(-60, 200));
    QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(-60, 200));
    EXPECT_EQ(splitter.sizes(), before);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(6, 200));
    QTest::mouseMove(first, QPoint(66, 200));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(66, 200));
    EXPECT_GT(splitter.sizes().value(0), before.value(0));

    splitter.setDividerTopInset(52);
    // Qt passes the mouse through the masked-out part of a widget, so the top 52 points are free
    // for whatever lies behind the handle, in drawing and in clicks.
    EXPECT_EQ(first->mask().boundingRect(), QRect(0, 52, PaneSplitter::kGrabBand, first->height() - 52));
    splitter.setDividerTopInset(0);
    // An empty mask means that none is set and the whole handle is in use again. It does not mean
    // a handle with nothing left of it.
    EXPECT_TRUE(first->mask().isEmpty());
}

// The dividers are for the pointer alone: assistive tools find no grip (an unknown object to them)
// among the panes, and no stop of the keyboard.
TEST(PaneSplitter, DividersAreNotReadAsObjects)
{
    PaneSplitter splitter;
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(600, 400);
    splitter.show();
    QCoreApplication::processEvents();
    // Starts at 1 because the handle at index 0 is the one QSplitter keeps hidden. Three panes
    // leave handles 1 and 2 to check.
    for (int i = 1; i < splitter.count(); ++i) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(splitter.handle(i));
        // The object still has to exist for assistive tools; it is its role, state and empty name
        // that keep it from being announced or stopped at.
        ASSERT_TRUE(read) << i;
        EXPECT_NE(read->role(), QAccessible::Grip) << i;
        EXPECT_TRUE(read->state().invisible) << i;
        EXPECT_FALSE(read->state().focusable) << i;
        EXPECT_TRUE(read->text(QAccessible::Name).isEmpty()) << i;
    }
}

// A pane's new layout (a label's new text) changes nothing of the dividers: they are not drawn
// again, with the surface they stand on. A new top clip draws them.
TEST(PaneSplitter, APanesLayoutPassDrawsNoDividerAgain)
{
    PaneSplitter splitter;
    auto *sidebar = new QWidget;
    auto *content = new QWidget;
    splitter.addWidget(sidebar);
    splitter.addWidget(content);
    splitter.resize(600, 400);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    QWidget *handle = splitter.handle(1);
    // Watches the handle's events and counts the paints. Returning false passes the event on, so
    // the handle still draws itself as usual.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    handle->installEventFilter(&paints);
    // Run without and with a clip, since setting the same mask again on every layout pass would
    // cause a repaint that the unclipped case can't show.
    for (const int inset : {0, 52}) {
        SCOPED_TRACE(inset);
        splitter.setDividerTopInset(inset);
        QCoreApplication::processEvents();
        // Set to zero after the events of the inset itself were handled, because that change may
        // well draw the handle. Just the three layout passes below are counted.
        paints.count = 0;
        for (int i = 0; i < 3; ++i) {
            content->updateGeometry();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(paints.count, 0);
    }
    // The opposite check: without it, a count of 0 above could also mean that the filter sees no
    // paints at all.
    splitter.setDividerTopInset(20);
    QCoreApplication::processEvents();
    EXPECT_GT(paints.count, 0) << "a new clip is drawn";
}

} // namespace
} // namespace ostrel::app::test

namespace ostrel::app::test {
namespace {

// A toolbar button taken with the keyboard shows a ring and Return presses it.
TEST(TopBarIcon, TheKeyboardReachesAndPressesIt)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *icon = new TopBarIcon(TopBarButtonSpec{QStringLiteral("b"), QStringLiteral("header.back"), QStringLiteral("Back")}, &window);
    icon->move(0, 40);
    int presses = 0;
    QObject::connect(icon, &QAbstractButton::clicked, [&] { ++presses; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The focus starts on the field, so the first picture shows the icon without its ring and the
    // second differs by the focus alone.
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(icon->focusPolicy() & Qt::TabFocus);
    const QImage plain = icon->grab().toImage();
    icon->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(icon->hasFocus());
    EXPECT_NE(icon->grab().toImage(), plain) << "no focus ring";
    QTest::keyClick(icon, Qt::Key_Return);
    // Return and Space are sent one after the other, and the total of 2 shows that each presses
    // the button once.
    QTest::keyClick(icon, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST(TopBarIcon, TheHoverLookFollowsTheProgramsContrastAndMotion)
{
    auto &monitor = AppearanceMonitor::shared();
    // Never shown and without a window: look() works the values out from the hover state and the
    // current appearance, so it can be read without drawing. The enter event is enough to set the
    // hover.
    TopBarIcon icon(TopBarButtonSpec{QStringLiteral("b"), QStringLiteral("header.back"), QStringLiteral("Back")});
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(&icon, &enter);
    ASSERT_TRUE(icon.hovered());

    monitor.setOverride(Appearance::light());
    auto look = icon.look();
    EXPECT_DOUBLE_EQ(look.plateOpacity, 0.08);
    EXPECT_DOUBLE_EQ(look.shadowOpacity, 0.18);
    EXPECT_DOUBLE_EQ(look.scale, 1.03);

    // With more contrast the plate gets stronger, from 0.08 to 0.12, and the shadow goes
    // altogether.
    monitor.setOverride(Appearance::named(false, true));
    look = icon.look();
    EXPECT_DOUBLE_EQ(look.plateOpacity, 0.12);
    EXPECT_DOUBLE_EQ(look.shadowOpacity, 0);

    Appearance still = Appearance::light();
    still.reduceMotion = true;
    monitor.setOverride(still);
    // Reduced motion takes away the growth to 1.03, as scaling under the pointer is movement too.
    EXPECT_DOUBLE_EQ(icon.look().scale, 1.0);
    // The monitor is shared by the whole process and this test has no restore object, so it drops
    // the override itself. The one check that can end the test early comes before the first
    // override is set.
    monitor.setOverride(std::nullopt);
}

// The hover plate eases in and out over 0.14 seconds from what is on screen; under reduce motion
// it is there at once.
TEST(TopBarIcon, TheHoverChangeEasesOutUnlessMotionIsReduced)
{
    ostrel::test::AppearanceRestore restore;
    ostrel::test::forEachMotion([](bool reduce) {
        QWidget window;
        window.resize(120, 60);
        auto *icon = new TopBarIcon(TopBarButtonSpec{QStringLiteral("b"), QStringLiteral("header.back"), QStringLiteral("Back")}, &window);
        icon->move(10, 10);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // How much the plate darkens the light window beside the glyph, clear of the rounded corners.
        const auto plate = [&] { return 255 - icon->grab().toImage().pixelColor(4, 16).lightness(); };
        // The darkness before any hover, measured and not taken as 0. The later values are judged
        // by their distance from it.
        const int resting = plate();
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(icon, &enter);
        // Grabbed straight after the event, before the animation has had time to move. With motion
        // it must still be near the resting value; without it, the final value has to be there
        // already.
        const int justEntered = plate();
        QTest::qWait(TopBarIcon::kMotionMilliseconds + 120);
        const int hovered = plate();
        // Makes sure that there is a visible difference to work with. If the plate barely showed,
        // the halfway comparisons below would prove nothing.
        ASSERT_GT(hovered, resting + 8) << "the hover plate shows";
        if (reduce) {
            EXPECT_EQ(justEntered, hovered) << "no animation under reduce motion";
        } else {
            // Halfway is the dividing line: with 0 at rest and 20 under hover, the first look has
            // to be below 10 on the way in and, after leaving, above 10 on the way out.
            EXPECT_LT(justEntered, resting + (hovered - resting) / 2) << "the plate fades in, not at once";
            EXPECT_EQ(icon->motion().animation().duration(), TopBarIcon::kMotionMilliseconds);
            EXPECT_EQ(icon->motion().animation().easingCurve(), Motion::easeOut());
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(icon, &leave);
        const int justLeft = plate();
        if (reduce)
            EXPECT_EQ(justLeft, resting);
        else
            EXPECT_GT(justLeft, resting + (hovered - resting) / 2) << "the plate fades out from where it stood";
        // The margin of 120 ms past the animation's length allows for late timers, after which the
        // plate has to be back at exactly the resting value.
        QTest::qWait(TopBarIcon::kMotionMilliseconds + 120);
        EXPECT_EQ(plate(), resting);
    });
}

} // namespace
} // namespace ostrel::app::test
