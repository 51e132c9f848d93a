// The keyboard stays where the person types when a web view first appears in the window.

#include "Ostrel/Design/CompositedWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace ostrel;

namespace {

// Where this run keeps the renderer's answer: empty at the start, as on a first start.
QString memoFile;

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Keys through the window, as the window system hands them: to whatever has the focus.
void type(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

struct Shown {
    WId system = 0;
    bool fieldKeptFocus = false;
    QString typed;
};

// A window with a focused field; a composited child (what a web view adds) appears in it while
// keys go on arriving through the window.
Shown addCompositedChild(bool prepared)
{
    auto window = std::make_unique<QWidget>();
    window->resize(600, 400);
    if (prepared)
        CompositedWindow::prepare(window.get());
    auto *layout = new QVBoxLayout(window.get());
    auto *field = new QLineEdit(window.get());
    layout->addWidget(field);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus(Qt::OtherFocusReason);
    type(window->windowHandle(), QStringLiteral("Cal"));
    const WId before = window->winId();

    auto *view = new QOpenGLWidget(window.get());
    view->setMinimumHeight(120);
    layout->addWidget(view);
    view->show();
    QTest::qWait(100);
    type(window->windowHandle(), QStringLiteral("l the venue"));
    QTest::qWait(50);
    return {before == window->winId() ? before : 0, field->hasFocus(), field->text()};
}

// This test program started as a first start of the program with askCommand: what it then draws
// with, and whether the OpenGL driver was mapped into it.
struct FirstStart {
    bool ran = false;
    bool software = false;
    bool driverMapped = false;
};

FirstStart runFirstStart(const QString &memo, const QStringList &askCommand)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--as-first-start"), memo} + askCommand);
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        return {};
    const QByteArray output = program.readAllStandardOutput();
    return {true, output.contains("software 1"), output.contains("driver 1")};
}

} // namespace

TEST(CompositedWindow, TheFirstCompositedChildKeepsTheSystemWindowAndTheKeyboard)
{
    // The bed itself: without the preparation the system window is made anew.
    const Shown plain = addCompositedChild(false);
    if (plain.system != 0)
        GTEST_SKIP() << "this display composites nothing: the system window was kept anyway";

    const Shown prepared = addCompositedChild(true);
    EXPECT_NE(prepared.system, WId(0)) << "the system window was made anew";
    EXPECT_TRUE(prepared.fieldKeptFocus);
    EXPECT_EQ(prepared.typed, QStringLiteral("Call the venue"));
}

TEST(CompositedWindow, TellsTheSoftwareRasterizersFromGraphicsHardware)
{
    const struct {
        const char *renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Microsoft Basic Render Driver / Software Rasterizer", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompositedWindow::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(CompositedWindow, TheKeptRendererAnswerHoldsOnlyForTheSameMachineAndDriverFiles)
{
    using CompositedWindow::Remembered;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString memo = folder.filePath(QStringLiteral("kept/renderer.json"));
    const QString driver = folder.filePath(QStringLiteral("libGLX_vendor.so.0"));
    ASSERT_TRUE(writeFile(driver, "driver build 1"));

    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::unknown) << "nothing kept yet";
    ASSERT_TRUE(CompositedWindow::remember(memo, "machine A", true, {driver}));
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::software);
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine B"), Remembered::unknown);
    ASSERT_TRUE(CompositedWindow::remember(memo, "machine A", false, {driver}));
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::hardware);

    // An updated driver is asked again.
    ASSERT_TRUE(writeFile(driver, "driver build 2, larger"));
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::unknown);
    ASSERT_TRUE(CompositedWindow::remember(memo, "machine A", true, {driver}));
    ASSERT_TRUE(QFile::remove(driver));
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::unknown);

    // Without the driver's files nothing is kept: an update could not be told.
    EXPECT_FALSE(CompositedWindow::remember(folder.filePath(QStringLiteral("other.json")), "machine A", true, {}));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("other.json"))));

    for (const QByteArray &content : {QByteArray(), QByteArray("{\"machine\": \"machine A\", \"software\": tr"),
                                      QByteArray("{\"machine\": \"machine A\", \"software\": \"yes\", \"drivers\": [\"x\"]}"), QByteArray("[]")}) {
        ASSERT_TRUE(writeFile(memo, content));
        EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::unknown) << content.constData();
    }
    // A memo that cannot be read (a folder in its place).
    ASSERT_TRUE(QFile::remove(memo));
    ASSERT_TRUE(QDir().mkpath(memo));
    EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), Remembered::unknown);
}

TEST(CompositedWindow, TheMachineKeyFollowsTheOpenGLSettings)
{
    const QByteArray saved = qgetenv("GALLIUM_DRIVER");
    qunsetenv("GALLIUM_DRIVER");
    const QByteArray plain = CompositedWindow::machineKey();
    qputenv("GALLIUM_DRIVER", "softpipe");
    const QByteArray chosen = CompositedWindow::machineKey();
    qunsetenv("GALLIUM_DRIVER");
    if (!saved.isNull())
        qputenv("GALLIUM_DRIVER", saved);
    EXPECT_NE(plain, chosen);
    EXPECT_TRUE(plain.contains(qVersion()));
}

TEST(CompositedWindow, AnAnswerAskedOfAnotherProcessIsKeptOnlyWhenItEndedWell)
{
    using CompositedWindow::Remembered;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString driver = folder.filePath(QStringLiteral("swrast_dri.so"));
    ASSERT_TRUE(writeFile(driver, "driver"));
    const struct {
        const char *script;
        Remembered answer;
        bool kept;
    } cases[] = {
        {"printf 'llvmpipe (LLVM 15.0.6, 256 bits)\\n%s\\n' \"$1\"", Remembered::software, true},
        {"printf 'AMD Radeon RX 6600 (navi23)\\n%s\\n%s\\n' \"$1\" \"$1\"", Remembered::hardware, true},
        // Used for this start, but without the driver's files it cannot be kept.
        {"printf 'llvmpipe\\n'", Remembered::software, false},
        {"printf 'llvmpipe\\n%s\\n' \"$1\"; exit 3", Remembered::unknown, false},
        {"kill -SEGV $$", Remembered::unknown, false},
        {"exit 0", Remembered::unknown, false},
        {"printf '\\n%s\\n' \"$1\"", Remembered::unknown, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString memo = folder.filePath(QStringLiteral("memo%1.json").arg(++n));
        const QStringList child{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(c.script), QStringLiteral("sh"), driver};
        EXPECT_EQ(CompositedWindow::askChild(memo, "machine A", child), c.answer) << c.script;
        EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), c.kept ? c.answer : Remembered::unknown) << c.script;
    }
    EXPECT_EQ(CompositedWindow::askChild(folder.filePath(QStringLiteral("none.json")), "machine A", {folder.filePath(QStringLiteral("no-such-program"))}),
              Remembered::unknown);
    EXPECT_EQ(CompositedWindow::askChild(folder.filePath(QStringLiteral("none.json")), "machine A", {}), Remembered::unknown);
}

TEST(CompositedWindow, AChildThatDoesNotEndInTimeIsEndedAndNotBelieved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString driver = folder.filePath(QStringLiteral("swrast_dri.so"));
    ASSERT_TRUE(writeFile(driver, "driver"));
    // Silent, and answering but never ending.
    for (const char *script : {"echo $$ > \"$2\"; exec sleep 30", "echo $$ > \"$2\"; printf 'llvmpipe\\n%s\\n' \"$1\"; exec sleep 30"}) {
        const QString memo = folder.filePath(QStringLiteral("memo.json"));
        const QString pidFile = folder.filePath(QStringLiteral("pid"));
        const QStringList child{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("sh"), driver, pidFile};
        EXPECT_EQ(CompositedWindow::askChild(memo, "machine A", child, 500), CompositedWindow::Remembered::unknown) << script;
        EXPECT_EQ(CompositedWindow::remembered(memo, "machine A"), CompositedWindow::Remembered::unknown) << script;
        QFile pid(pidFile);
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << script;
        const pid_t child_pid = pid.readAll().trimmed().toInt();
        ASSERT_GT(child_pid, 0);
        // Ended and reaped: no such process any more.
        errno = 0;
        EXPECT_EQ(::kill(child_pid, 0), -1) << script;
        EXPECT_EQ(errno, ESRCH) << script;
    }
}

TEST(CompositedWindow, AFirstStartTakesTheChildsAnswerAndFallsBackToAskingItselfWhenTheChildFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    const QByteArray machine = CompositedWindow::machineKey();

    // The child's answer decides, even against what this machine's driver would say.
    const QString toldMemo = folder.filePath(QStringLiteral("told.json"));
    const FirstStart told = runFirstStart(
        toldMemo, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("printf 'Made-up GPU\\n%s\\n' /bin/sh")});
    ASSERT_TRUE(told.ran);
    EXPECT_FALSE(told.software);
    EXPECT_EQ(CompositedWindow::remembered(toldMemo, machine), CompositedWindow::Remembered::hardware);

    // The program itself as the child, and a child that fails: the same answer, kept either way.
    const QString childMemo = folder.filePath(QStringLiteral("child.json"));
    const FirstStart asked = runFirstStart(childMemo, {self, QString::fromLatin1(CompositedWindow::kRendererChildSwitch)});
    const QString failedMemo = folder.filePath(QStringLiteral("failed.json"));
    const FirstStart fellBack = runFirstStart(failedMemo, {QStringLiteral("/bin/false")});
    ASSERT_TRUE(asked.ran);
    ASSERT_TRUE(fellBack.ran);
    EXPECT_EQ(asked.software, fellBack.software);
    const auto kept = asked.software ? CompositedWindow::Remembered::software : CompositedWindow::Remembered::hardware;
    EXPECT_EQ(CompositedWindow::remembered(childMemo, machine), kept);
    EXPECT_EQ(CompositedWindow::remembered(failedMemo, machine), kept);
    if (!asked.software)
        GTEST_SKIP() << "this display's OpenGL is drawn by graphics hardware: the program maps its driver to draw";
    // Drawing in software, only the process that asked mapped the driver.
    EXPECT_FALSE(asked.driverMapped);
    EXPECT_TRUE(fellBack.driverMapped);
}

// Changes the process's choice, so it comes last.
TEST(CompositedWindow, WithOpenGLOnTheProcessorNoWindowIsCompositedAndWebPagesDrawInSoftware)
{
    const QByteArray quickBackend = qgetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    // The application's threads run by now: the choice leaves the environment they read alone.
    const QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    CompositedWindow::chooseDrawing();
    if (!CompositedWindow::drawsInSoftware())
        GTEST_SKIP() << "this display's OpenGL is drawn by graphics hardware";
    QStringList changed;
    const QStringList after = QProcessEnvironment::systemEnvironment().toStringList();
    for (const QString &variable : after)
        if (!environment.contains(variable))
            changed << variable;
    for (const QString &variable : environment)
        if (!after.contains(variable))
            changed << variable;
    EXPECT_TRUE(changed.isEmpty()) << "set or removed: " << changed.join(QLatin1Char(' ')).toStdString();
    // The answer is kept with the driver's files, for the next start to use without the driver.
    EXPECT_FALSE(CompositedWindow::loadedDriverFiles().isEmpty());
    EXPECT_EQ(CompositedWindow::remembered(memoFile, CompositedWindow::machineKey()), CompositedWindow::Remembered::software);

    QWidget window;
    CompositedWindow::prepare(&window);
    EXPECT_EQ(window.findChild<QOpenGLWidget *>(), nullptr);
    if (!quickBackend.isNull())
        qputenv("QT_QUICK_BACKEND", quickBackend);
}

int main(int argc, char **argv)
{
    if (CompositedWindow::isRendererChild(argc, argv))
        CompositedWindow::answerAsRendererChild(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--as-first-start") == 0) {
        // A start as the program's, with the command to ask the renderer of.
        QStringList askCommand;
        for (int i = 3; i < argc; ++i)
            askCommand.append(QString::fromLocal8Bit(argv[i]));
        CompositedWindow::beforeApplication(QString::fromLocal8Bit(argv[2]), askCommand);
        int appArgc = 1;
        QApplication app(appArgc, argv);
        CompositedWindow::chooseDrawing();
        std::printf("software %d\ndriver %d\n", int(CompositedWindow::drawsInSoftware()), int(!CompositedWindow::loadedDriverFiles().isEmpty()));
        return 0;
    }
    // As the program does: the web engine shares the application's OpenGL context.
    const QTemporaryDir folder;
    memoFile = folder.filePath(QStringLiteral("renderer.json"));
    CompositedWindow::beforeApplication(memoFile);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
