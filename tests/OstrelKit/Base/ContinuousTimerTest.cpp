#include "OstrelKit/Base/ContinuousTimer.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

// The timer and socket events handed to a ContinuousTimer, its children or the objects it holds as
// members: each is a wake-up of the loop on its behalf.
class WakeCounter : public QObject {
public:
    explicit WakeCounter(ContinuousTimer *watched) : m_watched(watched) { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int wakes = 0;
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const auto *at = reinterpret_cast<const char *>(receiver);
        const auto *self = reinterpret_cast<const char *>(m_watched);
        const bool mine = receiver->parent() == m_watched || (at >= self && at < self + sizeof(ContinuousTimer));
        if (mine && (event->type() == QEvent::Timer || event->type() == QEvent::SockAct))
            ++wakes;
        return false;
    }

private:
    ContinuousTimer *m_watched;
};

} // namespace

// A long interval running while nothing is due does not wake the loop at all.
TEST(ContinuousTimer, ALongIntervalDoesNotWakeTheLoopBeforeItIsDue)
{
    ContinuousTimer timer;
    timer.setInterval(30s);
    int timeouts = 0;
    QObject::connect(&timer, &ContinuousTimer::timeout, [&] { ++timeouts; });
    WakeCounter counter(&timer);
    timer.start();
    QTest::qWait(2500);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(counter.wakes, 0) << "the loop woke while nothing was due";
}

// Each timeout comes when its interval is over, never before, and with one wake-up each.
TEST(ContinuousTimer, TimesOutOnceAnIntervalWhenDue)
{
    ContinuousTimer timer;
    timer.setInterval(150ms);
    std::vector<std::int64_t> at;
    QObject::connect(&timer, &ContinuousTimer::timeout, [&] { at.push_back(ContinuousTimer::nowMs()); });
    WakeCounter counter(&timer);
    const std::int64_t started = ContinuousTimer::nowMs();
    timer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() >= 3; }, 10000));
    timer.stop();
    EXPECT_GE(at[0] - started, 150);
    EXPECT_GE(at[1] - at[0], 150);
    EXPECT_GE(at[2] - at[1], 150);
    EXPECT_LE(counter.wakes, int(at.size()) + 1);
    const std::size_t stoppedWith = at.size();
    QTest::qWait(400);
    EXPECT_EQ(at.size(), stoppedWith) << "a timeout after stop";
}

// A suspend (the continuous clock moved on, the monotonic one not): the interval that ran out in
// it ends at the next pass of the loop, once however long the suspend; a stopped timer stays quiet.
TEST(ContinuousTimer, AnIntervalThatRanOutInASuspendEndsOnWaking)
{
    ContinuousTimer running;
    ContinuousTimer stopped;
    for (ContinuousTimer *t : {&running, &stopped})
        t->setInterval(30s);
    int timeouts = 0;
    int stoppedTimeouts = 0;
    QObject::connect(&running, &ContinuousTimer::timeout, [&] { ++timeouts; });
    QObject::connect(&stopped, &ContinuousTimer::timeout, [&] { ++stoppedTimeouts; });
    running.start();
    stopped.start();
    stopped.stop();
    QTest::qWait(200);
    ASSERT_EQ(timeouts, 0);

    ContinuousTimer::advanceForTesting(95s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeouts == 1; }, 5000)) << "no timeout on waking";
    QTest::qWait(300);
    EXPECT_EQ(timeouts, 1) << "one timeout for a suspend of three intervals";
    EXPECT_EQ(stoppedTimeouts, 0);
    EXPECT_TRUE(running.isActive());
    EXPECT_FALSE(stopped.isActive());

    // The next interval counts from the timeout, not from the first deadline.
    ContinuousTimer::advanceForTesting(20s);
    QTest::qWait(300);
    EXPECT_EQ(timeouts, 1) << "a timeout before the next interval was over";
    ContinuousTimer::advanceForTesting(10s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeouts == 2; }, 5000));
}
