/*
 * Checks how MeetingActionItemList::resolve picks the id of the list whose system key is
 * "from_meetings". It gets two callables, one that reads cached lists and a coroutine that fetches
 * them, and the fixture scripts both and counts the fetches. The cache is asked first, then the
 * service, and after a connectivity failure the cache again. When that path finds no such list the
 * call throws, and the second test sorts the errors by kind.
 */
#include "OstrelKit/Meetings/MeetingActionItemList.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel;

namespace {

// Name and key get the same text, so the id is what tells the tests which list was chosen.
TaskListOut list(std::int64_t id, const char *systemKey)
{
    TaskListOut out;
    out.id = id;
    out.name = QString::fromLatin1(systemKey);
    out.systemKey = QString::fromLatin1(systemKey);
    return out;
}

// What the fetch does: answer lists, or throw.
struct Lists {
    std::vector<TaskListOut> cached;
    // Null is served as an empty answer, not as a failure.
    std::optional<std::vector<TaskListOut>> served;
    std::exception_ptr failure;
    int fetches = 0;

    // Both lambdas hold this, so the object has to outlive the run. runTask hands back the
    // finished id, which lets the tests stay ordinary synchronous code.
    std::int64_t resolve()
    {
        return runTask(MeetingActionItemList::resolve([this] { return cached; },
                                                      [this]() -> QCoro::Task<std::vector<TaskListOut>> {
                                                          // Counted before the throw, so a failed fetch counts
                                                          // as well.
                                                          ++fetches;
                                                          if (failure)
                                                              std::rethrow_exception(failure);
                                                          co_return served.value_or(std::vector<TaskListOut>{});
                                                      }));
    }
};

// Rethrowing is how the type inside an exception_ptr is reached. The pointer must not be null,
// which the caller asserts first.
bool isBadURL(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return e.kind() == ServerError::Kind::badURL;
    } catch (...) {
        return false;
    }
}

} // namespace

TEST(MeetingActionItemList, TheMeetingsListFromTheCacheFirstThenFromTheService)
{
    // Cached: no request.
    Lists cached{{list(1, "inbox"), list(2, "from_meetings")}, std::nullopt, nullptr};
    EXPECT_EQ(cached.resolve(), 2);
    EXPECT_EQ(cached.fetches, 0);

    // A cache without it asks the service, which has it.
    Lists served{{list(1, "inbox")}, std::vector<TaskListOut>{list(1, "inbox"), list(7, "from_meetings")}, nullptr};
    EXPECT_EQ(served.resolve(), 7);
    EXPECT_EQ(served.fetches, 1);

    // Offline, the cache is looked at once more (the fetch may have filled it).
    Lists offline{{}, std::nullopt, std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")))};
    bool once = false;
    // The first call returns no lists and the second returns list 4, so an answer of 4 proves that
    // the cache was read again after the fetch failed.
    auto cachedAfterFetch = [&] {
        std::vector<TaskListOut> out;
        if (once)
            out.push_back(list(4, "from_meetings"));
        once = true;
        return out;
    };
    EXPECT_EQ(runTask(MeetingActionItemList::resolve(cachedAfterFetch,
                                                     [&]() -> QCoro::Task<std::vector<TaskListOut>> {
                                                         // The co_return after this throw is never reached,
                                                         // but it makes the lambda a coroutine. The error
                                                         // therefore travels through the task, as it would
                                                         // from a real fetch.
                                                         std::rethrow_exception(offline.failure);
                                                         co_return std::vector<TaskListOut>{};
                                                     })),
              4);
}

TEST(MeetingActionItemList, NoMeetingsListFailsTheAddRatherThanUsingAnotherList)
{
    struct Case {
        const char *name;
        Lists lists;
        bool badURL;   // else the fetch's own error comes through
    } cases[] = {
        {"only an inbox, served", {{}, std::vector<TaskListOut>{list(1, "inbox"), list(3, "")}, nullptr}, true},
        {"offline with an inbox cached", {{list(1, "inbox")}, std::nullopt,
                                          std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")))}, true},
        {"a refused fetch", {{list(1, "inbox")}, std::nullopt, std::make_exception_ptr(ServerError::http(500, QString()))}, false},
    };
    for (Case &c : cases) {
        std::exception_ptr error;
        try {
            c.lists.resolve();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << c.name;
        // Being offline turns into badURL once the second look at the cache finds just the inbox,
        // while an HTTP 500 must not be reported as badURL.
        EXPECT_EQ(isBadURL(error), c.badURL) << c.name;
    }
}
