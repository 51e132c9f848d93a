/*
 * Puts the design widgets into short-lived windows and reads them back the way assistive
 * technology does, through the QAccessibleInterface that Qt hands out for each object. A case
 * typically builds a widget, asks for its interface, compares name, role, state, children or
 * actions, then changes the widget and reads again. Qt caches one interface per object, so whether
 * a widget is read before or after it is marked matters, and several cases try both orders. ASSERT
 * guards pointers that later lines dereference, while EXPECT lets the remaining checks run.
 * Several cases call DesignAccessibility::install() before they build any widget.
 */
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Shell/SearchFields.h"

#include <QtGui/QAccessible>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ostrel::test {

// Every control has a name and a role that assistive technology (AT-SPI, through Qt's bridge) reads.
TEST(Accessibility, ControlsHaveNamesAndRoles)
{
    // Called before any widget is built or read: Qt keeps the interface it first makes for an
    // object and returns that same one on later queries.
    DesignAccessibility::install();
    // The window on the stack owns the widgets made with new below, so the raw pointers in the
    // table stay valid until the test ends and nothing is deleted by hand.
    QWidget window;
    auto *row = new RowPillWidget(RowPillWidget::Kind::listCard, &window);
    row->setAccessibleName(QStringLiteral("Weekly sync"));
    row->setOnTap([] {});
    row->setSelected(true);
    // The meter is given an empty string and no accessible name is set on it here, so the "Input
    // level" expected below has to come from the widget itself.
    auto *meter = new InputLevelMeter(QString(), 10, 0, &window);
    // 0.42f is stored as slightly less than 0.42 (about 0.41999999). The "42%" expected at the end
    // therefore needs rounding: cutting the fraction off after multiplying in double precision
    // would give 41.
    meter->setLevel(0.42f);
    auto *field = new AppTextField(&window);
    // The name goes on the inner line edit, not on the AppTextField around it, because the line
    // edit is the object the table queries.
    field->lineEdit()->setAccessibleName(QStringLiteral("Search"));
    auto *menu = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("More actions"), &window);

    struct Expectation {
        QObject *object;
        QString name;
        QAccessible::Role role;
    };
    // Widgets built inside the table belong to the window through their parent argument. The
    // progress view gets a delay of zero, so the test can read it at once instead of waiting for
    // it to appear.
    const Expectation expectations[] = {
        {new DetailActionButton(QStringLiteral("trash"), QStringLiteral("Delete note"), &window), QStringLiteral("Delete note"), QAccessible::Button},
        {new RowActionButton(QStringLiteral("pin"), QStringLiteral("Pin"), &window), QStringLiteral("Pin"), QAccessible::Button},
        {menu, QStringLiteral("More actions"), QAccessible::ButtonMenu},
        {new DialogActionButton(QStringLiteral("Cancel"), ButtonRole::cancel, &window), QStringLiteral("Cancel"), QAccessible::Button},
        {new LoadMoreRow(QStringLiteral("Show more"), &window), QStringLiteral("Show more"), QAccessible::Button},
        {new PopoverRowButton(QStringLiteral("Sign out"), {}, {}, true, &window), QStringLiteral("Sign out"), QAccessible::Button},
        {field->lineEdit(), QStringLiteral("Search"), QAccessible::EditableText},
        {row, QStringLiteral("Weekly sync"), QAccessible::Button},
        {meter, QStringLiteral("Input level"), QAccessible::ProgressBar},
        {new DelayedProgressView(std::chrono::milliseconds(0), true, &window), QStringLiteral("Loading"), QAccessible::Animation},
    };
    for (const Expectation &e : expectations) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(e.object);
        // A null interface ends the test here, because the next two checks dereference it. The
        // streamed name tells which table row failed.
        ASSERT_TRUE(iface) << e.name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), e.name);
        EXPECT_EQ(iface->role(), e.role) << e.name.toStdString();
    }
    // The command menu says it opens a menu, and assistive technology's press opens it.
    QAccessibleInterface *menuIface = QAccessible::queryAccessibleInterface(menu);
    // These three states describe the menu while it is closed; collapsed and expanded are read
    // again after it opens and after it closes, through the same interface pointer, so they must
    // follow the menu live.
    EXPECT_TRUE(menuIface->state().hasPopup);
    EXPECT_TRUE(menuIface->state().expandable);
    EXPECT_TRUE(menuIface->state().collapsed);
    ASSERT_TRUE(menuIface->actionInterface());
    // The press action is already offered here, before any commands are set on the menu.
    ASSERT_TRUE(menuIface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    Command newest;
    newest.title = QStringLiteral("Newest first");
    newest.id = QStringLiteral("newest");
    menu->setCommands({Command::heading(QStringLiteral("Sort by")), newest});
    // openMenu() is read on the very next line with no event loop in between, so the press has to
    // return while the menu is still open. A menu run through a blocking exec() would hold the
    // test here until someone closed it.
    menuIface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(menu->openMenu());
    EXPECT_TRUE(menuIface->state().expanded) << "open";
    // The EXPECT above does not stop the test, so the pointer is checked again before it is used.
    // The collapsed state is then expected straight after close(), without processing events.
    if (QMenu *open = menu->openMenu())
        open->close();
    EXPECT_TRUE(menuIface->state().collapsed) << "closed again";
    QAccessibleInterface *rowIface = QAccessible::queryAccessibleInterface(row);
    EXPECT_TRUE(rowIface->state().selected);
    EXPECT_EQ(rowIface->childCount(), 0);   // one element
    EXPECT_EQ(QAccessible::queryAccessibleInterface(meter)->text(QAccessible::Value), QStringLiteral("42%"));
}

namespace {

// Lists an object's accessible children as "role:name", with the role as its number: a StaticText
// child reading "Synced" gives "41:Synced", since that role is 0x29. A null child becomes "null"
// so that it still shows up in the list and its count. An object without an interface gives an
// empty list, the same as one without children.
QStringList childNames(QObject *of)
{
    QStringList names;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(of);
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        names << (child ? QString::number(int(child->role())) + QLatin1Char(':') + child->text(QAccessible::Name) : QStringLiteral("null"));
        // child() and indexOfChild() must be inverses. This matters once a decoration is dropped:
        // the children after it move down one place, and both directions have to agree on the new
        // numbering.
        EXPECT_EQ(iface->indexOfChild(child), i);
    }
    return names;
}

} // namespace

// A decoration is not in the tree at all: its holder, marked before or after it was first read,
// lists only what a person hears; the action buttons' spinner likewise, while the button says it
// is busy. A tooltip that is the button's name is not said again as its description.
TEST(Accessibility, DecorationsAndRepeatedTooltipsAreLeftOut)
{
    // Built in the same "role:name" form that childNames() produces, so the two can be compared
    // directly.
    const QString text = QString::number(int(QAccessible::StaticText)) + QStringLiteral(":Synced");
    // With false, the holder's first reading comes after the mark. With true, Qt already has a
    // cached interface for the holder when the mark is set, and that reading has to drop the child
    // as well.
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "holder read before" : "holder read after");
        QWidget window;
        auto *holder = new QWidget(&window);
        auto *glyph = new QLabel(holder);
        glyph->setPixmap(QPixmap(16, 16));
        new QLabel(QStringLiteral("Synced"), holder);
        if (readFirst)
            EXPECT_EQ(childNames(holder).size(), 2);
        DesignAccessibility::setDecorative(glyph);
        EXPECT_EQ(childNames(holder), QStringList{text});
        // Besides being missing from the listing, the glyph must not be found when asked for
        // directly. The holder itself keeps the Client role that Qt gives a plain QWidget.
        QAccessibleInterface *glyphFace = QAccessible::queryAccessibleInterface(glyph);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(holder)->indexOfChild(glyphFace), -1);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(holder)->role(), QAccessible::Client) << "read as before";
    }
    {
        // Marked before it went into its holder.
        auto *dot = new QWidget;
        // There is no parent to update at this moment, so the mark has to stay with the widget and
        // take effect when the later holder is read.
        DesignAccessibility::setDecorative(dot);
        QWidget window;
        auto *holder = new QWidget(&window);
        dot->setParent(holder);
        new QLabel(QStringLiteral("Synced"), holder);
        EXPECT_EQ(childNames(holder), QStringList{text});
    }

    QWidget window;
    auto *quiet = new QuietActionButton(QStringLiteral("Try again"), std::nullopt, ActionTone::neutral, &window);
    // The same interface pointer is used before and after setBusy(), so the busy state has to be
    // worked out when asked for, not copied when the interface is made.
    QAccessibleInterface *quietFace = QAccessible::queryAccessibleInterface(quiet);
    EXPECT_EQ(quietFace->childCount(), 0) << childNames(quiet).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(quietFace->role(), QAccessible::Button);
    EXPECT_FALSE(quietFace->state().busy);
    quiet->setBusy(true);
    // Checked again while busy, because this is when a spinner would turn up as a child of the
    // button.
    EXPECT_EQ(quietFace->childCount(), 0);
    EXPECT_TRUE(quietFace->state().busy);

    // Pairs a button with the description expected for it; an empty string means that nothing is
    // said beyond the name.
    struct Case {
        StyledButton *button;
        QString description;
    };
    auto *header = new DetailActionButton(QStringLiteral("xmark"), QStringLiteral("Close"), &window);
    auto *row = new RowActionButton(QStringLiteral("pin"), QStringLiteral("Pin"), &window);
    auto *described = new DetailActionButton(QStringLiteral("calendar"), QStringLiteral("Choose date"), &window);
    // A description set on purpose wins over the tooltip. This button's name is "Choose date" and
    // what is heard as its description is the date.
    described->setAccessibleDescription(QStringLiteral("Tuesday, 15 December 2026"));
    auto *otherTip = new DetailActionButton(QStringLiteral("plus"), QStringLiteral("New task"), &window);
    // This tooltip differs from the name "New task", so it carries something new, the shortcut,
    // and must be read as the description. Only a tooltip equal to the name is dropped.
    otherTip->setToolTip(QStringLiteral("New task (Ctrl+N)"));
    for (const Case &c : {Case{header, {}}, Case{row, {}}, Case{described, QStringLiteral("Tuesday, 15 December 2026")},
                          Case{otherTip, QStringLiteral("New task (Ctrl+N)")}}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c.button);
        SCOPED_TRACE(face->text(QAccessible::Name).toStdString());
        EXPECT_EQ(face->text(QAccessible::Description), c.description);
        EXPECT_EQ(face->role(), QAccessible::Button);
        // Leaving out the description must not cost the button anything else, so its role and
        // press action are checked on the same interface.
        EXPECT_TRUE(face->actionInterface() && face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // Nothing in this test sets a tooltip on this button, so the text comes from its construction.
    // The repeat is suppressed only in what is read aloud, not on the widget.
    EXPECT_EQ(header->toolTip(), QStringLiteral("Close")) << "the tooltip still shows";
}

// A field's placeholder is said once: never as its description (Qt's own reading of a line edit
// gives it as one), and as its name only where nothing else names the field. What the field holds
// reads as before.
TEST(Accessibility, AFieldsPlaceholderIsSaidOnce)
{
    DesignAccessibility::install();
    const QString prompt = QStringLiteral("Search notes");
    // The first strings are what is set on the field, the heard ones what its interface should
    // answer. The placeholder is the same in all rows, so each row shows how it gives way to, or
    // stands in for, the other texts.
    struct Case {
        const char *what;
        QString name, description, tip;
        QString heardName, heardDescription;
    };
    // Two rows to compare: "named otherwise" has the name "Search", so the prompt is not heard at
    // all, while "not named" has no name and the prompt takes that place. In both the description
    // stays empty; it is filled only from a set description or a tooltip.
    const Case cases[] = {
        {"named by its prompt", prompt, {}, {}, prompt, {}},
        {"named otherwise", QStringLiteral("Search"), {}, {}, QStringLiteral("Search"), {}},
        {"not named", {}, {}, {}, prompt, {}},
        {"described", prompt, QStringLiteral("Titles and text"), {}, prompt, QStringLiteral("Titles and text")},
        {"with a tooltip", prompt, {}, QStringLiteral("Ctrl+F"), prompt, QStringLiteral("Ctrl+F")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *field = new QLineEdit(&window);
        field->setPlaceholderText(prompt);
        field->setAccessibleName(c.name);
        field->setAccessibleDescription(c.description);
        field->setToolTip(c.tip);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(face);
        // Compares pointers, not contents: a second query must return the cached interface, since
        // a client may hold on to the first one.
        EXPECT_EQ(face, QAccessible::queryAccessibleInterface(field)) << "one reading per field";
        EXPECT_EQ(face->role(), QAccessible::EditableText);
        EXPECT_EQ(face->text(QAccessible::Name), c.heardName);
        EXPECT_EQ(face->text(QAccessible::Description), c.heardDescription);
        // The text is changed after the interface was fetched, so Value must be read live from the
        // field. In text(0, 7) the end offset is exclusive, which covers the seven letters of
        // "minutes".
        field->setText(QStringLiteral("minutes"));
        EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("minutes"));
        // A custom reading of the field still has to offer Qt's text and editing interfaces;
        // without them a screen reader could not follow the caret or edit the content.
        ASSERT_TRUE(face->textInterface() && face->editableTextInterface());
        EXPECT_EQ(face->textInterface()->text(0, 7), QStringLiteral("minutes"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->indexOfChild(face), 0);
    }

    // The sidebars' search field, named by its prompt; its glass is no node, its clear button is
    // one, beside the input in the field's chrome.
    QWidget window;
    // Lives on the stack although it has a parent, so it must be declared after the window. It is
    // then destroyed first and detaches itself; in the reverse order the window would try to
    // delete a stack object.
    AppSearchField search(prompt, QStringLiteral("ostrel.search.input"), QFont(), {}, &window);
    window.show();
    search.setText(QStringLiteral("plan"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(search.input());
    EXPECT_EQ(face->text(QAccessible::Name), prompt);
    EXPECT_EQ(face->text(QAccessible::Description), QString());
    // Like childNames(), but with the role spelled out, so a failure reads "Button:Clear search"
    // instead of a number. It dereferences each child without a check and so expects none of them
    // to be null.
    const auto childrenOf = [](QAccessibleInterface *node) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << QString::fromLatin1(qAccessibleRoleString(node->child(i)->role())) + QLatin1Char(':') + node->child(i)->text(QAccessible::Name);
        return children;
    };
    EXPECT_EQ(childrenOf(face), QStringList{}) << "the glass is no node";
    // The chrome is reached upwards from the input, which also checks that the input reports the
    // right parent. The list is compared whole, so an extra node or a different order fails.
    QAccessibleInterface *chrome = face->parent();
    ASSERT_TRUE(chrome);
    EXPECT_EQ(childrenOf(chrome), (QStringList{QStringLiteral("EditableText:") + prompt, QStringLiteral("Button:Clear search")}));
}

// Only the control that has the keyboard says it is focused: a field's chrome, whose focus goes to
// its input, does not say so as well.
TEST(Accessibility, OnlyTheControlWithTheKeyboardSaysItIsFocused)
{
    DesignAccessibility::install();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *search = new AppSearchField(QStringLiteral("Search notes"), QStringLiteral("ostrel.search.input"), QFont(), {}, &window);
    auto *other = new QPushButton(QStringLiteral("New note"), &window);
    column->addWidget(search);
    column->addWidget(other);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only inside the active window, so hasFocus() below would be false
    // until activation has come through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Collects all nodes in the window's tree that claim focus. Comparing the whole list with a
    // single entry catches a second claimant wherever it sits, which a check on the input alone
    // would miss.
    const auto saysFocused = [&] {
        QStringList said;
        // A std::function because the lambda calls itself, which a plain auto lambda cannot do by
        // its own name.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            if (!node)
                return;
            if (node->state().focused)
                said << QString::fromLatin1(qAccessibleRoleString(node->role())) + QLatin1Char(':') + node->text(QAccessible::Name);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&window));
        return said;
    };
    search->focusInput();
    ASSERT_TRUE(search->input()->hasFocus());
    EXPECT_EQ(saysFocused(), QStringList{QStringLiteral("EditableText:Search notes")});
    // Moving the focus checks the other half: the search input has to stop claiming it as the
    // button starts.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(saysFocused(), QStringList{QStringLiteral("Button:New note")});
}

// A decoration inside a widget of Qt's own (a field's symbol, a button's chevron) is left out of
// its children, whether the widget was read before it was marked or after: Qt's reading lists it
// as a node without a role.
TEST(Accessibility, DecorationsInsideQtsOwnWidgetsAreLeftOut)
{
    DesignAccessibility::install();
    QPixmap picture(8, 8);
    // A new QPixmap has undefined content until it is filled.
    picture.fill(Qt::gray);
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read before" : "read after");
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Open"), &window);
        auto *chevron = new QLabel(button);
        chevron->setPixmap(picture);
        auto *field = new QLineEdit(&window);
        field->setAccessibleName(QStringLiteral("Find"));
        // QLineEdit shows an action through a tool button that it creates internally, and
        // addAction() returns only the action. The loop below finds that button by its default
        // action, so it can be marked like any other widget.
        QAction *glass = field->addAction(QIcon(picture), QLineEdit::LeadingPosition);
        QToolButton *glassButton = nullptr;
        for (QToolButton *b : field->findChildren<QToolButton *>())
            if (b->defaultAction() == glass)
                glassButton = b;
        ASSERT_TRUE(glassButton);
        // Shows that both decorations are listed as children before they are marked; without this,
        // the zero counts below could hold for other reasons.
        if (readFirst) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->childCount(), 1);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->childCount(), 1);
        }
        DesignAccessibility::setDecorative(chevron);
        DesignAccessibility::setDecorative(glassButton);
        // Delivers events that may have been posted while marking, before the children are read.
        QCoreApplication::processEvents();
        // The casts give both entries one common pointer type, which the braced list needs to be
        // deduced.
        for (QWidget *holder : {static_cast<QWidget *>(button), static_cast<QWidget *>(field)}) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(holder);
            SCOPED_TRACE(face->text(QAccessible::Name).toStdString());
            // All three ways to reach the decoration are checked: the count, the child at index 0,
            // which is now past the end and must be null, and the search by interface.
            EXPECT_EQ(face->childCount(), 0);
            EXPECT_EQ(face->child(0), nullptr);
            EXPECT_EQ(face->indexOfChild(QAccessible::queryAccessibleInterface(holder == button ? static_cast<QWidget *>(chevron) : glassButton)), -1);
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->role(), QAccessible::Button) << "read as before";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Open"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->role(), QAccessible::EditableText);
    }
}

// A text button is named by its text alone, and so by each new text: a name set beside the text is
// said twice and stays behind when the text changes.
TEST(Accessibility, TextButtonsAreNamedByTheirCurrentText)
{
    QWidget window;
    auto *quiet = new QuietActionButton(QStringLiteral("Try again"), std::nullopt, ActionTone::neutral, &window);
    auto *more = new LoadMoreRow(QStringLiteral("Load more"), &window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(quiet)->text(QAccessible::Name), QStringLiteral("Try again"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name), QStringLiteral("Load more"));
    // The text changes after the first reading, so a name stored at construction would show up
    // here as the old "Try again" or "Load more".
    quiet->setTitle(QStringLiteral("Clear search"));
    more->setText(QStringLiteral("Show older"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(quiet)->text(QAccessible::Name), QStringLiteral("Clear search"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name), QStringLiteral("Show older"));
    // accessibleName() is the widget's own property, not what the interface answers. While it is
    // empty, Qt falls back to the button's text, which is why the name keeps up with each change.
    EXPECT_TRUE(quiet->accessibleName().isEmpty()) << "no name of its own beside the text";
    EXPECT_TRUE(more->accessibleName().isEmpty()) << "no name of its own beside the text";
}

// The sheet's buttons are looked up by object name, so these identifiers must stay as they are.
// The callback only returns true, and no button is pressed, so the test opens no link.
TEST(Accessibility, SupportSheetIdentifiers)
{
    ContactSupportSheet sheet(std::nullopt, [](const QUrl &) { return true; });
    for (const char *id : {"ostrel.contact.copy", "ostrel.contact.close", "ostrel.contact.email"}) {
        auto *button = sheet.findChild<QAbstractButton *>(QString::fromLatin1(id));
        // findChild() gives null when either the name or the type does not match, and the next
        // line needs the button.
        ASSERT_TRUE(button) << id;
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty()) << id;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.contact.copy")))
                  ->text(QAccessible::Name),
              QStringLiteral("Copy email address"));
}

} // namespace ostrel::test

namespace ostrel::test {
namespace {

// Shorthand for the cases below. The interface belongs to Qt's cache, so callers must not delete
// it.
QAccessibleInterface *accessible(QObject *o)
{
    return QAccessible::queryAccessibleInterface(o);
}

} // namespace

// A switch is a check box whose checked state follows it; an expander's header says whether it is
// expanded, however early its name was set; both are pressed through assistive technology's action.
TEST(Accessibility, SwitchesAndExpandersHaveRealRolesAndStates)
{
    DesignAccessibility::install();
    QWidget window;
    auto *on = new SettingsSwitch(true, &window);
    on->setAccessibleName(QStringLiteral("Start at login"));
    auto *off = new SettingsSwitch(false, &window);
    off->setAccessibleName(QStringLiteral("Usage analytics"));
    auto *content = new QWidget;
    auto *group = new AppDisclosureGroup(QStringLiteral("Advanced"), content, DisclosureHoverTreatment::settings, 0, &window);
    window.show();

    for (auto [sw, checked] : {std::pair{on, true}, std::pair{off, false}}) {
        QAccessibleInterface *iface = accessible(sw);
        EXPECT_EQ(iface->role(), QAccessible::CheckBox) << sw->accessibleName().toStdString();
        EXPECT_TRUE(iface->state().checkable);
        // The flags in QAccessible::State are one-bit fields of a 64-bit integer; the cast makes
        // this a comparison of two bools.
        EXPECT_EQ(bool(iface->state().checked), checked);
        EXPECT_TRUE(sw->accessibleDescription().isEmpty()) << "the state, not a description, says what it is";
        ASSERT_TRUE(iface->actionInterface());
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    }
    // The spy is connected before the action runs, and its count is read before the key press
    // further down. One toggle through assistive technology must emit exactly one signal.
    QSignalSpy flips(off, &SettingsSwitch::toggled);
    accessible(off)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(off->isOn());
    EXPECT_EQ(flips.count(), 1);
    EXPECT_TRUE(accessible(off)->state().checked);
    // Return flips it as Space does.
    off->setFocus();
    // The switch started off and the action turned it on, so this second flip has to bring it back
    // to off.
    QTest::keyClick(off, Qt::Key_Return);
    EXPECT_FALSE(off->isOn());

    QAccessibleInterface *header = accessible(group->header());
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Advanced"));
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    // Pressing must change both the group and what its header says; reading only one of them would
    // miss a header whose state no longer follows the group.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(group->expanded());
    EXPECT_TRUE(accessible(group->header())->state().expanded);
}

// Controls marked with a role keep it even when something read them before they were marked; a
// checkable tab reads as selected.
TEST(Accessibility, AMarkedRoleReplacesTheClassRole)
{
    DesignAccessibility::install();
    QWidget window;
    // Qt reads a checkable tool button as a check box, so this gives the mark a class role to
    // override.
    auto *tab = new QToolButton(&window);
    tab->setText(QStringLiteral("Notes"));
    tab->setCheckable(true);
    tab->setChecked(true);
    EXPECT_EQ(accessible(tab)->role(), QAccessible::CheckBox);   // read before it is marked
    DesignAccessibility::setRole(tab, QAccessible::PageTab);
    // Asked for again after the mark instead of reusing an earlier pointer, so the checks apply to
    // whatever interface now stands for the tab.
    QAccessibleInterface *iface = accessible(tab);
    EXPECT_EQ(iface->role(), QAccessible::PageTab);
    // The tab was checked, not selected, so the selected state has to be derived from the checked
    // one. The name still comes from the button's text.
    EXPECT_TRUE(iface->state().selected);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Notes"));
}

// A text marked as a heading is still read by what it says, as the plain label was: a screen
// reader that lists headings (and a person who jumps between them) gets their words.
// A quiet state's symbol says nothing its title does not: a screen reader is told it is not
// there, rather than met with an unnamed image; the title and body still read.
TEST(Accessibility, AQuietStatesSymbolIsNotReadAsAnUnnamedImage)
{
    QuietStateView quiet({QStringLiteral("No notes"), QStringLiteral("Notes you write show here.")}, QStringLiteral("note.text"),
                         QuietStateView::Placement::detail, false);
    quiet.resize(400, 300);
    quiet.show();
    // The walk skips invisible nodes, so the view has to be on screen before it is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quiet));
    // Without a visible symbol there would be no picture to find, and the check for unnamed images
    // would pass without proving anything.
    ASSERT_TRUE(quiet.showsSymbol());
    QStringList read, unnamedPictures;
    // Visits all visible descendants of the view but not the view itself. Skipping an invisible
    // child also skips everything below it.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *at) {
        for (int i = 0; i < at->childCount(); ++i) {
            QAccessibleInterface *child = at->child(i);
            if (!child || child->state().invisible)
                continue;
            const QString name = child->text(QAccessible::Name);
            // A name made only of spaces counts as no name. For the failure message the widget's
            // class is recorded, or "painted" when the node has no QObject behind it.
            if (child->role() == QAccessible::Graphic && name.trimmed().isEmpty())
                unnamedPictures << QString::fromLatin1(child->object() ? child->object()->metaObject()->className() : "painted");
            if (!name.isEmpty())
                read << name;
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&quiet));
    EXPECT_TRUE(unnamedPictures.isEmpty()) << unnamedPictures.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("No notes"))) << read.join(QLatin1Char('|')).toStdString();
}

// Covers the three sources of a heading's name: the plain text of a label, rich text with its
// markup removed ("<b>Sign in</b> to Ostrel" becomes "Sign in to Ostrel"), and an accessible name
// set on the label, which wins over the text it shows.
TEST(Accessibility, AHeadingKeepsTheNameOfItsText)
{
    DesignAccessibility::install();
    QWidget window;
    auto *plain = new QLabel(QStringLiteral("Create an account"), &window);
    auto *rich = new QLabel(QStringLiteral("<b>Sign in</b> to Ostrel"), &window);
    auto *named = new QLabel(QStringLiteral("Shown"), &window);
    named->setAccessibleName(QStringLiteral("Said instead"));
    for (QLabel *label : {plain, rich, named})
        DesignAccessibility::setRole(label, QAccessible::Heading);
    const struct {
        QLabel *label;
        const char *name;
    } cases[] = {{plain, "Create an account"}, {rich, "Sign in to Ostrel"}, {named, "Said instead"}};
    for (const auto &c : cases) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c.label);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::Heading) << c.name;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
}

// A confirmation's title is read as its heading, with the title's words.
TEST(Accessibility, ADialogsTitleIsItsHeading)
{
    DesignAccessibility::install();
    AppDialogPresentation dialog(QStringLiteral("Delete this note?"), true, true);
    // The title label is found by its object name, so renaming that object makes the test stop at
    // the assertion.
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("ostrel.dialog.title"));
    ASSERT_TRUE(title);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Heading);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Delete this note?"));
}

// Settings buttons take the keyboard focus, and Return presses them as Space does.
TEST(Accessibility, SettingsButtonsTakeFocusAndAnswerReturn)
{
    QWidget window;
    auto *button = new SettingsButton(QStringLiteral("Manage\u2026"), false, 0, &window);
    int presses = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });
    window.show();
    // The policy is a set of flags, so the bit is tested instead of comparing with one value; a
    // button that also takes focus by click passes too.
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    button->setFocus();
    // keyClick() sends both press and release straight to the button. Space clicks a Qt button on
    // release, so the release is needed, and one click per key makes the total of two.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

// A popup window shown (a row's command menu, a picker of tiles, a panel of texts) is among the
// program's windows as a screen reader walks them, its controls and texts inside, and is gone
// once it hides.
TEST(Accessibility, APopupShownIsAmongTheProgramsWindows)
{
    DesignAccessibility::install();
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Looks a window up among the application's accessible children by its object and returns null
    // when it is not there. On a match it also checks that the index and the parent lead back to
    // the application, so a client can walk the tree in both directions.
    const auto listed = [](QWidget *popup) -> QAccessibleInterface * {
        QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; app && i < app->childCount(); ++i)
            if (QAccessibleInterface *child = app->child(i); child && child->object() == popup) {
                EXPECT_EQ(app->indexOfChild(child), i);
                EXPECT_EQ(child->parent() ? child->parent()->object() : nullptr, qApp);
                return child;
            }
        return nullptr;
    };
    // Gathers the names of all descendants at any depth, leaving out the root's own name, so a
    // match proves that the text is inside the popup and not merely its title.
    const auto names = [](QAccessibleInterface *root) {
        QStringList said;
        std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *i) {
            for (int c = 0; c < i->childCount(); ++c)
                if (QAccessibleInterface *child = i->child(c)) {
                    said << child->text(QAccessible::Name);
                    visit(child);
                }
        };
        visit(root);
        return said;
    };

    int tag = 0;
    std::vector<Command> commands{Command{}, Command{}};
    commands[0].title = QStringLiteral("Rename");
    commands[0].id = QStringLiteral("rename");
    commands[1].title = QStringLiteral("Delete");
    commands[1].id = QStringLiteral("delete");
    // The unique_ptr owns the menu although the window is its parent. That works because it is
    // declared after the window: the menu is destroyed first and takes itself off the window's
    // list of children. The same order holds for the tiles and the panel.
    std::unique_ptr<QMenu> menu(CommandMenus::makeMenu(commands, {}, [](const QStringList &) {}, tag, &window));
    auto tiles = std::make_unique<TaskCapturePriorityPicker>(TaskPriority::low, [](TaskPriority) {}, &window);
    // The Popup flag makes this a top-level window of its own despite having a parent, so it
    // belongs among the application's children and not inside the window.
    auto panel = std::make_unique<QWidget>(&window, Qt::Popup);
    auto *column = new QVBoxLayout(panel.get());
    column->addWidget(new QLabel(QStringLiteral("Planned tasks"), panel.get()));

    // Each entry holds a label for failures, the widget, the way to show it, and a text that must
    // be found inside. The show functions capture locals by reference and run within this test,
    // while those locals are still alive.
    const std::tuple<const char *, QWidget *, std::function<void()>, QString> popups[] = {
        {"command menu", menu.get(), [&] { menu->popup(window.mapToGlobal(QPoint(20, 20))); }, QStringLiteral("Delete")},
        {"tiles", tiles.get(), [&] { tiles->popup(&window); }, QStringLiteral("Low")},
        {"panel", panel.get(), [&] { panel->show(); }, QStringLiteral("Planned tasks")},
    };
    for (const auto &[what, popup, show, inside] : popups) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(listed(popup)) << "hidden";
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QAccessibleInterface *read = listed(popup);
        EXPECT_TRUE(read) << "among the program's windows while shown";
        if (read)
            EXPECT_TRUE(names(read).contains(inside)) << names(read).join(u',').toStdString();
        // Hiding before the next round keeps one popup open at a time. The check that follows runs
        // without processing events, so the popup must leave the list as soon as it hides.
        popup->hide();
        EXPECT_FALSE(listed(popup)) << "gone once hidden";
    }
    EXPECT_TRUE(listed(&window)) << "the window itself stays listed";
}

// A command's help, shown as its tool tip, is also what a screen reader hears as the item's
// description; the item keeps its name, state and place among the menu's children.
TEST(DesignAccessibility, ACommandsHelpIsItsMenuItemsDescription)
{
    std::vector<Command> commands{Command{}, Command{}, Command{}};
    commands[0].title = commands[0].id = QStringLiteral("Repeat task");
    commands[0].help = QStringLiteral("Add a due date to repeat this task.");
    // Disabled although it has help: the reason a command cannot be used must still be read out.
    commands[0].enabled = false;
    // In Qt menu text "&&" stands for one literal ampersand, while a single "&" marks a mnemonic,
    // so the name heard is "Copy & paste". This command has no help. QAction then answers
    // toolTip() with its own text, and the empty description expected below shows that this is not
    // repeated.
    commands[1].title = commands[1].id = QStringLiteral("Copy && paste");
    commands[2].title = commands[2].id = QStringLiteral("Move to");
    commands[2].help = QStringLiteral("Choose a list");
    // A command with children becomes a submenu. It still counts as one item of the outer menu, so
    // three children are expected below and "Inbox" is not among them.
    commands[2].children = {Command{}};
    commands[2].children[0].title = commands[2].children[0].id = QStringLiteral("Inbox");
    QWidget window;
    QMenu menu(&window);
    CommandMenus::fill(menu, commands);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->childCount(), 3);
    struct Want {
        QString name, description;
        bool disabled;
    };
    const Want wants[] = {{QStringLiteral("Repeat task"), QStringLiteral("Add a due date to repeat this task."), true},
                          {QStringLiteral("Copy & paste"), QString(), false},
                          {QStringLiteral("Move to"), QStringLiteral("Choose a list"), false}};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *item = read->child(i);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << i;
        EXPECT_EQ(item->text(QAccessible::Name), wants[i].name) << i;
        EXPECT_EQ(item->text(QAccessible::Description), wants[i].description) << i;
        EXPECT_EQ(bool(item->state().disabled), wants[i].disabled) << i;
        // Index and parent are checked for each item, because an item that adds a description must
        // still fit into the menu's tree in both directions.
        EXPECT_EQ(read->indexOfChild(item), i) << i;
        EXPECT_EQ(item->parent(), read) << i;
    }
    EXPECT_EQ(menu.actions().at(0)->toolTip(), QStringLiteral("Add a due date to repeat this task.")) << "the tool tip stays";
    // The enabled command offers the press action and nothing else. The disabled one still has an
    // action interface, but its list of actions is empty.
    QAccessibleActionInterface *press = read->child(1)->actionInterface();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(read->child(0)->actionInterface()->actionNames().isEmpty()) << "a disabled command offers nothing to do";
}

} // namespace ostrel::test
