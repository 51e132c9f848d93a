// The guard of every writing undo: the body runs only for the account and outbox generation the
// change was made under, and only after the editor's pending typing was handed over.

#include "Ostrel/Editor/WritingUndoGuard.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(WritingUndoGuard, RunsOnlyUnderTheCapturedAccountAndGeneration)
{
    std::optional<QString> account;
    std::int64_t generation = 4;
    std::vector<QString> steps;
    AccountScopeProbe probe;
    probe.accountScope = [&] { return account; };
    probe.outboxGeneration = [&] { return generation; };
    probe.flushEditor = [&]() -> QCoro::Task<> {
        steps.push_back(QStringLiteral("flush"));
        // Typing handed over during the flush may be what signed the account in or out.
        account = steps.size() > 5 ? std::optional<QString>(QStringLiteral("b")) : account;
        co_return;
    };
    const auto attempt = [&](std::optional<QString> scope, std::int64_t captured) {
        try {
            runTask(runIfAccountScopeUnchanged(
                scope, captured,
                [&]() -> QCoro::Task<> {
                    steps.push_back(QStringLiteral("body"));
                    co_return;
                },
                probe));
            return true;
        } catch (const CancelledError &) {
            return false;
        }
    };
    struct Case {
        std::optional<QString> now;
        std::optional<QString> captured;
        std::int64_t capturedGeneration;
        bool runs;
    } cases[] = {
        {std::nullopt, std::nullopt, 4, true},
        {QStringLiteral("a"), std::nullopt, 4, false},
        {std::nullopt, QStringLiteral("a"), 4, false},
        {QStringLiteral("b"), QStringLiteral("a"), 4, false},
        {QStringLiteral("a"), QStringLiteral("a"), 3, false},
    };
    for (const auto &c : cases) {
        account = c.now;
        steps.clear();
        EXPECT_EQ(attempt(c.captured, c.capturedGeneration), c.runs);
        EXPECT_EQ(steps.front(), QStringLiteral("flush"));
        EXPECT_EQ(steps.size(), c.runs ? 2u : 1u);
    }
    // The checks see the state after the flush.
    account = QStringLiteral("a");
    steps = {"", "", "", "", ""};
    EXPECT_FALSE(attempt(QStringLiteral("a"), 4));
}

} // namespace
} // namespace ostrel::test
