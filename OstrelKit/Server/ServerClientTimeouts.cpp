/*
 * Keeps one process-wide ceiling and shortens request timeouts to it; the value is atomic, so it
 * can be set on one thread while another reads it.
 */
#include "OstrelKit/Server/ServerClient.h"

#include <algorithm>
#include <atomic>

namespace ostrel {

namespace {
std::atomic<std::int64_t> timeoutCeilingMS{0};   // 0: no ceiling
}

void ServerClient::setTimeoutCeiling(std::optional<std::chrono::milliseconds> ceiling)
{
    timeoutCeilingMS = ceiling ? std::max<std::int64_t>(1, ceiling->count()) : 0;
}

std::chrono::milliseconds ServerClient::cappedTimeout(std::chrono::milliseconds timeout)
{
    const std::int64_t ceiling = timeoutCeilingMS;
    // With a ceiling of 5000, timeouts of 0 and 60000 become 5000, while 3000 stays.
    if (ceiling == 0 || (timeout.count() > 0 && timeout.count() <= ceiling))
        return timeout;
    return std::chrono::milliseconds(ceiling);
}

} // namespace ostrel
