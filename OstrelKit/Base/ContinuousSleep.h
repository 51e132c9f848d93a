#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace ostrel {

// Waits on the calling thread's event loop for `duration` of the continuous clock: time the
// computer spends suspended counts, and the wake comes at the deadline with no tolerance (QTimer's
// monotonic clock stops in a suspend and coarse timers may fire late).
QCoro::Task<> sleepContinuously(std::chrono::milliseconds duration);

} // namespace ostrel
