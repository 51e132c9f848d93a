#pragma once

// A window that will host web views: its system window is made for composited content from the
// start. Otherwise the first web view shown in it makes the system window anew, which drops the
// keyboard and the keys typed meanwhile (a task's details appearing beside the quick-add field).

class QWidget;

namespace ostrel::CompositedWindow {

// Call before the window is first shown. Needs the application's shared OpenGL context
// (Qt::AA_ShareOpenGLContexts); without one it does nothing.
void prepare(QWidget *window);

} // namespace ostrel::CompositedWindow
