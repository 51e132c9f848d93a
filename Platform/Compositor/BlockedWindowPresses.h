#pragma once

#include <QtCore/QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

// Qt drops a mouse press on a window that a window-modal dialog blocks before any widget or
// event filter sees it. Under X11 the press still passes the native event filters first: this
// one reports each button press (not the wheel's) with the X window it was made in.
class BlockedWindowPresses : public QAbstractNativeEventFilter {
public:
    // Installed on the application while it lives.
    explicit BlockedWindowPresses(std::function<void(std::uint32_t window)> onPress);
    ~BlockedWindowPresses() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The window of a core or XInput 2 button press, none for any other event; `xinputOpcode` is
    // the XInput extension's major opcode on the display (0 when it has none).
    static std::optional<std::uint32_t> pressWindow(const void *event, std::uint8_t xinputOpcode);

private:
    std::function<void(std::uint32_t)> m_onPress;
    std::uint8_t m_xinputOpcode = 0;
};

} // namespace ostrel
