#include "Ostrel/Design/NotificationSwipe.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

NotificationCountdown NotificationCountdown::start(double seconds, const QDateTime &now)
{
    return {std::max(seconds, 0.0), 0, now, false};
}

void NotificationCountdown::setHeld(bool held, const QDateTime &now)
{
    if (finished)
        return;
    if (held && resumedAt) {
        elapsed += std::max(0.0, resumedAt->msecsTo(now) / 1000.0);
        resumedAt.reset();
    } else if (!held && !resumedAt) {
        resumedAt = now;
    }
}

double NotificationCountdown::remaining(const QDateTime &now) const
{
    double running = elapsed;
    if (resumedAt) {
        const double run = resumedAt->msecsTo(now) / 1000.0;
        if (run >= 0)
            running += run;
    }
    return duration - running;
}

int NotificationCountdown::remainingSeconds(const QDateTime &now) const
{
    return int(std::ceil(std::max(0.0, remaining(now))));
}

double NotificationCountdown::progress(const QDateTime &now) const
{
    return duration == 0 ? 0 : std::max(0.0, remaining(now)) / duration;
}

using Answer = NotificationSwipeDismissGesture::Answer;

Answer NotificationSwipeDismissGesture::release()
{
    const bool far = std::abs(x) >= kDismissDistance;
    reset();
    return {far ? Answer::Kind::dismiss : Answer::Kind::cancel, 0};
}

Answer NotificationSwipeDismissGesture::decide(Phase phase)
{
    if (std::max(std::abs(x), std::abs(y)) < kDecideDistance) {
        if (phase == Phase::ended)
            reset();
        return {};
    }
    horizontal = std::abs(x) > 1.5 * std::abs(y);
    rejected = !horizontal;
    if (phase == Phase::ended) {
        if (horizontal)
            return release();
        reset();
        return {};
    }
    return horizontal ? Answer{Answer::Kind::follow, x} : Answer{};
}

Answer NotificationSwipeDismissGesture::update(Phase phase, bool precise, bool momentum, double dx, double dy)
{
    if (!precise)
        return {};
    if (phase == Phase::cancelled) {
        const bool following = tracking && horizontal;
        reset();
        return following ? Answer{Answer::Kind::cancel, 0} : Answer{};
    }
    if (momentum)
        return tracking ? update(Phase::ended, true, false, 0, 0) : Answer{};
    if (phase == Phase::began) {
        *this = {true, false, false, dx, dy};
        return decide(phase);
    }
    if (!tracking)
        return {};
    x += dx;
    y += dy;
    if (horizontal) {
        if (phase == Phase::changed)
            return {Answer::Kind::follow, x};
        return release();
    }
    if (rejected) {
        if (phase == Phase::ended)
            reset();
        return {};
    }
    return decide(phase);
}

} // namespace ostrel
