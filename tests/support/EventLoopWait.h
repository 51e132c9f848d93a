#pragma once

// Waiting for a condition with the event loop running the whole time. QTest::qWaitFor sleeps
// 10 ms between passes over the queued events; the web engine's browser side runs its tasks
// through this thread's loop, so each step of a page's load or reply then waits out a sleep
// (a page's "ready" took about 4 s for a fraction of a second of work). Here the loop sleeps only
// until an event comes, and the condition is checked as often as qWaitFor checks it.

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
    QEventLoop loop;
    bool met = false;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // As qWaitFor does: objects let go of with deleteLater go between checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition()) {
            met = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return met || condition();
}

// A fixed pause with the loop running throughout (as QTest::qWait, without its sleeps).
inline void waitFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ostrel::test
