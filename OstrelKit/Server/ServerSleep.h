#pragma once

#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace ostrel::server {

// Waits on the calling thread's event loop; ends early with CancelledError on cancellation.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay, CancellationToken cancellation);

} // namespace ostrel::server
