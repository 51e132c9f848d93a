/*
 * Finds the main window by its object name and brings it back, or runs the registered open action
 * when there is none. The hooks and the activation connection live in one static state shared by
 * the functions here. Once observeActivation() has run, the application becoming active leads
 * through handleActivation() to showMainWindow(), unless a check there ends it early.
 */
#include "Ostrel/Window/WindowPolicy.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace ostrel::app::WindowPolicy {

namespace {
struct State {
    std::function<void()> open;
    std::function<bool()> quickCapturePresenting;
    QMetaObject::Connection activation;
};
State &state()
{
    static State s;
    return s;
}

bool isMain(const QWidget *w) { return w && w->isWindow() && w->objectName() == QLatin1String(kMainWindowName); }

void activateProgram()
{
    if (QWidget *active = QApplication::activeWindow())
        active->activateWindow();
}
} // namespace

QWidget *mainMeetingsWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (isMain(w))
            return w;
    return nullptr;
}

void bringMainWindowForward()
{
    activateProgram();
    QWidget *window = mainMeetingsWindow();
    if (!window)
        return;
    // Clears just the minimised bit, so a maximised window comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void showMainWindow()
{
    if (mainMeetingsWindow()) {
        bringMainWindowForward();
        return;
    }
    activateProgram();
    if (state().open)
        state().open();
}

void handleActivation()
{
    if (state().quickCapturePresenting && state().quickCapturePresenting())
        return;
    // Looks through the top-level windows itself, as more than one may bear the name; a minimised
    // one is left as it is.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (isMain(w) && (w->isVisible() || w->isMinimized()))
            return;
    showMainWindow();
}

void observeActivation()
{
    if (state().activation)
        return;
    state().activation = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            handleActivation();
    });
}

void setOpenMainWindow(std::function<void()> open) { state().open = std::move(open); }
void setQuickCapturePresenting(std::function<bool()> presenting) { state().quickCapturePresenting = std::move(presenting); }

void resetForTesting()
{
    // Overwriting the state would drop the handle but not the connection, so that is cut first.
    QObject::disconnect(state().activation);
    state() = State{};
}

} // namespace ostrel::app::WindowPolicy
