#pragma once

#include <QtCore/QThreadPool>

#include <memory>
#include <utility>

namespace ostrel {

// Lets go of `held` on the global thread pool when it is the last hold: freeing thousands of
// records or items would otherwise hold the window. `T` must be safe to destroy on any thread.
template <typename T> void releaseOffThread(std::shared_ptr<T> held)
{
    if (!held || held.use_count() > 1)
        return;
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace ostrel
