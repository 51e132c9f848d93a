#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <chrono>
#include <cstdint>

namespace ostrel {

// A repeating timer measured on the continuous clock, which goes on counting while the computer is
// suspended (Linux's boot clock): an interval that ran out during a suspend ends within a second of
// waking. QTimer counts on the monotonic clock, which stops in a suspend, so a 30-second wait
// begun before one would still have its remainder to run after it.
class ContinuousTimer : public QObject {
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject *parent = nullptr);

    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // The first timeout comes one interval from now, and one interval after each before it.
    void start();
    void stop();
    bool isActive() const { return m_step.isActive(); }

    // The continuous clock, in milliseconds: the boot clock plus what a test has added to it.
    static std::int64_t nowMs();
    // A test's suspend: the continuous clock moves on by `ms` while the monotonic clock does not.
    static void advanceForTesting(std::chrono::milliseconds ms);

Q_SIGNALS:
    void timeout();

private:
    void check();
    void arm();

    std::chrono::milliseconds m_interval{0};
    std::int64_t m_deadline = 0;
    QTimer m_step;
};

} // namespace ostrel
