#include "OstrelKit/Base/ContinuousTimer.h"

#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <unordered_set>

#include <sys/timerfd.h>
#include <unistd.h>

namespace ostrel {

namespace {

std::atomic<std::int64_t> &testShift()
{
    static std::atomic<std::int64_t> shift{0};
    return shift;
}

// The live timers, for a test's suspend to reach them.
struct Registry {
    std::mutex lock;
    std::unordered_set<ContinuousTimer *> timers;
};

Registry &registry()
{
    static Registry *r = new Registry; // outlives timers destroyed at exit
    return *r;
}

} // namespace

ContinuousTimer::ContinuousTimer(QObject *parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
            check();
        });
    } else {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        connect(m_fallback, &QTimer::timeout, this, &ContinuousTimer::check);
    }
    Registry &r = registry();
    const std::lock_guard guard(r.lock);
    r.timers.insert(this);
}

ContinuousTimer::~ContinuousTimer()
{
    {
        Registry &r = registry();
        const std::lock_guard guard(r.lock);
        r.timers.erase(this);
    }
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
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
    Registry &r = registry();
    const std::lock_guard guard(r.lock);
    for (ContinuousTimer *timer : r.timers)
        QMetaObject::invokeMethod(timer, [timer] {
            if (timer->m_active)
                timer->check();
        }, Qt::QueuedConnection);
}

void ContinuousTimer::start()
{
    m_deadline = nowMs() + m_interval.count();
    m_active = true;
    arm();
}

void ContinuousTimer::stop()
{
    m_active = false;
    if (m_notifier) {
        m_notifier->setEnabled(false);
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
    } else {
        m_fallback->stop();
    }
}

void ContinuousTimer::arm()
{
    if (m_notifier) {
        // The deadline on the boot clock itself, without a test's shift; never zero, which disarms.
        const std::int64_t at = std::max<std::int64_t>(1, m_deadline - testShift().load());
        itimerspec spec{};
        spec.it_value.tv_sec = at / 1000;
        spec.it_value.tv_nsec = long(at % 1000) * 1000000;
        timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        m_notifier->setEnabled(true);
    } else {
        const std::int64_t remaining = std::max<std::int64_t>(0, m_deadline - nowMs());
        m_fallback->start(std::chrono::milliseconds(remaining));
    }
}

void ContinuousTimer::check()
{
    if (!m_active)
        return;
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
