#include "OstrelKit/Base/TimerSleep.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

#include <chrono>

namespace ostrel {

QCoro::Task<> timerSleep(double seconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(qint64(seconds * 1000)));
    co_await timer;
}

} // namespace ostrel
