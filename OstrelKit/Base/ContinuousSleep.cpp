#include "OstrelKit/Base/ContinuousSleep.h"

#include "OstrelKit/Base/ContinuousTimer.h"

#include <QCoro/QCoroSignal>

namespace ostrel {

QCoro::Task<> sleepContinuously(std::chrono::milliseconds duration)
{
    ContinuousTimer timer;
    timer.setInterval(duration);
    timer.start();
    co_await qCoro(&timer, &ContinuousTimer::timeout);
    timer.stop();
}

} // namespace ostrel
