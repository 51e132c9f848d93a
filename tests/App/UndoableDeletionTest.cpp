// Deletions waiting for an undo: the window restarts with each deletion, undo brings items back,
// a scope change drops everything without committing.

#include "CaptureFakes.h"

#include "OstrelKit/Base/UndoableDeletion.h"

#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

struct Timers {
    std::vector<std::unique_ptr<Gate>> gates;
    UndoableDeletion::Sleep sleep()
    {
        return [this](double) -> QCoro::Task<> {
            gates.push_back(std::make_unique<Gate>());
            co_await gates.back()->wait();
        };
    }
    void fireLast()
    {
        gates.back()->open();
        settle();
    }
    void fireAll()
    {
        for (auto &g : gates)
            if (!g->isOpen())
                g->open();
        settle();
    }
};

struct Script {
    std::optional<QString> scope = QStringLiteral("acct:1");
    Timers timers;
    QStringList committed;
    QStringList completions;
    UndoableDeletion deletion{[this] { return scope; }, timers.sleep()};

    UndoableDeletion::Commit commit(const QString &name, bool fails = false)
    {
        return [this, name, fails]() -> QCoro::Task<> {
            committed << name;
            if (fails)
                throw std::runtime_error("refused");
            co_return;
        };
    }
    UndoableDeletion::Completion completion()
    {
        return [this](std::exception_ptr e) -> QCoro::Task<> {
            completions << (e ? QStringLiteral("error") : QStringLiteral("ok"));
            co_return;
        };
    }
};

TEST(UndoableDeletion, BatchesUndoesAndDropsOnScopeChange)
{
    Script s;
    ASSERT_TRUE(s.deletion.schedule(QStringLiteral("a"), {QStringLiteral("a"), QStringLiteral("a.1")}, s.commit("a"), s.completion()));
    ASSERT_TRUE(s.deletion.schedule(QStringLiteral("b"), {QStringLiteral("b"), QStringLiteral("a.1")}, s.commit("b", true), s.completion()));
    EXPECT_EQ(s.deletion.pendingCount(), 3);
    EXPECT_TRUE(s.deletion.hasPending());
    s.timers.gates[0]->open(); // the first window was replaced by the second deletion
    settle();
    EXPECT_TRUE(s.committed.isEmpty());
    s.timers.fireLast();
    EXPECT_EQ(s.committed, (QStringList{"a", "b"}));
    EXPECT_EQ(s.completions, QStringList{QStringLiteral("error")});
    EXPECT_TRUE(s.deletion.pendingIDs().isEmpty());
    EXPECT_FALSE(s.deletion.hasPending());

    // Undo within the window.
    s.deletion.schedule(QStringLiteral("c"), {QStringLiteral("c")}, s.commit("c"), s.completion());
    EXPECT_TRUE(s.deletion.cancelPending());
    EXPECT_FALSE(s.deletion.cancelPending());
    s.timers.fireAll();
    EXPECT_FALSE(s.committed.contains(QStringLiteral("c")));

    // Another account signs in while a deletion waits: nothing shows, nothing is committed.
    s.deletion.schedule(QStringLiteral("d"), {QStringLiteral("d")}, s.commit("d"), s.completion());
    s.scope = QStringLiteral("acct:2");
    EXPECT_TRUE(s.deletion.pendingIDs().isEmpty());
    EXPECT_FALSE(s.deletion.hasPending());
    s.timers.fireAll();
    EXPECT_FALSE(s.committed.contains(QStringLiteral("d")));

    s.scope.reset();
    EXPECT_FALSE(s.deletion.schedule(QStringLiteral("e"), {QStringLiteral("e")}, s.commit("e"), s.completion()));
}

} // namespace
} // namespace ostrel::app::test
