// A popover a screen reader reads as a whole, closed as a popup is.

#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace ostrel::test {
namespace {

// A window with a field and a button, and the popover it opens: a field and two check box rows.
struct PopoverBed {
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("Other"), &window);
    QPointer<AccessiblePopover> popover;

    PopoverBed()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(button);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
    ~PopoverBed() { delete popover.data(); }
    void open() { openAt(window.mapToGlobal(QPoint(20, 40))); }
    void openAt(QPoint at)
    {
        popover = new AccessiblePopover(&window, QStringLiteral("Categories"));
        popover->setAttribute(Qt::WA_DeleteOnClose);
        auto *rows = new QVBoxLayout(popover);
        rows->addWidget(new QLineEdit(popover));
        rows->addWidget(new CheckboxChoiceRow(QStringLiteral("Work"), 34, 8, popover));
        rows->addWidget(new CheckboxChoiceRow(QStringLiteral("Home"), 34, 8, popover));
        popover->popUp(at);
        EXPECT_TRUE(QTest::qWaitForWindowActive(popover));
    }
};

// Every interface under `root`, depth first.
void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *child = root->child(i)) {
            visit(child);
            walk(child, visit);
        }
}

TEST(AccessiblePopover, TheProgramListsItAsANamedDialogWithItsRowsInside)
{
    PopoverBed bed;
    bed.open();
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(app);
    QAccessibleInterface *listed = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == bed.popover.data())
            listed = app->child(i);
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Categories"));
    EXPECT_EQ(listed->parent()->object(), qApp);
    QStringList boxes;
    bool field = false;
    walk(listed, [&](QAccessibleInterface *i) {
        if (i->role() == QAccessible::CheckBox)
            boxes << i->text(QAccessible::Name);
        field = field || i->role() == QAccessible::EditableText;
    });
    EXPECT_EQ(boxes, (QStringList{"Work", "Home"}));
    EXPECT_TRUE(field);
}

// Opened under a control near the screen's right edge (a maximised window's), it is moved in to
// stay whole on the screen; elsewhere it opens where it was asked to.
TEST(AccessiblePopover, ItStaysOnTheScreenItOpensOn)
{
    PopoverBed bed;
    const QRect room = bed.window.screen()->availableGeometry();
    bed.openAt(QPoint(room.right() - 10, room.top() + 40));
    ASSERT_TRUE(bed.popover);
    const QRect shown = bed.popover->frameGeometry();
    EXPECT_GT(shown.width(), 10) << "wider than what was left of the screen";
    EXPECT_EQ(shown.right(), room.right()) << "moved in, up to the edge";
    EXPECT_EQ(shown.top(), room.top() + 40);
    bed.popover->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bed.popover; }));
    const QPoint at = room.topLeft() + QPoint(20, 40);
    bed.openAt(at);
    ASSERT_TRUE(bed.popover);
    EXPECT_EQ(bed.popover->frameGeometry().topLeft(), at);
}

// A press inside keeps it open; one elsewhere in the program, the window moving or the program
// going inactive closes it, and the keyboard is back where it was.
TEST(AccessiblePopover, ItClosesAsAPopupDoesAndGivesTheKeyboardBack)
{
    PopoverBed bed;
    const std::pair<const char *, std::function<void(PopoverBed &)>> closers[] = {
        {"a press elsewhere",
         [](PopoverBed &b) {
             QSignalSpy clicked(b.button, &QPushButton::clicked);
             QTest::mouseClick(b.button, Qt::LeftButton);
             EXPECT_EQ(clicked.size(), 1) << "the press goes where it was aimed";
         }},
        {"the window moved", [](PopoverBed &b) { b.window.move(b.window.pos() + QPoint(30, 0)); }},
        {"the program inactive",
         [](PopoverBed &) {
             QEvent off(QEvent::ApplicationDeactivate);
             QApplication::sendEvent(qApp, &off);
         }},
        {"Escape's close", [](PopoverBed &b) { b.popover->close(); }},
    };
    for (const auto &[what, close] : closers) {
        bed.open();
        ASSERT_TRUE(bed.popover);
        bool told = false;
        bed.popover->setKeyboardReturned([&told](QWidget *) { told = true; });
        QWidget *inside = bed.popover->findChild<CheckboxChoiceRow *>();
        QTest::mouseClick(inside, Qt::LeftButton);
        EXPECT_TRUE(bed.popover && bed.popover->isVisible()) << what << ": a press inside keeps it";
        close(bed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bed.popover; })) << what;
        if (std::string(what) == "the program inactive") {
            // The keyboard went to another program: nothing takes it back.
            QTest::qWait(20);
            EXPECT_NE(QApplication::activeWindow(), &bed.window);
            EXPECT_FALSE(told) << what;
        } else if (std::string(what) == "a press elsewhere") {
            QTest::qWait(20);
            EXPECT_FALSE(told) << what << ": the keyboard is where the press put it";
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &bed.window; })) << what;
            EXPECT_EQ(QApplication::focusWidget(), bed.field) << what;
        }
        QApplication::setActiveWindow(&bed.window);
        bed.field->setFocus();
    }
}

// Opened from a control a click leaves unfocused (the keyboard in the field), it gives the keyboard
// to that control when Escape or a choice closes it; a choice that put the keyboard elsewhere in the
// window keeps it there, and a control gone by then leaves it where it was.
TEST(AccessiblePopover, EscapeOrAChoiceGivesTheKeyboardToTheControlThatOpenedIt)
{
    PopoverBed bed;
    auto *opener = new QPushButton(QStringLiteral("Filter"), &bed.window);
    opener->setFocusPolicy(Qt::TabFocus);
    bed.window.layout()->addWidget(opener);
    opener->show();
    const std::tuple<const char *, std::function<void(PopoverBed &)>, QWidget *> cases[] = {
        {"Escape", [](PopoverBed &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, opener},
        {"a choice", [](PopoverBed &b) { b.popover->close(); }, opener},
        {"a choice that moved the keyboard",
         [](PopoverBed &b) {
             b.button->setFocus(Qt::OtherFocusReason);
             b.popover->close();
         },
         bed.button},
        {"Escape, the opener gone",
         [opener](PopoverBed &) {
             opener->hide();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         },
         bed.field},
    };
    for (const auto &[what, close, target] : cases) {
        SCOPED_TRACE(what);
        QWidget *expected = target;
        opener->show();
        QApplication::setActiveWindow(&bed.window);
        bed.field->setFocus();
        bed.openAt(opener->mapToGlobal(QPoint(0, opener->height())));
        ASSERT_TRUE(bed.popover);
        bed.popover->setAnchor(opener);
        QPointer<QWidget> told;
        bed.popover->setKeyboardReturned([&told](QWidget *to) { told = to; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == bed.popover.data(); }));
        close(bed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bed.popover; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &bed.window; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(told.data(), expected) << "the owner hears where the keyboard went";
    }
}

// The due-date picker is such a popover: listed, named, its controls inside; a second press on the
// control that opened it closes it there rather than opening another.
TEST(AccessiblePopover, TheDuePickerIsListedAndASecondPressClosesIt)
{
    PopoverBed bed;
    const auto listed = []() -> QAccessibleInterface * {
        QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < app->childCount(); ++i)
            if (QAccessibleInterface *child = app->child(i); child && qobject_cast<DuePickerPopover *>(child->object())
                                                             && static_cast<QWidget *>(child->object())->isVisible())
                return child;
        return nullptr;
    };
    const auto open = [&] {
        DuePickerPopover::Callbacks callbacks;
        callbacks.onSet = [](Date) {};
        auto *picker = new DuePickerPopover(std::nullopt, std::nullopt, std::nullopt, std::move(callbacks), &bed.window,
                                            Date::fromUnixMicroseconds(1'781'000'000'000'000));
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->popup(bed.button);
        return QPointer<DuePickerPopover>(picker);
    };
    QPointer<DuePickerPopover> first = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QAccessibleInterface *picker = listed();
    ASSERT_TRUE(picker) << "among the program's windows";
    EXPECT_EQ(picker->object(), first.data());
    EXPECT_EQ(picker->role(), QAccessible::Dialog);
    EXPECT_EQ(picker->text(QAccessible::Name), Strings::App::dueDate());
    int buttons = 0;
    walk(picker, [&](QAccessibleInterface *i) { buttons += i->role() == QAccessible::Button ? 1 : 0; });
    EXPECT_GT(buttons, 4) << "its quick dates, month steps and apply inside";

    QPointer<DuePickerPopover> second = open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first && !second; })) << "the second press closed the first and opened nothing";
    EXPECT_FALSE(listed());
}

} // namespace
} // namespace ostrel::test
