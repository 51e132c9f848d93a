// The tasks page model against a workspace of fakes: which rows show in what order, the reads
// with their cache fallbacks, quick add, and list and tag editing.

#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "OstrelKit/Tasks/TaskTagName.h"
#include "TaskFixtures.h"
#include "TasksFakeWorkspace.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::test;
using Selection = TasksPageModel::ListSelection;

namespace {

// The members depend on their order. The settings file lives in the temporary directory, and the
// workspace lambdas hold a pointer to the service, so both must exist before the model.
// Destruction runs the other way: the model goes first, then the fake, which ends a deletion
// window still open, and last the directory with the file.
struct PageBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    TasksPageModel model{service.workspace(), &defaults, berlin()};
};

// Folds the tree into flat text so that one comparison checks order, membership and nesting. A row
// at depth 0 gives its bare id and a deeper one adds its depth: a parent with one subtask becomes
// {"parent", "child@1"}.
QStringList rowIDs(const std::vector<VisibleRow> &rows)
{
    QStringList out;
    for (const VisibleRow &row : rows)
        out << row.task.id + (row.depth ? QStringLiteral("@%1").arg(row.depth) : QString());
    return out;
}

// The overload for plain ids, which carry no depth. The same subtask therefore reads "child@1" in
// a comparison of rows and "child" in a comparison of visible row ids.
QStringList rowIDs(const std::vector<QString> &ids)
{
    return QStringList(ids.begin(), ids.end());
}

// A timed-out request wrapped as the server layer's connectivity error. The cache tests rely on
// this kind of failure. Other tests inject a std::runtime_error or a CancelledError instead, where
// the kind of failure matters to the outcome.
std::exception_ptr offline()
{
    return std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));
}

} // namespace

// A newly chosen list shows its own cached rows at once, or none: never the last list's, neither
// until its read answers nor beside the error when that read fails.
TEST(TasksPageRows, AChosenListNeverShowsTheLastListsRows)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home")), list(3, QStringLiteral("Trip"))};
    bed.service.rows[QStringLiteral("1")] = {task("a1"), task("a2")};
    bed.service.cached[QStringLiteral("3")] = {task("c1")};
    // The selection comes before the read because reloadAll asks for the rows of whatever is
    // selected at that moment. The fake keys its answers by list id as text, so list 1 reads the
    // rows stored under "1".
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));
    ASSERT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"a1", "a2"}));

    // Set before the next selection, so no read started from here on can bring rows. What the page
    // then shows comes from the cache or is left over from list 1, and leftovers are what the test
    // looks for.
    bed.service.failure = offline();
    bed.model.select(Selection::list(2));
    // Checked without running the event loop in between: select itself must drop the old rows. The
    // cache has no entry for "2", so no list counts as loaded either.
    EXPECT_TRUE(bed.model.shownRows().openRows().empty()) << "nothing cached for the new list";
    EXPECT_EQ(bed.model.reads().loadedListID(), std::nullopt);
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_TRUE(bed.model.shownRows().openRows().empty()) << "offline: the error, not the other list's rows";
    EXPECT_TRUE(bed.model.reads().loadError().has_value());

    // List 3 does have a cached row, so the same step gives the opposite result: rows and loaded
    // id are there as soon as select returns. The service is still failing, which proves that they
    // come from the cache.
    bed.model.select(Selection::list(3));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"c1"})) << "the new list's cached rows at once";
    EXPECT_EQ(bed.model.reads().loadedListID(), QStringLiteral("3"));
    EXPECT_EQ(bed.model.reads().loadError(), std::nullopt) << "a new selection starts without the last one's error";
}

// A read that answers while a row is being dragged leaves the rows under the pointer alone; the
// next read once the drag ends shows the answer.
TEST(TasksPageRows, AReadDuringARowDragKeepsTheDraggedRows)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.service.rows[QStringLiteral("1")] = {task("a"), task("b")};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));
    ASSERT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"a", "b"}));

    // The new answer drops "a" and adds "c", so the outcomes can be told apart: {a, b} means the
    // rows were left alone, {b, c} means the answer was taken over. Dropping the dragged row
    // itself is the hardest case for the drag.
    bed.service.rows[QStringLiteral("1")] = {task("b"), task("c")};
    bed.model.rowMoves().setDraggedTaskID(QStringLiteral("a"));
    runTask(bed.model.reads().readRows(true));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"a", "b"})) << "the dragged row stays put";

    // Ending the drag is followed by a read of its own here. The check is about that read and does
    // not claim that the answer held back earlier appears by itself.
    bed.model.rowMoves().setDraggedTaskID(std::nullopt);
    runTask(bed.model.reads().readRows(true));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"b", "c"}));
}

// Each selection, search text and filter has a scroll key of its own, ready once its tasks loaded.
TEST(TasksPageRows, AScrollKeyPerSelectionSearchAndFilter)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.service.rows[QStringLiteral("1")] = {task("a")};
    // A set swallows duplicates, so the final size of 6 for six combinations proves that no two of
    // them share a key.
    QSet<QString> keys;
    // Sets all three parts on each call, so nothing carries over from the combination before. The
    // key is taken last, when selection, search and due window are all in place.
    const auto add = [&](const std::optional<Selection> &selection, const QString &search, TaskDueWindow due) {
        bed.model.select(selection);
        bed.model.setSearchText(search);
        bed.model.setDueWindow(due);
        keys.insert(bed.model.listScrollKey());
    };
    // This pair is chosen to collide under naive joining: tag "a" with search "b:" and tag "a:b"
    // with no search both give "a:b:" when the parts are merely joined by a colon. The key must
    // keep the parts apart.
    add(Selection::forTag(QStringLiteral("a")), QStringLiteral("b:"), TaskDueWindow::any);
    add(Selection::forTag(QStringLiteral("a:b")), QString(), TaskDueWindow::any);
    add(Selection::forTag(QStringLiteral("a:b")), QString(), TaskDueWindow::today);
    add(Selection::list(1), QString(), TaskDueWindow::any);
    add(Selection::today(), QString(), TaskDueWindow::any);
    add(std::nullopt, QString(), TaskDueWindow::any);
    EXPECT_EQ(keys.size(), 6);

    bed.model.select(Selection::list(1));
    bed.model.clearFilter();
    EXPECT_FALSE(bed.model.listScrollReady()) << "nothing loaded yet";
    // The key is remembered across the first load. If loading changed it, the scroll position
    // stored for this list would no longer be found once the rows arrive; readiness is reported
    // separately for that reason.
    const QString key = bed.model.listScrollKey();
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_TRUE(bed.model.listScrollReady());
    EXPECT_EQ(bed.model.listScrollKey(), key);
}

// Walks one set of rows through the ways of narrowing them, in a fixed order: folding, search, tag
// selection, then Today's completed rows. The fold set on "parent" is left in place to the end,
// and later steps depend on it.
TEST(TasksPageRows, FiltersTreesAndSearch)
{
    PageBed bed;
    TaskOut parent = task("parent");
    // The third argument is the parent's id. It makes this row a subtask, shown at depth 1 under
    // "parent" as long as the view is a tree.
    TaskOut child = task("child", QStringLiteral("child"), QStringLiteral("parent"));
    child.tags = {QStringLiteral("home"), QStringLiteral("work")};
    TaskOut other = task("other");
    other.tags = {QStringLiteral("home")};
    TaskOut done = task("done");
    done.done = true;
    bed.service.rows[QStringLiteral("1")] = {parent, child, other, done};
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));

    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "child@1", "other"}));
    EXPECT_EQ(rowIDs(bed.model.shownRows().doneRows()), QStringList({"done"}));
    // The fold is stored by task id and not by list, so it also applies to the completed copy of
    // this parent under Today further down.
    bed.model.setCollapsed(QStringLiteral("parent"), true);
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "other"}));

    bed.model.setSearchText(QStringLiteral("   "));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "other"})) << "blank is no search";
    bed.model.setSearchText(QStringLiteral("CHILD"));
    // The fold is still set, yet the subtask shows: a search looks through folds. The match
    // ignores case, and the parent stays although it does not match, because it leads to a row
    // that does. "other" matches nothing and goes.
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "child@1"})) << "a search unfolds and narrows";
    bed.model.clearSearch();

    // A tag selection always filters flat; two tags keep only tasks with both.
    bed.model.select(Selection::forTag(QStringLiteral("home")));
    // A tag view draws on the tasks of all lists, which the fake keeps under the key "all". The
    // rows stored for list 1 would not be seen here.
    bed.service.rows[QStringLiteral("all")] = {parent, child, other, done};
    runTask(bed.model.reads().readRows(true));
    // "child" comes without "@1" although its parent was read too: the parent lacks the tag, and a
    // tag view has no tree to hang the subtask from.
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"child", "other"}));
    EXPECT_EQ(bed.model.selectionTitle(), QStringLiteral("home"));

    bed.model.select(Selection::list(42));
    EXPECT_EQ(bed.model.selectionTitle(), QStringLiteral("Tasks")) << "a vanished list";

    // Today's completed tasks are a tree like a list's: a folded parent hides its subtasks until a
    // search unfolds it.
    TaskOut doneParent = parent;
    doneParent.done = true;
    TaskOut doneChild = child;
    doneChild.done = true;
    bed.service.rows[QStringLiteral("today")] = {doneParent, doneChild};
    // Both tasks are done and the parent is still folded, so the completed section lists just the
    // parent. The search in the next step brings the subtask back at depth 1, as it did for the
    // open rows.
    bed.model.select(Selection::today());
    runTask(bed.model.reads().readRows(true));
    ASSERT_EQ(rowIDs(bed.model.shownRows().doneRows()), QStringList({"parent"}));
    bed.model.setSearchText(QStringLiteral("CHILD"));
    EXPECT_EQ(rowIDs(bed.model.shownRows().doneRows()), QStringList({"parent", "child@1"}));
    // The completed rows count as visible only once their section is open. The ids come without
    // depth, since this list is about order and not about nesting.
    bed.model.setShowCompleted(true);
    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"parent", "child"}));
}

// A due filter is read at the time of reading: with the same rows, a task slips into "Overdue" once
// its due time passes, and "Today" moves on at midnight; also under a search that narrows them.
TEST(TasksPageRows, ADueFilterFollowsTheClockWithUnchangedRows)
{
    // Two tasks suffice for both windows: one due today at 14:00 and one due tomorrow at 09:00.
    // They are read once, and after that nothing but the clock and the filter changes.
    PageBed bed;
    TaskOut soon = task("soon");
    soon.dueAt = at(2026, 3, 10, 14);
    TaskOut tomorrow = task("tomorrow");
    tomorrow.dueAt = at(2026, 3, 11, 9);
    bed.service.rows[QStringLiteral("1")] = {soon, tomorrow};
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));

    struct Case {
        const char *name;
        TaskDueWindow window;
        Date later;
        QStringList before;
        QStringList after;
    };
    // Each case gives the rows at 12:00 on 10 March and again at a later time. At 15:00 the 14:00
    // task has become overdue. At 08:00 on 11 March "today" means the 11th, so the 09:00 task
    // takes the place of the one from the day before.
    const Case cases[] = {
        {"overdue once 14:00 passes", TaskDueWindow::overdue, at(2026, 3, 10, 15), {}, {"soon"}},
        {"today after midnight", TaskDueWindow::today, at(2026, 3, 11, 8), {"soon"}, {"tomorrow"}},
    };
    for (const Case &c : cases)
        for (const bool searching : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (searching ? ", searching" : ""));
            // The previous pass has moved the clock on, so it goes back to noon before the filter
            // is set. Without this the "before" check would run at the last pass's later time.
            bed.service.now = at(2026, 3, 10, 12);
            // Both titles contain an "o", so the search removes nothing. It sends the rows through
            // the search as well, where a stored result could hide a change of the clock.
            bed.model.setSearchText(searching ? QStringLiteral("o") : QString());
            bed.model.setDueWindow(c.window);
            EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), c.before);
            // No read and no setter follows. The second result can differ only if the filter is
            // worked out against the current time when the rows are asked for.
            bed.service.now = c.later;
            EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), c.after);
            bed.model.clearFilter();
        }
}

// A match waiting for its undoable deletion is hidden, and so is the parent it alone kept on show;
// Undo brings both back.
TEST(TasksPageRows, ASearchLooksOnlyAtRowsNotWaitingToBeDeleted)
{
    PageBed bed;
    // The parent's title does not contain "milk"; it is on show purely as the way to its matching
    // subtask. "other" matches by itself and serves as the row that must stay throughout.
    TaskOut parent = task("parent", QStringLiteral("Groceries"));
    TaskOut child = task("child", QStringLiteral("buy milk"), QStringLiteral("parent"));
    TaskOut other = task("other", QStringLiteral("milk run"));
    bed.service.rows[QStringLiteral("1")] = {parent, child, other};
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));
    bed.model.setSearchText(QStringLiteral("milk"));
    ASSERT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "child@1", "other"}));

    // The fake's wait for the undo window arms a one-hour timer that no check lets run out. The
    // deletion therefore stays pending for as long as the assertions need, with no race against
    // real time.
    bed.model.commands().deleteTasks({child});
    ASSERT_TRUE(bed.model.commands().deletionPending());
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"other"}));
    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"other"}));

    // The search text is still set, so this shows that the match is worked out again after Undo
    // and restores the parent as well as the subtask.
    bed.model.commands().undoTaskDeletion();
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"parent", "child@1", "other"}));
}

// Checks the order under stored sort names, what choosing a sort resets, and the one list on which
// the stored choice has no effect. The service's own order is a, b, c, which is what manual shows
// here.
TEST(TasksPageRows, SortsWithAStoredChoiceAndFallsBackToManual)
{
    PageBed bed;
    TaskOut a = task("a");
    // The values contain a tie for both kinds of sort: b and c share priority 3, a and b share
    // creation time 10. By priority this gives b, c, a; newest first gives c (20), then a and b
    // (10 each).
    a.priority = 1;
    a.createdAt = Date(10);
    TaskOut b = task("b");
    b.priority = 3;
    b.createdAt = Date(10);
    TaskOut c = task("c");
    c.priority = 3;
    c.createdAt = Date(20);
    bed.service.rows[QStringLiteral("1")] = {a, b, c};
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Meetings"), QStringLiteral("from_meetings"))};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));

    struct Case {
        const char *stored;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"manual", {"a", "b", "c"}},
        {"priority", {"b", "c", "a"}},
        {"createdNewest", {"c", "a", "b"}},
        {"createdOldest", {"a", "b", "c"}},
        {"byTitle", {"a", "b", "c"}},  // not a sort: manual, nothing lost
    };
    for (const Case &c : cases) {
        // Written straight into the settings, past the model's setter. The rows must follow
        // without a new read, so the model looks up the stored name when it is asked for rows.
        bed.defaults.set(QStringLiteral("taskListSort"), QString::fromUtf8(c.stored));
        EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), c.expected) << c.stored;
    }
    // The loop ended with "byTitle" stored. An unknown name reads as manual instead of raising an
    // error or emptying the list.
    EXPECT_EQ(bed.model.taskSort(), TaskListSort::manual);
    // Choosing a sort forgets a row drag and the sidebar entry it was over.
    bed.model.rowMoves().setDraggedTaskID(QStringLiteral("a"));
    // A drag in progress and the list it hovers over are set by hand, so that the next line has
    // something to clear.
    bed.model.rowMoves().setDropListID(2);
    bed.model.setSort(TaskListSort::priority);
    EXPECT_EQ(bed.model.taskSortRaw(), QStringLiteral("priority"));
    EXPECT_EQ(bed.model.rowMoves().dropListID(), std::nullopt);
    EXPECT_EQ(bed.model.rowMoves().draggedTaskID(), std::nullopt);
    // "priority" is still the stored choice. This list is recognised by its kind, "from_meetings",
    // and reports manual all the same.
    bed.model.select(Selection::list(2));
    EXPECT_EQ(bed.model.taskSort(), TaskListSort::manual) << "the meetings list is always manual";
}

// No selection is made: a new model starts on Today, so the rows come from the key "today". The
// clock stands at 12:00 on 10 March, which puts the task due on 9 March in the overdue section and
// the one due at 18:00 in the main one.
TEST(TasksPageRows, TodaySectionsAndVisibleOrder)
{
    PageBed bed;
    TaskOut overdue = task("overdue");
    overdue.dueAt = at(2026, 3, 9, 9);
    TaskOut later = task("later");
    later.dueAt = at(2026, 3, 10, 18);
    TaskOut done = task("done");
    done.done = true;
    bed.service.rows[QStringLiteral("today")] = {overdue, later, done};
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().reloadAll(true));

    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"later"})) << "overdue folded, completed hidden";
    bed.model.setShowOverdue(true);
    bed.model.setShowCompleted(true);
    // Fixes the order of the sections as well: main rows, then overdue, then completed. The
    // separator checks below depend on which row stands above which.
    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"later", "overdue", "done"}));

    bed.model.setSelectedTaskID(QStringLiteral("overdue"));
    // Selecting a row hides the separator of the row above it. With the order later, overdue,
    // done, selecting "overdue" affects "later".
    EXPECT_EQ(bed.model.shownRows().noSeparatorIDs(), QSet<QString>{QStringLiteral("later")});
    bed.model.setSelectedTaskID(QStringLiteral("later"));
    EXPECT_TRUE(bed.model.shownRows().noSeparatorIDs().isEmpty()) << "the first row hides no separator";
}

// A row offers "Add to Today" or "Postpone to tomorrow" by whether the task is already on
// Today: its start date decides when it has one, else its due date; done tasks are on neither.
TEST(TasksPageRows, TodayShortcutsFollowTheStartBeforeTheDue)
{
    PageBed bed;  // now: 10 March 2026, 12:00 in Berlin
    struct Case {
        const char *name;
        std::optional<Date> due, start;
        bool done;
        bool onToday;
    };
    // The cases probe the edges of the day and the precedence of the two dates. 23:59 today is
    // still on Today, 00:00 tomorrow is not. A task due yesterday that starts tomorrow is off
    // Today, and one due next week that starts today is on it.
    const Case cases[] = {
        {"due 23:59 today", at(2026, 3, 10, 23, 59), {}, false, true},
        {"due yesterday, starts tomorrow", at(2026, 3, 9, 9), at(2026, 3, 11, 0), false, false},
        {"due next week, starts today", at(2026, 3, 17, 9), at(2026, 3, 10, 0), false, true},
        {"due tomorrow 00:00", at(2026, 3, 11, 0), {}, false, false},
        {"done, due yesterday", at(2026, 3, 9, 9), {}, true, false},
        {"no dates", {}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskOut t = task("t");
        t.dueAt = c.due;
        t.deferUntil = c.start;
        t.done = c.done;
        EXPECT_EQ(bed.model.offersPostpone(t), c.onToday);
        // The two offers exclude each other, but they are not opposites: a completed task gets
        // neither. A task without dates is not on Today, so it is offered "Add to Today".
        EXPECT_EQ(bed.model.offersAddToToday(t), !c.done && !c.onToday);
    }
}

// Checks that groups are ordered by their newest task, subtasks included, and that a subtask is
// grouped with its parent whatever meeting it names itself.
TEST(TasksPageRows, MeetingGroupsNewestFirst)
{
    PageBed bed;
    auto meetingTask = [](const char *id, std::optional<QString> meeting, std::optional<QString> title, double created) {
        TaskOut t = task(QString::fromUtf8(id));
        t.meetingID = std::move(meeting);
        t.meetingTitle = std::move(title);
        t.createdAt = Date(created);
        return t;
    };
    // The creation numbers decide the order: M1 counts as 99 because of its subtask, the tasks
    // without a meeting as 50, and M2 as 10. Judged by top-level tasks alone, M1 would have 10 and
    // would not lead.
    TaskOut plain = meetingTask("plain", std::nullopt, std::nullopt, 50);
    TaskOut m1 = meetingTask("m1", QStringLiteral("M1"), QStringLiteral("Standup"), 10);
    // Names a meeting of its own, M9, on purpose. It still goes under its parent in M1, so there
    // are three groups and none for M9.
    TaskOut sub = meetingTask("sub", QStringLiteral("M9"), std::nullopt, 99);
    sub.parentID = QStringLiteral("m1");
    TaskOut m2 = meetingTask("m2", QStringLiteral("M2"), std::nullopt, 10);
    bed.service.rows[QStringLiteral("5")] = {plain, m1, sub, m2};
    bed.service.lists = {list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    bed.model.select(Selection::list(5));
    runTask(bed.model.reads().reloadAll(true));

    const auto groups = bed.model.shownRows().meetingGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, QStringLiteral("M1")) << "its subtask is the newest task";
    EXPECT_EQ(rowIDs(groups[0].rows), QStringList({"m1", "sub@1"}));
    EXPECT_EQ(groups[1].id, QString());
    EXPECT_EQ(groups[1].title, QStringLiteral("Other tasks"));
    // Shares its heading with the group before it, yet stays a group of its own: a missing title
    // changes the text shown and does not merge the meeting's tasks with those that have none.
    EXPECT_EQ(groups[2].title, QStringLiteral("Other tasks")) << "a meeting without a title";

    bed.model.setMeetingCollapsed(QStringLiteral("M1"), true);
    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"plain", "m2"}));
    // M1 is still collapsed. The match on "sub" opens it and keeps "m1" as the parent, while
    // "plain" and "m2" drop out because they do not match.
    bed.model.setSearchText(QStringLiteral("sub"));
    EXPECT_EQ(rowIDs(bed.model.shownRows().visibleRowIDs()), QStringList({"m1", "sub"})) << "a search opens collapsed groups";
}

// While dragged, the rows of the main section (and Today's other open rows) are drawn above their
// neighbours; the overdue rows, a meeting's rows and completed rows are drawn in their order.
TEST(TasksPageRows, OnlyMainSectionRowsAreRaisedWhileDragged)
{
    // Goes through the specs the column is drawn from instead of the model's sections, so the flag
    // is tested where it is used. Rows of other kinds are skipped, and the two lists keep the
    // order of the column.
    const auto lifted = [](TasksPageModel &model) {
        QStringList up, level;
        for (const TaskColumnRow &row : TasksPageSpecs::make(model, at(2026, 3, 10, 12), berlin(), nullptr).rows)
            if (row.kind == TaskColumnRow::Kind::task)
                (row.liftsWhileDragged ? up : level) << row.taskID;
        return std::pair{up, level};
    };
    PageBed today;
    TaskOut overdue = task("overdue");
    overdue.dueAt = at(2026, 3, 9, 9);
    TaskOut later = task("later");
    later.dueAt = at(2026, 3, 10, 18);
    TaskOut done = task("done");
    done.done = true;
    today.service.rows[QStringLiteral("today")] = {overdue, later, done};
    today.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(today.model.reads().reloadAll(true));
    // Both folded sections are opened first. Their rows must be in the column for the helper to
    // report them as not lifted.
    today.model.setShowOverdue(true);
    today.model.setShowCompleted(true);
    EXPECT_EQ(lifted(today.model), std::pair(QStringList({"later"}), QStringList({"overdue", "done"})));

    PageBed plain;
    plain.service.lists = {list(1, QStringLiteral("Work"))};
    // "b" is a subtask of "a": nesting does not matter, rows at both depths are lifted. The
    // completed task is the same value used for Today above.
    plain.service.rows[QStringLiteral("1")] = {task("a"), task("b", {}, QStringLiteral("a")), done};
    plain.model.select(Selection::list(1));
    runTask(plain.model.reads().reloadAll(true));
    plain.model.setShowCompleted(true);
    EXPECT_EQ(lifted(plain.model), std::pair(QStringList({"a", "b"}), QStringList({"done"})));

    PageBed meetings;
    TaskOut fromMeeting = task("m1");
    fromMeeting.meetingID = QStringLiteral("M1");
    meetings.service.lists = {list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    meetings.service.rows[QStringLiteral("5")] = {fromMeeting, task("m2")};
    meetings.model.select(Selection::list(5));
    runTask(meetings.model.reads().reloadAll(true));
    // Nothing is lifted in the meetings list, not even "m2", which belongs to no meeting. The
    // whole page is drawn as groups here and has no main section.
    EXPECT_EQ(lifted(meetings.model), std::pair(QStringList(), QStringList({"m2", "m1"})));
}

// Follows one page from offline to online: cached rows without an error, a list with nothing to
// show and an error, then a successful read that clears the error and corrects the selection.
TEST(TasksPageReads, CacheFirstThenServiceAndOfflineFallbacks)
{
    PageBed bed;
    bed.service.cached[QStringLiteral("1")] = {task("cached")};
    // The lists come from their own cache. With the service failing, this is the one source for
    // the single list expected below.
    bed.service.cachedLists = std::vector<TaskListOut>{list(1, QStringLiteral("Work"))};
    bed.service.failure = offline();
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(false));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"cached"}));
    EXPECT_EQ(bed.model.lists().size(), 1u);
    EXPECT_FALSE(bed.model.reads().loadError()) << "offline with a cache shows no error line";

    // List 2 has no cached rows and is not among the lists either. The selection is kept for now,
    // because only the rows are read here and nothing has yet compared it with the lists.
    bed.model.select(Selection::list(2));
    runTask(bed.model.reads().readRows(false));
    ASSERT_TRUE(bed.model.reads().loadError()) << "never read, never cached";

    bed.service.failure.reset();
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.service.rows[QStringLiteral("1")] = {task("fresh")};
    // This read succeeds and brings list 1 alone. The selected list 2 is missing from a real
    // answer, so the page falls back to Today and the error that belonged to list 2 goes with it.
    runTask(bed.model.reads().readLists(false));
    EXPECT_EQ(bed.model.selection(), Selection::today()) << "the selected list is gone";
    EXPECT_FALSE(bed.model.reads().loadError());

    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().readRows(false));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"fresh"}));
    EXPECT_TRUE(bed.model.reads().loadedFetchIDs().contains(QStringLiteral("1")));
    // A lower bound on purpose: the test asks that reading rows refreshes the reminders and leaves
    // open how many of the reads above did so.
    EXPECT_GE(bed.service.reminderRefreshes, 1);
}

// A list never read shows the tasks that wait in the outbox to be created there, offline too,
// with the read's error beside them; a list with cached rows shows those.
TEST(TasksPageReads, AListNeverReadShowsWhatWaitsInTheOutbox)
{
    PageBed bed;
    bed.service.cachedLists = std::vector<TaskListOut>{list(1, QStringLiteral("Inbox")), list(2, QStringLiteral("Home"))};
    // Both lists have queued tasks, but only list 2 also has cached rows. This separates the two
    // sources: "queued" can show for list 1, while for list 2 "cached-home" must win over
    // "queued-home".
    bed.service.outbox[QStringLiteral("1")] = {task("queued")};
    bed.service.outbox[QStringLiteral("2")] = {task("queued-home")};
    bed.service.cached[QStringLiteral("2")] = {task("cached-home")};
    bed.service.failure = offline();

    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(false));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"queued"}));
    EXPECT_TRUE(bed.model.reads().loadError().has_value()) << "the list itself was never read";

    bed.model.select(Selection::list(2));
    runTask(bed.model.reads().reloadAll(false));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"cached-home"})) << "the cache already holds the outbox's changes";
    EXPECT_FALSE(bed.model.reads().loadError());

    bed.service.failure.reset();
    // The lists must be served too. reloadAll reads them along with the rows, and a selected list
    // missing from the answer would send the page to Today.
    bed.service.lists = *bed.service.cachedLists;
    bed.service.rows[QStringLiteral("1")] = {task("served")};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(false));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"served"})) << "the answer replaces the outbox's rows";
    EXPECT_FALSE(bed.model.reads().loadError());
}

// A task typed into a calendar slot: the lists are read first when the page has none, the task
// goes to the Inbox due at the slot with priority 0, and a failure is kept until a success.
TEST(TasksPageCommands, ATaskCreatedAtACalendarTime)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    // On the calendar no list is selected that could receive the task. No lists have been read
    // either, so the creation below has to fetch them itself before it can find the Inbox, which
    // is not the first in the answer.
    bed.model.select(Selection{Selection::Kind::calendar, 0, {}});
    std::vector<bool> progress;
    // Records each report in order. A successful creation must give exactly true, then false, so
    // that whoever shows the progress can tell when it is over.
    const auto inFlight = [&](bool running) { progress.push_back(running); };
    const Date slot = at(2026, 3, 11, 10);
    runTask(bed.model.createTaskAtCalendarTime(QStringLiteral("Plan sprint"), slot, inFlight));
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(bed.service.created[0].listID, 2);
    EXPECT_EQ(bed.service.created[0].dueAt, slot);
    EXPECT_EQ(bed.service.created[0].priority, 0);
    // A start date is not derived from the slot. The quick add on Today does set one, so the two
    // ways of creating a task differ here.
    EXPECT_FALSE(bed.service.created[0].deferUntil);
    EXPECT_EQ(progress, (std::vector<bool>{true, false}));
    EXPECT_FALSE(bed.model.failedCalendarCreate());

    bed.service.failure = offline();
    runTask(bed.model.createTaskAtCalendarTime(QStringLiteral("Review"), slot, inFlight));
    // Title and time are kept together, which is what a retry needs. The progress still ends with
    // false after the failure, so the slot does not stay busy.
    ASSERT_TRUE(bed.model.failedCalendarCreate());
    EXPECT_EQ(bed.model.failedCalendarCreate()->title, QStringLiteral("Review"));
    EXPECT_EQ(bed.model.failedCalendarCreate()->date, slot);
    EXPECT_EQ(progress.back(), false);

    bed.service.failure.reset();
    // The same entry again, now successful. It clears the remembered failure, and the count of 2
    // shows that the failed attempt had created nothing.
    runTask(bed.model.createTaskAtCalendarTime(QStringLiteral("Review"), slot, inFlight));
    EXPECT_FALSE(bed.model.failedCalendarCreate());
    EXPECT_EQ(bed.service.created.size(), 2u);

    // Signed out: nothing is created and only the progress ends.
    bed.service.account.reset();
    runTask(bed.model.createTaskAtCalendarTime(QStringLiteral("Later"), slot, inFlight));
    EXPECT_EQ(bed.service.created.size(), 2u);
    EXPECT_FALSE(bed.model.failedCalendarCreate());
    EXPECT_EQ(progress.back(), false);
}

// Checks which completed tasks survive a new read and where the next page starts. A read brings a
// limited number of completed tasks, so a task missing from the answer may be deleted or may just
// be older than the page reaches.
TEST(TasksPageReads, KeepsOnlyOlderCompletedTasksThanAFullPage)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    std::vector<TaskOut> page;
    // One hundred completed tasks count as a full page. Their times run from 1000 to 1099, and the
    // oldest of them, 1000, is the border below which a missing task may still exist on a later
    // page.
    for (int i = 0; i < 100; ++i) {
        TaskOut t = task(QStringLiteral("d%1").arg(i));
        t.done = true;
        t.doneAt = Date(1000 + i);
        t.doneAtRaw = TaskListOrdering::isoTimestamp(*t.doneAt);
        page.push_back(t);
    }
    TaskOut older = task("older");
    older.done = true;
    older.doneAt = Date(10);
    older.doneAtRaw = TaskListOrdering::isoTimestamp(*older.doneAt);
    TaskOut gone = task("gone");
    gone.done = true;
    // 1050.5 lies between two tasks of the page. If the service still had this task, the page
    // would contain it, so its absence means it was deleted. "older" at 10 lies below the border,
    // and its absence proves nothing.
    gone.doneAt = Date(1050.5);
    gone.doneAtRaw = TaskListOrdering::isoTimestamp(*gone.doneAt);
    bed.service.rows[QStringLiteral("1")] = page;
    bed.service.rows[QStringLiteral("1")].push_back(older);
    bed.service.rows[QStringLiteral("1")].push_back(gone);
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_TRUE(bed.model.reads().canLoadMoreDone());

    bed.service.rows[QStringLiteral("1")] = page;  // "older" is on a later page; "gone" was deleted
    runTask(bed.model.reads().readRows(true));
    QSet<QString> ids;
    for (const TaskOut &t : bed.model.tasks())
        ids.insert(t.id);
    // Kept from the rows held before, since the new answer does not contain it. Dropping it would
    // make tasks loaded earlier vanish on each refresh.
    EXPECT_TRUE(ids.contains(QStringLiteral("older")));
    EXPECT_FALSE(ids.contains(QStringLiteral("gone")));

    TaskOut earliest = task("earliest");
    earliest.done = true;
    earliest.doneAt = Date(1);
    earliest.doneAtRaw = TaskListOrdering::isoTimestamp(*earliest.doneAt);
    // Done at the same moment as "older": the page's cursor is the pair with the smaller id.
    TaskOut twin = older;
    twin.id = QStringLiteral("aolder");
    bed.service.rows[QStringLiteral("1")] = page;
    bed.service.rows[QStringLiteral("1")].push_back(older);
    bed.service.rows[QStringLiteral("1")].push_back(twin);
    // Reads both twins into the page, so that the oldest moment held is shared by two tasks and
    // the time alone no longer tells where to go on.
    runTask(bed.model.reads().readRows(true));
    // A page that does not come says nothing and leaves "Load more" to be pressed again.
    bed.service.moreFailure = std::make_exception_ptr(std::runtime_error("offline"));
    // An ordinary error, not a connectivity one, and still silent. The loading flag must fall
    // again as well, or the button could not be used a second time.
    runTask(bed.model.reads().loadMoreDone());
    EXPECT_FALSE(bed.model.reads().loadError()) << bed.model.reads().loadError().value_or(QString()).toStdString();
    EXPECT_FALSE(bed.model.reads().loadingMoreDone());
    EXPECT_TRUE(bed.model.reads().canLoadMoreDone());
    bed.service.moreFailure = nullptr;

    // Two tasks are far fewer than a full page, and one of them is already held. This one answer
    // thus covers the merging without duplicates and the end of the paging.
    bed.service.morePage = {earliest, older};
    runTask(bed.model.reads().loadMoreDone());
    EXPECT_EQ(bed.service.moreCursor, QStringList({"1", older.doneAtRaw, "aolder"}))
        << "from the oldest completed task held, by the service's completion text and then the id";
    EXPECT_EQ(bed.model.tasks().back().id, QStringLiteral("earliest"));
    EXPECT_EQ(std::count_if(bed.model.tasks().begin(), bed.model.tasks().end(), [](const TaskOut &t) { return t.id == QStringLiteral("older"); }), 1)
        << "a task already held is not added again";
    EXPECT_FALSE(bed.model.reads().canLoadMoreDone()) << "a short page is the last";

    // One task fewer than a full page: the boundary just below 100, where nothing more can follow.
    bed.service.rows[QStringLiteral("1")] = {page.begin(), page.begin() + 99};
    runTask(bed.model.reads().readRows(true));
    EXPECT_FALSE(bed.model.reads().canLoadMoreDone()) << "99 completed";
}

// An inactive application wants nothing read, and even a read asked for directly leaves the rows
// empty although the service has one. Becoming active turns all three demands on again.
TEST(TasksPageReads, UnreadableCacheAndAnInactiveAppReadNothingBad)
{
    PageBed bed;
    bed.model.setAppActive(false);
    EXPECT_FALSE(bed.model.readDemand().any());
    bed.service.rows[QStringLiteral("today")] = {task("x")};
    runTask(bed.model.reads().readRows(true));
    EXPECT_TRUE(bed.model.tasks().empty());
    bed.model.setAppActive(true);
    EXPECT_EQ(bed.model.readDemand(), (TaskWorkspaceReadDemand{true, true, true}));
}

// One model goes through four submissions, and the fake numbers the tasks it makes new-1, new-2
// and so on. The ids expected below therefore depend on the order of the steps.
TEST(TasksPageQuickAdd, CreatesInTheNamedListWithTagsAndTheImpliedTag)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    // Only the lists are read. The parser needs them to match "#Work"; without them the name would
    // stay in the title.
    runTask(bed.model.reads().readLists(true));
    int planningReads = 0;
    QObject::connect(&bed.model.commands(), &TaskCommandModel::planningStale, [&] { ++planningReads; });

    // One line with all the parts: "tomorrow 9am" becomes 11 March 09:00, "#Work" list 2, "@ops" a
    // tag and "!high" a priority. What is left, "Call Ann", is the title.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(planningReads, 1) << "the calendar beside the rows reads its sessions again after a creation";
    const auto &made = bed.service.created[0];
    EXPECT_EQ(made.title, QStringLiteral("Call Ann"));
    EXPECT_EQ(made.listID, 2);
    EXPECT_EQ(made.dueAt, at(2026, 3, 11, 9));
    EXPECT_EQ(made.tags, QStringList{QStringLiteral("ops")});
    EXPECT_TRUE(made.priority.value_or(0) > 0);
    EXPECT_EQ(made.deferUntil, at(2026, 3, 10, 0)) << "added on Today starts today";
    EXPECT_TRUE(bed.model.quickAdd().newTaskTitle().isEmpty());
    EXPECT_EQ(bed.model.capturedTodayIDs().front(), QStringLiteral("new-1"));

    // A tag view gives the new task its tag, but it is no list. The task therefore goes to the
    // Inbox, list 1.
    bed.model.select(Selection::forTag(QStringLiteral("ops")));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Plain"));
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(bed.service.created.back().tags, QStringList{QStringLiteral("ops")}) << "the implied tag";
    EXPECT_EQ(bed.service.created.back().listID, 1) << "the Inbox";

    // The selection still implies "ops". Turning the implied tag off is what leaves the next task
    // without tags.
    bed.model.quickAdd().setQuickAddImpliedTagDisabled(true);
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Untagged"));
    // Rows picked together give way to the new task, which opens in the detail.
    bed.model.setRowSelection({QStringLiteral("new-1"), QStringLiteral("new-2")}, true);
    runTask(bed.model.submitQuickAdd());
    EXPECT_TRUE(bed.service.created.back().tags.isEmpty());
    EXPECT_EQ(bed.model.selectedTaskID(), QStringLiteral("new-3"));
    EXPECT_FALSE(bed.model.rowSelectionEngaged());
    EXPECT_TRUE(bed.model.rowSelection().isEmpty());

    // The fake throws before it records anything, so this attempt neither counts as created nor
    // uses up an id.
    bed.service.failure = std::make_exception_ptr(std::runtime_error("outbox unwritable"));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Kept"));
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(bed.model.quickAdd().newTaskTitle(), QStringLiteral("Kept")) << "a failure keeps the text";
    EXPECT_TRUE(bed.model.reads().loadError());
    EXPECT_EQ(planningReads, 3) << "once per task made, none for the failure";
}

// Return makes the task at once: its row is among the page's rows and the field is free while
// the reads that follow it are still out; what is typed meanwhile stays, and a send that fails
// gives its text back.
TEST(TasksPageQuickAdd, TheRowShowsAndTheFieldClearsBeforeTheReadsAnswer)
{
    // Built from single parts instead of the shared bed, because the row read has to be replaced
    // in the workspace before the model takes it over.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bool held = false;
    TasksPageModel::Workspace workspace = service.workspace();
    // Wraps the fake's own read behind a gate. While the flag is set the read polls every 5 ms and
    // gives control back to the event loop, so it stays out without blocking the test; after that
    // the original answer passes through unchanged.
    workspace.fetchRows = [made = workspace.fetchRows, &held](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await made(listID);
    };
    TasksPageModel model(std::move(workspace), &defaults, berlin());
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().reloadAll(true));

    // Closed only after the first load, which goes through the same function and would otherwise
    // not finish.
    held = true;
    model.quickAdd().setNewTaskTitle(QStringLiteral("Write the plan !high"));
    // Not passed to runTask yet. The coroutine runs at once up to its first wait, which is the
    // held read, so the checks below see the state between the sending and the answer.
    QCoro::Task<> first = model.submitQuickAdd();
    EXPECT_TRUE(model.quickAdd().newTaskTitle().isEmpty()) << "cleared as it is sent";
    ASSERT_EQ(service.created.size(), 1u);
    EXPECT_EQ(service.created[0].title, QStringLiteral("Write the plan"));
    ASSERT_EQ(model.tasks().size(), 1u) << "the row shows before any read answers";
    EXPECT_EQ(model.tasks()[0].title, QStringLiteral("Write the plan"));
    // The new row is also the selected one while the reads are out, under the id that the queueing
    // returned.
    EXPECT_EQ(model.selectedTaskID(), std::optional<QString>(model.tasks()[0].id));
    // Typed while the first submission is still waiting. When that one finishes it must not clear
    // the field a second time.
    model.quickAdd().setNewTaskTitle(QStringLiteral("Call the venue"));
    held = false;
    // The gate is open by now, so the rest can run to its end. Awaiting it here also keeps it from
    // outliving the flag and the service it refers to.
    runTask(std::move(first));
    EXPECT_EQ(model.quickAdd().newTaskTitle(), QStringLiteral("Call the venue")) << "what was typed meanwhile stays";

    service.failure = std::make_exception_ptr(std::runtime_error("outbox unwritable"));
    // Sends the text typed meanwhile. The field is cleared on sending, so finding the text there
    // again afterwards means it was put back.
    runTask(model.submitQuickAdd());
    EXPECT_EQ(model.quickAdd().newTaskTitle(), QStringLiteral("Call the venue")) << "the failed send's text is back";
    EXPECT_TRUE(model.reads().loadError());
    EXPECT_EQ(service.created.size(), 1u);
}

// A quick-added task that lands where the view does not show it is confirmed in the notice:
// its list and its due date; one that shows in the view needs no notice.
TEST(TasksPageQuickAdd, ATaskAddedElsewhereIsConfirmed)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    bed.service.rows[QStringLiteral("1")] = {};
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().reloadAll(true));
    // List 1 is on screen and "#Work" names list 2, so the new task will not appear among the
    // rows. That is the case in which a notice is due.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay rent tomorrow #Work"));
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 1u);
    ASSERT_TRUE(bed.model.commands().toast());
    EXPECT_EQ(bed.model.commands().toast()->text, QStringLiteral("Added to Work \u00B7 Tomorrow"));
    EXPECT_EQ(bed.model.commands().toast()->taskID, std::optional<QString>(QStringLiteral("new-1")));
    // The notice stays up, so its presence alone would not show whether a second one was raised.
    // Its id does.
    const Uuid first = bed.model.commands().toast()->id;

    // Provides the row for the read that follows the creation. The id must be "new-2", the one the
    // fake gives to its second task, so that the page finds the task among its rows.
    bed.service.rows[QStringLiteral("1")] = {task("new-2", QStringLiteral("Buy milk"))};
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Buy milk"));
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 2u);
    ASSERT_TRUE(bed.model.commands().toast());
    EXPECT_EQ(bed.model.commands().toast()->id, first) << "the task shows in the list: no new notice";

    TaskOut elsewhere = task("x", QStringLiteral("Lost"));
    // No list with this id has been read, so there is no name to put into the text and the general
    // wording is used.
    elsewhere.listID = 99;
    EXPECT_EQ(bed.model.addedTaskToast(elsewhere).text, QStringLiteral("Task added")) << "a list the page does not know";
}

// The chip is the explicit way to make a list from a name in the line. Its effect is seen by
// parsing the same text twice: unmatched before, matched after.
TEST(TasksPageQuickAdd, TheNewListChipCreatesTheList)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk #Errands"));
    const QuickAddParser::Result before = bed.model.quickAdd().quickAddParse();
    ASSERT_EQ(before.unmatchedListName, QStringLiteral("Errands"));
    runTask(bed.model.createQuickAddList(*before.unmatchedListName));
    // The text has not been touched. The name now matches because the new list, numbered 100 by
    // the fake, has joined the lists, and a matched name also leaves the title.
    const QuickAddParser::Result after = bed.model.quickAdd().quickAddParse();
    EXPECT_EQ(after.listID, 100);
    EXPECT_EQ(after.title, QStringLiteral("Milk"));

    // A failure shows on the error line; a cancelled request leaves the line as it was.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk #Garden"));
    // Cancellation is tried first, while the error line is still empty. After the offline failure
    // an error would be there anyway, and silence could not be shown.
    bed.service.failure = std::make_exception_ptr(CancelledError());
    runTask(bed.model.createQuickAddList(QStringLiteral("Garden")));
    EXPECT_EQ(bed.model.reads().loadError(), std::nullopt);
    bed.service.failure = offline();
    runTask(bed.model.createQuickAddList(QStringLiteral("Garden")));
    EXPECT_TRUE(bed.model.reads().loadError().has_value());
}

// Return never makes a list: a "#name" that matches none stays in the title and the task goes to
// the selected list, else the Inbox. Only the chip makes the list; the line then names it.
TEST(TasksPageQuickAdd, ReturnFilesAnUnmatchedListNameInTheTargetList)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    runTask(bed.model.reads().readLists(true));
    // The words that are understood leave the title and the unknown name stays: "Milk #Errands". A
    // date without a time means the end of that day, 11 March 23:59, and "!high" is priority 3.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk tomorrow #Errands !high"));
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(bed.service.created[0].title, QStringLiteral("Milk #Errands"));
    EXPECT_EQ(bed.service.created[0].listID, 1);
    EXPECT_EQ(bed.service.created[0].dueAt, at(2026, 3, 11, 23, 59));
    EXPECT_EQ(bed.service.created[0].priority, 3);
    EXPECT_EQ(bed.service.lists.size(), 2u) << "no list made by Return";
    EXPECT_TRUE(bed.model.quickAdd().newTaskTitle().isEmpty());

    // With a list selected, the same kind of unmatched name now ends in list 2 instead of the
    // Inbox. Together the two cases show both targets.
    bed.model.select(Selection::list(2));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Seeds #Garden"));
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 2u);
    EXPECT_EQ(bed.service.created[1].title, QStringLiteral("Seeds #Garden"));
    EXPECT_EQ(bed.service.created[1].listID, 2);
    EXPECT_EQ(bed.service.lists.size(), 2u);

    // The chip pressed first: the list exists, the line names it and Return files the task there.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Stamps #Post"));
    runTask(bed.model.createQuickAddList(QStringLiteral("Post")));
    ASSERT_EQ(bed.service.lists.size(), 3u);
    // The line is the one typed before the chip was pressed. It is parsed again on sending,
    // against three lists now, so the name matches and leaves the title.
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 3u);
    EXPECT_EQ(bed.service.created[2].title, QStringLiteral("Stamps"));
    EXPECT_EQ(bed.service.created[2].listID, bed.service.lists[2].id);

    // Nothing can be kept (the outbox refuses): nothing is sent and the line stays.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Nails #Shed"));
    bed.service.failure = offline();
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(bed.service.created.size(), 3u);
    EXPECT_EQ(bed.model.quickAdd().newTaskTitle(), QStringLiteral("Nails #Shed"));
    EXPECT_TRUE(bed.model.reads().loadError().has_value());
}

// Editing a list changes the page's own copy as well. The title follows a rename without a
// separate read, and deleting the selected list leads back to Today.
TEST(TasksPageLists, RenameAndDeleteInPlace)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(Selection::list(2));
    // The name goes as given: trimming and leaving a blank or unchanged name is the row's part.
    runTask(bed.model.listEditing().renameList(2, QStringLiteral("Job ")));
    EXPECT_EQ(bed.service.lists[1].name, QStringLiteral("Job "));
    EXPECT_EQ(bed.model.selectionTitle(), QStringLiteral("Job "));
    // A failed rename is thrown to the row and leaves the lists and the error line alone.
    bed.service.failure = offline();
    // The exception reaches the caller, unlike failures elsewhere on the page that end on the
    // error line. The row being edited can then keep its field open and show the problem there.
    EXPECT_THROW(runTask(bed.model.listEditing().renameList(2, QStringLiteral("Work"))), ServerError);
    EXPECT_EQ(bed.model.selectionTitle(), QStringLiteral("Job "));
    EXPECT_EQ(bed.model.reads().loadError(), std::nullopt);
    bed.service.failure.reset();
    // The result tells the caller whether the list is gone. True goes together with the fallback
    // to Today; the failing case is tested below.
    EXPECT_TRUE(runTask(bed.model.listEditing().deleteList(2)));
    EXPECT_EQ(bed.model.selection(), Selection::today());
    EXPECT_EQ(bed.model.lists().size(), 1u);
}

// A list delete that fails keeps the selection and the lists; a cancelled one also says nothing.
TEST(TasksPageLists, AFailedDeleteKeepsTheSelectionAndACancelledOneSaysNothing)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    std::exception_ptr failure;
    TasksPageModel::Workspace workspace = bed.service.workspace();
    // The fake's own delete ignores the injected failure, so it is replaced here. The failure is
    // captured by reference and can be changed between calls while the model stays the same.
    workspace.deleteList = [&failure](std::int64_t) -> QCoro::Task<> {
        std::rethrow_exception(failure);
        // Not reached, but it makes the lambda a coroutine. The exception is therefore stored in
        // the task and thrown where it is awaited, as with a real request, and not at the call.
        co_return;
    };
    TasksPageModel model{workspace, &bed.defaults, berlin()};
    runTask(model.reads().readLists(true));
    model.select(Selection::list(2));

    // The cancelled delete comes first for the sake of the empty error line: after the offline
    // failure below, a line left over could not be told from a new one.
    failure = std::make_exception_ptr(CancelledError());
    EXPECT_FALSE(runTask(model.listEditing().deleteList(2)));
    EXPECT_FALSE(model.reads().loadError()) << model.reads().loadError().value_or(QString()).toStdString();
    EXPECT_EQ(model.selection(), Selection::list(2));

    failure = offline();
    EXPECT_FALSE(runTask(model.listEditing().deleteList(2)));
    EXPECT_TRUE(model.reads().loadError());
    EXPECT_EQ(model.selection(), Selection::list(2));
    EXPECT_EQ(model.lists().size(), 2u);
}

// A row's "Move to list" offers every list in order, the Inbox too, but its own and From Meetings.
TEST(TasksPageLists, ARowMovesToEveryListButItsOwnAndFromMeetings)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(2, QStringLiteral("From Meetings"), QStringLiteral("from_meetings")), list(3, QStringLiteral("Work")),
                         list(4, QStringLiteral("Home"))};
    runTask(bed.model.reads().readLists(true));
    // Compares the targets by name and in order, so that both a list too many and a changed order
    // are noticed.
    const auto names = [&](const TaskOut &t) {
        QStringList out;
        for (const TaskListOut &l : bed.model.moveTargets(t))
            out << l.name;
        return out;
    };
    TaskOut work = task("w");
    work.listID = 3;
    // List 2 is left out for its kind and list 3 as the task's own. The service's order is kept
    // for the rest.
    EXPECT_EQ(names(work), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Home")}));
    TaskOut fromMeeting = task("m");
    fromMeeting.listID = 2;
    EXPECT_EQ(names(fromMeeting), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Work"), QStringLiteral("Home")}));

    // A move into the meetings' list, or into the task's own, changes nothing and sends nothing.
    bed.service.rows[QStringLiteral("3")] = {work};
    bed.model.select(Selection::list(3));
    runTask(bed.model.reads().reloadAll(true));
    bed.model.commands().moveTaskToList(work, 2, true);
    bed.model.commands().moveTaskToList(work, 3, true);
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"w"}));
    EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join('|').toStdString();
    // The first move with a permitted target. The exact comparison that follows also shows that
    // the two moves before it sent nothing, and that a move is a patch of the list id alone.
    bed.model.commands().moveTaskToList(work, 4, true);
    EXPECT_EQ(bed.service.sent, QStringList({"patch w {\"list_id\":4}"}));
}

// A renamed tag must not clash with another tag, whatever the case of its letters, while changing
// the case of the tag itself is allowed. The selection follows the tag through both a rename and a
// deletion.
TEST(TasksPageTags, RenameChecksOtherTagsOnly)
{
    PageBed bed;
    TaskOut a = task("a");
    a.tags = {QStringLiteral("Work"), QStringLiteral("home")};
    // The same task is served under two keys: the first load runs on Today, while the tag view
    // reads from all tasks.
    bed.service.rows[QStringLiteral("all")] = {a};
    bed.service.rows[QStringLiteral("today")] = {a};
    runTask(bed.model.reads().reloadAll(true));
    bed.model.select(Selection::forTag(QStringLiteral("Work")));

    // Its own lower-case form is no duplicate (the check leaves the renamed tag out).
    runTask(bed.model.listEditing().changeTag(QStringLiteral("Work"), QStringLiteral("work")));
    ASSERT_EQ(bed.service.tagChanges.size(), 1u);
    EXPECT_EQ(bed.model.selection(), Selection::forTag(QStringLiteral("work")));

    try {
        // "home" exists on the task in lower case, so "HOME" counts as taken. The check comes
        // before the service is called, which the unchanged count of tag changes confirms.
        runTask(bed.model.listEditing().changeTag(QStringLiteral("work"), QStringLiteral("HOME")));
        // Reached only when nothing was thrown. Without it a missing check would let the test pass
        // in silence.
        FAIL() << "another tag's name";
    } catch (const TaskTagName::ValidationError &error) {
        EXPECT_EQ(error.kind(), TaskTagName::ValidationError::duplicate);
    }
    EXPECT_EQ(bed.service.tagChanges.size(), 1u);

    bed.service.rows[QStringLiteral("all")] = {};
    // No new name means that the tag is deleted. The selected view then has nothing to stand for,
    // and the page returns to Today.
    runTask(bed.model.listEditing().changeTag(QStringLiteral("work"), std::nullopt));
    EXPECT_EQ(bed.model.selection(), Selection::today()) << "deleting the selected tag";
}

// What the outbox and the saves announce while the page is shown, including announcements
// without their payload; nothing is heard once the page is hidden.
TEST(TasksPageReactions, NotificationsReadAgainAndARemapMovesTheSelection)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bed.service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(Selection::list(1));
    // Showing the page starts the listening. The event rounds after it let any reads that showing
    // sets off finish, so that later changes come from the announcements alone.
    bed.model.setShown(true);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto listNames = [&] {
        QStringList names;
        for (const TaskListOut &l : bed.model.lists())
            names << l.name;
        return names;
    };

    // The service changed behind the page; a drained outbox brings it in.
    bed.service.lists.push_back(list(7, QStringLiteral("Home")));
    bed.service.rows[QStringLiteral("1")].push_back(task("b", QStringLiteral("Beta")));
    center.post(QStringLiteral("ostrel.opsDrained"));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(listNames(), QStringList({"Inbox", "Home"}));
    EXPECT_EQ(bed.model.tasks().size(), 2u);

    // A remap of the shown list follows it; one without its ids only reads the lists again.
    bed.service.lists.push_back(list(8, QStringLiteral("Garden")));
    // "temp" holds text instead of a number and "real" is missing. The page must bear such a
    // payload: it reads the lists, which brings in "Garden", and leaves the selection alone.
    center.post(QStringLiteral("ostrel.taskListRemapped"), nullptr, {{QStringLiteral("temp"), QStringLiteral("x")}});
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(listNames(), QStringList({"Inbox", "Home", "Garden"}));
    EXPECT_EQ(bed.model.selection(), Selection::list(1));
    bed.model.select(Selection::list(7));
    center.post(QStringLiteral("ostrel.taskListRemapped"), nullptr,
                {{QStringLiteral("temp"), QVariant::fromValue<qint64>(7)}, {QStringLiteral("real"), QVariant::fromValue<qint64>(8)}});
    // Checked without an event round: the selection moves from 7 to 8 while the announcement is
    // being delivered.
    EXPECT_EQ(bed.model.selection(), Selection::list(8));

    // A conflicted task detail reads again; another kind of document does not.
    bed.model.select(Selection::list(1));
    // Lets the reads of the new selection finish before the service gets "c". A late one could
    // otherwise bring the row in and make the "note" announcement look as if it had caused a read.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    bed.service.rows[QStringLiteral("1")].push_back(task("c", QStringLiteral("Gamma")));
    center.post(QStringLiteral("ostrel.documentConflicted"), nullptr, {{QStringLiteral("kind"), QStringLiteral("note")}});
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bed.model.tasks().size(), 2u);
    center.post(QStringLiteral("ostrel.documentConflicted"), nullptr, {{QStringLiteral("kind"), QStringLiteral("taskDetail")}});
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bed.model.tasks().size(), 3u);

    // A task made elsewhere into the list on screen shows at its top without a read; one into
    // another list reads again; an announcement without the task does nothing.
    const auto ids = [&] {
        QStringList out;
        for (const TaskOut &t : bed.model.tasks())
            out << t.id;
        return out;
    };
    // Announces a task as another part of the application would, with the id and the whole task,
    // and then lets the event loop run so that a read set off by it can finish.
    const auto created = [&](const char *id, std::int64_t listID) {
        TaskOut t = task(id, QStringLiteral("Made elsewhere"));
        t.listID = listID;
        center.post(QStringLiteral("ostrel.taskCreated"), nullptr, {{QStringLiteral("id"), t.id}, {QStringLiteral("task"), QVariant::fromValue(t)}});
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    // A marker for reads: the service has this row and the page does not. Whenever it shows up in
    // the page, the rows have been read since.
    bed.service.rows[QStringLiteral("1")].push_back(task("unread", QStringLiteral("Not read yet")));
    created("here", 1);
    EXPECT_EQ(ids().front(), QStringLiteral("here"));
    EXPECT_FALSE(ids().contains(QStringLiteral("unread"))) << "nothing was read";
    created("there", 7);
    EXPECT_TRUE(ids().contains(QStringLiteral("unread"))) << "another list's task reads the rows again";
    EXPECT_FALSE(ids().contains(QStringLiteral("there")));
    // The service now knows the task as well, so the next read keeps it. Up to here it stood in
    // the page merely because it was announced.
    bed.service.rows[QStringLiteral("1")].push_back(task("here", QStringLiteral("Made elsewhere")));
    runTask(bed.model.reads().readRows(true));
    // A fresh marker, since the first one has been read by now and can no longer reveal a further
    // read.
    bed.service.rows[QStringLiteral("1")].push_back(task("unread2", QStringLiteral("Not read yet")));
    created("here", 1);
    EXPECT_EQ(ids().count(QStringLiteral("here")), 1) << "a task already shown is not added again";
    EXPECT_TRUE(ids().contains(QStringLiteral("unread2"))) << "it reads the rows again";
    // Taken before "later" is added to the service. The same number also serves the last check,
    // where neither "later" nor "d" may have arrived.
    const qsizetype before = ids().size();
    bed.service.rows[QStringLiteral("1")].push_back(task("later", QStringLiteral("Later")));
    center.post(QStringLiteral("ostrel.taskCreated"), nullptr, {{QStringLiteral("id"), QStringLiteral("later")}});
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ids().size(), before) << "no task, no read";

    bed.model.setShown(false);
    bed.service.rows[QStringLiteral("1")].push_back(task("d", QStringLiteral("Delta")));
    center.post(QStringLiteral("ostrel.opsDrained"));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bed.model.tasks().size(), std::size_t(before)) << "a hidden page hears nothing";
}

// A picked date or priority holds while its words stay as they were; a turned-off part too.
TEST(TasksPageReactions, QuickAddOverridesLapseWhenTheirWordsChange)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(Selection::list(1));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay rent tomorrow"));
    // Three days on is 13 March at 12:00, a moment that "tomorrow" cannot yield. Finding it again
    // proves that the picked date won over the words.
    const Date picked = bed.service.now.addingSeconds(3 * 86400);
    bed.model.quickAdd().setQuickAddDue(picked);
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay the rent tomorrow"));
    EXPECT_EQ(bed.model.quickAdd().quickAddDue(), picked) << "the date words are untouched";
    // Now the date words themselves change from "tomorrow" to "friday". The picked date belonged
    // to the old words and gives way to what the new ones say.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay the rent friday"));
    EXPECT_NE(bed.model.quickAdd().quickAddDue(), picked);

    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk #Errands"));
    // Turned off, "#Errands" counts as plain text. Putting "Oat" in front leaves that word as it
    // was, so the choice holds; shortening it to "#Errand" makes it another word, and the choice
    // lapses.
    bed.model.quickAdd().disableQuickAddCategory(QuickAddParser::Category::list);
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Oat milk #Errands"));
    EXPECT_TRUE(bed.model.quickAdd().quickAddDisabled().contains(QuickAddParser::Category::list));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Oat milk #Errand"));
    EXPECT_FALSE(bed.model.quickAdd().quickAddDisabled().contains(QuickAddParser::Category::list));
}

// A request to show a task can come before its list is loaded. It is kept until the rows are
// there, then clears whatever hides the task, and ends when the scrolling is done or the page has
// moved on.
TEST(TasksPageReveal, WaitsForTheListThenUnhidesAndOpensTheTask)
{
    PageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(7, QStringLiteral("Home"))};
    TaskOut parent = task("p");
    parent.listID = 7;
    TaskOut child = task("c", QStringLiteral("Child"), QStringLiteral("p"));
    child.listID = 7;
    TaskOut done = task("d");
    done.listID = 7;
    done.done = true;
    bed.service.rows[QStringLiteral("7")] = {parent, child, done};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(Selection::list(1));
    runTask(bed.model.reads().readRows(true));

    // List 7 chosen, but list 1's rows are still the loaded ones: the request waits.
    bed.service.cachedTasks[QStringLiteral("c")] = child;
    // This fold and the search below would both hide the subtask. They are set so that the later
    // checks can show the reveal removing them.
    bed.model.setCollapsed(QStringLiteral("p"), true);
    bed.model.revealTaskByID(QStringLiteral("c"), 7);
    EXPECT_EQ(bed.model.selection(), Selection::list(7));
    ASSERT_TRUE(bed.model.revealTask().has_value()) << "the outbox's copy of the task";
    bed.model.setSearchText(QStringLiteral("nothing"));
    // Without the read of list 7 this step gives no id and keeps the request. Dropping it here
    // would lose each reveal that has to change the list first.
    EXPECT_FALSE(bed.model.revealPendingTask().has_value());
    EXPECT_TRUE(bed.model.revealTask().has_value());

    runTask(bed.model.reads().readRows(true));
    EXPECT_EQ(bed.model.revealPendingTask(), std::optional<QString>(QStringLiteral("c")));
    EXPECT_TRUE(bed.model.searchText().isEmpty());
    EXPECT_FALSE(bed.model.collapsed().contains(QStringLiteral("p"))) << "its parent unfolds";
    EXPECT_EQ(bed.model.selectedTaskID(), std::optional<QString>(QStringLiteral("c")));
    EXPECT_EQ(rowIDs(bed.model.shownRows().openRows()), QStringList({"p", "c@1"}));
    // The scroll step ends it; a second one finds nothing.
    const auto request = *bed.model.revealTask();
    EXPECT_TRUE(bed.model.finishReveal(request));
    EXPECT_FALSE(bed.model.revealTask().has_value());
    EXPECT_FALSE(bed.model.finishReveal(request));

    // A completed task the rows lack (the outbox knows it): added and the completed part shown.
    TaskOut old = task("old");
    old.listID = 7;
    old.done = true;
    // Known to the outbox's copies alone: the service's rows for list 7 do not contain it. The
    // reveal has to add the task to the page before it can be shown.
    bed.service.cachedTasks[QStringLiteral("old")] = old;
    bed.model.setShowCompleted(false);
    bed.model.revealTaskByID(QStringLiteral("old"), std::nullopt);
    EXPECT_EQ(bed.model.revealPendingTask(), std::optional<QString>(QStringLiteral("old")));
    EXPECT_TRUE(bed.model.showCompleted());
    EXPECT_TRUE(bed.model.commands().loadedTask(QStringLiteral("old")).has_value());

    // A scroll step after the selection moved on keeps the request; once another list is the
    // selection, the next step drops it; an inactive application drops it too.
    const auto pending = *bed.model.revealTask();
    // The request belongs to list 7. Finishing it under Today is refused without dropping it; the
    // next attempt to reveal is the step that gives it up.
    bed.model.select(Selection::today());
    EXPECT_FALSE(bed.model.finishReveal(pending));
    EXPECT_TRUE(bed.model.revealTask().has_value());
    EXPECT_FALSE(bed.model.revealPendingTask().has_value());
    EXPECT_FALSE(bed.model.revealTask().has_value());
    bed.model.revealTaskByID(QStringLiteral("c"), 7);
    bed.model.setAppActive(false);
    EXPECT_FALSE(bed.model.revealTask().has_value());
}

// A time picked on the calendar: the quick add queues the task with its session, or makes nothing
// and keeps the text where the block may not be made; the meetings list takes no new tasks.
TEST(TasksPageQuickAdd, ACapturedBlockQueuesTheTaskWithItsSession)
{
    // A bed of its own, since the workspace needs one more function before the model is built. The
    // order matters here too: the workspace lambdas refer to the service and to the function
    // member, so both stand before the model.
    struct Bed {
        QTemporaryDir dir;
        UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
        FakeService service;
        std::function<TaskOut(TasksPageModel::NewTask, WorkSessionDraft)> queueTaskWithSession;
        TasksPageModel::Workspace workspace()
        {
            TasksPageModel::Workspace w = service.workspace();
            w.queueTaskWithSession = [this](TasksPageModel::NewTask task, WorkSessionDraft session) {
                // Passes on to a member that the test fills in later. The model can thus be built
                // first, and the function can refer to variables declared after the bed.
                return queueTaskWithSession(std::move(task), std::move(session));
            };
            return w;
        }
        TasksPageModel model{workspace(), &defaults, berlin()};
    } bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    std::vector<std::pair<TasksPageModel::NewTask, WorkSessionDraft>> queued;
    bool queueFails = false;
    std::optional<WorkSessionDraft> planned;
    std::vector<std::optional<Date>> dues;
    int created = 0;
    // Makes a new block for each part of the test, because a successful submission uses the block
    // up. Its plan returns whatever "planned" holds at the time: nothing stands for a refusal, a
    // session for permission.
    const auto capture = [&] {
        TasksPageModel::CaptureBlock block;
        block.start = at(2026, 3, 12, 10);
        block.plan = [&](const TasksPageModel::CaptureBlock &b, std::optional<Date> due) {
            EXPECT_EQ(b.start, at(2026, 3, 12, 10));
            dues.push_back(due);
            return planned;
        };
        block.created = [&] { ++created; };
        bed.model.quickAdd().setCaptureBlock(std::move(block));
    };
    bed.queueTaskWithSession = [&](TasksPageModel::NewTask task, WorkSessionDraft session) {
        if (queueFails)
            throw std::runtime_error("outbox unwritable");
        queued.emplace_back(task, session);
        // Written with its full name because the parameter "task" hides the fixture function of
        // that name.
        TaskOut out = ostrel::test::task(QStringLiteral("queued-%1").arg(queued.size()), task.title);
        out.listID = task.listID;
        return out;
    };

    // Refused by the planning rule: nothing made, the text and the block stay.
    bed.model.setSelectedTaskID(std::nullopt);
    capture();
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Write the memo tomorrow 9am"));
    runTask(bed.model.submitQuickAdd());
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(bed.service.created.empty());
    EXPECT_EQ(bed.model.quickAdd().newTaskTitle(), QStringLiteral("Write the memo tomorrow 9am"));
    EXPECT_TRUE(bed.model.quickAdd().captureBlock());
    // One submission asks the rule once. The due date comes from the text, 11 March 09:00, and not
    // from the block's start on 12 March.
    ASSERT_EQ(dues.size(), 1u);
    EXPECT_EQ(dues[0], at(2026, 3, 11, 9)) << "the rule sees the parsed due date";

    // Allowed: queued with the session, selected, the block used up.
    WorkSessionDraft session;
    session.startsAt = at(2026, 3, 12, 10);
    session.endsAt = at(2026, 3, 12, 10, 30);
    session.timeZone = QStringLiteral("Europe/Berlin");
    planned = session;
    // Text and block are still there from the refusal. The rule's answer is the one thing that
    // changed, so nothing has to be typed again.
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first.title, QStringLiteral("Write the memo"));
    EXPECT_EQ(queued[0].first.listID, 1);
    EXPECT_EQ(queued[0].second.startsAt, session.startsAt);
    EXPECT_TRUE(bed.service.created.empty()) << "not the live create";
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(bed.model.quickAdd().captureBlock());
    EXPECT_EQ(bed.model.selectedTaskID(), QStringLiteral("queued-1"));
    EXPECT_TRUE(bed.model.quickAdd().newTaskTitle().isEmpty());

    // An outbox that cannot be written: nothing lost, nothing said.
    capture();
    // The rule still allows the block, and the failure comes from the queueing that follows. The
    // block's callback must not run in that case, which the unchanged count of 1 shows.
    queueFails = true;
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Second"));
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(bed.model.quickAdd().newTaskTitle(), QStringLiteral("Second"));
    EXPECT_EQ(created, 1);

    // The meetings list is no target.
    queueFails = false;
    bed.model.select(Selection::list(2));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Third"));
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(queued.size(), 1u);
    // "Third" was left in the field by the refused attempt, and the block of the failed one is
    // still set. Changing to a list that takes tasks is enough for the same text to be queued with
    // its session.
    bed.model.select(Selection::list(1));
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].first.title, QStringLiteral("Third"));

    // A captured time over something: the agreement holds only for the collisions the user saw;
    // a due phrase typed afterwards adds one and takes the agreement back.
    std::vector<bool> accepting;
    capture();
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Fourth"));
    {
        // Works on a copy of the block just set and puts it back with two functions replaced. The
        // start and the callback stay as they were.
        TasksPageModel::CaptureBlock block = *bed.model.quickAdd().captureBlock();
        block.conflicts = [](const TasksPageModel::CaptureBlock &, std::optional<Date> due) {
            // One collision is there from the beginning, and a due date adds a second. With
            // "tomorrow 9am" the task would be due on 11 March, before the block on 12 March, so
            // the set grows from one code to two.
            std::set<QString> codes{QStringLiteral("session_overlap")};
            if (due)
                codes.insert(QStringLiteral("after_task_deadline"));
            return codes;
        };
        // Permits the block only when the agreement is in force, and notes what it was told. The
        // list at the end thus shows the agreement as it stood at each submission.
        block.plan = [&](const TasksPageModel::CaptureBlock &b, std::optional<Date>) -> std::optional<WorkSessionDraft> {
            accepting.push_back(b.acceptingConflicts);
            return b.acceptingConflicts ? planned : std::nullopt;
        };
        bed.model.quickAdd().setCaptureBlock(std::move(block));
    }
    EXPECT_FALSE(bed.model.quickAdd().captureAccepted());
    bed.model.quickAdd().setCaptureAccepted(true);
    EXPECT_TRUE(bed.model.quickAdd().captureAccepted());
    // Changing the text is what withdraws the agreement: it was given for one collision, and now
    // there are two.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Fourth tomorrow 9am"));
    EXPECT_EQ(bed.model.quickAdd().captureConflicts().size(), 2u);
    EXPECT_FALSE(bed.model.quickAdd().captureAccepted()) << "a new collision needs a new agreement";
    runTask(bed.model.submitQuickAdd());
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_EQ(bed.model.quickAdd().newTaskTitle(), QStringLiteral("Fourth tomorrow 9am"));
    bed.model.quickAdd().setCaptureAccepted(true);
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(queued.size(), 3u);
    // Two submissions, two questions: the first without the agreement and refused, the second with
    // it and queued. Setting the agreement or changing the text does not consult the rule.
    EXPECT_EQ(accepting, (std::vector<bool>{false, true}));
    EXPECT_FALSE(bed.model.quickAdd().captureBlock());
}
