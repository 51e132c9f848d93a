/*
 * Finds out whether OpenGL is drawn by a graphics device or by the processor, and makes windows
 * composited where that works. beforeApplication must run before the application object exists: it
 * takes the answer from a memo file or asks a child process, which runs this same program through
 * answerAsRendererChild. chooseDrawing runs once the application exists and asks the driver in
 * this process if the question is still open. Both leave the result in softwareDrawing, which
 * drawsInSoftware reports and prepare obeys. The memo holds as long as the machine key and the
 * driver files still match.
 */
#include "Ostrel/Design/CompositedWindow.h"

#include "OstrelKit/Support/Log.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtWidgets/QApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtOpenGLWidgets/QOpenGLWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the child sees the same display and driver settings as this process.
extern char **environ;

namespace ostrel::CompositedWindow {

namespace {

bool softwareDrawing = false;
// Set by beforeApplication when a kept answer was used.
bool decided = false;
// Stays empty when the user chose a backend.
QString memoPath;
// Set while the application is made without the window system's OpenGL.
bool withoutOpenGL = false;
// Taken before beforeApplication sets QT_XCB_GL_INTEGRATION, which is part of the key: a key made
// while that is set would differ from the one the next start looks for.
QByteArray memoMachine;

// Being set is enough, whatever the value: the user's choice then turns off the memo, the child
// and the in-process question alike.
bool userChoseBackend()
{
    return qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
}

void drawInSoftware()
{
    // The web module asks Qt Quick for it before its first page. Not through the environment:
    // the answer may come after the application started threads that read it.
    softwareDrawing = true;
}

QByteArray readLine(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine(256).trimmed() : QByteArray();
}

// The prefix test also takes in variants such as "wayland-egl".
bool desktopPlatformName(const QString &platform)
{
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool desktopPlatform()
{
    // Only the desktop platforms draw composited widgets: on others (offscreen, a framebuffer,
    // VNC) the window would fail at its first paint.
    return desktopPlatformName(QGuiApplication::platformName());
}

// Needs an application made with AA_ShareOpenGLContexts, since that is what creates the shared
// context. glGetString works on a current context, so a small offscreen surface is made for it.
// Each failure gives an empty name, which callers take as no answer.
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

// Left to end on its own, a driver could still hang or fail in its clean-up.
[[noreturn]] void endChild(int code)
{
    // _exit does not write out stdio's buffers, so the answer would be lost without this.
    std::fflush(stdout);
    ::_exit(code);
}

// Runs command with its output read back, for at most timeoutMs; empty unless it ended with 0.
QByteArray runChild(const QStringList &command, int timeoutMs)
{
    if (command.isEmpty())
        return {};
    // These byte arrays own the text that argv points into, so they have to live until the spawn
    // is done.
    std::vector<QByteArray> arguments;
    for (const QString &argument : command)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; it writes through the copy
    // that adddup2 makes at 1, which does not carry the flag.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Its driver's and Qt's complaints are this process's to tell, by falling back.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed after the spawn as well: while it is open, read
    // would not see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return {};
    }

    using Clock = std::chrono::steady_clock;
    // One deadline covers both reading and waiting: with 1000 ms allowed and the output ended
    // after 300, the child has 700 left to exit. The steady clock does not jump when the system
    // time is set.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&] {
        return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    QByteArray answer;
    bool open = true;
    // Stopping by the deadline, a poll error or the size limit leaves open true, and the check at
    // the end then discards what was read.
    while (open && left() > 0 && answer.size() < 64 * 1024) {
        pollfd readable{output[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            open = false;
        else
            answer.append(buffer, got);
    }
    ::close(output[0]);
    int status = 0;
    pid_t ended = 0;
    // The end of the output does not mean that the child has exited, so it is polled every 2 ms
    // for the time that remains.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && left() > 0)
        ::usleep(2000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        // Waits without a limit, as SIGKILL cannot be ignored, and reaps the child so that no
        // zombie is left.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {};
    }
    if (ended != pid || open || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return answer;
}

} // namespace

bool isRendererChild(int argc, const char *const *argv)
{
    // The switch counts only as the first argument, which is where childCommand puts it.
    return argc >= 2 && qstrcmp(argv[1], kRendererChildSwitch) == 0;
}

void answerAsRendererChild(int argc, char **argv)
{
    QGuiApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    {
        const QGuiApplication application(argc, argv);
        if (!desktopPlatform())
            endChild(1);
        const QByteArray renderer = sharedContextRenderer();
        // The answer is one line with the renderer, then one per driver file, so a line break
        // inside the name would be read as a file.
        if (renderer.isEmpty() || renderer.contains('\n'))
            endChild(1);
        QByteArray answer = renderer + '\n';
        // Listed after the context was current, when the driver's libraries are mapped into this
        // process.
        for (const QString &file : loadedDriverFiles())
            answer += file.toLocal8Bit() + '\n';
        if (std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) != size_t(answer.size()))
            endChild(1);
    }
    endChild(0);
}

// Builds the call of this same program as a child, passing on the arguments that pick the display:
// "-platform xcb notes.txt" becomes the program, the switch, "-platform" and "xcb". An empty list
// means that there is nothing to ask.
QStringList childCommand(int argc, const char *const *argv)
{
    QStringList command{QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), QString::fromLatin1(kRendererChildSwitch)};
    if (command.front().isEmpty())
        return {};
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Stopping one short of argc skips a switch without a value. A later platform argument
    // replaces an earlier one and the environment's.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArrayView name(argv[i]);
        if (name == "-platform" || name == "--platform" || name == "-display" || name == "--display") {
            command << QString::fromLocal8Bit(argv[i]) << QString::fromLocal8Bit(argv[i + 1]);
            if (name.endsWith("platform"))
                platform = QString::fromLocal8Bit(argv[i + 1]);
            ++i;
        }
    }
    // Only the desktop platforms are drawn composited: on the others nothing is asked.
    if (!platform.isEmpty() && !desktopPlatformName(platform.section(QLatin1Char(':'), 0, 0)))
        return {};
    return command;
}

Remembered askChild(const QString &memoFile, QByteArrayView machine, const QStringList &command, int timeoutMs)
{
    // A failed child gives empty output, which split turns into one empty line, so front() is
    // there in that case too.
    const QList<QByteArray> lines = runChild(command, timeoutMs).split('\n');
    const QByteArray renderer = lines.front().trimmed();
    if (renderer.isEmpty())
        return Remembered::unknown;
    QStringList drivers;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            drivers.append(QString::fromLocal8Bit(lines[i]));
    const bool software = isSoftwareRenderer(renderer);
    // Failing to keep the answer costs no more than asking again at the next start; the answer
    // still counts for this one.
    if (!memoFile.isEmpty() && !remember(memoFile, machine, software, drivers))
        qCInfo(Log::app()).noquote() << QStringLiteral("Could not keep the OpenGL renderer's name in %1").arg(memoFile);
    if (software)
        qCInfo(Log::app()).noquote()
            << QStringLiteral("OpenGL is drawn by the processor here (%1): web pages draw in software").arg(QString::fromUtf8(renderer));
    return software ? Remembered::software : Remembered::hardware;
}

bool isSoftwareRenderer(QByteArrayView renderer)
{
    // Compared in lower case and anywhere in the name, so "LLVMpipe (256 bits)" matches
    // "llvmpipe". An empty name would pass for hardware, which is why callers rule it out first.
    const QByteArray name = renderer.toByteArray().toLower();
    for (const char *rasterizer : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer"}) {
        if (name.contains(rasterizer))
            return true;
    }
    return false;
}

void beforeApplication(const QString &memoFile, const QStringList &askCommand)
{
    if (!userChoseBackend()) {
        memoPath = memoFile;
        memoMachine = machineKey();
        Remembered answer = remembered(memoPath, memoMachine);
        // Asked of another process, the driver is never mapped into this one when it draws in
        // software.
        if (answer == Remembered::unknown && !askCommand.isEmpty())
            answer = askChild(memoPath, memoMachine, askCommand);
        switch (answer) {
        case Remembered::software:
            decided = true;
            drawInSoftware();
            // The web engine needs a shared context object even when it draws in software: one
            // without OpenGL behind it, so the window system's OpenGL is never loaded.
            if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
                qputenv("QT_XCB_GL_INTEGRATION", "none");
                // Records that the variable was set here, so that chooseDrawing removes it and
                // leaves a user's own setting alone.
                withoutOpenGL = true;
            }
            break;
        case Remembered::hardware:
            decided = true;
            break;
        // decided stays false, which leaves the question to chooseDrawing.
        case Remembered::unknown:
            break;
        }
    }
    // Qt reads this while it makes the application, so it has to be set before then, whichever way
    // the answer went.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void chooseDrawing()
{
    if (withoutOpenGL) {
        // Read when the application connected to the display; not passed on to other programs.
        qunsetenv("QT_XCB_GL_INTEGRATION");
        withoutOpenGL = false;
    }
    if (decided || !desktopPlatform() || userChoseBackend())
        return;
    const QByteArray renderer = sharedContextRenderer();
    // No name means no answer: nothing is kept and the next start asks again.
    if (renderer.isEmpty())
        return;
    const bool software = isSoftwareRenderer(renderer);
    // The driver was loaded by the question just asked, so its files can be found now. With the
    // memo written, the next start can decide before the application is made.
    if (!memoPath.isEmpty() && !remember(memoPath, memoMachine, software, loadedDriverFiles()))
        qCInfo(Log::app()).noquote() << QStringLiteral("Could not keep the OpenGL renderer's name in %1").arg(memoPath);
    if (!software)
        return;
    drawInSoftware();
    qCInfo(Log::app()).noquote()
        << QStringLiteral("OpenGL is drawn by the processor here (%1): web pages draw in software").arg(QString::fromUtf8(renderer));
}

// Gathers what can change the driver in use: Qt's version, the display and driver variables, and
// the graphics devices. It is compared as a whole, so any difference makes a kept answer unknown.
// An unset variable and an empty one give the same line.
QByteArray machineKey()
{
    QByteArray key = QByteArray("qt ") + qVersion();
    for (const char *name : {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "QT_XCB_GL_INTEGRATION",
                             "QT_OPENGL", "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT", "GALLIUM_DRIVER",
                             "MESA_LOADER_DRIVER_OVERRIDE", "DRI_PRIME", "__GLX_VENDOR_LIBRARY_NAME",
                             "__EGL_VENDOR_LIBRARY_FILENAMES"})
        key += '\n' + QByteArray(name) + '=' + qgetenv(name);
    // The graphics devices (cards, not their connectors) and the kernel driver of each.
    const QDir drm(QStringLiteral("/sys/class/drm"));
    // Sorted by name, so the same devices give the same key at each start.
    for (const QString &card : drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Connectors have names such as "card0-HDMI-A-1", while a card is plain "card0".
        if (card.contains(QLatin1Char('-')))
            continue;
        const QString device = drm.filePath(card) + QStringLiteral("/device");
        key += '\n' + card.toUtf8() + ' ' + readLine(device + QStringLiteral("/vendor")) + ':' + readLine(device + QStringLiteral("/device")) + ' '
            + QFileInfo(device + QStringLiteral("/driver")).symLinkTarget().section(QLatin1Char('/'), -1).toUtf8();
    }
    return key;
}

// Any doubt gives unknown: a missing or unreadable memo, another machine key, or a driver file
// that is gone or has a new size or time.
Remembered remembered(const QString &memoFile, QByteArrayView machine)
{
    QFile file(memoFile);
    if (!file.open(QIODevice::ReadOnly))
        return Remembered::unknown;
    const QJsonObject memo = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QJsonArray drivers = memo.value(QLatin1String("drivers")).toArray();
    const QJsonValue software = memo.value(QLatin1String("software"));
    // Without the driver's files a driver update could not be told.
    if (memo.value(QLatin1String("machine")).toString().toUtf8() != machine || !software.isBool() || drivers.isEmpty())
        return Remembered::unknown;
    for (const QJsonValue &value : drivers) {
        const QJsonObject driver = value.toObject();
        const QFileInfo info(driver.value(QLatin1String("path")).toString());
        // A missing number reads as -1, which no file's size equals.
        if (!info.isFile() || info.size() != driver.value(QLatin1String("size")).toInteger(-1)
            || info.lastModified().toMSecsSinceEpoch() != driver.value(QLatin1String("modified")).toInteger(-1))
            return Remembered::unknown;
    }
    return software.toBool() ? Remembered::software : Remembered::hardware;
}

bool remember(const QString &memoFile, QByteArrayView machine, bool software, const QStringList &driverFiles)
{
    QJsonArray drivers;
    for (const QString &path : driverFiles) {
        const QFileInfo info(path);
        // One file that cannot be described spoils the whole memo, as a later change to it would
        // go unnoticed. This includes a library replaced while in use, whose mapped path ends in "
        // (deleted)".
        if (!info.isFile())
            return false;
        drivers.append(QJsonObject{{QLatin1String("path"), path},
                                   {QLatin1String("size"), info.size()},
                                   {QLatin1String("modified"), info.lastModified().toMSecsSinceEpoch()}});
    }
    if (drivers.isEmpty() || !QDir().mkpath(QFileInfo(memoFile).absolutePath()))
        return false;
    const QJsonObject memo{{QLatin1String("machine"), QString::fromUtf8(machine.toByteArray())},
                           {QLatin1String("software"), software},
                           {QLatin1String("drivers"), drivers}};
    // QSaveFile writes beside the target and replaces it in commit, so a failed write leaves the
    // old memo whole.
    QSaveFile file(memoFile);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(memo).toJson()) >= 0 && file.commit();
}

QStringList loadedDriverFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path is the last field of a line and starts at its first slash. Lines without one,
        // such as the heap and the stack, have no file.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        const QString name = path.section(QLatin1Char('/'), -1);
        // Mesa's and the vendors' OpenGL libraries and what they compile shaders with.
        static const char *const parts[] = {"_dri.so", "libgallium", "libGLX_", "libEGL_", "libglapi", "libLLVM", "libnvidia-"};
        const bool driver = std::any_of(std::begin(parts), std::end(parts), [&](const char *part) { return name.contains(QLatin1String(part)); });
        // A library is mapped in several pieces, each with its own line, so its path turns up more
        // than once.
        if (driver && !files.contains(path))
            files.append(path);
    }
    files.sort();
    return files;
}

bool drawsInSoftware()
{
    // False until one of the two deciding steps finds software drawing, so it should be read after
    // chooseDrawing.
    return softwareDrawing;
}

// Has to be called before the window's system window is made; a child added later comes too late
// for that choice. The child belongs to the window and is deleted with it.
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
    // A child hidden explicitly stays hidden when its parent is shown.
    composited->hide();
}

} // namespace ostrel::CompositedWindow
