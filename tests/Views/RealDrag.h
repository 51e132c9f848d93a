#pragma once

// Drags that run the platform's own drag session, so that drop events name the drag's source as
// they do for a person. The offscreen platform runs no session: a case that needs one runs again
// in a child under a private X server (xvfb-run, xcb), where QDrag::exec runs its own loop and
// takes the test's mouse events.

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include "tests/support/GlDriverKeep.h"

#include <functional>
#include <memory>

namespace ostrel::test {

// True when the case goes on in this process (an X display: drag sessions, the desktop's key
// bindings); otherwise the case has run in the child, its result is reported here, and the caller
// returns.
inline bool runsUnderXServer()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return true;
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) {
        ADD_FAILURE() << "needs xvfb-run for an X display";
        return false;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-a"), QStringLiteral("env"), QStringLiteral("QT_QPA_PLATFORM=xcb")};
    // Only the test program takes the preload, not xvfb-run or the X server.
    if (const QString preload = glDriverKeepPreload(); !preload.isEmpty())
        args << QStringLiteral("LD_PRELOAD=") + preload;
    args << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + name;
    child.start(xvfb, args);
    EXPECT_TRUE(child.waitForFinished(120000)) << name.toStdString();
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    return false;
}

inline bool runsWithDragSession() { return runsUnderXServer(); }

// Presses `from` in `source`'s viewport-space widget and pulls past the drag threshold; once the
// drag's own loop runs, `inside` is called (moves, checks) and must end the drag (a release or
// Escape). Returns whether `inside` ran within the drag.
inline bool dragFrom(QWidget *source, QPoint from, const std::function<void()> &inside, int pull = 24)
{
    auto ran = std::make_shared<bool>(false);
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    QTest::mouseMove(source, from + QPoint(0, 2));
    QTimer::singleShot(50, source, [ran, inside] {
        *ran = true;
        inside();
    });
    // The drag starts here and its loop runs until `inside` ends it.
    QTest::mouseMove(source, from + QPoint(0, pull));
    const bool within = *ran;
    QTest::qWait(100);
    return within;
}

// Moves the pointer over `at` in `widget` twice (the session acts on a move it has seen settle).
inline void hover(QWidget *widget, QPoint at)
{
    QTest::mouseMove(widget, at);
    QTest::qWait(50);
    QTest::mouseMove(widget, at + QPoint(1, 0));
    QTest::qWait(50);
}

} // namespace ostrel::test
