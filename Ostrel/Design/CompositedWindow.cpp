#include "Ostrel/Design/CompositedWindow.h"

#include <QtOpenGLWidgets/QOpenGLWidget>

namespace ostrel::CompositedWindow {

void prepare(QWidget *window)
{
    // Qt chooses a window's surface when it makes the system window, from the children it has
    // then: one composited child, never shown, is enough.
    auto *composited = new QOpenGLWidget(window);
    composited->setObjectName(QStringLiteral("ostrel.window.composited"));
    composited->setAttribute(Qt::WA_TransparentForMouseEvents);
    composited->setFocusPolicy(Qt::NoFocus);
    composited->hide();
}

} // namespace ostrel::CompositedWindow
