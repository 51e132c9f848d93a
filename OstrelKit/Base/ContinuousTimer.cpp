#include "OstrelKit/Base/ContinuousTimer.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace ostrel {

namespace {

// How long a step waits at most: a suspend that outlasts the deadline is noticed this soon after.
constexpr std::int64_t kStepMs = 1000;

std::atomic<std::int64_t> &testShift()
{
    static std::atomic<std::int64_t> shift{0};
    return shift;
}

} // namespace

ContinuousTimer::ContinuousTimer(QObject *parent) : QObject(parent)
{
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &ContinuousTimer::check);
}

std::int64_t ContinuousTimer::nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + testShift().load();
}

void ContinuousTimer::advanceForTesting(std::chrono::milliseconds ms)
{
    testShift() += ms.count();
}

void ContinuousTimer::start()
{
    m_deadline = nowMs() + m_interval.count();
    arm();
}

void ContinuousTimer::stop()
{
    m_step.stop();
}

void ContinuousTimer::arm()
{
    const std::int64_t remaining = std::max<std::int64_t>(0, m_deadline - nowMs());
    m_step.start(std::chrono::milliseconds(std::min(remaining, kStepMs)));
}

void ContinuousTimer::check()
{
    const std::int64_t now = nowMs();
    if (now >= m_deadline) {
        // One timeout however long the suspend was; the next interval counts from now.
        m_deadline = now + m_interval.count();
        arm();
        Q_EMIT timeout();
        return;
    }
    arm();
}

} // namespace ostrel

#include "moc_ContinuousTimer.cpp"
