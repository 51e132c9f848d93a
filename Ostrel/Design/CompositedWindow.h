#pragma once

// A window that will host web views: its system window is made for composited content from the
// start. Otherwise the first web view shown in it makes the system window anew, which drops the
// keyboard and the keys typed meanwhile (a task's details appearing beside the quick-add field).
//
// Without graphics hardware (OpenGL drawn by the processor, as on a virtual display) compositing
// redraws the whole window through OpenGL on every change, a blinking caret twice a second
// included: there the web pages draw in software instead, and no window is composited.

#include <QtCore/QByteArrayView>
#include <QtCore/QStringList>

class QWidget;

namespace ostrel::CompositedWindow {

// Once, before the application exists. Learning the renderer loads the OpenGL driver into the
// process that asks (with a software rasterizer, some 40 MB of compiler): the answer of an
// earlier start is kept in memoFile and used while the machine and its driver files are
// unchanged. Without one it is asked of askCommand, a short-lived process (childCommand), and
// kept; when that fails, or with no command, chooseDrawing asks in this process. It always asks
// for the application's shared OpenGL context (which the web engine needs); drawing in
// software, that context has no OpenGL behind it and the driver is never loaded.
void beforeApplication(const QString &memoFile, const QStringList &askCommand = {});

// The argument that makes the program the process that answers the renderer.
inline constexpr auto kRendererChildSwitch = "--opengl-renderer-child";
// Whether the program runs as that process: the switch is its first argument.
bool isRendererChild(int argc, const char *const *argv);
// That process: makes the application's shared OpenGL context, prints the renderer's name and
// then the driver's files it mapped, one a line, and ends. Never returns.
[[noreturn]] void answerAsRendererChild(int argc, char **argv);
// This program as that process, with the display arguments it was given (-platform, -display).
QStringList childCommand(int argc, const char *const *argv);

// Once, after the application exists and before the first window and web page: asks the driver
// when beforeApplication had no answer, and keeps it. Leaves alone a Qt Quick back end the user
// chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
void chooseDrawing();

// Whether chooseDrawing found the machine draws OpenGL on the processor: web pages then draw
// their scene in software.
bool drawsInSoftware();

// Whether an OpenGL renderer's name (GL_RENDERER) is one of the software rasterizers.
bool isSoftwareRenderer(QByteArrayView renderer);

// Call before the window is first shown. Needs the application's shared OpenGL context
// (Qt::AA_ShareOpenGLContexts); without one, or when drawing in software, it does nothing.
void prepare(QWidget *window);

// The kept answer's parts, apart for tests.
enum class Remembered { unknown, software, hardware };
// What decides the renderer that can be known without loading the driver: Qt's version, the
// display and OpenGL settings in the environment, the graphics devices.
QByteArray machineKey();
// The answer kept for this machine, or unknown when there is none, it cannot be read, it was
// found on another machine, or one of the driver's files changed since.
Remembered remembered(const QString &memoFile, QByteArrayView machine);
bool remember(const QString &memoFile, QByteArrayView machine, bool software, const QStringList &driverFiles);
// Asks command's process (as answerAsRendererChild answers) and keeps its answer in memoFile;
// unknown when it fails, ends otherwise than with 0, answers nothing or takes over timeoutMs
// (it is then killed).
Remembered askChild(const QString &memoFile, QByteArrayView machine, const QStringList &command, int timeoutMs = 5000);
// The OpenGL driver's files mapped into this process.
QStringList loadedDriverFiles();

} // namespace ostrel::CompositedWindow
