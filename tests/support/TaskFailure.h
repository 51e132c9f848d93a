#pragma once

// A coroutine's failure as a value, for tests that expect one.

#include <QCoro/QCoroTask>

#include <exception>

namespace ostrel::test {

// Waits for a task and hands back its exception instead of letting it escape the event loop.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    auto settle = [](QCoro::Task<T> t, std::exception_ptr *out) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (...) {
            *out = std::current_exception();
            co_return false;
        }
        co_return true;
    };
    std::exception_ptr failure;
    QCoro::waitFor(settle(std::move(task), &failure));
    return failure;
}

// Whether the failure is an exception of type E.
template <typename E>
bool holds(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace ostrel::test
