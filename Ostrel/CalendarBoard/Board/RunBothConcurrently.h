#pragma once

// Two loads at once: both are started before either is waited for (a task runs until its first
// suspension when it is called), then the first is awaited and the second. The operations stay in
// this coroutine's frame until both are done, so a lambda's captures outlive its task. Main thread.

#include <QCoro/QCoroTask>

#include <functional>

namespace ostrel::calendar {

inline QCoro::Task<> runBothConcurrently(std::function<QCoro::Task<>()> first, std::function<QCoro::Task<>()> second)
{
    QCoro::Task<> a = first();
    QCoro::Task<> b = second();
    co_await std::move(a);
    co_await std::move(b);
}

} // namespace ostrel::calendar
