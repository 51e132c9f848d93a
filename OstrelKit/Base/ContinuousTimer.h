#pragma once

#include <QtCore/QObject>

#include <chrono>
#include <cstdint>

class QSocketNotifier;
class QTimer;

namespace ostrel {

// A repeating timer measured on the continuous clock, which goes on counting while the computer is
// suspended (Linux's boot clock): an interval that ran out during a suspend ends on waking. QTimer
// counts on the monotonic clock, which stops in a suspend, so a 30-second wait begun before one
// would still have its remainder to run after it. The kernel wakes the loop once, at the deadline
// (a timer file on the boot clock), not every so often to look at the clock.
class ContinuousTimer : public QObject {
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // The first timeout comes one interval from now, and one interval after each before it.
    void start();
    void stop();
    bool isActive() const { return m_active; }

    // The continuous clock, in milliseconds: the boot clock plus what a test has added to it.
    static std::int64_t nowMs();
    // A test's suspend: the continuous clock moves on by `ms` while the monotonic clock does not.
    // Running timers look at the clock again once the loop next runs.
    static void advanceForTesting(std::chrono::milliseconds ms);

Q_SIGNALS:
    void timeout();

private:
    void check();
    void arm();

    std::chrono::milliseconds m_interval{0};
    std::int64_t m_deadline = 0;
    bool m_active = false;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Where the kernel gives no timer file: a single shot to the deadline on the monotonic clock.
    QTimer *m_fallback = nullptr;
};

} // namespace ostrel
