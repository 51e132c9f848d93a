#include "OstrelKit/Tasks/TaskMovePlan.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

TaskOut moveTask(const QString &id, std::optional<QString> parent = std::nullopt, bool done = false)
{
    TaskOut t;
    t.id = id;
    t.title = id;
    t.parentID = std::move(parent);
    t.done = done;
    return t;
}

// "id<parent" per task in the new order, e.g. "a b<a c".
QString moveShape(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const TaskOut &t : tasks)
        out << (t.parentID ? t.id + QLatin1Char('<') + *t.parentID : t.id);
    return out.join(QLatin1Char(' '));
}

QString moveChanges(const TaskMovePlan &plan)
{
    QStringList out;
    for (const auto &[id, parent] : plan.parentChanges)
        out << id + QLatin1Char('>') + parent.value_or(QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

// a > b > c > d is the deepest chain allowed.
std::vector<TaskOut> moveChain()
{
    return {moveTask("a"), moveTask("b", "a"), moveTask("c", "b"), moveTask("d", "c"), moveTask("x"), moveTask("y", "x"), moveTask("z", "y")};
}

} // namespace

TEST(TaskMovePlan, RefusesCyclesUnknownIdsDuplicatesAndTooDeepParents)
{
    const auto tasks = moveChain();
    EXPECT_FALSE(planTaskMove(tasks, "a", QStringLiteral("a"), 0, false));
    EXPECT_FALSE(planTaskMove(tasks, "a", QStringLiteral("c"), 0, false));    // own descendant
    EXPECT_FALSE(planTaskMove(tasks, "x", QStringLiteral("d"), 0, false));    // d sits at depth 3
    EXPECT_FALSE(planTaskMove(tasks, "nope", std::nullopt, 0, false));
    EXPECT_FALSE(planTaskMove(tasks, "x", QStringLiteral("nope"), 0, false));
    EXPECT_FALSE(planTaskMove({moveTask("a"), moveTask("a")}, "a", std::nullopt, 0, false));
    // A parent caught in a cycle has no depth.
    EXPECT_FALSE(planTaskMove({moveTask("p", "q"), moveTask("q", "p"), moveTask("m")}, "m", QStringLiteral("p"), 0, false));
}

TEST(TaskMovePlan, DepthStopsAtAMissingParentAndRefusesCycles)
{
    const TaskTree tree({moveTask("a", "gone"), moveTask("b", "a"), moveTask("p", "q"), moveTask("q", "p")});
    EXPECT_EQ(taskMoveDepth(tree, "a"), 0);
    EXPECT_EQ(taskMoveDepth(tree, "b"), 1);
    EXPECT_EQ(taskMoveDepth(tree, "unknown"), 0);
    EXPECT_EQ(taskMoveDepth(tree, "p"), std::nullopt);
}

TEST(TaskMovePlan, LiftsWhatWouldSitTooDeep)
{
    // x > y > z under c (depth 2): x lands at depth 3, y and z follow it as siblings.
    auto plan = planTaskMove(moveChain(), "x", QStringLiteral("c"), 5, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(moveShape(plan->order), "a b<a c<b d<c x<c y<c z<c");
    EXPECT_EQ(moveChanges(*plan), "x>c y>c z>c");

    // Under b (depth 1): x at 2, y at 3, z lifted to 3 as x's last child after y.
    plan = planTaskMove(moveChain(), "x", QStringLiteral("b"), 5, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(moveShape(plan->order), "a b<a c<b d<c x<b y<x z<x");
    EXPECT_EQ(moveChanges(*plan), "x>b z>x");
}

TEST(TaskMovePlan, PositionsCountOpenChildrenOnlyWhenAsked)
{
    const std::vector<TaskOut> tasks{moveTask("p"), moveTask("A", "p"), moveTask("B", "p", true), moveTask("C", "p"), moveTask("m")};
    struct Case {
        int at;
        bool openOnly;
        const char *order;
    } cases[] = {
        {1, true, "p A<p B<p m<p C<p"},
        {5, true, "p A<p B<p C<p m<p"},
        {1, false, "p A<p m<p B<p C<p"},
        {-3, false, "p m<p A<p B<p C<p"},
    };
    for (const Case &c : cases) {
        const auto plan = planTaskMove(tasks, "m", QStringLiteral("p"), c.at, c.openOnly);
        ASSERT_TRUE(plan) << c.at;
        EXPECT_EQ(moveShape(plan->order), c.order) << c.at << c.openOnly;
        EXPECT_EQ(moveChanges(*plan), "m>p");
    }
    // A negative position with open-only goes before the first open child, after done ones.
    const auto plan = planTaskMove({moveTask("p"), moveTask("D", "p", true), moveTask("A", "p"), moveTask("m")}, "m", QStringLiteral("p"), -1, true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(moveShape(plan->order), "p D<p m<p A<p");
}

TEST(TaskMovePlan, ReorderKeepsParentsAndDoneRootsGoLast)
{
    const std::vector<TaskOut> tasks{moveTask("done", std::nullopt, true), moveTask("a"), moveTask("b"), moveTask("c")};
    const auto plan = planTaskMove(tasks, "c", std::nullopt, 0, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(moveShape(plan->order), "c a b done");
    EXPECT_TRUE(plan->parentChanges.empty());

    // Moving out to the top level records the cleared parent.
    const auto out = planTaskMove({moveTask("a"), moveTask("b", "a")}, "b", std::nullopt, 0, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(moveShape(out->order), "b a");
    EXPECT_EQ(moveChanges(*out), "b>-");
}

TEST(TaskMovePlan, KeepsTheParentOfATaskWhoseParentIsNotInTheList)
{
    // "o" names a parent outside this list: it shows at the top and must not be detached on the
    // service because another task moved.
    const std::vector<TaskOut> tasks{moveTask("o", "elsewhere"), moveTask("a"), moveTask("b")};
    const auto plan = planTaskMove(tasks, "b", std::nullopt, 0, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(moveShape(plan->order), "b o<elsewhere a");
    EXPECT_TRUE(plan->parentChanges.empty());
}
