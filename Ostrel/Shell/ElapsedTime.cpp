#include "Ostrel/Shell/ElapsedTime.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {

QString elapsedTimeText(double seconds)
{
    // NaN and infinities have no whole number: they read as no time at all, and values past the
    // 64-bit range are held at its end instead of overflowing.
    std::int64_t n = 0;
    if (std::isfinite(seconds)) {
        const double truncated = std::trunc(seconds);
        n = truncated >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : truncated <= -9.2e18 ? 0 : std::int64_t(truncated);
    }
    const std::int64_t s = n > 0 ? n : 0;
    const std::int64_t hours = s / 3600;
    const std::int64_t minutes = (s % 3600) / 60;
    const std::int64_t secs = s % 60;
    if (n < 3600)
        return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
}

} // namespace ostrel
