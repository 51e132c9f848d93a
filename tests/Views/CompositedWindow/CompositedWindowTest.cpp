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

int main(int argc, char **argv)
{
    // As the program does: the web engine shares the application's OpenGL context.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
