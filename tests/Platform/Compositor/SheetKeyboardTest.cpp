// A house sheet over a window keeps the keyboard when the window under it is pressed, on a real X
// server: the press activates that window, where Qt gives keys to nothing while the sheet blocks it.

#include "Ostrel/Design/Dialogs.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>

namespace {

// Another client's left press, as the server delivers one to the window's owner.
void pressOn(xcb_connection_t *connection, WId window)
{
    xcb_button_press_event_t event{};
    event.response_type = XCB_BUTTON_PRESS;
    event.detail = 1;
    event.event = std::uint32_t(window);
    event.event_x = 20;
    event.event_y = 20;
    event.same_screen = 1;
    // The press goes straight to the client that created the window. The pointer does not move, so
    // the result does not depend on where it stands or on what lies on top.
    xcb_send_event(connection, 0, std::uint32_t(window), 0, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// Counts how often the watched window is activated. The filter returns false, so the event still
// reaches the window and its behaviour is unchanged.
class ActivationCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::WindowActivate ? 1 : 0;
        return false;
    }
};

TEST(SheetKeyboard, APressUnderAHouseSheetLeavesTheKeyboardInTheSheet)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Each entry builds one kind of sheet over the given window and hands back, through the
    // reference, the line edit it put inside. The test needs that pointer to tell whether the
    // keyboard is in this very field and not just somewhere in the sheet.
    const std::pair<const char *, std::function<QDialog *(QWidget *, QLineEdit *&)>> sheets[] = {
        {"a sheet", [](QWidget *window, QLineEdit *&field) {
             auto *content = new QWidget;
             auto *layout = new QVBoxLayout(content);
             field = new QLineEdit(content);
             layout->addWidget(field);
             return static_cast<QDialog *>(new ostrel::AppDialogSheet(content, window));
         }},
        {"a confirmation", [](QWidget *window, QLineEdit *&field) {
             auto *dialog = new ostrel::AppDialogPresentation(QStringLiteral("Title"), true, true, window);
             field = new QLineEdit;
             dialog->setMessage(field);
             return static_cast<QDialog *>(dialog);
         }},
    };
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    for (const auto &[what, make] : sheets) {
        SCOPED_TRACE(what);
        QWidget window;
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QLineEdit *field = nullptr;
        QDialog *sheet = make(&window, field);
        sheet->open();
        // Qt reports a focus widget just for the active window, so the sheet must be active before
        // the field's focus can be checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));

        // Installed after the sheet has become active, so the window's own activation when it was
        // first shown is not counted.
        ActivationCount behind;
        window.installEventFilter(&behind);
        pressOn(other, window.winId());
        // This has to come first. The sheet is active before the press, so without proof that the
        // window under it was activated, the next check could pass before anything had happened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return behind.count > 0; }, 2000)) << "the press activated the window under the sheet";
        // Both are needed: the sheet active again, and the focus in the same field as before, not
        // on another widget of the sheet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet && QApplication::focusWidget() == field; }, 2000))
            << "the keyboard is back in the sheet's field";
        // Checks again a little later, so that a keyboard which goes back and forth between the
        // two windows does not pass.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeWindow(), sheet);
        window.removeEventFilter(&behind);
        // The sheet goes before its window, and the next round starts with a new pair.
        delete sheet;
    }

    // A confirmation over a sheet: the press under both gives the keyboard to the confirmation.
    {
        QWidget window;
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new ostrel::AppDialogSheet(new QLineEdit, &window);
        sheet->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        // Opened over the sheet and not over the window, which makes a stack of three: window,
        // sheet, confirmation.
        auto *confirmation = new ostrel::AppDialogPresentation(QStringLiteral("Title"), true, true, sheet);
        auto *field = new QLineEdit;
        confirmation->setMessage(field);
        confirmation->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(confirmation));
        field->setFocus();
        ActivationCount behind;
        window.installEventFilter(&behind);
        // The press goes to the lowest window, two levels under the dialog that must end up with
        // the keyboard.
        pressOn(other, window.winId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return behind.count > 0; }, 2000));
        // The confirmation blocks the sheet as well, so handing the keyboard to the sheet would
        // leave the keys with a window that cannot take them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == confirmation && QApplication::focusWidget() == field; }, 2000))
            << "the keyboard is in the confirmation, not the sheet under it";
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeWindow(), confirmation);
        window.removeEventFilter(&behind);
        delete sheet;
    }
    xcb_disconnect(other);
}

} // namespace
