#include "Ostrel/Design/WebEngineEnvironment.h"
#include "Ostrel/EditorWeb/EditorWebView.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Offscreen unless a case asks for an X display (it runs itself again under one).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    ostrel::WebEngineEnvironment::prepare();
    // The schemes are registered by the editor itself, as in the program.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Under a loaded machine a page's last reply can take seconds; what the tests prove is that
    // it reaches the host, not how fast.
    ostrel::EditorWebView::setLastReplyLimit(60000);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#if defined(OSTREL_ASAN)
// Chromium inside the web engine frees some objects through a base of another size; that is the
// engine's, not ours, and would stop every run.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
