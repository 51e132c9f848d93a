// The search projection and the Today sections: what stays visible while searching, and when the
// cached results are built again.

#include "Ostrel/Tasks/TaskSearchProjection.h"
#include "Ostrel/Tasks/TaskTodaySectionsCache.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWorkspaceReadDemand.h"
#include "TaskFixtures.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

QSet<QString> idSet(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *id : list)
        out.insert(QString::fromUtf8(id));
    return out;
}

struct SearchCase {
    const char *name;
    QString query;
    QSet<QString> pinned;
    QSet<QString> expected;
};

// Each task can be found in its own way: by an accented title, a tag, the detail text, a parent
// chain or the name of its list. The third argument is the parent's id.
std::vector<TaskOut> searchTasks()
{
    TaskOut cafe = task("cafe", QStringLiteral("Café visit"));
    TaskOut tagged = task("tagged", QStringLiteral("Buy beans"));
    tagged.tags = {QStringLiteral("cafe")};
    TaskOut noted = task("noted", QStringLiteral("Plain"));
    noted.detailMD = QStringLiteral("remember the *invoice*");
    TaskOut grand = task("grand", QStringLiteral("Grandparent"));
    TaskOut parent = task("parent", QStringLiteral("Parent"), QStringLiteral("grand"));
    TaskOut child = task("child", QStringLiteral("needle child"), QStringLiteral("parent"));
    // a and b name each other: the walk must end.
    TaskOut a = task("a", QStringLiteral("loop a"), QStringLiteral("b"));
    TaskOut b = task("b", QStringLiteral("loop b"), QStringLiteral("a"));
    // Its parent is not among the tasks, yet the search gives back the id "missing" along with the
    // match.
    TaskOut orphan = task("orphan", QStringLiteral("orphan needle"), QStringLiteral("missing"));
    TaskOut elsewhere = task("elsewhere", QStringLiteral("x"));
    // With the title "x", only the name of list 7 can lead to this task.
    elsewhere.listID = 7;
    return {cafe, tagged, noted, grand, parent, child, a, b, orphan, elsewhere};
}

} // namespace

TEST(TaskSearchProjection, FindsMatchesWithTheirAncestors)
{
    // Id 7 appears twice on purpose: the first name, Errands, is searched and Shadow is not.
    const std::vector<TaskListOut> lists = {list(7, QStringLiteral("Errands")), list(7, QStringLiteral("Shadow")),
                                            list(1, QStringLiteral("Inbox"))};
    const std::vector<SearchCase> cases = {
        {"diacritics and case", QStringLiteral("cafe"), {}, idSet({"cafe", "tagged"})},
        {"upper case with accent finds a plain tag", QStringLiteral("CAFÉ"), {}, idSet({"cafe", "tagged"})},
        {"detail text", QStringLiteral("INVOICE"), {}, idSet({"noted"})},
        {"ancestors come along", QStringLiteral("needle"), {}, idSet({"child", "parent", "grand", "orphan", "missing"})},
        {"a loop ends", QStringLiteral("loop a"), {}, idSet({"a", "b"})},
        {"first list of an id names it", QStringLiteral("errands"), {}, idSet({"elsewhere"})},
        {"second list of an id is not searched", QStringLiteral("shadow"), {}, {}},
        {"pinned stays with its parents", QStringLiteral("zzz"), idSet({"child"}), idSet({"child", "parent", "grand"})},
        {"blank text is no search, pinned or not", QStringLiteral(" \n\t "), idSet({"child"}), {}},
    };
    for (const SearchCase &c : cases) {
        // A new projection for each case, so that no result kept from the one before can stand in.
        TaskSearchProjection projection;
        EXPECT_EQ(projection.visibleIDs(searchTasks(), lists, c.query, c.pinned, QStringLiteral("acct")), c.expected)
            << c.name;
    }
}

TEST(TaskSearchProjection, RebuildsOnlyWhenItsInputsChange)
{
    TaskSearchProjection projection;
    const std::vector<TaskOut> tasks = searchTasks();
    const std::optional<QString> owner = QStringLiteral("acct");
    projection.visibleIDs(tasks, {}, QStringLiteral("needle"), {}, owner);
    // Trimmed, the query is the same as before, and a different pinned set alone does not cause a
    // rebuild.
    projection.visibleIDs(tasks, {}, QStringLiteral(" needle "), idSet({"cafe"}), owner);
    EXPECT_EQ(projection.rebuilds(), 1);

    projection.visibleIDs(tasks, {}, QStringLiteral("needles"), {}, owner);
    // The two counters differ: rebuilds goes up with each new search, treeBuilds only when the
    // tasks or the account change.
    EXPECT_EQ(projection.rebuilds(), 2);
    EXPECT_EQ(projection.treeBuilds(), 1) << "a new query keeps the tree";

    std::vector<TaskOut> changed = tasks;
    // The query matches nothing in a priority, but any change to the tasks builds the tree again.
    changed[0].priority = 3;
    projection.visibleIDs(changed, {}, QStringLiteral("needles"), {}, owner);
    EXPECT_EQ(projection.treeBuilds(), 2);

    projection.visibleIDs(changed, {}, QStringLiteral("needles"), {}, QStringLiteral("other"));
    EXPECT_EQ(projection.treeBuilds(), 3) << "another account rebuilds with the same tasks";

    projection.visibleIDs(changed, {}, QStringLiteral("   "), {}, QStringLiteral("other"));
    // One each for the first query, the longer one, the changed tasks, the other account and the
    // blank text.
    EXPECT_EQ(projection.rebuilds(), 5) << "a blank text still records its key";
    EXPECT_TRUE(projection.matched().isEmpty());
}

TEST(TaskTodaySectionsCache, SplitsCapturedOverdueAndOther)
{
    TaskTodaySectionsCache cache(berlin());
    TaskOut a = task("a");
    TaskOut b = task("b");
    TaskOut done = task("done");
    done.done = true;
    TaskOut morning = task("morning");
    morning.dueAt = at(2026, 3, 10, 9);
    TaskOut yesterday = task("yesterday");
    yesterday.dueAt = at(2026, 3, 9, 18);
    const std::vector<TaskOut> tasks = {yesterday, a, morning, b, done};
    // The captured section follows this order, not the order of the tasks. The second b, the
    // unknown x and the completed task drop out, which leaves b,a.
    const std::vector<QString> captured = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("x"), QStringLiteral("done")};

    const TaskTodaySections sections = cache.sections(tasks, captured, at(2026, 3, 10, 15));
    auto names = [](const std::vector<TaskOut> &list) {
        QStringList out;
        for (const TaskOut &t : list)
            out << t.id;
        return out.join(',');
    };
    EXPECT_EQ(names(sections.captured), QStringLiteral("b,a"));
    // Overdue goes by the day: the 9th lies before the 10th, while 09:00 on the 10th does not
    // count as overdue at 15:00.
    EXPECT_EQ(names(sections.overdue), QStringLiteral("yesterday"));
    // The captured a and b are not repeated here, and the completed task is in no section.
    EXPECT_EQ(names(sections.other), QStringLiteral("morning")) << "due earlier today is not overdue";
}

// A cached result holds from the moment it was built until the next midnight in the calendar's
// zone; a time outside that span builds it again, even with the same tasks.
TEST(TaskTodaySectionsCache, ExpiresAtMidnightAndWhenTheClockGoesBack)
{
    TaskTodaySectionsCache cache(berlin());
    TaskOut morning = task("morning");
    morning.dueAt = at(2026, 3, 10, 9);
    const std::vector<TaskOut> tasks = {morning};

    EXPECT_EQ(cache.sections(tasks, {}, at(2026, 3, 10, 15)).other.size(), 1u);
    EXPECT_EQ(cache.sections(tasks, {}, at(2026, 3, 10, 23, 59)).other.size(), 1u);
    // Both calls fall on the 10th, so the second reuses the first result.
    EXPECT_EQ(cache.builds(), 1);

    // Two minutes later the task due on the 10th belongs to the day before and moves to overdue.
    const TaskTodaySections next = cache.sections(tasks, {}, at(2026, 3, 11, 0, 1));
    EXPECT_EQ(next.overdue.size(), 1u) << "the same list, a new day";
    EXPECT_EQ(cache.builds(), 2);

    // The last build was at 00:01 on the 11th, so 23:00 on the 10th lies before it.
    cache.sections(tasks, {}, at(2026, 3, 10, 23));
    EXPECT_EQ(cache.builds(), 3) << "a clock set back before the build rebuilds";
}

TEST(TaskWorkspaceReadDemand, ComparesAndHashesAllThreeFlags)
{
    const TaskWorkspaceReadDemand rows{true, false, false};
    const TaskWorkspaceReadDemand tags{false, false, true};
    EXPECT_NE(rows, tags);
    // Unequal values may share a hash in general, but these two each have one flag set, so a hash
    // that ignored the flags' positions would fail here.
    EXPECT_NE(qHash(rows), qHash(tags));
    EXPECT_EQ(rows, (TaskWorkspaceReadDemand{true, false, false}));
    // With no flags given, nothing is asked for.
    EXPECT_FALSE(TaskWorkspaceReadDemand{}.any());
}
