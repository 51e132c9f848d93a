/*
 * Exercises list selection from the bare state up to the widgets around it. The state tests feed
 * clicks and prunes into a plain value and compare its ids, anchor, engaged flag and revision
 * after each step. The widget tests send synthetic keys and context menu events, then look at
 * callback counters, open menus and accessible names. Chosen commands and deferred deletions go
 * through the event queue, so checks on them come after the queue has been drained. The last tests
 * write Markdown files into temporary folders and point the environment at such a folder, putting
 * it back at the end.
 */
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

namespace ostrel::test {

namespace {

// The order matters: a shift range is cut from this list, so the range from d back to b is b, c,
// d.
const QStringList kRows = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
constexpr Qt::KeyboardModifiers kPlain = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

QSet<QString> set(std::initializer_list<const char *> ids)
{
    QSet<QString> s;
    for (const char *id : ids)
        s.insert(QString::fromLatin1(id));
    return s;
}

// Sets only the title, id, icon and enabled flag. Tests that need something to run or a submenu
// assign action or children afterwards.
Command command(const char *title, const char *id, std::optional<QString> icon = std::nullopt, bool enabled = true)
{
    Command c;
    c.title = QString::fromLatin1(title);
    c.id = QString::fromLatin1(id);
    c.icon = std::move(icon);
    c.enabled = enabled;
    return c;
}

} // namespace

// Sequences of clicks, each step checked against the selection, the anchor and the result.
TEST(CollectionSelectionState, ClickRules)
{
    // One click and the full state expected after it. The steps of a case build on each other, so
    // changing one moves the expectations of those after it.
    struct Step {
        const char *id;
        Qt::KeyboardModifiers modifiers;
        QSet<QString> ids;
        std::optional<QString> anchor;
        // In the steps below this is true exactly when ids is not empty, so a ctrl-click that
        // removes the last row also turns it off.
        bool engaged;
        std::optional<QString> single;   // what the page keeps after the click
    };
    struct Case {
        const char *name;
        // The row open before the first click. It is not yet in ids, but a first ctrl-click takes
        // it in: with b open, ctrl-click on d gives b and d.
        std::optional<QString> openRow;
        std::vector<Step> steps;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
    // The longest case, traced: a plain click on a sets the anchor, and shift on b takes a to b
    // and leaves the anchor. Ctrl on e adds e and moves the anchor there. Ctrl+shift on c joins c
    // to e onto a, b, e, which gives all five rows. Shift on d then replaces them with d to e.
    const Case cases[] = {
        {"plain click opens the row", std::nullopt, {{"c", kPlain, {}, c, false, c}}},
        {"first ctrl-click joins the open row", b, {{"d", kCtrl, set({"b", "d"}), d, true, b}}},
        {"ctrl-click on a selected row removes it and becomes the anchor",
         b,
         {{"d", kCtrl, set({"b", "d"}), d, true, b}, {"b", kCtrl, set({"d"}), b, true, b}}},
        {"ctrl-click on the only selected row ends the selection",
         std::nullopt,
         {{"c", kCtrl, set({"c"}), c, true, std::nullopt}, {"c", kCtrl, {}, c, false, std::nullopt}}},
        {"shift-click selects the range from the anchor, backwards too",
         std::nullopt,
         {{"d", kPlain, {}, d, false, d}, {"b", kShift, set({"b", "c", "d"}), d, true, d}}},
        {"shift replaces, ctrl+shift joins the range to the selection",
         std::nullopt,
         {{"a", kPlain, {}, a, false, a},
          {"b", kShift, set({"a", "b"}), a, true, a},
          {"e", kCtrl, set({"a", "b", "e"}), QStringLiteral("e"), true, a},
          {"c", kCtrl | kShift, set({"a", "b", "c", "d", "e"}), QStringLiteral("e"), true, a},
          {"d", kShift, set({"d", "e"}), QStringLiteral("e"), true, a}}},
        {"alt and meta clicks are plain clicks",
         b,
         {{"d", kCtrl, set({"b", "d"}), d, true, b}, {"c", Qt::AltModifier | Qt::MetaModifier, {}, c, false, c}}},
        {"shift without an anchor toggles", std::nullopt, {{"c", kShift, set({"c"}), c, true, std::nullopt}}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        CollectionSelectionState state;
        std::optional<QString> single = test.openRow;
        for (const Step &step : test.steps) {
            // The returned row goes back in as the open row of the next click, as a page would do.
            // Ctrl and shift clicks return it unchanged, which is why single stays a through the
            // long case.
            single = state.click(QString::fromLatin1(step.id), kRows, single, step.modifiers);
            EXPECT_EQ(state.ids, step.ids) << step.id;
            EXPECT_EQ(state.anchor, step.anchor) << step.id;
            EXPECT_EQ(state.engaged, step.engaged) << step.id;
            EXPECT_EQ(single, step.single) << step.id;
        }
    }

    // A plain click always counts twice, a modifier click once.
    CollectionSelectionState state;
    // With a fresh state the plain click takes the revision from 0 to 2, though there was no
    // selection to clear, and the ctrl-click then takes it to 3.
    state.click(QStringLiteral("a"), kRows, std::nullopt, kPlain);
    EXPECT_EQ(state.revision, 2);
    state.click(QStringLiteral("b"), kRows, QStringLiteral("a"), kCtrl);
    EXPECT_EQ(state.revision, 3);

    // An anchor that left the list: shift toggles the clicked row instead of a range.
    state = {};
    // Set by hand to an id that kRows lacks, so no range has a starting point. The click has to
    // fall back to a toggle and make c the new anchor.
    state.anchor = QStringLiteral("gone");
    state.click(QStringLiteral("c"), kRows, std::nullopt, kShift);
    EXPECT_EQ(state.ids, set({"c"}));
    EXPECT_EQ(state.anchor, QStringLiteral("c"));
}

TEST(CollectionSelectionState, PruneKeepsListedRowsAndMovesTheAnchor)
{
    // Filled in directly, without clicks, so that the prune is tested alone. The revision starts
    // at 7 to make both an unwanted rise and a reset to 0 visible.
    CollectionSelectionState state;
    state.ids = set({"b", "d", "e"});
    state.anchor = QStringLiteral("b");
    state.engaged = true;
    state.revision = 7;

    // Rows dropped, the selection stays: no new revision; the anchor moves to the first kept row.
    state.prune({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e"), QStringLiteral("d")});
    EXPECT_EQ(state.ids, set({"d", "e"}));
    // The first kept row goes by the order of the list passed in, not by the alphabet. That list
    // is a, c, e, d, so e comes before d and takes the anchor from the dropped b.
    EXPECT_EQ(state.anchor, QStringLiteral("e"));
    EXPECT_EQ(state.revision, 7);

    // A listed anchor stays even when it is not selected.
    state.anchor = QStringLiteral("a");
    state.prune({QStringLiteral("a"), QStringLiteral("e")});
    // This prune also drops d from ids, leaving e, yet the anchor stays on a: what counts is being
    // listed, not being selected.
    EXPECT_EQ(state.anchor, QStringLiteral("a"));

    // Nothing left: everything resets and the revision rises, also on a prune that starts empty.
    state.prune({QStringLiteral("x")});
    EXPECT_TRUE(state.ids.isEmpty());
    EXPECT_FALSE(state.anchor.has_value());
    EXPECT_FALSE(state.engaged);
    EXPECT_EQ(state.revision, 8);
    // Pruning an already empty selection still raises the revision, so a changed revision does not
    // prove that the ids changed.
    state.prune({});
    EXPECT_EQ(state.revision, 9);
}

// Ctrl+A and Escape reach the list only while it is active, shown, in the key's window, without a
// modal dialog and not typed into a text field.
TEST(ListSelectionKeys, SelectAllAndClearOnlyWhereTheyBelong)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(list);
    layout->addWidget(field);
    auto *keys = new ListSelectionKeys(list);
    int selectAlls = 0;
    int clears = 0;
    // The return value of clear decides whether the Escape is consumed. The test flips it later to
    // see both outcomes.
    bool clearDidSomething = true;
    keys->selectAll = [&] { ++selectAlls; };
    keys->clear = [&] {
        ++clears;
        return clearDidSomething;
    };
    window.show();
    // A widget gets the keyboard focus only in the active window, so this comes before setFocus.
    QApplication::setActiveWindow(&window);
    list->setFocus();

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAlls, 0);   // not active yet
    keys->active = true;
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAlls, 1);
    // Ctrl+A has to match exactly: an extra Shift or Alt, or a missing Ctrl, leaves the count at
    // 1.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(selectAlls, 1);

    // Unlike Ctrl+A, Escape is taken with modifiers held as well, here with Shift.
    QTest::keyClick(list, Qt::Key_Escape, Qt::ShiftModifier);   // any modifiers
    EXPECT_EQ(clears, 1);

    // Consumed only when the clear did something: an unconsumed Escape reaches the list.
    struct EscapeSeen : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // A key click sends a press and a release; counting the press alone gives one per
            // click. The type is tested first because the cast is valid only for key events.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                ++count;
            // Returning false lets the event go on, so the filter watches without changing the
            // outcome.
            return false;
        }
    } seen;
    // Qt runs the filter installed last on an object first. A count of 0 after a consumed Escape
    // therefore means the key was taken before the list's own filters saw it.
    list->installEventFilter(&seen);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(seen.count, 0);
    clearDidSomething = false;
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(seen.count, 1);
    // Three calls: Shift+Escape, the consumed Escape and the unconsumed one. The callback runs in
    // both outcomes, since its answer is what decides between them.
    EXPECT_EQ(clears, 3);

    field->setFocus();
    // The list is still active and visible here; only the focus in a text field keeps the key from
    // it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAlls, 1);   // the field selects its own text
    list->setFocus();

    // appliesTo is asked directly, with the window the key went to. The list lives in the first
    // window, so the second is refused although it is shown too.
    QWidget otherWindow;
    otherWindow.show();
    EXPECT_FALSE(keys->appliesTo(&otherWindow));
    EXPECT_TRUE(keys->appliesTo(&window));
    // Hiding the list is enough to stop the keys, with active still true and the window unchanged.
    list->hide();
    EXPECT_FALSE(keys->appliesTo(&window));
}

TEST(ListSelectionContextMenu, RightClickShowsTheCommandsAndRunsTheChosenOneAfterwards)
{
    QWidget row;
    row.resize(200, 30);
    row.setAccessibleName(QStringLiteral("Weekly sync"));
    auto *menu = new ListSelectionContextMenu(&row);
    int prepared = 0;
    std::vector<QString> ran;
    menu->prepare = [&] { ++prepared; };
    // The actions capture the test's own ran and not a local of this lambda, so they can still run
    // after the lambda has returned.
    menu->commands = [&] {
        Command pin = command("Pin", "pin");
        pin.action = [&] { ran.push_back(QStringLiteral("pin")); };
        // Disabled, but with an action that would leave a trace in ran if it were run all the
        // same.
        Command off = command("Archive", "archive", std::nullopt, false);
        off.action = [&] { ran.push_back(QStringLiteral("archive")); };
        Command move = command("Move", "move");
        Command inbox = command("Inbox", "inbox");
        inbox.action = [&] { ran.push_back(QStringLiteral("move/inbox")); };
        // Move has children and no action of its own, so the only thing it can lead to is the
        // command inside it.
        move.children = {inbox};
        return std::vector<Command>{pin, Command::separatorLine(), off, move};
    };
    row.show();

    // The event needs the point both in the row's coordinates and on the screen. sendEvent
    // delivers it at once and takes no ownership, so it can live on the stack.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&row, &event);
    EXPECT_EQ(prepared, 1);
    ASSERT_NE(menu->openMenu(), nullptr);
    // Counts the top level only: Pin, the separator, Archive and Move. Inbox is inside Move and
    // not counted.
    EXPECT_EQ(menu->trackingCommands().size(), 4u);
    QStringList titles;
    for (QAction *action : menu->openMenu()->actions())
        titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Pin")));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(menu->openMenu());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Weekly sync")) << "announced by its row";

    // A command is named by its path of ids from the top level down, so Inbox is reached as move,
    // inbox. The disabled Archive and the unknown id are included to show that they are dropped.
    menu->invoke({QStringLiteral("pin")});
    menu->invoke({QStringLiteral("archive")});
    menu->invoke({QStringLiteral("move"), QStringLiteral("inbox")});
    menu->invoke({QStringLiteral("nothing")});
    EXPECT_TRUE(ran.empty());   // queued until the menu has closed
    QCoreApplication::processEvents();
    // The queue keeps the order of the calls. Of the four invocations two run: pin, then the
    // nested inbox.
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("pin"), QStringLiteral("move/inbox")}));
    menu->openMenu()->close();
}

// From the keyboard (the menu key, Shift+F10) the menu is the current row's; a heading row
// without an id, or no current row, passes the key on.
TEST(ListSelectionContextMenu, TheMenuKeyOpensTheCurrentRowsMenu)
{
    // The same role stores the id on each item and is given to the menu, which is how a row's id
    // is found apart from its text. The two have to agree.
    constexpr int idRole = Qt::UserRole + 7;
    QListWidget list;
    for (const char *id : {"a", "", "c"}) {
        // A row's text may carry its details on a second line.
        auto *item = new QListWidgetItem(QString::fromLatin1(id).isEmpty() ? QStringLiteral("Heading") : QString::fromLatin1(id) + QStringLiteral("\nToday"));
        item->setData(idRole, QString::fromLatin1(id));
        list.addItem(item);
    }
    auto *menu = new ListSelectionContextMenu(&list, idRole);
    QStringList prepared;
    // With a role given, the menu serves many rows, so these callbacks receive the id of the row
    // where the single-row menu has prepare and commands without one.
    menu->prepareRow = [&](const QString &id) { prepared << id; };
    menu->rowCommands = [](const QString &) { return std::vector<Command>{command("Pin", "pin")}; };
    list.resize(200, 120);
    list.show();
    // Tells whether the key was taken: sendEvent returns the receiver's answer, and isAccepted
    // shows that the event was not left for a parent. The point (5, 5) is near the top of the
    // list, yet the third row is expected below, so the current row counts and not the position.
    const auto menuKey = [&] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
        return QApplication::sendEvent(&list, &event) && event.isAccepted();
    };

    list.setCurrentRow(2);
    EXPECT_TRUE(menuKey());
    EXPECT_EQ(prepared, QStringList{QStringLiteral("c")});
    ASSERT_NE(menu->openMenu(), nullptr);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(menu->openMenu());
    ASSERT_TRUE(read);
    // The item's text is "c", a line break and "Today"; only the first line becomes the menu's
    // name.
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("c")) << "announced by its row's title";
    menu->openMenu()->close();

    list.setCurrentRow(0);
    // Sent as a real key press, not as a context menu event, so this covers the way from Shift+F10
    // to the same menu.
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(prepared, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    ASSERT_NE(menu->openMenu(), nullptr);
    menu->openMenu()->close();

    // The heading's id is empty, so prepareRow is not called for it and the list of prepared ids
    // keeps its two entries.
    list.setCurrentRow(1);
    menuKey();
    QTest::keyClick(&list, Qt::Key_F10);   // F10 alone is no menu key
    EXPECT_EQ(prepared.size(), 2);
}

// The current row scrolled out of sight: the menu key brings it back and opens the menu beside it,
// not above or below the list.
TEST(ListSelectionContextMenu, TheMenuKeyOpensBesideACurrentRowOutOfSight)
{
    constexpr int idRole = Qt::UserRole + 7;
    QListWidget list;
    // Sixty rows are far more than fit into a height of 120, so the list has something to scroll.
    for (int i = 0; i < 60; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("Row %1").arg(i));
        item->setData(idRole, QStringLiteral("r%1").arg(i));
        list.addItem(item);
    }
    auto *menu = new ListSelectionContextMenu(&list, idRole);
    menu->rowCommands = [](const QString &) { return std::vector<Command>{command("Pin", "pin")}; };
    list.resize(200, 120);
    list.show();
    // The scroll range and item rectangles depend on the layout, so the list has to be on screen
    // before they are used.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(0);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    // Guards the setup: if the first row were still in view, the checks below would pass without
    // any scrolling back.
    ASSERT_FALSE(list.viewport()->rect().intersects(list.visualItemRect(list.item(0))));

    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(menu->openMenu(), nullptr);
    // Read again after the key press, because item rectangles are relative to the viewport and
    // change as it scrolls.
    const QRect row = list.visualItemRect(list.item(0));
    EXPECT_TRUE(list.viewport()->rect().contains(row.center()));
    // A menu's position is in screen coordinates, so the viewport is mapped to the screen before
    // the two are compared.
    const QRect shown(list.viewport()->mapToGlobal(QPoint(0, 0)), list.viewport()->size());
    EXPECT_TRUE(shown.contains(menu->openMenu()->pos())) << menu->openMenu()->pos().y() << " outside " << shown.top() << "-" << shown.bottom();
    menu->openMenu()->close();
}

// Choosing a command often rebuilds the list: the open menu and what it runs outlive the row.
TEST(ListSelectionContextMenu, TheOpenMenuStillRunsItsCommandAfterTheRowIsGone)
{
    QWidget window;
    auto *row = new QWidget(&window);
    row->resize(200, 30);
    auto *contextMenu = new ListSelectionContextMenu(row);
    int ran = 0;
    contextMenu->commands = [&] {
        Command pin = command("Pin", "pin");
        pin.action = [&] { ++ran; };
        return std::vector<Command>{pin};
    };
    window.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(row, &event);
    // A QPointer becomes null when its object is destroyed, which lets the test ask after the
    // deletion whether the menu is still there.
    const QPointer<QMenu> menu = contextMenu->openMenu();
    ASSERT_NE(menu, nullptr);
    // From here on contextMenu is not used again; the test goes on with the menu and its action
    // alone.
    delete row;
    ASSERT_NE(menu, nullptr) << "the menu closed with its row";
    QAction *pin = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Pin"))
            pin = action;
    ASSERT_NE(pin, nullptr);
    // Triggering the action takes the path of a real choice in the menu. The command runs from the
    // queue, hence processEvents before the count is read.
    pin->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    // The menu may be gone once the events have been handled, so it is closed only if the pointer
    // still holds.
    if (menu)
        menu->close();
}

TEST(ListSelectionSummary, SpecAndPane)
{
    DesignAccessibility::install();
    Command open = command("Open", "open");
    Command move = command("Move to", "move", QStringLiteral("folder"));
    move.children = {command("Inbox", "inbox")};
    Command remove = command("Delete", "delete", QStringLiteral("trash"));
    Command export_ = command("Export", "export");
    std::vector<Command> actions{open, Command::separatorLine(), move, remove};

    using Kind = ListSelectionSummarySpec::Kind;
    // The three commands and the separator give four entries in order, and the second list is
    // folded into one more, "More actions", at the end: 4 + 1 = 5.
    ListSelectionSummarySpec spec = listSelectionSummarySpec(actions, {export_}, false);
    ASSERT_EQ(spec.entries.size(), 5u);
    EXPECT_EQ(spec.entries[0].kind, Kind::button);
    EXPECT_EQ(spec.entries[0].style, HeaderActionStyle::appPrimary);
    // Open was made without an icon, so the spec fills in this one.
    EXPECT_EQ(spec.entries[0].icon, QStringLiteral("ellipsis"));
    EXPECT_EQ(spec.entries[1].kind, Kind::divider);
    EXPECT_EQ(spec.entries[2].kind, Kind::menu);
    EXPECT_TRUE(spec.entries[2].enabled);
    // The helper sets no tone on the command, so the spec itself works out that Delete is
    // destructive.
    EXPECT_EQ(spec.entries[3].tone, ActionTone::destructive);
    EXPECT_EQ(spec.entries[3].style, HeaderActionStyle::subtleSolid);
    EXPECT_EQ(spec.entries[4].title, QStringLiteral("More actions"));
    EXPECT_DOUBLE_EQ(spec.columnMaximumWidth, 240);

    // Busy: only the first action spins; the menus are disabled, the other buttons are not.
    spec = listSelectionSummarySpec(actions, {export_}, true);
    EXPECT_TRUE(spec.entries[0].busy);
    EXPECT_FALSE(spec.entries[3].busy);
    EXPECT_TRUE(spec.entries[3].enabled);
    EXPECT_FALSE(spec.entries[2].enabled);
    EXPECT_FALSE(spec.entries[4].enabled);
    // With nothing in the second list there is no "More actions" entry at all, rather than an
    // empty menu.
    EXPECT_EQ(listSelectionSummarySpec(actions, {}, false).entries.size(), 4u);

    ListSelectionSummary pane;
    int cleared = 0;
    int opened = 0;
    pane.clear = [&] { ++cleared; };
    // Assigned before setContent, so that the button built from this command has something to run.
    actions[0].action = [&] { ++opened; };
    pane.setContent(QStringLiteral("3 notes"), QStringLiteral("note"), actions, {export_}, false);
    pane.resize(400, 600);
    pane.show();
    ASSERT_EQ(pane.entryWidgets().size(), 5u);
    // Entry widgets are found by an object name made of a fixed prefix and the command's id, so
    // changing an id changes the name looked up here.
    QTest::mouseClick(pane.findChild<QAbstractButton *>(QStringLiteral("listSelectionAction-open")), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(pane.findChild<QAbstractButton *>(QStringLiteral("listSelectionClear")), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(pane.findChild<QLabel *>(QStringLiteral("listSelectionTitle"))->text(), QStringLiteral("3 notes"));
    // The title is the pane's heading for assistive technology.
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(pane.findChild<QLabel *>(QStringLiteral("listSelectionTitle")));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("3 notes"));
    // Nothing in the pane reads as an unnamed picture (the symbol says what the title says).
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *at) {
        for (int i = 0; i < at->childCount(); ++i) {
            QAccessibleInterface *child = at->child(i);
            // A hidden child is skipped with everything beneath it, since a screen reader does not
            // read it.
            if (!child || child->state().invisible)
                continue;
            // A name of spaces alone counts as no name. An interface need not have a QObject
            // behind it; then the failure message says "painted".
            EXPECT_FALSE(child->role() == QAccessible::Graphic && child->text(QAccessible::Name).trimmed().isEmpty())
                << (child->object() ? child->object()->objectName().toStdString() : "painted");
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&pane));

    // The pane is the content surface, and its actions column takes its 240 points whatever the
    // titles' widths: the expanding buttons fill it.
    ASSERT_TRUE(AppSurface::of(&pane));
    EXPECT_EQ(AppSurface::of(&pane)->role(), AppSurfaceRole::content);
    EXPECT_FALSE(pane.autoFillBackground());
    QCoreApplication::processEvents();
    for (QWidget *entry : pane.entryWidgets()) {
        // Dividers are in the same list of entries but are not buttons, so the width check passes
        // over them.
        if (qobject_cast<QAbstractButton *>(entry))
            EXPECT_EQ(entry->width(), 240) << entry->objectName().toStdString();
    }
}

// Squeezed to its least height, the pane still keeps 16 points above and below its middle stack,
// and a divider of the actions column keeps 4 points above and below its rule.
TEST(ListSelectionSummary, SpacesHoldTheirLeastSizes)
{
    ListSelectionSummary pane;
    pane.setContent(QStringLiteral("2 notes"), QStringLiteral("note"),
                    {command("Open", "open"), Command::separatorLine(), command("Delete", "delete")}, {}, false);
    // A height of 1 is below what the layout allows, so the window ends up at its minimum height,
    // where the flexible spaces are at their smallest.
    pane.resize(400, 1);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::processEvents();
    // A default spec supplies the paddings, so the sums below follow the metrics instead of
    // repeating their numbers.
    const ListSelectionSummarySpec metrics;
    auto *close = pane.findChild<QWidget *>(QStringLiteral("listSelectionClear"));
    auto *icon = pane.findChild<QWidget *>(QStringLiteral("listSelectionIcon"));
    ASSERT_TRUE(close && icon);
    ASSERT_EQ(pane.entryWidgets().size(), 3u);
    QWidget *column = pane.entryWidgets()[0]->parentWidget();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it: a widget at y 10 with height 20 has bottom 29 and ends at 30.
    const int headerBottom = close->geometry().bottom() + 1 + int(metrics.headerPadding);
    const int stackTop = icon->y() - int(metrics.stackPadding);
    const int stackBottom = column->geometry().bottom() + 1 + int(metrics.stackPadding);
    EXPECT_GE(stackTop - headerBottom, 16);
    // The space below is measured from the stack's lower padding to the bottom space of the pane,
    // so neither is counted as part of the 16 points.
    EXPECT_GE(pane.height() - int(metrics.bottomSpace) - stackBottom, 16);

    QWidget *divider = pane.entryWidgets()[1];
    auto *rule = divider->findChild<QFrame *>();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->frameShape(), QFrame::HLine);
    EXPECT_EQ(rule->y(), 4);
    // The same edge rule applies here: a rule one pixel high at y 4 has bottom 4, so a divider 9
    // high leaves 9 - 4 - 1 = 4 beneath it.
    EXPECT_EQ(divider->height() - rule->geometry().bottom() - 1, 4);
}

// A switch of appearance recolours the pane and leaves its buttons, and the keyboard on the one
// that has it, in place.
TEST(ListSelectionSummary, AnAppearanceSwitchKeepsTheKeyboardOnItsButton)
{
    // Declared before the pane and so destroyed after it. The override set below sits in a shared
    // monitor and would otherwise reach other tests.
    test::AppearanceRestore restore;
    // Starts from a known appearance, so that going dark below is a real change whatever the
    // desktop uses.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    ListSelectionSummary pane;
    pane.setContent(QStringLiteral("2 notes"), QStringLiteral("note"), {command("Open", "open"), command("Delete", "delete")}, {},
                    false);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    QPointer<QWidget> remove = pane.findChild<QWidget *>(QStringLiteral("listSelectionAction-delete"));
    ASSERT_TRUE(remove);
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(remove->hasFocus());

    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    QCoreApplication::processEvents();
    // processEvents does not deliver deletions requested with deleteLater here, so they are
    // flushed by name. Without this a replaced button could still be alive and the check below
    // would miss the rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(remove) << "the button was rebuilt";
    EXPECT_TRUE(remove->hasFocus());
    EXPECT_EQ(pane.findChild<QLabel *>(QStringLiteral("listSelectionTitle"))->palette().color(QPalette::WindowText),
              SystemColors::color(SystemColor::label, Appearance::darkAppearance()));
}

// The page sets the content again after an action (a pin changes "Pin" to "Unpin"): the keyboard
// stays on the entry it was on, now the new button.
TEST(ListSelectionSummary, NewContentKeepsTheKeyboardOnTheSameEntry)
{
    ListSelectionSummary pane;
    pane.setContent(QStringLiteral("2 notes"), QStringLiteral("note"), {command("Open", "open"), command("Pin", "pin")}, {}, false);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    pane.findChild<QWidget *>(QStringLiteral("listSelectionAction-pin"))->setFocus(Qt::TabFocusReason);
    // While the action runs the pane is busy and its entries disabled; then the new content.
    pane.setContent(QStringLiteral("2 notes"), QStringLiteral("note"),
                    {command("Open", "open", std::nullopt, false), command("Pin", "pin", std::nullopt, false)}, {}, true);
    // Removes the old buttons for good, so the focus cannot simply have stayed on one of them. The
    // disabled entries cannot take it either, so the place has to be remembered across both
    // changes of content.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The title changes but the id stays pin, and the id is what makes it the same entry.
    pane.setContent(QStringLiteral("2 notes"), QStringLiteral("note"), {command("Open", "open"), command("Unpin", "pin")}, {}, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("listSelectionAction-pin"));
    EXPECT_EQ(static_cast<QAbstractButton *>(QApplication::focusWidget())->accessibleName(), QStringLiteral("Unpin"));
}

// write answers with nothing on success and with an error text on failure, so an empty optional is
// the good outcome.
TEST(MarkdownExport, WritesWholeFilesAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.md"));
    const QString text = QStringLiteral("# Caf\u00e9\n\n- one\n");
    EXPECT_FALSE(MarkdownExport::write(path, text).has_value());
    EXPECT_FALSE(MarkdownExport::write(path, text).has_value());   // replaces, never appends
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as bytes, which also checks the encoding: the accented letter is two bytes in
    // UTF-8. Had the second write appended, the text would be there twice.
    EXPECT_EQ(file.readAll(), text.toUtf8());
    // The folder in this path does not exist, and write reports that instead of creating it.
    const std::optional<QString> failed = MarkdownExport::write(dir.filePath(QStringLiteral("missing/Notes.md")), text);
    ASSERT_TRUE(failed.has_value());

    // The failure is told in the house sheet; its one "OK" is the default, so Return closes it.
    QWidget owner;
    owner.show();
    // Held in a QPointer because the notice deletes itself once closed; the null check at the end
    // relies on that.
    QPointer<AppDialogPresentation> notice = MarkdownExport::writeFailureNotice(*failed, &owner);
    notice->open();
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Couldn\u2019t finish the selection action. Try again."));
    EXPECT_EQ(notice->findChildren<DialogActionButton *>().size(), 1);
    EXPECT_TRUE(notice->keyActions().primary);
    // Drawn as an alert: its lone button is never accented.
    ASSERT_EQ(notice->buttons().size(), 1u);
    EXPECT_NE(notice->buttons().front()->currentSpec().foreground, QColor(Qt::white));
    EXPECT_GE(notice->buttons().front()->sizeHint().width(), 80);
    QTest::keyClick(notice, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The deletion is deferred, so it has to be flushed before the pointer can be seen to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(notice);
}

// A save dialog opens in the documents folder, never where the program happened to start.
TEST(MarkdownExport, SuggestsTheDocumentsFolder)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so both values are kept here and put back at
    // the end for the tests that follow.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // Moves the configuration folder as well, so that the folder names set on the real desktop are
    // not picked up.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    // No documents folder yet: the home folder.
    EXPECT_EQ(MarkdownExport::suggestedPath(QStringLiteral("Meetings.md")), home.filePath(QStringLiteral("Meetings.md")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    // The answer changes as soon as the folder exists, so the lookup is made on each call and not
    // remembered from the first.
    EXPECT_EQ(MarkdownExport::suggestedPath(QStringLiteral("Meetings.md")), home.filePath(QStringLiteral("Documents/Meetings.md")));
    EXPECT_EQ(MarkdownExport::documentsFolder(), home.filePath(QStringLiteral("Documents")));
    // The desktop's own name for the folder wins.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config")) && QDir(home.path()).mkpath(QStringLiteral("Papers")));
    QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // QFile buffers what is written, so the file is closed before the lookup reads it.
    dirs.close();
    // Documents still exists at this point, so the configured folder is preferred and not just a
    // fallback. $HOME in the entry stands for the temporary home.
    EXPECT_EQ(MarkdownExport::suggestedPath(QStringLiteral("Trip checklist.md")), home.filePath(QStringLiteral("Papers/Trip checklist.md")));
    qputenv("HOME", oldHome);
    // A null value means the variable was not set, so it is removed again rather than left defined
    // but empty.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace ostrel::test
