#pragma once

// Waiting for a condition with the event loop running the whole time. QTest::qWaitFor sleeps
// 10 ms between passes over the queued events; the web engine's browser side runs its tasks
// through this thread's loop, so each step of a page's load or reply then waits out a sleep
// (a page's "ready" took about 4 s for a fraction of a second of work). Here the loop sleeps only
// until an event comes, and the condition is checked as often as qWaitFor checks it.
//
// The passes run at the caller's own loop level, not in a nested QEventLoop: an object let go of
// with deleteLater by a handler the caller ran (a page replaced on a section switch) is deleted
// at the next pass, as qWaitFor does. Inside a nested loop Qt keeps such objects until that loop
// returns to the caller's level, so they stayed, hidden, for every later nested wait.

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

namespace ostrel::test {

template <typename Condition>
[[nodiscard]] bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (condition())
        return true;
    // The tick wakes a pass when no other event comes; the condition is checked once per tick, as
    // a condition that clicks when it finds its button is written for.
    bool due = false;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&due] { due = true; });
    tick.start();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!due)
            continue;
        due = false;
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

// A fixed pause with the loop running throughout (as QTest::qWait, without its sleeps).
inline void waitFor(int milliseconds)
{
    bool over = false;
    QTimer::singleShot(milliseconds, [&over] { over = true; });
    while (!over) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace ostrel::test
