#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ListNavigation.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace ostrel::test {

TEST(ListKeys, MoveRules)
{
    using ListKeys::Handling;
    struct Case {
        int count;
        std::optional<int> selected;
        int offset;
        Handling handling;
        std::optional<int> result;
    };
    const Case cases[] = {
        {0, std::nullopt, 1, Handling::ignored, std::nullopt},   // empty: the key goes on
        {3, std::nullopt, 1, Handling::handled, 0},              // nothing selected: down picks the first
        {3, std::nullopt, -1, Handling::handled, 2},             // up picks the last
        {3, 7, 1, Handling::handled, 0},                          // a selection filtered out counts as none
        {3, 0, -1, Handling::handled, std::nullopt},             // the top consumes up, no wrap
        {3, 2, 1, Handling::handled, std::nullopt},
        {3, 1, 1, Handling::handled, 2},
    };
    for (const Case &c : cases) {
        const ListKeys::Move m = ListKeys::move(c.count, c.selected, c.offset);
        EXPECT_EQ(m.handling, c.handling);
        EXPECT_EQ(m.selection, c.result);
    }
    int calls = 0;
    auto onReturn = [&] {
        ++calls;
        return false;
    };
    EXPECT_EQ(ListKeys::returnKey(true, onReturn), Handling::ignored);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ListKeys::returnKey(false, onReturn), Handling::ignored);
    EXPECT_EQ(calls, 1);   // not called without focus
    EXPECT_EQ(ListKeys::returnKey(true, nullptr), Handling::ignored);
    EXPECT_EQ(ListKeys::returnKey(true, [] { return true; }), Handling::handled);
}

// Arrow keys and Return on a real list view, the focus moved there by a focus request.
TEST(ListKeyboardNavigation, DrivesAListView)
{
    QWidget window;
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    QStandardItemModel model;
    for (const char *id : {"a", "b", "c"}) {
        auto *item = new QStandardItem(QString::fromLatin1(id).toUpper());
        item->setData(QString::fromLatin1(id), Qt::UserRole);
        model.appendRow(item);
    }
    auto *view = new QListView(&window);
    view->setModel(&model);
    ListKeyboardNavigation *navigation = ListKeyboardNavigation::install(view);
    int returns = 0;
    navigation->setOnReturn([&] {
        ++returns;
        return true;
    });
    ViewFocusRequest request;
    navigation->setFocusRequest(&request);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    request.bump();
    ASSERT_TRUE(view->hasFocus());

    auto selected = [&] { return view->selectionModel()->selectedIndexes().value(0).data(Qt::UserRole).toString(); };
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(selected(), QStringLiteral("c"));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("c"));   // the end consumes the key
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(selected(), QStringLiteral("a"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

namespace {
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

// A dialog button whose title changes (a step's busy title, the next step's action) is heard by
// its new title; a name given of its own stays.
TEST(DialogKeys, AButtonIsHeardByTheTitleItNowShows)
{
    DialogActionButton retitled(QStringLiteral("Send verification code"));
    retitled.setTitle(QStringLiteral("Sending code\u2026"));
    retitled.setTitle(QStringLiteral("Change email"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&retitled)->text(QAccessible::Name), QStringLiteral("Change email"));
    DialogActionButton named(QStringLiteral("Copy"));
    named.setAccessibleName(QStringLiteral("Copy the link"));
    named.setTitle(QStringLiteral("Copied"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&named)->text(QAccessible::Name), QStringLiteral("Copy the link"));
}

TEST(DialogKeys, ReturnPressesTheDefaultActionOnce)
{
    AppDialogPresentation dialog(QStringLiteral("Delete?"), true, true);
    std::vector<QString> log;
    dialog.addAction(QStringLiteral("Archive"), ButtonRole::none, [&] { log.push_back(QStringLiteral("archive")); });
    dialog.setPresented(true);
    settle();
    QTest::keyClick(&dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("archive")});
    EXPECT_FALSE(dialog.presented());
    // Emptied after the dismissal.
    EXPECT_FALSE(dialog.keyActions().cancel);
    EXPECT_FALSE(dialog.keyActions().primary);
    EXPECT_FALSE(dialog.keyActions().choseAction);
}

// The share question's shape: Cancel added as an action before Save. The focus ring is on the
// button Return presses, so Space and Return agree; a field in the message keeps the focus.
TEST(DialogKeys, TheFocusIsOnTheButtonReturnPresses)
{
    AppDialogPresentation dialog(QStringLiteral("Save to Ostrel?"), true, false);
    int saved = 0;
    dialog.addAction(QStringLiteral("Cancel"), ButtonRole::cancel, [] {});
    DialogActionButton *save = dialog.addAction(QStringLiteral("Save"), ButtonRole::none, [&] { ++saved; });
    dialog.setPresented(true);
    settle();
    EXPECT_EQ(dialog.focusWidget(), save);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(saved, 1);

    AppDialogPresentation named(QStringLiteral("Rename?"), true, true);
    auto *field = new QLineEdit;
    named.setMessage(field);
    named.addAction(QStringLiteral("Rename"), ButtonRole::none, [] {});
    field->setFocus();
    named.setPresented(true);
    settle();
    EXPECT_EQ(named.focusWidget(), field);
}

TEST(DialogKeys, EscapePressesCancelAndNothingMore)
{
    AppDialogPresentation dialog(QStringLiteral("Rewrite?"), true, true);
    int actions = 0;
    dialog.addAction(QStringLiteral("Rewrite draft"), ButtonRole::none, [&] { ++actions; });
    dialog.setPresented(true);
    settle();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog.presented());
    EXPECT_EQ(actions, 0);
    // Reopened: a clean slate, and Return works again.
    dialog.setPresented(true);
    settle();
    QTest::keyClick(&dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(actions, 1);
}

TEST(DialogKeys, WithoutDefaultReturnIsSwallowedAndEscapeCloses)
{
    AppDialogPresentation dialog(QStringLiteral("Notice"), false, false);
    int actions = 0;
    dialog.addAction(QStringLiteral("OK"), ButtonRole::none, [&] { ++actions; });
    dialog.setPresented(true);
    settle();
    QTest::keyClick(&dialog, Qt::Key_Return);
    settle();
    EXPECT_TRUE(dialog.presented());
    EXPECT_EQ(actions, 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog.presented());
    EXPECT_EQ(actions, 0);
}

TEST(DialogKeys, ClosingFromOutsideRunsTheCallersCancelOnce)
{
    AppDialogPresentation dialog(QStringLiteral("Draft"), false, false);
    int cancels = 0;
    DialogActionButton *cancel = dialog.addAction(QStringLiteral("Cancel"), ButtonRole::cancel, [&] { ++cancels; });
    DialogActionButton *remove = dialog.addAction(QStringLiteral("Delete"), ButtonRole::destructive, [] {});
    // The destructive button is filled red and never takes Return.
    EXPECT_TRUE(std::get<SubtleSolidButtonStyle>(remove->look()).primary);
    EXPECT_TRUE(std::get<SubtleSolidButtonStyle>(remove->look()).destructive);
    EXPECT_FALSE(std::get<SubtleSolidButtonStyle>(cancel->look()).primary);
    dialog.setPresented(true);
    settle();
    ASSERT_TRUE(dialog.keyActions().cancel);
    EXPECT_FALSE(dialog.keyActions().primary);
    dialog.setPresented(false);
    settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(dialog.keyActions().cancel);
}

TEST(DialogKeys, LongRowsStack)
{
    AppDialogPresentation dialog(QStringLiteral("Choose"), true, true);
    dialog.addAction(QStringLiteral("Open in a much longer named application"), ButtonRole::none, [] {});
    dialog.addAction(QStringLiteral("Another rather long action title"), ButtonRole::none, [] {});
    dialog.setPresented(true);
    settle();
    EXPECT_TRUE(dialog.actionsStacked());
    dialog.setPresented(false);
    settle();
}

// In a plain sheet the button style carries the keys: Escape presses a cancel-role button and
// Return a default one (never a destructive one), from a field of the sheet too, and nothing
// closes the sheet after the press. Keys a control of the sheet takes stay with it.
TEST(DialogKeys, APlainSheetsButtonsTakeEscapeAndReturn)
{
    struct Case {
        ButtonRole role;
        bool defaultAction;
        int key;
        bool enabled;
        bool presses;
    };
    const Case cases[] = {
        {ButtonRole::cancel, false, Qt::Key_Escape, true, true},
        {ButtonRole::cancel, false, Qt::Key_Return, true, false},
        {ButtonRole::none, true, Qt::Key_Return, true, true},
        {ButtonRole::none, true, Qt::Key_Enter, true, true},
        {ButtonRole::none, true, Qt::Key_Escape, true, false},
        {ButtonRole::none, false, Qt::Key_Return, true, false},
        {ButtonRole::destructive, true, Qt::Key_Return, true, false},
        {ButtonRole::cancel, false, Qt::Key_Escape, false, false},
    };
    for (const Case &c : cases) {
        auto *content = new QWidget;
        auto *field = new QLineEdit(content);
        auto *button = new DialogActionButton(QStringLiteral("Act"), c.role, content);
        button->move(0, 40);
        int pressed = 0;
        button->setAction([&] { ++pressed; });
        button->setDefaultAction(c.defaultAction);
        button->setEnabled(c.enabled);
        AppDialogSheet sheet(content);
        sheet.show();
        settle();
        field->setFocus();
        QTest::keyClick(field, Qt::Key(c.key));
        settle();
        EXPECT_EQ(pressed, c.presses ? 1 : 0) << "role " << int(c.role) << " key " << c.key;
        if (c.presses)
            EXPECT_TRUE(sheet.isVisible()) << "the press alone closes nothing";
    }
    // A control of the sheet that takes Escape keeps it.
    auto *content = new QWidget;
    auto *button = new DialogActionButton(QStringLiteral("Cancel"), ButtonRole::cancel, content);
    int pressed = 0;
    button->setAction([&] { ++pressed; });
    struct Keeper : QLineEdit {
        using QLineEdit::QLineEdit;
        void keyPressEvent(QKeyEvent *event) override { event->accept(); }
    };
    auto *keeper = new Keeper(content);
    AppDialogSheet sheet(content);
    sheet.show();
    settle();
    keeper->setFocus();
    QTest::keyClick(keeper, Qt::Key_Escape);
    settle();
    EXPECT_EQ(pressed, 0);
}

// A command menu opened from the keyboard; the chosen command runs after the menu has closed.
TEST(CommandMenuKeys, OpenChooseAndRunLater)
{
    QWidget window;
    auto *menuButton = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("More"), &window);
    std::vector<QString> ran;
    Command first;
    first.title = QStringLiteral("Rename");
    first.id = QStringLiteral("rename");
    first.action = [&] { ran.push_back(QStringLiteral("rename")); };
    Command disabled = first;
    disabled.title = QStringLiteral("Share");
    disabled.id = QStringLiteral("share");
    disabled.enabled = false;
    Command last = first;
    last.title = QStringLiteral("Delete");
    last.id = QStringLiteral("delete");
    last.action = [&] { ran.push_back(QStringLiteral("delete")); };
    menuButton->setCommands({Command::heading(QStringLiteral("Note")), first, Command::separatorLine(), disabled, last});
    std::vector<bool> presentations;
    QObject::connect(menuButton, &DetailCommandMenu::presentationChanged, [&](bool s) { presentations.push_back(s); });
    window.show();
    QApplication::setActiveWindow(&window);
    menuButton->setFocus();
    QTest::keyClick(menuButton, Qt::Key_Space);
    QMenu *menu = menuButton->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Down skips the heading, the separator and the disabled entry.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(ran.empty());   // not inside the menu callback
    settle();
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("delete")});
    EXPECT_EQ(presentations, (std::vector<bool>{true, false}));

    // Escape closes without a choice.
    QTest::keyClick(menuButton, Qt::Key_Down);
    menu = menuButton->openMenu();
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    settle();
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_FALSE(menuButton->showing());
}

// A list with nothing in it opens no menu, and leaves the button free for the next opening.
TEST(CommandMenuKeys, AnEmptyListOpensNothingAndTheNextListOpens)
{
    QWidget window;
    auto *menuButton = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("More"), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    menuButton->setFocus();
    QTest::keyClick(menuButton, Qt::Key_Return);
    settle();
    EXPECT_EQ(menuButton->openMenu(), nullptr);
    EXPECT_FALSE(menuButton->showing());
    Command rename;
    rename.title = QStringLiteral("Rename");
    rename.id = QStringLiteral("rename");
    rename.action = [] {};
    menuButton->setCommands({rename});
    QTest::keyClick(menuButton, Qt::Key_Space);
    QMenu *menu = menuButton->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->close();
    settle();
}

TEST(CommandMenus, PathsTagsAndPlacement)
{
    Command child;
    child.title = QStringLiteral("By date");
    child.id = QStringLiteral("date");
    Command parent;
    parent.title = QStringLiteral("Sort");
    parent.id = QStringLiteral("sort");
    parent.children = {child, child};
    parent.children[1].id = QStringLiteral("title");
    Command twin = parent;
    twin.children.clear();
    const std::vector<Command> commands = {Command::heading(QStringLiteral("sort")), parent, twin};
    EXPECT_EQ(CommandMenus::commandAtPath({QStringLiteral("sort"), QStringLiteral("title")}, commands)->id, QStringLiteral("title"));
    EXPECT_FALSE(CommandMenus::commandAtPath({QStringLiteral("sort")}, commands));   // has children
    EXPECT_FALSE(CommandMenus::commandAtPath({}, commands));
    std::vector<Command> disabledParent = commands;
    disabledParent[1].enabled = false;
    EXPECT_FALSE(CommandMenus::commandAtPath({QStringLiteral("sort"), QStringLiteral("date")}, disabledParent));

    int tag = 0;
    QStringList chosen;
    std::unique_ptr<QMenu> menu(CommandMenus::makeMenu(commands, {}, [&](const QStringList &p) { chosen = p; }, tag));
    EXPECT_EQ(tag, 3);   // leaves numbered depth-first: date, title, the childless twin
    QMenu *sub = menu->actions().at(1)->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->actions().at(1)->data().toStringList(), (QStringList{QStringLiteral("sort"), QStringLiteral("title")}));
    sub->actions().at(1)->trigger();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("sort"), QStringLiteral("title")}));

    // The subtitle, even an empty one, is the item's second line, and heard after its title.
    CommandMenuItem item(QStringLiteral("Title"), nullptr);
    item.detailSubtitle = QString();
    item.applyLegacySubtitle();
    EXPECT_EQ(item.text(), QStringLiteral("Title\t"));
    EXPECT_TRUE(item.property("ostrel.menuSubtitle").isValid());
    item.detailSubtitle.reset();
    item.applyLegacySubtitle();
    EXPECT_EQ(item.text(), QStringLiteral("Title"));
    EXPECT_FALSE(item.property("ostrel.menuSubtitle").isValid());

    // y grows upwards: right of the anchor, 10 above its bottom, kept 8 inside the area.
    const QRectF area(0, 0, 1000, 800);
    EXPECT_EQ(CommandMenus::nativeCommandMenuOrigin(QRectF(10, 100, 40, 40), QSizeF(200, 100), area), QPointF(48, 210));
    EXPECT_EQ(CommandMenus::nativeCommandMenuOrigin(QRectF(950, 760, 40, 40), QSizeF(200, 100), area), QPointF(792, 792));
    EXPECT_EQ(CommandMenus::nativeCommandMenuOrigin(QRectF(10, 100, 40, 40), QSizeF(2000, 1000), area), QPointF(8, 1008));
}

} // namespace ostrel::test
