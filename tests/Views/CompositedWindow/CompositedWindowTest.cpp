// The keyboard stays where the person types when a web view first appears in the window.

#include "Ostrel/Design/CompositedWindow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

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

// Changes the process's choice, so it comes last.
TEST(CompositedWindow, WithOpenGLOnTheProcessorNoWindowIsCompositedAndWebPagesDrawInSoftware)
{
    const QByteArray quickBackend = qgetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    CompositedWindow::chooseDrawing();
    if (!CompositedWindow::drawsInSoftware())
        GTEST_SKIP() << "this display's OpenGL is drawn by graphics hardware";
    EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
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
    // As the program does: the web engine shares the application's OpenGL context.
    const QTemporaryDir folder;
    memoFile = folder.filePath(QStringLiteral("renderer.json"));
    CompositedWindow::beforeApplication(memoFile);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
