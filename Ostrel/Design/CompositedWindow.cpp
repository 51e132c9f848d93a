#include "Ostrel/Design/CompositedWindow.h"

#include "OstrelKit/Support/Log.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtOpenGLWidgets/QOpenGLWidget>

namespace ostrel::CompositedWindow {

namespace {

bool softwareDrawing = false;

bool desktopPlatform()
{
    // Only the desktop platforms draw composited widgets: on others (offscreen, a framebuffer,
    // VNC) the window would fail at its first paint.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

QByteArray sharedContextRenderer()
{
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    if (!surface.isValid() || !shared->makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(shared->functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    shared->doneCurrent();
    return renderer;
}

} // namespace

bool isSoftwareRenderer(QByteArrayView renderer)
{
    const QByteArray name = renderer.toByteArray().toLower();
    for (const char *rasterizer : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer"}) {
        if (name.contains(rasterizer))
            return true;
    }
    return false;
}

void chooseDrawing()
{
    if (!desktopPlatform() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const QByteArray renderer = sharedContextRenderer();
    if (!isSoftwareRenderer(renderer))
        return;
    softwareDrawing = true;
    // Read by Qt Quick when the web module makes its first view.
    qputenv("QT_QUICK_BACKEND", "software");
    qCInfo(Log::app()).noquote()
        << QStringLiteral("OpenGL is drawn by the processor here (%1): web pages draw in software").arg(QString::fromUtf8(renderer));
}

bool drawsInSoftware()
{
    return softwareDrawing;
}

void prepare(QWidget *window)
{
    // Without OpenGL (no driver) there is nothing to composite with, and a composited window could
    // not be drawn at all.
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (softwareDrawing || !desktopPlatform() || !shared || !shared->isValid())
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
