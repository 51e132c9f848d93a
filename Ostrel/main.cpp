// The program's entry: with an argument exactly "--audio-capture-worker" it is the capture
// worker, with "--opengl-renderer-child" first the process that learns the OpenGL renderer,
// otherwise the windowed application.

#include "Ostrel/App/AppNotices.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/App/ProgramRoles.h"
#include "Ostrel/App/SingleInstance.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/App/WebPagesModule.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Design/CompositedWindow.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/WebEngineEnvironment.h"
#include "Ostrel/Design/MediaModule.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Base/Paths.h"
#include "Platform/DesktopSettings/FileChooserPortal.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (ostrel::app::isCaptureWorkerRole(argc, argv))
        return ostrel::app::runAudioCaptureWorker();
    if (ostrel::CompositedWindow::isRendererChild(argc, argv))
        ostrel::CompositedWindow::answerAsRendererChild(argc, argv);

    // A fixed threshold: blocks of a megabyte and more (a large list's parse buffers) are mapped
    // and go back to the system when freed. Left to adjust itself, the allocator raised it after
    // the first such block and kept the next ones' pages in its heaps for the program's life.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The web engine's threads and the decoding pool each took an allocator arena of their own
    // (up to eight a core), and each kept the pages it freed: two arenas hold about 10 MB less
    // with a large account.
    mallopt(M_ARENA_MAX, 2);

    // The web engine's sandbox refuses to start for root (containers, fresh machines), and the
    // engine then ends the program with the first page: for root it runs without it, as the
    // engine requires, and says so once. Its pages come from the program's resources only.
    if (::geteuid() == 0 && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("ostrel: running as root, so the web engine runs without its sandbox\n", stderr);
    }
    // Every web page is the program's own editor page (local content only): they share one
    // renderer process instead of about 70 MB resident each: grouping by site alone still left
    // every editor page a renderer of its own, a limit of one joins them. The engine's second
    // zygote starts only unsandboxed helpers, and none runs here (its GPU and network work stay
    // in the program): without it the pages keep their sandbox, 50 MB resident less.
    {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        for (const QByteArray &flag : {QByteArrayLiteral("--process-per-site"), QByteArrayLiteral("--renderer-process-limit=1"),
                                       QByteArrayLiteral("--no-unsandboxed-zygote")})
            if (!flags.contains(flag.split('=').front()))
                flags += ' ' + flag;
        // The zygote exists to start sandboxed renderers; with the sandbox already off (root) the
        // renderer is started directly instead: the zygote's 50 MB resident are not needed.
        if ((qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1" || flags.contains("--no-sandbox")) && !flags.contains("--no-zygote"))
            flags += " --no-zygote";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
    // The rest the engine reads as it starts, set while no other thread runs.
    ostrel::WebEngineEnvironment::prepare();
    // The web engine is loaded only when the first web page is made; it shares its OpenGL
    // context with the application's, which must be asked for before the application exists
    // (drawing in software, there is none). Without a kept answer another process learns it.
    ostrel::CompositedWindow::beforeApplication(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
                                                    + ostrel::Paths::folderName() + QStringLiteral("/opengl-renderer.json"),
                                                ostrel::CompositedWindow::childCommand(argc, argv));
    // Open and save dialogs are the desktop's own where it offers its file chooser.
    ostrel::FileChooserPortal::chooseBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel"));
    QApplication::setQuitOnLastWindowClosed(false);

    ostrel::app::SingleInstance instance(ostrel::app::SingleInstance::defaultFolder(), ostrel::Paths::supportFolder());
    // A running program busy at its start can take a while to answer a later launch.
    const auto role = instance.claim(QApplication::arguments(), 30000);
    if (role == ostrel::app::SingleInstance::Role::forwarded) {
        if (const auto refusal = instance.refusal()) {
            std::fprintf(stderr, "ostrel: %s\n", qPrintable(*refusal));
            return 1;
        }
        return 0;
    }
    if (role == ostrel::app::SingleInstance::Role::elsewhere) {
        std::fputs("ostrel: Ostrel is already running in another session of this account (another runtime folder); "
                   "use that one\n", stderr);
        return 1;
    }
    if (role == ostrel::app::SingleInstance::Role::busy) {
        std::fputs("ostrel: Ostrel is already running but did not answer; try again\n", stderr);
        return 1;
    }

    // How windows and web pages draw, from the machine's OpenGL, before the first of them.
    ostrel::CompositedWindow::chooseDrawing();
    // Fonts, style, palette and the appearance mode before the first window.
    ostrel::DesignSystem::install(app);
    // The notes and their editor come from the web module, loaded when first shown.
    ostrel::app::OstrelApp::setSectionPages(ostrel::app::WebPagesModule::deferred(ostrel::app::WebPagesModule::defaultPath()));
    // Imported pictures and PDFs get their text from the platform's recognition, in the media
    // module loaded on the first one.
    ostrel::OpHub::setAssetTextRecognizer([](QByteArray data, bool image) {
        return image ? ostrel::MediaModule::textInImage(std::move(data)) : ostrel::MediaModule::textInPDF(std::move(data));
    });
    ostrel::app::OstrelApp ostrelApp;
    instance.setHandler([&ostrelApp](const QStringList &arguments) { return ostrelApp.handleArguments(arguments); });
    if (qEnvironmentVariableIsSet("OSTREL_REPORT_STARTUP"))
        // Reported once the event loop has run after the show, as the start-up benchmark's
        // baseline program does.
        QObject::connect(&ostrelApp, &ostrel::app::OstrelApp::mainWindowShown, &app, [] {
            QTimer::singleShot(0, [] {
                std::fputs("ostrel: main window shown\n", stdout);
                std::fflush(stdout);
            });
        });
    if (role == ostrel::app::SingleInstance::Role::failed) {
        // Without a folder of this user's own there is no listener: said once the window is up.
        std::fputs("ostrel: no private runtime folder; links and later launches will not reach this window\n", stderr);
        QObject::connect(&ostrelApp, &ostrel::app::OstrelApp::mainWindowShown, &app, [] {
            ostrel::app::AppNotices::instanceFolderNotOwned(ostrel::app::WindowPolicy::mainMeetingsWindow());
        }, Qt::SingleShotConnection);
    }
    ostrelApp.start();
    ostrelApp.handleArguments(QApplication::arguments());
    return QApplication::exec();
}

#if defined(OSTREL_ASAN)
// Sanitizer builds only: Chromium inside the web engine frees some objects through a base of
// another size; that is the engine's, not ours, and would end every run of the program.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
