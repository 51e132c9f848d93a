#include "Ostrel/Design/CompositedWindow.h"

#include <QtGui/QOpenGLContext>
#include <QtOpenGLWidgets/QOpenGLWidget>

namespace ostrel::CompositedWindow {

void prepare(QWidget *window)
{
    // Without OpenGL (no driver, the offscreen platform) there is nothing to composite with, and
    // a composited window could not be drawn at all.
    if (!QOpenGLContext::globalShareContext())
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
