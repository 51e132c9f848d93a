// The keyboard stays where the person types when a web view first appears in the window.

#include "Ostrel/Design/CompositedWindow.h"

#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;

namespace {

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

// Changes the process's choice, so it comes last.
TEST(CompositedWindow, WithOpenGLOnTheProcessorNoWindowIsCompositedAndWebPagesDrawInSoftware)
{
    const QByteArray quickBackend = qgetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    CompositedWindow::chooseDrawing();
    if (!CompositedWindow::drawsInSoftware())
        GTEST_SKIP() << "this display's OpenGL is drawn by graphics hardware";
    EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));

    QWidget window;
    CompositedWindow::prepare(&window);
    EXPECT_EQ(window.findChild<QOpenGLWidget *>(), nullptr);
    if (!quickBackend.isNull())
        qputenv("QT_QUICK_BACKEND", quickBackend);
}

int main(int argc, char **argv)
{
    // As the program does: the web engine shares the application's OpenGL context.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
