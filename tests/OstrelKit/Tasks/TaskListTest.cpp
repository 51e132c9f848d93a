/*
 * Checks the rules that decide which tasks a list shows, in what order and under which labels.
 * Most tests are tables: small task lists are built by the helpers here, passed through one
 * function, and the result is flattened to a short text such as "A:0 B:1" for comparison. The
 * lists include duplicates, missing parents and cycles, which must give a defined result and an
 * end to each walk. Two tests go further: one runs coroutines that fetch pages, the other starts
 * this program again as a child process.
 */
#include "OstrelKit/Navigation/ListPages.h"
#include "OstrelKit/Tasks/TaskArrangement.h"
#include "OstrelKit/Tasks/TaskDraft.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskListColor.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "OstrelKit/Tasks/TaskTagName.h"
#include "OstrelKit/Tasks/TaskTree.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TableTranslator.h"
#include "tests/support/TaskFailure.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <random>

using namespace ostrel;

namespace {

using ostrel::test::failureOf;
using ostrel::test::holds;

TaskOut task(const QString &id, std::optional<QString> parent = std::nullopt, bool done = false)
{
    TaskOut t;
    t.id = id;
    t.parentID = std::move(parent);
    t.done = done;
    // The title repeats the id, so a task made here is not blank; tests that need another title
    // set it afterwards.
    t.title = id;
    return t;
}

QString ids(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const TaskOut &t : tasks)
        out << t.id;
    return out.join(QLatin1Char(' '));
}

QString rows(const std::vector<VisibleRow> &rows)
{
    QStringList out;
    // Writes each row as id and depth, so "B:1" is task B one level in. Order and indentation are
    // then checked in one comparison.
    for (const VisibleRow &r : rows)
        out << QStringLiteral("%1:%2").arg(r.id()).arg(r.depth);
    return out.join(QLatin1Char(' '));
}

QString sortedIDs(const QSet<QString> &set)
{
    // A QSet has no fixed iteration order; sorting makes the text the same on each run.
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(QLatin1Char(' '));
}

const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"), D = QStringLiteral("D"),
              E = QStringLiteral("E"), F = QStringLiteral("F"), G = QStringLiteral("G");

} // namespace

TEST(TaskTree, ShapesTable)
{
    struct Case {
        const char *name;
        std::vector<TaskOut> tasks;
        QSet<QString> collapsed;
        // The expected rows of the open section; the completed section follows in its own field. A
        // task in a cycle is reached from no top-level task and so appears in neither.
        const char *open;
        // A done task heads a completed group when its parent is not done: B under the open A
        // starts again at depth 0, with its open child C at 1. Under a done parent it stays inside
        // that parent's group.
        const char *completed;
    };
    const Case cases[] = {
        {"empty", {}, {}, "", ""},
        {"nested", {task(A), task(B, A), task(C, B), task(D)}, {}, "A:0 B:1 C:2 D:0", ""},
        {"missing parent is top level", {task(A, QStringLiteral("gone")), task(B, QStringLiteral("gone"))}, {}, "A:0 B:0", ""},
        {"self parent and a pair of cycles are in no rows", {task(A, A), task(B, C), task(C, B), task(D)}, {}, "D:0", ""},
        {"depth limit", {task(A), task(B, A), task(C, B), task(D, C), task(E, D), task(F, E)}, {}, "A:0 B:1 C:2 D:3", ""},
        {"collapsed parent", {task(A), task(B, A), task(C, B)}, {A}, "A:0", ""},
        {"done subtask hides its open children", {task(A), task(B, A, true), task(C, B)}, {}, "A:0", "B:0 C:1"},
        {"done under done is no completed root", {task(A, std::nullopt, true), task(B, A, true), task(C, B)}, {}, "", "A:0 B:1 C:2"},
        {"repeated id listed once", {task(A), task(B, A), task(B, A)}, {}, "A:0 B:1", ""},
        {"empty parent id names a missing parent", {task(A, QString())}, {}, "A:0", ""},
    };
    // In the depth limit case A to F form one chain, and the rows stop after D at depth 3; E and F
    // are left out and not raised to a higher level.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TaskTree tree(c.tasks);
        EXPECT_EQ(rows(tree.openRows(c.collapsed)), QString::fromLatin1(c.open));
        EXPECT_EQ(rows(tree.completedRows(c.collapsed)), QString::fromLatin1(c.completed));
    }
}

TEST(TaskTree, StructuralQuestions)
{
    // Asking about an id that the tree does not hold gives depth 0, no descendants and a null
    // task.
    const TaskTree empty{std::vector<TaskOut>{}};
    EXPECT_EQ(empty.depth(A), 0);
    EXPECT_TRUE(empty.descendantIDs(A, false).isEmpty());
    EXPECT_EQ(empty.task(A), nullptr);

    const TaskTree chain({task(A), task(B, A), task(C, B), task(D, C), task(E, D), task(F, E)});
    EXPECT_EQ(chain.depth(A), 0);
    EXPECT_EQ(chain.depth(C), 2);
    // F has five links above it, but the count stops at 4, one more than the deepest row shown.
    EXPECT_EQ(chain.depth(F), 4);
    EXPECT_EQ(sortedIDs(chain.descendantIDs(C, false)), QStringLiteral("D E F"));

    // One list with each odd shape: A is its own parent, B and C name each other, D names a parent
    // that is not there, and E is a done task between D and F.
    const TaskTree cycles({task(A, A), task(B, C), task(C, B), task(D, QStringLiteral("gone")), task(E, D, true), task(F, E)});
    EXPECT_TRUE(cycles.descendantIDs(A, false).isEmpty());
    // The walk down from B meets C and then B again, and B is not counted as its own descendant.
    EXPECT_EQ(sortedIDs(cycles.descendantIDs(B, false)), QStringLiteral("C"));
    // The link from B to C counts one, and the link back to B ends the walk. A, whose first link
    // already leads to itself, stays at 0.
    EXPECT_EQ(cycles.depth(B), 1);
    EXPECT_EQ(cycles.depth(A), 0);
    // A link to a missing parent counts as one here, although D is shown as a top-level row at
    // depth 0.
    EXPECT_EQ(cycles.depth(D), 1);
    // With true the walk keeps to open tasks and does not go past a done one: E is done, so the
    // open F below it is not found either. With false both are.
    EXPECT_EQ(sortedIDs(cycles.descendantIDs(D, true)), QString());
    EXPECT_EQ(sortedIDs(cycles.descendantIDs(D, false)), QStringLiteral("E F"));
    EXPECT_EQ(ids(cycles.siblings(*cycles.task(D))), QStringLiteral("D"));
    EXPECT_EQ(ids(cycles.children(QStringLiteral("gone"))), QStringLiteral("D"));
    // A missing parent makes D top level. A, B and C have parents that exist, so they are not,
    // even though no root leads to them.
    EXPECT_EQ(ids(cycles.topLevelTasks()), QStringLiteral("D"));

    // The same id twice, first open and then done. Lookup by id finds the later record, while the
    // lists keep both, so A shows up among the open and the done tasks.
    const TaskTree twice({task(A), task(B), task(A, std::nullopt, true)});
    EXPECT_TRUE(twice.task(A)->done);  // the last occurrence
    EXPECT_EQ(ids(twice.siblings(*twice.task(B))), QStringLiteral("A B A"));
    EXPECT_EQ(ids(twice.openTopLevelTasks()), QStringLiteral("A B"));
    EXPECT_EQ(ids(twice.doneTopLevelTasks()), QStringLiteral("A"));
}

TEST(TaskTree, ReorderedInPlace)
{
    const std::vector<TaskOut> list{task(A), task(B), task(C), task(D), task(E)};
    // The named tasks trade the places they already hold. B and D sit at the second and fourth
    // place; asking for D, B fills those two in that order, and A, C and E do not move.
    EXPECT_EQ(ids(*TaskTree::reorderedInPlace(list, {D, B})), QStringLiteral("A D C B E"));
    EXPECT_EQ(ids(*TaskTree::reorderedInPlace(list, {E, D, C, B, A})), QStringLiteral("E D C B A"));
    EXPECT_EQ(ids(*TaskTree::reorderedInPlace({}, {})), QString());
    // The result is empty, not a partial order, when an id is unknown, is named twice, or stands
    // for two tasks in the list.
    EXPECT_FALSE(TaskTree::reorderedInPlace(list, {D, QStringLiteral("X")}));
    EXPECT_FALSE(TaskTree::reorderedInPlace(list, {D, D}));
    EXPECT_FALSE(TaskTree::reorderedInPlace({task(A), task(A)}, {A}));
}

TEST(TaskTree, TenThousandRowsAndTheCache)
{
    // A forest of 10,000 tasks, each a child of the one ten before it, with a cycle at the end.
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 10000; ++i) {
        std::optional<QString> parent;
        if (i >= 10)
            parent = QString::number(i - 10);
        // Done tasks are 97, 194 and so on. The first four of each chain are numbers below 40, so
        // none of them is done and the ten chains give 4 rows each, 40 in all.
        tasks.push_back(task(QString::number(i), parent, i % 97 == 0 && i > 0));
    }
    tasks.push_back(task(QStringLiteral("x"), QStringLiteral("y")));
    tasks.push_back(task(QStringLiteral("y"), QStringLiteral("x")));
    const TaskTree tree(tasks);
    const auto open = tree.openRows({});
    // Ten roots, each with a chain cut at depth 3 (or at its first done task).
    EXPECT_EQ(open.size(), 40u);
    for (const VisibleRow &row : open)
        EXPECT_LE(row.depth, TaskTree::maxDepth);
    // 9999 has 999 links above it, and the capped count still answers 4.
    EXPECT_EQ(tree.depth(QStringLiteral("9999")), 4);
    EXPECT_EQ(tree.depth(QStringLiteral("x")), 1);
    // The chain from 5 runs 5, 15, 25 up to 9995, which is 1000 tasks less the first. The false
    // lets the walk go through the done ones.
    EXPECT_EQ(tree.descendantIDs(QStringLiteral("5"), false).size(), 999);

    TaskTreeCache cache;
    EXPECT_EQ(cache.tree(tasks).ordered().size(), tasks.size());
    // The same list again, which must not build a second tree; the counter checks that on the next
    // line.
    cache.tree(tasks);
    EXPECT_EQ(cache.rebuilds(), 1);
    // One title changes inside the same vector, with its size and address as before. The cache has
    // to compare contents, or it would hand out the old title.
    tasks[5000].title = QStringLiteral("changed");
    EXPECT_EQ(cache.tree(tasks).task(QStringLiteral("5000"))->title, QStringLiteral("changed"));
    EXPECT_EQ(cache.rebuilds(), 2);
    EXPECT_TRUE(cache.tree({}).ordered().empty());
    EXPECT_EQ(cache.rebuilds(), 3);
}

namespace {

TaskOut ordered(const char *id, std::int64_t sortOrder, double created, bool done = false, std::optional<double> doneAt = {},
                std::int64_t today = 0, std::optional<double> due = {}, std::int64_t priority = 0)
{
    // Leaves doneAt empty for a done task when no time is given, which is how "f" below becomes a
    // done task without a time. The raw done text is not set here.
    TaskOut t = task(QString::fromLatin1(id), std::nullopt, done);
    t.sortOrder = sortOrder;
    t.createdAt = Date(created);
    if (doneAt)
        t.doneAt = Date(*doneAt);
    t.todaySortOrder = today;
    if (due)
        t.dueAt = Date(*due);
    t.priority = priority;
    return t;
}

} // namespace

TEST(TaskListOrdering, ScopesTable)
{
    using TaskListOrdering::Scope;
    const std::vector<TaskOut> tasks{
        ordered("a", 2, 10),           ordered("b", 1, 10),          ordered("c", 1, 20),
        ordered("d", 1, 20),           ordered("e", 0, 0, true, 50), ordered("f", 0, 0, true),
        ordered("g", 9, 0, true, 70),  ordered("h", 5, 0, false, {}, 2),
        ordered("i", 5, 0, false, {}, 1), ordered("j", 5, 0, false, {}, 0, 100, 1),
        ordered("k", 5, 0, false, {}, 0, 100, 3), ordered("l", 5, 0, false, {}, 0, 50),
        ordered("m", 5, 0, true, 80, 3),
    };
    struct Row {
        // Open tasks come before done ones in each scope; the scopes differ in how they order
        // within the two groups.
        Scope scope;
        // In the list scope the position decides, then the newer creation time: c and d (1,
        // created 20), b (1, created 10), a (2). Done tasks go by latest done time, m 80, g 70, e
        // 50, with the timeless f last. In today a position of 0 means unplaced and follows 1 and
        // 2; then come the earlier due time and the higher priority, hence l, k, j. In all, done
        // tasks go by position too.
        const char *order;
    };
    const Row table[] = {
        {Scope::list, "c d b a h i j k l m g e f"},
        {Scope::today, "i h l k j a b c d m e f g"},
        {Scope::all, "c d b a h i j k l e f m g"},
    };
    for (const Row &row : table) {
        EXPECT_EQ(ids(TaskListOrdering::sorted(tasks, row.scope)), QString::fromLatin1(row.order));
        // With no kept ids the function that holds tasks in place must agree with the plain sort.
        EXPECT_EQ(ids(TaskListOrdering::ordered(tasks, row.scope, {})), QString::fromLatin1(row.order));
        EXPECT_TRUE(TaskListOrdering::sorted({}, row.scope).empty());
        EXPECT_TRUE(TaskListOrdering::ordered({}, row.scope, {A}).empty());
    }
    EXPECT_EQ(TaskListOrdering::scopeFromRaw(QStringLiteral("today")), Scope::today);
    // The raw names are matched by exact case.
    EXPECT_FALSE(TaskListOrdering::scopeFromRaw(QStringLiteral("Today")));
}

// Shuffled lists with many equal positions, against a stable sort of the same records: every
// record lands once in its place, whatever cycles the new order makes of the old one.
TEST(TaskListOrdering, SortingMovesEveryRecordToItsPlace)
{
    using TaskListOrdering::Scope;
    // A fixed seed, so a failing round can be run again with the same build.
    std::mt19937 rng(68);
    for (int round = 0; round < 50; ++round) {
        std::vector<TaskOut> tasks;
        const int count = 1 + int(rng() % 60);
        for (int i = 0; i < count; ++i) {
            const bool done = rng() % 4 == 0;
            // The narrow ranges are deliberate to the check: 8 positions and 3 creation times over
            // as many as 60 tasks give many ties.
            TaskOut t = ordered("", std::int64_t(rng() % 8), double(rng() % 3), done, done ? std::optional<double>(double(rng() % 5)) : std::nullopt);
            // Unique ids and titles make a lost or doubled record visible, which equal positions
            // alone would not show.
            t.id = QStringLiteral("t%1").arg(i);
            t.title = QStringLiteral("title %1").arg(i);
            tasks.push_back(std::move(t));
        }
        for (const Scope scope : {Scope::list, Scope::all}) {
            std::vector<TaskOut> expected = tasks;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const TaskOut &a, const TaskOut &b) { return TaskListOrdering::areInIncreasingOrder(a, b, scope); });
            const std::vector<TaskOut> got = TaskListOrdering::sorted(tasks, scope);
            // Compares whole records, not just ids, so a title that ended up with another task's
            // id fails as well.
            ASSERT_EQ(got, expected) << "round " << round;
        }
    }
}

TEST(TaskListOrdering, KeptTasksStayInPlace)
{
    using TaskListOrdering::Scope;
    // Current order: b c a(kept, sortOrder would move it last) d; a stays after c.
    const std::vector<TaskOut> current{ordered("b", 1, 0), ordered("c", 2, 0), ordered("a", 9, 0), ordered("d", 3, 0),
                                       ordered("x", 0, 0, true, 5)};
    // Sorting the others gives b, c, d; a then goes back behind c, its neighbour before the
    // change, although position 9 would put it after d.
    EXPECT_EQ(ids(TaskListOrdering::ordered(current, Scope::list, {QStringLiteral("a")})), QStringLiteral("b c a d x"));
    // A kept task that was first stays first; a kept done task is sorted among the done ones.
    const std::vector<TaskOut> first{ordered("a", 9, 0), ordered("b", 1, 0), ordered("x", 0, 0, true, 5), ordered("y", 0, 0, true, 9)};
    // y was done at 9 and x at 5, so y comes first: keeping x has no effect once it is done.
    EXPECT_EQ(ids(TaskListOrdering::ordered(first, Scope::list, {QStringLiteral("a"), QStringLiteral("x")})),
              QStringLiteral("a b y x"));
}

TEST(TaskListOrdering, RenumberAndSettingDone)
{
    using TaskListOrdering::Scope;
    const std::vector<TaskOut> tasks{ordered("A", 7, 0), ordered("B", 8, 0), ordered("C", 9, 0)};
    // Numbers start at 1 and follow the given ids, C 1, A 2, B 3. The vector itself keeps its
    // order; a caller who wants the new order has to sort it.
    const auto list = TaskListOrdering::renumbered(tasks, {C, A, B}, false);
    EXPECT_EQ(ids(list), QStringLiteral("A B C"));
    EXPECT_EQ(list[2].sortOrder, 1);
    EXPECT_EQ(list[0].sortOrder, 2);
    EXPECT_EQ(list[1].sortOrder, 3);
    // The flag picks the field: true writes the today position and leaves the list position, still
    // 9 for C.
    const auto today = TaskListOrdering::renumbered(tasks, {C, A, B}, true);
    EXPECT_EQ(today[2].todaySortOrder, 1);
    EXPECT_EQ(today[2].sortOrder, 9);

    const Date at = Date::fromUnixMilliseconds(1781085600123);
    // Marks A done and sorts again in one step, so A moves behind the open B and C. The raw text
    // is filled along with the date, in UTC with milliseconds.
    const auto done = TaskListOrdering::settingDone(tasks, {A}, true, at, Scope::list);
    EXPECT_EQ(ids(done), QStringLiteral("B C A"));
    EXPECT_EQ(done[2].doneAtRaw, QStringLiteral("2026-06-10T10:00:00.123Z"));
    // Opening A again clears both forms of the done time, and its untouched position 7 brings it
    // back to the front.
    const auto reopened = TaskListOrdering::settingDone(done, {A}, false, at, Scope::list);
    EXPECT_EQ(ids(reopened), QStringLiteral("A B C"));
    EXPECT_FALSE(reopened[0].doneAt);
    EXPECT_TRUE(reopened[0].doneAtRaw.isEmpty());
}

TEST(TaskDraft, PlaceholderAndPendingMerge)
{
    TaskOut after = task(A, QStringLiteral("P"));
    after.listID = 12;
    // The new task becomes a sibling of the one it follows: same list and same parent, with an
    // empty title and still open.
    const TaskOut p = TaskDraft::placeholder(QStringLiteral("new"), after, Date::fromUnixSeconds(1781085600), std::nullopt);
    EXPECT_EQ(p.id, QStringLiteral("new"));
    EXPECT_EQ(p.listID, 12);
    EXPECT_EQ(p.parentID, QStringLiteral("P"));
    EXPECT_TRUE(p.title.isEmpty());
    EXPECT_FALSE(p.done);
    EXPECT_EQ(p.dueAt, Date::fromUnixSeconds(1781085600));
    // Following a top-level task, the placeholder has no parent either.
    EXPECT_FALSE(TaskDraft::placeholder(QStringLiteral("n"), task(A), std::nullopt, std::nullopt).parentID);

    const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2");
    struct Row {
        // What was just read, and what was on show before it. The result follows the read list and
        // puts in the pending tasks it does not have yet.
        std::vector<TaskOut> read, previous;
        QSet<QString> pending;
        // A pending task goes behind the task it followed before: P1 after A, P2 after B. In the
        // third row C has vanished, so P1 and P2 keep their place ahead of A. A pending task that
        // the read list already has is not doubled, and a vanished task that is not pending is
        // dropped.
        const char *merged;
    };
    const Row table[] = {
        {{task(A), task(B)}, {task(A), task(P1), task(B), task(P2)}, {P1, P2}, "A P1 B P2"},
        {{task(A)}, {task(P1), task(A)}, {P1}, "P1 A"},
        {{task(A)}, {task(P1), task(P2), task(C), task(A)}, {P1, P2}, "P1 P2 A"},
        {{task(A), task(P1)}, {task(A), task(P1)}, {P1}, "A P1"},
        {{task(A)}, {task(A), task(B)}, {P1}, "A"},
        {{task(A)}, {task(A), task(P1)}, {}, "A"},
        {{}, {task(P1)}, {P1}, "P1"},
    };
    for (const Row &row : table)
        EXPECT_EQ(ids(TaskDraft::mergingPending(row.read, row.previous, row.pending)), QString::fromLatin1(row.merged));

    // B is in the list twice and just its first record gets the text.
    auto detail = TaskDetailDisplay::applyingDetail(QStringLiteral("new text"), B, {task(A), task(B), task(B)});
    EXPECT_EQ(detail[1].detailMD.toString(), QStringLiteral("new text"));
    EXPECT_TRUE(detail[2].detailMD.isEmpty());
}

TEST(DoneLogbook, CursorPagesAndLoadAll)
{
    const auto doneTask = [](int i, const char *raw) {
        // The number is padded to three digits, so the ids sort as text in the same order as the
        // numbers.
        TaskOut t = task(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), std::nullopt, true);
        t.doneAtRaw = QString::fromLatin1(raw);
        return t;
    };
    EXPECT_FALSE(DoneLogbook::nextCursor({}));
    // No cursor comes from open tasks or from a done task with an empty raw time.
    EXPECT_FALSE(DoneLogbook::nextCursor({task(A), doneTask(1, "")}));
    const auto cursor = DoneLogbook::nextCursor({doneTask(2, "2026-01-02T00:00:00Z"), doneTask(3, "2026-01-01T00:00:00Z"),
                                                 doneTask(1, "2026-01-01T00:00:00Z"), task(A)});
    // The cursor is the oldest done time and, among equals, the smallest id: t003 and t001 share 1
    // January, so t001 wins. The open task A plays no part.
    EXPECT_EQ(cursor, std::make_pair(QStringLiteral("2026-01-01T00:00:00Z"), QStringLiteral("t001")));

    std::vector<TaskOut> page;
    for (int i = 0; i < 99; ++i)
        page.push_back(doneTask(i, "2026-01-01T00:00:00Z"));
    // Done tasks are what counts: 99 are a short page and 100 a full one. With the last of the
    // hundred set back to open there are 99 again.
    EXPECT_FALSE(DoneLogbook::hasMore(page));
    page.push_back(doneTask(99, "2026-01-01T00:00:00Z"));
    EXPECT_TRUE(DoneLogbook::hasMore(page));
    page.back().done = false;
    EXPECT_FALSE(DoneLogbook::hasMore(page));
    // The new page drops B, which the list already has. Repeats inside the page itself, here C,
    // pass through.
    EXPECT_EQ(ids(DoneLogbook::appendingPage({task(B), task(C), task(C)}, {task(A), task(B)})), QStringLiteral("A B C C"));

    // A server that answers every cursor with the same full page: one fetch, then an error.
    std::vector<TaskOut> full;
    for (int i = 0; i < 100; ++i)
        full.push_back(doneTask(i, "2026-01-01T00:00:00Z"));
    int fetches = 0;
    const auto isDone = [](const TaskOut &t) { return t.done; };
    const auto key = [](const TaskOut &t) { return t.doneAtRaw; };
    const auto id = [](const TaskOut &t) { return t.id; };
    // This coroutine uses the counter by reference, so the lambda and the counter must live until
    // the load has ended. They do, as locals of the test that waits for it.
    const auto same = [&](QString, QString) -> QCoro::Task<std::vector<TaskOut>> {
        ++fetches;
        co_return std::vector<TaskOut>(full);  // a copy: the task takes what it returns
    };
    // The cursor after the repeated page equals the one before it. Going on would ask the same
    // question for ever, so the load fails with a URLError.
    EXPECT_TRUE(holds<URLError>(failureOf(ListPages::loadAll(full, isDone, key, id, 100, same))));
    EXPECT_EQ(fetches, 1);

    // A full page, then an empty one: the merge of both, after one fetch.
    fetches = 0;
    const auto thenEmpty = [&](QString k, QString i) -> QCoro::Task<std::vector<TaskOut>> {
        ++fetches;
        EXPECT_EQ(k, QStringLiteral("2026-01-01T00:00:00Z"));
        // The 100 tasks share one done time, so the smallest id, t000, completes the cursor.
        EXPECT_EQ(i, QStringLiteral("t000"));
        co_return std::vector<TaskOut>{};
    };
    EXPECT_EQ(QCoro::waitFor(ListPages::loadAll(full, isDone, key, id, 100, thenEmpty)).size(), 100u);
    EXPECT_EQ(fetches, 1);
    // A short first page: no fetch at all.
    fetches = 0;
    // The page has 100 entries, but its last was set to open above, so 99 count as done and the
    // load ends without asking for more.
    EXPECT_EQ(QCoro::waitFor(ListPages::loadAll(page, isDone, key, id, 100, same)).size(), 100u);
    EXPECT_EQ(fetches, 0);
    // Cancelled while the fetch runs: the pages are dropped.
    CancellationSource cancel;
    const auto cancelling = [&](QString, QString) -> QCoro::Task<std::vector<TaskOut>> {
        // Cancels from inside the fetch, when the load is already under way. The empty page would
        // otherwise end it with success, so the token has to be looked at after the fetch too.
        cancel.cancel();
        co_return std::vector<TaskOut>{};
    };
    EXPECT_TRUE(holds<CancelledError>(failureOf(ListPages::loadAll(full, isDone, key, id, 100, cancelling, cancel.token()))));
}

TEST(TaskDueRules, WindowsUrgencyAndToday)
{
    // The second argument, 2, goes with weeks from Monday to Sunday: the week of Wednesday 10 June
    // 2026 runs from the 8th to the 14th.
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const Date now = *cal.date(2026, 6, 10, 10);  // a Wednesday
    const auto d = [&](int m, int day, int h, int mi = 0) { return std::optional<Date>(*cal.date(2026, m, day, h, mi)); };
    struct Row {
        const char *name;
        std::optional<Date> due, deferUntil;
        bool done;
        // Urgency goes by day: due at 09:00 and now 10:00 is still due today, not overdue.
        TaskDueUrgency urgency;
        // The overdue filter goes by the moment, so 09:00 today already matches it at 10:00, while
        // overdueOnToday waits for the next day. A start date that has come puts a task on Today
        // even if it is due next week; a start still ahead keeps it off even when overdue. Done
        // tasks leave Today but still match the today and week filters.
        bool onToday, overdueOnToday, overdueFilter, todayFilter, weekFilter;
    };
    const Row table[] = {
        {"due 09:00 today", d(6, 10, 9), {}, false, TaskDueUrgency::dueToday, true, false, true, true, true},
        {"due 23:59 yesterday", d(6, 9, 23, 59), {}, false, TaskDueUrgency::overdue, true, true, true, false, true},
        {"next week, starts today", d(6, 17, 9), d(6, 10, 0), false, TaskDueUrgency::upcoming, true, false, false, false, false},
        {"due yesterday, starts tomorrow", d(6, 9, 9), d(6, 11, 0), false, TaskDueUrgency::overdue, false, false, true, false, true},
        {"done today", d(6, 10, 9), {}, true, TaskDueUrgency::none, false, false, false, true, true},
        {"no dates", {}, {}, false, TaskDueUrgency::none, false, false, false, false, false},
        {"Sunday ends the week", d(6, 14, 23, 59), {}, false, TaskDueUrgency::upcoming, false, false, false, false, true},
        {"Monday before it starts it", d(6, 8, 0), {}, false, TaskDueUrgency::overdue, true, true, true, false, true},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(taskDueUrgency(r.due, r.done, now, cal), r.urgency);
        EXPECT_EQ(TodayMembership::contains(r.due, r.deferUntil, r.done, now, cal), r.onToday);
        EXPECT_EQ(TodayMembership::isOverdue(r.due, r.deferUntil, r.done, now, cal), r.overdueOnToday);
        // This window takes each row, also the one with no due date.
        EXPECT_TRUE(TaskDueWindows::contains(TaskDueWindow::any, r.due, r.done, now, cal));
        EXPECT_EQ(TaskDueWindows::contains(TaskDueWindow::overdue, r.due, r.done, now, cal), r.overdueFilter);
        EXPECT_EQ(TaskDueWindows::contains(TaskDueWindow::today, r.due, r.done, now, cal), r.todayFilter);
        EXPECT_EQ(TaskDueWindows::contains(TaskDueWindow::week, r.due, r.done, now, cal), r.weekFilter);
    }
    EXPECT_FALSE(TaskDueWindows::fromRaw(QStringLiteral("Week")));
    EXPECT_EQ(TaskDueWindows::title(*TaskDueWindows::fromRaw(QStringLiteral("week"))), QStringLiteral("Due this week"));

    // The today filter on a 23-hour day.
    const GregorianCalendar ny(QStringLiteral("America/New_York"));
    // Clocks go forward on 8 March 2026 in New York, so the day has 23 hours. Adding 24 hours to
    // its start would reach 01:00 on the 9th and let midnight in; the window must end at the
    // calendar's next midnight.
    const Date spring = *ny.date(2026, 3, 8, 12);
    EXPECT_TRUE(TaskDueWindows::contains(TaskDueWindow::today, *ny.date(2026, 3, 8, 23, 59), false, spring, ny));
    EXPECT_FALSE(TaskDueWindows::contains(TaskDueWindow::today, *ny.date(2026, 3, 9, 0, 0), false, spring, ny));
}

// The texts are looked up once per process: the case runs in a fresh child with the translation
// installed first, as the program installs it at its start.
TEST(TaskDueRules, TheFilterTitlesComeThroughTheCatalogue)
{
    // Without the variable this is the parent, which starts the child and judges its output. The
    // child finds the variable set and goes on to the real check below.
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Both output streams arrive in one text, so a failure message shows whatever the child
        // printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter names this very test; rename them together, or the child runs nothing.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TaskDueRules.TheFilterTitlesComeThroughTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A run whose filter matches no test can also end with code 0, so the line saying that one
        // test passed is needed as well.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        // The parent must not go on: its process may have looked the titles up already, before a
        // translation was there.
        return;
    }
    // Has to stand before the first call of title in this process, because that lookup is kept.
    const test::TableTranslator german({{"Any time", QStringLiteral("Jederzeit")},
                                        {"Overdue", QStringLiteral("Überfällig")},
                                        {"Due today", QStringLiteral("Heute fällig")},
                                        {"Due this week", QStringLiteral("Diese Woche fällig")}});
    QStringList titles;
    for (TaskDueWindow window : TaskDueWindows::allCases())
        titles << TaskDueWindows::title(window);
    // Also fixes the order of the windows: any, overdue, today, week.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Jederzeit"), QStringLiteral("Überfällig"), QStringLiteral("Heute fällig"),
                                   QStringLiteral("Diese Woche fällig")}));
}
TEST(TaskDueRules, BadgeTextsAndCounts)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const Date now = *cal.date(2026, 6, 10, 10);
    // The time is asked for, but 23:59 means the day alone, so no time is shown.
    EXPECT_EQ(TaskDueBadge::text(*cal.date(2026, 6, 10, 23, 59), true, now, cal), QStringLiteral("Today"));
    EXPECT_EQ(TaskDueBadge::text(*cal.date(2026, 6, 11, 14, 30), true, now, cal), QStringLiteral("Tomorrow, 2:30\u202fPM"));
    EXPECT_EQ(TaskDueBadge::text(*cal.date(2026, 6, 9, 23, 59), false, now, cal), QStringLiteral("Yesterday"));
    // The same day in the current year goes without its year; the next line, a year earlier, shows
    // it.
    EXPECT_EQ(TaskDueBadge::text(*cal.date(2026, 3, 5, 9), false, now, cal), QStringLiteral("Mar 5"));
    EXPECT_EQ(TaskDueBadge::text(*cal.date(2025, 3, 5, 9), false, now, cal), QStringLiteral("Mar 5, 2025"));

    std::vector<TaskOut> tasks{task(A), task(B, std::nullopt, true), task(C)};
    tasks[0].tags = {QStringLiteral("work"), QStringLiteral("home")};
    tasks[1].tags = {QStringLiteral("zeta")};
    tasks[2].tags = {QStringLiteral("Work"), QStringLiteral("Work")};
    tasks[0].dueAt = *cal.date(2026, 6, 9, 9);
    tasks[2].dueAt = *cal.date(2026, 6, 10, 9);
    // Open tasks alone are counted, so zeta on the done B is missing. Names are case-sensitive,
    // and a tag repeated on one task counts each time: Work has 2. Higher counts come first, then
    // the name decides, home before work.
    const auto counts = TaskPickerSummary::tagCounts(tasks);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], std::make_pair(QStringLiteral("Work"), 2));
    EXPECT_EQ(counts[1], std::make_pair(QStringLiteral("home"), 1));
    EXPECT_EQ(counts[2], std::make_pair(QStringLiteral("work"), 1));
    // Today counts the task left over from 9 June along with the one due at 09:00 today. The
    // overdue count takes the first of them alone, since it goes by day.
    EXPECT_EQ(TaskPickerSummary::todayCount(tasks, now, cal), 2);
    EXPECT_EQ(TaskPickerSummary::overdueCount(tasks, now, cal), 1);
    EXPECT_TRUE(TaskPickerSummary::tagCounts({}).empty());
}

TEST(TaskTagName, ValidateAndRename)
{
    // Blanks at the ends are trimmed, a line break included, and the name is made lower case.
    EXPECT_EQ(TaskTagName::validated(QStringLiteral("  Errands\n")), QStringLiteral("errands"));
    const QString tooLong = QString(65, QLatin1Char('a'));
    // Refused are names that are blank, empty, 65 letters long, or hold a control character
    // inside, such as a tab or U+0085.
    for (const QString &bad : {QStringLiteral("   "), QString(), tooLong, QStringLiteral("a\tb"), QStringLiteral("a\u0085b")})
        EXPECT_THROW(TaskTagName::validated(bad), TaskTagName::ValidationError);
    EXPECT_NO_THROW(TaskTagName::validated(QString(64, QLatin1Char('a'))));
    // Scalars, not characters: an emoji is one scalar, a decomposed letter two.
    EXPECT_NO_THROW(TaskTagName::validated(QString(63, QLatin1Char('a')) + QStringLiteral("\U0001F600")));
    // 63 letters, an e and a combining accent make 65 scalars, one too many. The emoji above takes
    // two QString units but counts once, which gives exactly 64; testing with size() would refuse
    // it.
    EXPECT_THROW(TaskTagName::validated(QString(63, QLatin1Char('a')) + QStringLiteral("e\u0301")), TaskTagName::ValidationError);
    EXPECT_EQ(TaskTagName::ValidationError(TaskTagName::ValidationError::invalid).errorDescription(),
              QStringLiteral("Enter a tag name with 1 to 64 characters."));

    const auto list = [](std::initializer_list<const char *> tags) {
        std::vector<QString> out;
        for (const char *t : tags)
            out.push_back(QString::fromLatin1(t));
        return out;
    };
    // The new name takes the old one's place, and the "work" that was already further back is
    // dropped, so no tag is there twice.
    EXPECT_EQ(TaskTagName::renaming(QStringLiteral("home"), QStringLiteral("work"), list({"home", "errands", "work"})), list({"work", "errands"}));
    // No new name means the tag is removed.
    EXPECT_EQ(TaskTagName::renaming(QStringLiteral("home"), std::nullopt, list({"home", "errands", "work"})), list({"errands", "work"}));
    // Repeats are folded to the first occurrence even when the old name is not in the list.
    EXPECT_EQ(TaskTagName::renaming(QStringLiteral("x"), QStringLiteral("y"), list({"a", "b", "a"})), list({"a", "b"}));
    // The old name is matched by exact case, so "Home" is left alone.
    EXPECT_EQ(TaskTagName::renaming(QStringLiteral("home"), QStringLiteral("x"), list({"Home"})), list({"Home"}));
}

TEST(TaskListColor, PaletteAndColourTexts)
{
    const auto choices = TaskListColors::choices();
    // Five colours and one empty choice. The picker below has the same six with the empty one
    // moved to the front, so choices[4] is picker[5].
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(choices.front(), QStringLiteral("#B0453A"));
    EXPECT_EQ(choices[4], QStringLiteral("#7A4CA8"));
    EXPECT_FALSE(choices.back()); // no colour comes last
    // The editor's swatch row leads with the accent, like the swatch names.
    const auto picker = TaskListColors::pickerOptions();
    ASSERT_EQ(picker.size(), 6u);
    EXPECT_FALSE(picker.front());
    EXPECT_EQ(picker[1], QStringLiteral("#B0453A"));
    EXPECT_EQ(picker[5], QStringLiteral("#7A4CA8"));
    EXPECT_EQ(TaskListColors::fromRaw(QStringLiteral("red")), TaskListColor::red);
    EXPECT_FALSE(TaskListColors::fromRaw(QStringLiteral("Red")));
    struct Row {
        const char *text;
        std::optional<std::int64_t> rgb;
    };
    // Leading and trailing # signs are removed first, and exactly six characters must remain. "
    // #B0453A" fails because the blank shields its #, which leaves eight.
    const Row rows[] = {
        {"#B0453A", 0xB0453A}, {"B0453A", 0xB0453A}, {"#b0453a", 0xB0453A}, {"##B0453A##", 0xB0453A},
        {"#B04", std::nullopt}, {" #B0453A", std::nullopt}, {"GGGGGG", std::nullopt}, {"", std::nullopt},
        {"B0453A0", std::nullopt},
        // Six characters left are read as a number is scanned: up to the first non-digit, after
        // leading blanks and a "0x".
        {"#B0453G", 0xB0453}, {"0x1234", 0x1234}, {"0X12ab", 0x12AB}, {" 0453A", 0x0453A}, {"# 0453A", 0x0453A},
        {"12 345", 0x12}, {"0xZZZZ", 0}, {"+12345", std::nullopt}, {"      ", std::nullopt},
    };
    // For "0xZZZZ" the prefix alone is enough for a result of 0, while "+12345" and six blanks
    // give none. The text is printed on failure, as the rows have no names.
    for (const Row &r : rows)
        EXPECT_EQ(TaskListColors::rgb(QString::fromLatin1(r.text)), r.rgb) << r.text;
}

TEST(TaskArrangement, DescribesOrderAndChangedParents)
{
    const auto changes = [](const TaskArrangement &a) {
        QStringList out;
        // Writes each change as child>parent, with a dash for a task that moved to the top level.
        for (const TaskParentChange &c : a.parents)
            out << c.taskID + QLatin1Char('>') + c.parentID.value_or(QStringLiteral("-"));
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        const char *name;
        std::vector<TaskOut> target;
        std::vector<TaskOut> current;
        const char *ids;
        const char *parents;
    };
    // Lower-case ids that hide the upper-case constants of the same names above.
    const QString A = QStringLiteral("a"), B = QStringLiteral("b"), C = QStringLiteral("c"), D = QStringLiteral("d"),
                  E = QStringLiteral("e"), F = QStringLiteral("f");
    const std::vector<Case> cases = {
        {"identical", {task(A), task(B, A)}, {task(A), task(B, A)}, "a b", ""},
        // c went under b, b came out to the top: both listed, the shallower (b, depth 0) first.
        {"both ways", {task(A), task(C, B), task(B)}, {task(A), task(C), task(B, A)}, "a c b", "b>- c>b"},
        {"other parent", {task(A), task(B), task(C, B)}, {task(A), task(B), task(C, A)}, "a b c", "c>b"},
        // Only in the target: listed when it has a parent.
        {"new tasks", {task(A), task(D), task(E, A)}, {task(A)}, "a d e", "e>a"},
        // Depth stops at 4: e (4 links) and f (5 links, counted 4) keep their order; d (3) first.
        {"deep", {task(F, E), task(E, D), task(D, C), task(C, B), task(B, A), task(A)},
         {task(F), task(E), task(D), task(C, B), task(B, A), task(A)}, "f e d c b a", "d>c f>e e>d"},
        // A parent missing from the target counts one link.
        {"missing parent", {task(B, QStringLiteral("gone")), task(A, B)}, {task(B), task(A)}, "b a", "b>gone a>b"},
        // A cycle ends the walk without counting the link back.
        {"cycle", {task(A, B), task(B, A)}, {task(A), task(B)}, "a b", "a>b b>a"},
    };
    // Changes come shallowest first by their depth in the target, and equal depths keep the
    // target's order. Applied in turn for "both ways", b reaches the top level before c goes under
    // it. The full id list follows the target, and a new position with the same parent is not a
    // parent change.
    for (const Case &c : cases) {
        const TaskArrangement got = TaskArrangement::of(c.target, c.current);
        QStringList order;
        for (const QString &id : got.ids)
            order << id;
        EXPECT_EQ(order.join(QLatin1Char(' ')), QString::fromUtf8(c.ids)) << c.name;
        EXPECT_EQ(changes(got), QString::fromUtf8(c.parents)) << c.name;
    }

    // Applying parents touches the first task of an id only; unknown ids change nothing.
    std::vector<TaskOut> twice = {task(A), task(A), task(B)};
    // Of the two records with id a, the first gets b as its parent and the second stays without.
    // The change for "x" finds no task and adds none.
    twice = TaskArrangement::applyingParents(std::move(twice), {{A, B}, {QStringLiteral("x"), A}});
    EXPECT_EQ(twice[0].parentID, std::optional<QString>(B));
    EXPECT_FALSE(twice[1].parentID.has_value());
    EXPECT_FALSE(twice[2].parentID.has_value());
}
