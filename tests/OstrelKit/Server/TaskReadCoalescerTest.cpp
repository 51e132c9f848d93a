/*
 * Exercises TaskReadCoalescer, which lets reads with equal keys that overlap in time share one
 * fetch. slowFetch makes a fetch that counts its runs and stays suspended long enough for other
 * reads to arrive. collect stores what one reader receives, and both and all wait for several
 * readers. The overlap rests on QCoro tasks starting as soon as they are created, not when they
 * are awaited.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Server/TaskReadCoalescer.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

using Key = TaskReadCoalescer::Key;

// Keys made here can differ only in the owner and the operation count; the other two fields are
// fixed.
Key key(std::optional<QString> owner, std::int64_t operations = 0)
{
    return Key{std::move(owner), 1, operations, QStringLiteral("http://127.0.0.1/api/tasks?list_id=1")};
}

// A fetch that answers after a short wait, counting its calls. Like the real one, it stops with
// CancelledError when the token it runs under is cancelled.
TaskReadCoalescer::Fetch slowFetch(int &calls, QString title, bool fail = false)
{
    // The captures live in the lambda object, not in the coroutine's frame, so the Fetch has to
    // stay alive until its task ends. The counter is held by reference and must outlive it as
    // well.
    return [&calls, title, fail](CancellationToken cancellation) -> QCoro::Task<std::vector<TaskOut>> {
        // Counted before the first wait, so a fetch that is cancelled or fails later still counts
        // as a run.
        ++calls;
        // Five waits of 10 ms keep the fetch open for about 50 ms, and a cancellation is noticed
        // at the end of the current step.
        for (int step = 0; step < 5; ++step) {
            co_await QCoro::sleepFor(10ms);
            cancellation.throwIfCancelled();
        }
        // Fails only after the waits, when the other readers have already joined.
        if (fail)
            throw std::runtime_error("service down");
        std::vector<TaskOut> tasks(1);
        tasks[0].title = title;
        co_return tasks;
    };
}

// Once the read has ended exactly one field is set: tasks after a normal return, error after an
// exception.
struct Outcome {
    std::optional<std::vector<TaskOut>> tasks;
    std::exception_ptr error;
};

// Key and fetch are taken by value so that the coroutine's frame owns them across suspensions. The
// coalescer and the outcome are references and must outlive the task.
QCoro::Task<> collect(TaskReadCoalescer &c, Key k, TaskReadCoalescer::Fetch fetch, Outcome &out,
                      CancellationToken token = {})
{
    // Catching everything keeps one reader's error out of both and all, which would otherwise stop
    // before awaiting the remaining readers.
    try {
        out.tasks = co_await c.read(std::move(k), std::move(fetch), token);
    } catch (...) {
        out.error = std::current_exception();
    }
}

// Both tasks are already running when they arrive, so awaiting them in turn doesn't run them one
// after the other.
QCoro::Task<> both(QCoro::Task<> a, QCoro::Task<> b)
{
    co_await a;
    co_await b;
}

QCoro::Task<> all(QCoro::Task<> a, QCoro::Task<> b, QCoro::Task<> c)
{
    co_await a;
    co_await b;
    co_await c;
}

} // namespace

TEST(TaskReadCoalescer, EqualKeysShareOneFetchAndTheTableEmptiesAfterwards)
{
    TaskReadCoalescer c;
    int calls = 0;
    Outcome first, second;
    // C++ leaves open which argument is evaluated first, so either read may be the one that starts
    // the fetch. That's why only the equality of the two titles is checked.
    runTask(both(collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("one")), first),
                 collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("two")), second)));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(first.tasks && second.tasks);
    ASSERT_EQ(first.tasks->size(), 1u);
    ASSERT_EQ(second.tasks->size(), 1u);
    EXPECT_EQ(first.tasks->at(0).title, second.tasks->at(0).title);   // whichever fetch ran
    EXPECT_EQ(c.flightCount(), 0u);
    EXPECT_EQ(c.readerCount(), 0);

    // Finished flights are not remembered.
    Outcome third;
    // The same key after the flight has ended needs a new fetch, which brings the count to 2.
    runTask(collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("three")), third));
    EXPECT_EQ(calls, 2);
}

TEST(TaskReadCoalescer, KeysDifferingInOutboxStateOrOwnerDoNotJoin)
{
    struct Case {
        Key a, b;
        int fetches;
    };
    // Two missing owners count as equal, so that row expects a single fetch. A different operation
    // count keeps reads apart even for the same owner.
    const Case cases[] = {
        {key(QStringLiteral("a"), 0), key(QStringLiteral("a"), 1), 2},
        {key(std::nullopt), key(std::nullopt), 1},
        {key(std::nullopt), key(QStringLiteral("")), 2},
        {key(QStringLiteral("a")), key(QStringLiteral("b")), 2},
    };
    for (const Case &k : cases) {
        // A new coalescer and counter for each row, so no flight or count carries over.
        TaskReadCoalescer c;
        int calls = 0;
        Outcome x, y;
        runTask(both(collect(c, k.a, slowFetch(calls, QStringLiteral("x")), x), collect(c, k.b, slowFetch(calls, QStringLiteral("y")), y)));
        EXPECT_EQ(calls, k.fetches);
    }
}

TEST(TaskReadCoalescer, AFailureReachesEveryReaderAndIsNotRemembered)
{
    TaskReadCoalescer c;
    int calls = 0;
    Outcome first, second;
    // Both fetches are set to fail, so the outcome is the same whichever of them starts.
    runTask(both(collect(c, key(QStringLiteral("a")), slowFetch(calls, {}, true), first),
                 collect(c, key(QStringLiteral("a")), slowFetch(calls, {}, true), second)));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(first.error && second.error);
    Outcome again;
    runTask(collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("ok")), again));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(again.tasks.has_value());
}

TEST(TaskReadCoalescer, ACancelledReaderGetsCancellationOthersTheList)
{
    TaskReadCoalescer c;
    int calls = 0;
    CancellationSource source;
    Outcome cancelled, kept;
    // At 10 ms the shared fetch still has most of its waits ahead, so the cancellation meets a
    // read in progress. Only the first reader holds this token; the second uses the default one.
    QTimer::singleShot(10ms, [&] { source.cancel(); });
    runTask(both(collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("one")), cancelled, source.token()),
                 collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("two")), kept)));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(cancelled.error);
    // Rethrowing is how the type behind an exception_ptr gets checked.
    EXPECT_THROW(std::rethrow_exception(cancelled.error), CancelledError);
    ASSERT_TRUE(kept.tasks);
    EXPECT_EQ(kept.tasks->size(), 1u);
    EXPECT_EQ(c.flightCount(), 0u);
    EXPECT_EQ(c.readerCount(), 0);
}

TEST(TaskReadCoalescer, TheFirstReaderLeavingDoesNotCancelTheSharedFetch)
{
    TaskReadCoalescer c;
    int calls = 0;
    // Each reader has its own source, but only the first is ever cancelled.
    CancellationSource first, second, third;
    Outcome gone, kept, alsoKept;
    QTimer::singleShot(10ms, [&] { first.cancel(); });
    // Started in this order: the first reader's fetch is the one that runs.
    QCoro::Task<> a = collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("one")), gone, first.token());
    // Separate statements fix the starting order, which the arguments of both leave open. This
    // read and the next join the flight started by the first.
    QCoro::Task<> b = collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("two")), kept, second.token());
    QCoro::Task<> d = collect(c, key(QStringLiteral("a")), slowFetch(calls, QStringLiteral("three")), alsoKept, third.token());
    runTask(all(std::move(a), std::move(b), std::move(d)));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(gone.error);
    EXPECT_THROW(std::rethrow_exception(gone.error), CancelledError);
    for (const Outcome *reader : {&kept, &alsoKept}) {
        ASSERT_TRUE(reader->tasks);
        ASSERT_EQ(reader->tasks->size(), 1u);
        // The title "one" proves that the first reader's fetch ran to its end. Had it run under
        // that reader's token, slowFetch would have stopped with CancelledError after the
        // cancellation.
        EXPECT_EQ(reader->tasks->at(0).title, QStringLiteral("one"));
    }
    EXPECT_EQ(c.flightCount(), 0u);
}
