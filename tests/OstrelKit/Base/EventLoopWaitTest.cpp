#include "tests/support/EventLoopWait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace ostrel::test;

namespace {

// Lets go of its target with deleteLater when an event is sent to it, as a window lets go of the
// page it replaces when the test switches section.
class Replacer : public QObject {
public:
    explicit Replacer(QObject *target) : m_target(target) {}
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            m_target->deleteLater();
            return true;
        }
        return QObject::event(event);
    }

private:
    QObject *m_target;
};

void replaceFromTheCaller(QObject *page)
{
    Replacer replacer(page);
    QEvent replace(QEvent::User);
    QCoreApplication::sendEvent(&replacer, &replace);
}

} // namespace

// The page a handler let go of before the wait is gone during it, as with qWaitFor: a test that
// looks the page up by name then finds the one shown, not the one replaced.
TEST(EventLoopWait, WhatAHandlerLetGoOfBeforeTheWaitIsDeletedDuringIt)
{
    QPointer<QObject> page = new QObject;
    replaceFromTheCaller(page);
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }, 2000)) << "still there after the wait";

    QPointer<QObject> paused = new QObject;
    replaceFromTheCaller(paused);
    waitFor(50);
    EXPECT_TRUE(paused.isNull());
}

// Events go on being handled throughout, and a condition never met gives up at its time.
TEST(EventLoopWait, RunsTheLoopAndGivesUpAtItsTime)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 10; }, 5000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntil([] { return false; }, 200));
    EXPECT_GE(clock.elapsed(), 200);
}
