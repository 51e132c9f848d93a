#include "Ostrel/Design/CompositedWindow.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtOpenGLWidgets/QOpenGLWidget>

namespace ostrel::CompositedWindow {

void prepare(QWidget *window)
{
    // Without OpenGL (no driver) there is nothing to composite with, and a composited window could
    // not be drawn at all. Only the desktop platforms draw composited widgets: on others (offscreen,
    // a framebuffer, VNC) the window would fail at its first paint.
    const QString platform = QGuiApplication::platformName();
    const bool desktop = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!desktop || !shared || !shared->isValid())
        return;
    // Qt chooses a window's surface when it makes the system window, from the children it has
    // then: one composited child, never shown, is enough.
    auto *composited = new QOpenGLWidget(window);
    composited->setObjectName(QStringLiteral("ostrel.window.composited"));
    composited->setAttribute(Qt::WA_TransparentForMouseEvents);
    composited->setFocusPolicy(Qt::NoFocus);
    composited->hide();
}

} // namespace ostrel::CompositedWindow
