#include "Ostrel/App/ProgramRoles.h"
#include "Ostrel/Design/CompositedWindow.h"
#include "Ostrel/Design/WebEngineEnvironment.h"
#include "Platform/WebSchemes/EditorSchemes.h"
#include "tests/support/TestClock.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // A life's capture starts this program as its worker, as the product starts itself. The
    // accessibility and keyboard programs share this main.
    if (ostrel::app::isCaptureWorkerRole(argc, argv))
        return ostrel::app::runAudioCaptureWorker();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ostrel::WebEngineEnvironment::prepare();
    ostrel::EditorSchemes::registerEditorSchemes();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As the program chooses at its start: on a display whose OpenGL the processor draws, web
    // pages draw in software, not through the software rasterizer (a third of a life's CPU).
    ostrel::CompositedWindow::chooseDrawing();
    ostrel::test::TestClock::startFromEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#if defined(OSTREL_ASAN)
// Chromium inside the web engine frees some objects through a base of another size; that is the
// engine's, not ours.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
#endif
