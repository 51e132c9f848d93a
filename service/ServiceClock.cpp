/*
 * Adds a process-wide offset to the system clock; runFrom sets it, and now cuts the shifted time
 * down to whole milliseconds.
 */
#include "ServiceClock.h"

#include <atomic>
#include <chrono>

namespace ostrel::service {

namespace {

std::atomic<qint64> g_shift{0};

qint64 systemMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

void ServiceClock::runFrom(const QDateTime &instant)
{
    // With the system at 1000 ms and an instant of 5000 ms, the offset is 4000000 microseconds.
    g_shift.store(instant.toMSecsSinceEpoch() * 1000 - systemMicroseconds(), std::memory_order_relaxed);
}

qint64 ServiceClock::nowMicroseconds()
{
    return systemMicroseconds() + g_shift.load(std::memory_order_relaxed);
}

QDateTime ServiceClock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMicroseconds() / 1000, Qt::UTC);
}

} // namespace ostrel::service
