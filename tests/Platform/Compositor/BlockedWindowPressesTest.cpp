// Presses on a window that a window-modal sheet blocks, read from the X server, which Qt itself
// drops.

#include "Ostrel/Design/Dialogs.h"
#include "Platform/Compositor/BlockedWindowPresses.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

using ostrel::BlockedWindowPresses;

// An XInput 2 device event's first 32 bytes.
std::array<std::uint8_t, 32> xi2Event(std::uint8_t extension, std::uint16_t type, std::uint32_t detail, std::uint32_t window)
{
    // The offsets follow the XInput 2 wire layout: event type at 8, button or other detail at 16,
    // event window at 24. memcpy writes them in the machine's own byte order, which is also how
    // the server sends events to a local client. The rest stays zero.
    std::array<std::uint8_t, 32> bytes{};
    bytes[0] = XCB_GE_GENERIC;
    bytes[1] = extension;
    std::memcpy(&bytes[8], &type, 2);
    std::memcpy(&bytes[16], &detail, 4);
    std::memcpy(&bytes[24], &window, 4);
    return bytes;
}

xcb_button_press_event_t coreEvent(std::uint8_t type, std::uint8_t detail, std::uint32_t window)
{
    xcb_button_press_event_t event{};
    event.response_type = type;
    event.detail = detail;
    event.event = window;
    return event;
}

TEST(BlockedWindowPresses, ReadsTheWindowOfAButtonPressOnly)
{
    // The server gives an extension its opcode at run time, so the reader takes it as an argument.
    // The value here just has to match between the event and the call.
    constexpr std::uint8_t xinput = 131;
    constexpr std::uint32_t window = 0x2a00007;
    struct Case {
        const char *what;
        // Decides which event a case uses: when set, the core event is read, otherwise the xi2
        // bytes.
        std::optional<xcb_button_press_event_t> core;
        std::array<std::uint8_t, 32> xi2{};
        std::uint8_t opcode = xinput;
        std::optional<std::uint32_t> expected;
    };
    // The high bit 0x80 in a core event's type marks one sent with SendEvent, and it must be
    // masked off before the type is compared. Buttons 4 and 5 are wheel steps, so they are no
    // press. In the last case both the event's extension and the opcode are 0: they match, so zero
    // has to be ruled out by itself.
    const Case cases[] = {
        {"core press", coreEvent(XCB_BUTTON_PRESS, 1, window), {}, xinput, window},
        {"core press sent by a client", coreEvent(XCB_BUTTON_PRESS | 0x80, 3, window), {}, xinput, window},
        {"core wheel step", coreEvent(XCB_BUTTON_PRESS, 4, window), {}, xinput, std::nullopt},
        {"core release", coreEvent(XCB_BUTTON_RELEASE, 1, window), {}, xinput, std::nullopt},
        {"core key press", coreEvent(XCB_KEY_PRESS, 38, window), {}, xinput, std::nullopt},
        {"XInput 2 press", std::nullopt, xi2Event(xinput, 4, 1, window), xinput, window},
        {"XInput 2 wheel step", std::nullopt, xi2Event(xinput, 4, 5, window), xinput, std::nullopt},
        {"XInput 2 motion", std::nullopt, xi2Event(xinput, 6, 0, window), xinput, std::nullopt},
        {"another extension's event", std::nullopt, xi2Event(xinput + 1, 4, 1, window), xinput, std::nullopt},
        {"a display without XInput", std::nullopt, xi2Event(0, 4, 1, window), 0, std::nullopt},
    };
    for (const Case &c : cases) {
        const void *event = c.core ? static_cast<const void *>(&*c.core) : static_cast<const void *>(c.xi2.data());
        EXPECT_EQ(BlockedWindowPresses::pressWindow(event, c.opcode), c.expected) << c.what;
    }
}

// Another client's press, as the server delivers one to the window's owner.
void sendPress(xcb_connection_t *connection, WId window, std::uint8_t button)
{
    xcb_button_press_event_t event = coreEvent(XCB_BUTTON_PRESS, button, std::uint32_t(window));
    event.event_x = 20;
    event.event_y = 20;
    event.same_screen = 1;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client selected. That is how it gets into Qt's own connection from this
    // one.
    xcb_send_event(connection, 0, std::uint32_t(window), 0, reinterpret_cast<const char *>(&event));
    // xcb buffers requests. Without the flush the press could stay in this process while the test
    // waits for it.
    xcb_flush(connection);
}

TEST(BlockedWindowPresses, APressUnderAWindowModalSheetAsksTheSheetToGo)
{
    // The presses are raw X events, so on another platform plugin nothing here would reach the
    // window.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.resize(480, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *sheet = new ostrel::AppDialogSheet(new QLabel(QStringLiteral("Sheet")), &window);
    int asked = 0;
    sheet->setDismissRequest([&asked] { ++asked; });
    sheet->dismissOnPressBehind();
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    // A wheel step under the sheet and a press on the sheet itself ask nothing; the press
    // under it, sent after them, does.
    sendPress(other, window.winId(), 4);
    // One connection's events arrive in the order they were sent. Once the last press has been
    // counted, the two before it have been handled as well, so a final count of 1 shows that they
    // asked nothing.
    sendPress(other, sheet->winId(), 1);
    sendPress(other, window.winId(), 1);
    // Polls for about a second at most (100 times 10 ms) and stops at the first request.
    for (int i = 0; i < 100 && asked == 0; ++i)
        QTest::qWait(10);
    // Leaves time for a second, unwanted request to show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(asked, 1);

    // The sheet is hidden but still exists with its request set, so this checks that being shown
    // is what counts, not being alive.
    sheet->hide();
    sendPress(other, window.winId(), 1);
    // Nothing is expected to happen, so there is no condition to poll for and a fixed wait has to
    // do.
    QTest::qWait(100);
    EXPECT_EQ(asked, 1) << "a hidden sheet asks nothing";
    xcb_disconnect(other);
    delete sheet;
}

} // namespace
