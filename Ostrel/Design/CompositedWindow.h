#pragma once

// A window that will host web views: its system window is made for composited content from the
// start. Otherwise the first web view shown in it makes the system window anew, which drops the
// keyboard and the keys typed meanwhile (a task's details appearing beside the quick-add field).
//
// Without graphics hardware (OpenGL drawn by the processor, as on a virtual display) compositing
// redraws the whole window through OpenGL on every change, a blinking caret twice a second
// included: there the web pages draw in software instead, and no window is composited.

#include <QtCore/QByteArrayView>

class QWidget;

namespace ostrel::CompositedWindow {

// Once, after the application exists and before the first window and web page. Leaves alone a
// Qt Quick back end the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
void chooseDrawing();

// Whether chooseDrawing found the machine draws OpenGL on the processor.
bool drawsInSoftware();

// Whether an OpenGL renderer's name (GL_RENDERER) is one of the software rasterizers.
bool isSoftwareRenderer(QByteArrayView renderer);

// Call before the window is first shown. Needs the application's shared OpenGL context
// (Qt::AA_ShareOpenGLContexts); without one, or when drawing in software, it does nothing.
void prepare(QWidget *window);

} // namespace ostrel::CompositedWindow
