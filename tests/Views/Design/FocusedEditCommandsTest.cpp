#include "Ostrel/Design/FocusedEditCommands.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QUndoStack>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace ostrel::test {
namespace {

// A widget editing text of its own, as the editor's web view does, with a child that holds the
// keyboard (the engine's focus proxy).
class OwnEditor : public QWidget, public EditCommandTarget {
public:
    explicit OwnEditor(QWidget *parent) : QWidget(parent), inner(new QLabel(this)) { inner->setFocusPolicy(Qt::StrongFocus); }
    bool editCommandEnabled(EditCommand command) const override { return command != EditCommand::redo; }
    void runEditCommand(EditCommand command) override { ran.push_back(command); }
    QLabel *inner;
    std::vector<EditCommand> ran;
};

QAction *menuAction(QMenu &menu, const char *name)
{
    for (QAction *action : menu.actions())
        if (action->objectName() == QLatin1String("ostrel.menu.") + QLatin1String(name))
            return action;
    ADD_FAILURE() << "no menu entry " << name;
    return nullptr;
}

TEST(FocusedEditCommands, TheEditMenuActsOnTheFieldOrEditorThatHasTheKeyboard)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    auto *area = new QPlainTextEdit(&window);
    auto *editor = new OwnEditor(&window);
    auto *label = new QLabel(QStringLiteral("no text to edit"), &window);
    label->setFocusPolicy(Qt::StrongFocus);
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(password), static_cast<QWidget *>(area),
                       static_cast<QWidget *>(editor), static_cast<QWidget *>(label)})
        layout->addWidget(w);
    QMenu menu;
    FocusedEditCommands::addTo(&menu);
    // As a person does: the menu opens (its entries enabled for the focus then), one is chosen.
    const auto choose = [&](const char *name) {
        Q_EMIT menu.aboutToShow();
        menuAction(menu, name)->trigger();
    };
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A field: typed words undone and redone through the menu, as the menu shows them.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("milk"));
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(menuAction(menu, "undo")->isEnabled());
    EXPECT_FALSE(menuAction(menu, "copy")->isEnabled()) << "nothing selected";
    choose("undo");
    EXPECT_EQ(field->text(), QString());
    choose("redo");
    EXPECT_EQ(field->text(), QStringLiteral("milk"));
    choose("select-all");
    choose("cut");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("milk"));
    choose("paste");
    choose("paste");
    EXPECT_EQ(field->text(), QStringLiteral("milkmilk"));

    // A password never reaches the clipboard.
    password->setText(QStringLiteral("secret"));
    password->selectAll();
    EXPECT_FALSE(FocusedEditCommands::enabled(EditCommand::copy, password));
    EXPECT_FALSE(FocusedEditCommands::run(EditCommand::cut, password));
    EXPECT_EQ(password->text(), QStringLiteral("secret"));

    // A text area.
    area->setPlainText(QStringLiteral("two words"));
    area->selectAll();
    EXPECT_TRUE(FocusedEditCommands::run(EditCommand::copy, area));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two words"));

    // An editor of its own, reached from the child that holds the keyboard.
    editor->inner->setFocus();
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(menuAction(menu, "redo")->isEnabled());
    choose("undo");
    choose("select-all");
    EXPECT_EQ(editor->ran, (std::vector<EditCommand>{EditCommand::undo, EditCommand::selectAll}));

    // Nothing that edits text: every entry off, and a trigger does nothing.
    label->setFocus();
    Q_EMIT menu.aboutToShow();
    for (const char *name : {"undo", "redo", "cut", "copy", "paste", "select-all"})
        EXPECT_FALSE(menuAction(menu, name)->isEnabled()) << name;
    EXPECT_FALSE(FocusedEditCommands::run(EditCommand::paste, label));
}

// A page's own steps (a task completed) are the window's undo history: the menu names the step,
// takes it back and does it again, from a control of the page or from outside every page, while a
// field's own typing still comes first.
TEST(FocusedEditCommands, UndoReachesTheStepsOfThePageOnScreen)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *rail = new QPushButton(QStringLiteral("Tasks"), &window);
    auto *page = new QWidget(&window);
    auto *pageLayout = new QVBoxLayout(page);
    auto *box = new QPushButton(QStringLiteral("done"), page);
    auto *search = new QLineEdit(page);
    pageLayout->addWidget(box);
    pageLayout->addWidget(search);
    layout->addWidget(rail);
    layout->addWidget(page);
    auto *steps = new QUndoStack(page);
    int done = 0;
    struct Step : QUndoCommand {
        Step(int &count) : QUndoCommand(QStringLiteral("Complete Task")), count(count) {}
        void redo() override { ++count; }
        void undo() override { --count; }
        int &count;
    };
    steps->push(new Step(done));
    ASSERT_EQ(done, 1);
    QMenu menu;
    FocusedEditCommands::addTo(&menu);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (QWidget *focus : {static_cast<QWidget *>(box), static_cast<QWidget *>(rail)}) {
        SCOPED_TRACE(focus == box ? "in the page" : "outside it");
        focus->setFocus();
        Q_EMIT menu.aboutToShow();
        ASSERT_TRUE(menuAction(menu, "undo")->isEnabled());
        EXPECT_EQ(menuAction(menu, "undo")->text(), QStringLiteral("Undo Complete Task"));
        EXPECT_FALSE(menuAction(menu, "redo")->isEnabled());
        menuAction(menu, "undo")->trigger();
        EXPECT_EQ(done, 0);
        Q_EMIT menu.aboutToShow();
        EXPECT_FALSE(menuAction(menu, "undo")->isEnabled());
        EXPECT_EQ(menuAction(menu, "undo")->text(), QStringLiteral("Undo"));
        EXPECT_EQ(menuAction(menu, "redo")->text(), QStringLiteral("Redo Complete Task"));
        menuAction(menu, "redo")->trigger();
        EXPECT_EQ(done, 1);
    }

    // Typing in the page's field is undone first; then the page's step.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("milk"));
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(menuAction(menu, "undo")->text(), QStringLiteral("Undo"));
    menuAction(menu, "undo")->trigger();
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(done, 1);
    Q_EMIT menu.aboutToShow();
    menuAction(menu, "undo")->trigger();
    EXPECT_EQ(done, 0);

    // A page off screen is not the window's history.
    steps->redo();
    page->hide();
    rail->setFocus();
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(menuAction(menu, "undo")->isEnabled());
}

} // namespace
} // namespace ostrel::test
