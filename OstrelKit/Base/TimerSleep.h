#pragma once

#include <QCoro/QCoroTask>

namespace ostrel {

// Waits `seconds` on the calling thread's event loop: the default pause of the models that poll
// (their tests hand in a sleep of their own).
QCoro::Task<> timerSleep(double seconds);

} // namespace ostrel
