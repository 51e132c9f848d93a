#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace ostrel {

namespace detail {

// Runs `work` through `launch` (which runs what it is given on some other thread) and resumes
// the awaiting coroutine on its own thread with the result, or with what `work` threw.
template <typename Work, typename Launch>
auto runAndAwait(Work work, Launch launch) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<void>>();
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> done = promise->future();
    promise->start();
    auto job = std::make_shared<Work>(std::move(work));
    launch(std::function<void()>([promise, outcome, job] {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*job)();
                outcome->value = true;
            } else {
                outcome->value.emplace((*job)());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise->finish();
    }));
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

} // namespace detail

// Runs `work` on the global thread pool and resumes the awaiting coroutine on its own thread with
// the result, or with the exception `work` threw. `work` must not touch objects of the caller's
// thread: it gets what it needs by value. Decoding large records goes here, so the window keeps
// painting and answering while a big list is read.
template <typename Work> auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    return detail::runAndAwait(std::move(work),
                               [](std::function<void()> run) { QThreadPool::globalInstance()->start(std::move(run)); });
}

// As offThread, on a thread of its own rather than the shared pool: for calls that may block for
// seconds (a process's start or stop), which must neither hold a pool thread meanwhile nor wait
// in the pool's queue behind others' jobs.
template <typename Work> auto onOwnThread(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    return detail::runAndAwait(std::move(work), [](std::function<void()> run) { std::thread(std::move(run)).detach(); });
}

} // namespace ostrel
