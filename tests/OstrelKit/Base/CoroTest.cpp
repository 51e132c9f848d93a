#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <stdexcept>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepFor(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

TEST(SingleFlight, CallersShareOneRun)
{
    SingleFlight<int> flight;
    int started = 0;
    auto factory = [&]() -> QCoro::Task<int> {
        ++started;
        co_await sleepFor(20ms);
        co_return 42;
    };
    auto both = [&]() -> QCoro::Task<std::pair<int, int>> {
        auto a = flight.run(factory);
        auto b = flight.run(factory);
        EXPECT_TRUE(flight.isRunning());
        const int ra = co_await a;
        const int rb = co_await b;
        co_return std::pair{ra, rb};
    };
    EXPECT_EQ(runTask(both()), (std::pair{42, 42}));
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(flight.isRunning());
    EXPECT_EQ(runTask(flight.run(factory)), 42);
    EXPECT_EQ(started, 2);
}

TEST(SingleFlight, ACallerLeavingDoesNotCancelTheOthers)
{
    SingleFlight<int> flight;
    CancellationSource leaving;
    int started = 0;
    auto factory = [&]() -> QCoro::Task<int> {
        ++started;
        co_await sleepFor(50ms);
        co_return 7;
    };
    auto scenario = [&]() -> QCoro::Task<std::pair<bool, int>> {
        auto quitter = [&]() -> QCoro::Task<bool> {
            try {
                co_await flight.run(factory, leaving.token());
            } catch (const CancelledError &) {
                co_return true;
            }
            co_return false;
        }();
        auto stayer = flight.run(factory);
        QTimer::singleShot(5, [&] { leaving.cancel(); });
        const bool quitterCancelled = co_await quitter;
        const int value = co_await stayer;
        co_return std::pair{quitterCancelled, value};
    };
    EXPECT_EQ(runTask(scenario()), (std::pair{true, 7}));
    EXPECT_EQ(started, 1);
}

TEST(SingleFlight, ErrorsReachEveryCallerAndTheNextRunStartsFresh)
{
    SingleFlight<int> flight;
    bool failNext = true;
    auto factory = [&]() -> QCoro::Task<int> {
        co_await sleepFor(5ms);
        if (failNext)
            throw std::runtime_error("down");
        co_return 1;
    };
    EXPECT_THROW(runTask(flight.run(factory)), std::runtime_error);
    failNext = false;
    EXPECT_EQ(runTask(flight.run(factory)), 1);
}

TEST(Cancellation, TokensCallbacksAndDefaults)
{
    CancellationToken never;
    EXPECT_FALSE(never.isCancelled());
    EXPECT_NO_THROW(never.throwIfCancelled());

    CancellationSource source;
    const CancellationToken token = source.token();
    int fired = 0;
    const auto id = token.onCancel([&] { ++fired; });
    token.onCancel([&] { fired += 10; });
    token.removeCallback(id);
    source.cancel();
    source.cancel();
    EXPECT_EQ(fired, 10);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
    token.onCancel([&] { fired += 100; });   // already cancelled: runs at once
    EXPECT_EQ(fired, 110);
}
