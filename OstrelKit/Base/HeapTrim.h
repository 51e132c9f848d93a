#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace ostrel {

// Gives the allocator's free pages back to the system once the program has been quiet for a
// while. The allocator returns only the free top of its heaps by itself: what a large account's
// reads and section switches free in the middle stays resident until it is asked to let go.
class HeapTrim : public QObject {
public:
    using Trim = std::function<void()>;

    // An empty `trim` asks the C library's allocator.
    explicit HeapTrim(std::chrono::milliseconds quiet, Trim trim = {}, QObject *parent = nullptr);

    // Something changed: the trim waits for the next quiet spell, and runs once for a burst.
    void poke();

    // The program's one trim, five quiet seconds after the last notice from anywhere: a section
    // switch, a service answer (its decoding frees the previous copy of a list).
    static void notice();

    static void trimAllocator();

private:
    QTimer m_timer;
    Trim m_trim;
};

} // namespace ostrel
