#include "Platform/Compositor/BlockedWindowPresses.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ostrel {

namespace {

constexpr std::uint16_t xiButtonPress = 4;

// The head of an XInput 2 device event (XIDeviceEvent on the wire) up to its event window.
struct XIDeviceEventHead {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceID;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
};

// Buttons 4 to 7 are the wheel's steps, not presses a person makes.
bool isButton(std::uint32_t detail)
{
    return detail < 4 || detail > 7;
}

std::uint8_t xinputOpcode()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return 0;
    static const char name[] = "XInputExtension";
    xcb_query_extension_reply_t *reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

} // namespace

BlockedWindowPresses::BlockedWindowPresses(std::function<void(std::uint32_t)> onPress) : m_onPress(std::move(onPress))
{
    // One X connection serves the program while it runs.
    static const std::uint8_t opcode = xinputOpcode();
    m_xinputOpcode = opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedWindowPresses::~BlockedWindowPresses()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedWindowPresses::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    if (const auto window = pressWindow(message, m_xinputOpcode); window && m_onPress)
        m_onPress(*window);
    // Qt goes on with the event as before.
    return false;
}

std::optional<std::uint32_t> BlockedWindowPresses::pressWindow(const void *event, std::uint8_t opcode)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    const std::uint8_t type = generic->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS) {
        const auto *press = static_cast<const xcb_button_press_event_t *>(event);
        return isButton(press->detail) ? std::optional(press->event) : std::nullopt;
    }
    if (type == XCB_GE_GENERIC && opcode != 0) {
        XIDeviceEventHead head;
        std::memcpy(&head, event, sizeof head);
        if (head.extension == opcode && head.eventType == xiButtonPress && isButton(head.detail))
            return head.event;
    }
    return std::nullopt;
}

} // namespace ostrel
