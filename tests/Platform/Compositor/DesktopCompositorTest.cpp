/*
 * Checks on a real X server that popups are translucent just while a compositing manager owns the
 * screen's selection, and that panels carry the hints that keep them off the taskbar and pager or
 * put them on all desktops. FakeCompositor plays the manager by taking the selection on its own
 * connection and dropping it when destroyed. The window properties are read back over a separate
 * connection, so those checks see what the server holds and not what Qt believes. The server must
 * have no compositing manager of its own, or the first check fails. main creates the QApplication
 * that the widgets need before the tests run.
 */
#include "Ostrel/Design/PopupWindow.h"
#include "Platform/Compositor/DesktopCompositor.h"
#include "Platform/Compositor/DesktopTaskbar.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ostrel::DesktopCompositor;
using ostrel::PopupWindow;

// A stand-in compositing manager on a connection of its own: it owns _NET_WM_CM_S<n> while alive.
class FakeCompositor {
public:
    // Takes the selection with a tiny window that is never mapped, and returns once the server has
    // recorded it, so a test can ask right after construction.
    FakeCompositor()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        // xcb gives the default screen as a number, while the setup data offers a list to walk.
        // Screen 0 takes no step, screen 1 takes one.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // Each screen has its own selection: screen 0 gives _NET_WM_CM_S0.
        const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
        auto *atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // The answer itself is not used. A reply proves that the server has handled the earlier
        // requests on this connection; without it Qt's connection could ask for the owner before
        // the selection is set.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~FakeCompositor()
    {
        // Closing the connection destroys the window and so gives the selection up.
        xcb_disconnect(m_connection);
        // A round trip on another connection: the server has handled the disconnect.
        xcb_connection_t *probe = xcb_connect(nullptr, nullptr);
        std::free(xcb_get_input_focus_reply(probe, xcb_get_input_focus(probe), nullptr));
        xcb_disconnect(probe);
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
};

// Gives -2 when the widget has no native window yet, which stays distinct from the -1 that Qt
// reports for an alpha size nobody set.
int alphaBits(QWidget &window)
{
    return window.windowHandle() ? window.windowHandle()->format().alphaBufferSize() : -2;
}

TEST(DesktopCompositor, FollowsTheCompositingManagersSelectionAtEachQuestion)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(DesktopCompositor::isActive(QGuiApplication::primaryScreen()));
    {
        FakeCompositor compositor;
        EXPECT_TRUE(DesktopCompositor::isActive(QGuiApplication::primaryScreen()));
    }
    EXPECT_FALSE(DesktopCompositor::isActive(QGuiApplication::primaryScreen()));
    DesktopCompositor::overrideForTesting(true);
    // With the override on, the answer comes without a screen.
    EXPECT_TRUE(DesktopCompositor::isActive(nullptr));
    // The override outlives the call that set it, so it is cleared here or it would decide the
    // answers in later tests.
    DesktopCompositor::overrideForTesting(std::nullopt);
    EXPECT_FALSE(DesktopCompositor::isActive(nullptr));
}

TEST(PopupWindow, RemakesItsNativeWindowWithoutAlphaWhenTheCompositorStops)
{
    PopupWindow window(Qt::Tool | Qt::FramelessWindowHint);
    auto *label = new QLabel(QStringLiteral("Inside"));
    (new QVBoxLayout(&window))->addWidget(label);
    window.resize(200, 80);
    auto compositor = std::make_unique<FakeCompositor>();
    // True means the translucent form and false the opaque one. It is asked before the show
    // because an X window's visual, and with it the alpha channel, is fixed when the native window
    // is created.
    ASSERT_TRUE(window.prepareForm());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(alphaBits(window), 8);
    EXPECT_FALSE(PopupWindow::inOpaqueForm(label));

    // While shown it keeps its form; the next show after the compositor stopped is opaque.
    compositor.reset();
    // The compositor is already gone, but a visible window is not remade, so the answer is still
    // true. Hiding it is what lets the next call change the form.
    EXPECT_TRUE(window.prepareForm());
    window.hide();
    EXPECT_FALSE(window.prepareForm());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    // Qt turns this attribute on together with WA_TranslucentBackground but does not turn it off
    // with it. Left on, the opaque window would not get its background painted.
    EXPECT_FALSE(window.testAttribute(Qt::WA_NoSystemBackground));
    // The question is put to a child label, so the answer must come from the popup it sits in.
    EXPECT_TRUE(PopupWindow::inOpaqueForm(label));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An opaque window may report 0 or, when the size is unset, -1.
    EXPECT_LE(alphaBits(window), 0);

    window.hide();
    // The way back: a new compositor while the window is hidden brings the alpha channel back at
    // the next show.
    compositor = std::make_unique<FakeCompositor>();
    EXPECT_TRUE(window.prepareForm());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(alphaBits(window), 8);
}

// Creates the atom if the server does not know it yet, and gives XCB_ATOM_NONE when no reply
// comes. The caller owns an xcb reply and frees it; free accepts null.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    auto *reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Reads the states as the server holds them now. A window without the property gives a reply of
// format 0 and so an empty list.
std::vector<xcb_atom_t> windowStates(xcb_connection_t *connection, QWidget &window)
{
    auto *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(window.winId()), atomNamed(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four, so three states are 12 bytes and 12 / 4 =
        // 3 atoms. They are copied out before the reply is freed.
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

// A panel of the program is not a window of its own in the taskbar or pager; the states Qt sets
// at the map (above others, here) stay beside the two.
TEST(PopupWindow, KeepsOutOfTheTaskbarAndPager)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_atom_t skipTaskbar = atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atomNamed(connection, "_NET_WM_STATE_SKIP_PAGER");
    const xcb_atom_t above = atomNamed(connection, "_NET_WM_STATE_ABOVE");

    PopupWindow window(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(120, 60);
    window.prepareForm();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<xcb_atom_t> states = windowStates(connection, window);
    // An exact count catches a state that is missing as well as one that was added twice.
    EXPECT_EQ(std::count(states.begin(), states.end(), skipTaskbar), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), skipPager), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), above), 1);

    // Shown again, the states are not doubled.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(std::ranges::count(windowStates(connection, window), skipTaskbar), 1);

    // A plain tool window, as the completion notice is, once asked to.
    QWidget notice(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    notice.resize(120, 60);
    // Asking for the id creates the native window. Before that windowHandle() is null, and the
    // hint has to be in place before the show.
    notice.winId();
    ostrel::DesktopTaskbar::keepOff(notice.windowHandle());
    notice.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice));
    EXPECT_EQ(std::ranges::count(windowStates(connection, notice), skipTaskbar), 1);
    xcb_disconnect(connection);
}

// A panel that follows the person from desktop to desktop asks for all of them before it is mapped,
// and keeps that once shown.
TEST(DesktopTaskbar, AWindowCanAskForEveryDesktop)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_atom_t desktopAtom = atomNamed(connection, "_NET_WM_DESKTOP");
    // Gives nullopt when the property is missing or is not a single 32-bit number, so a window
    // without a desktop is not taken for one on desktop 0.
    const auto desktop = [&](QWidget &w) -> std::optional<uint32_t> {
        auto *reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, xcb_window_t(w.winId()), desktopAtom,
                                                                          XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<uint32_t> value;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    QWidget panel(nullptr, Qt::Tool);
    panel.resize(120, 60);
    panel.winId();
    ostrel::DesktopTaskbar::onAllDesktops(panel.windowHandle());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // In the window manager hints this value stands for all desktops; ordinary desktops count up
    // from 0.
    EXPECT_EQ(desktop(panel), std::optional<uint32_t>(0xFFFFFFFF));

    QWidget plain(nullptr, Qt::Tool);
    plain.resize(120, 60);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    // Shows that the value above came from the request and is not what a tool window gets anyway.
    // A missing property, nullopt, passes too.
    EXPECT_NE(desktop(plain), std::optional<uint32_t>(0xFFFFFFFF));
    xcb_disconnect(connection);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
