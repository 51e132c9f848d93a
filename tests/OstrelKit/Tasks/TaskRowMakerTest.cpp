#include "OstrelKit/Tasks/TaskRowMaker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;

namespace {

const GregorianCalendar &rowCalendar()
{
    static const GregorianCalendar calendar(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));
    return calendar;
}

Date rowAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return *rowCalendar().date(y, mo, d, h, mi);
}

TaskOut rowTask(const QString &id)
{
    TaskOut task;
    task.id = id;
    task.title = QStringLiteral("Send the plan");
    task.listID = 1;
    task.dueAt = rowAt(2026, 5, 15, 9);
    return task;
}

struct RowInputs {
    VisibleRow visible;
    Date now;
    std::optional<QString> selected;
    std::optional<QHash<std::int64_t, QString>> listNames;
    bool separator = true;
};

TaskColumnRow madeRow(const RowInputs &in, TaskRowMemo *memo)
{
    return TaskRowMaker(in.now, rowCalendar(), in.selected, in.listNames, memo).make(in.visible, in.separator);
}

} // namespace

// A row taken from the memo is the row a maker without one makes, whatever changed since the
// memo made it: the task, its place, the list names, the moment (another day, a start or a due
// moment passed) or the selection.
TEST(TaskRowMemo, AReusedRowIsTheRowMadeAfresh)
{
    const RowInputs before{{rowTask(QStringLiteral("a")), 0}, rowAt(2026, 5, 14, 8), std::nullopt, std::nullopt, true};
    struct Case {
        const char *name;
        std::function<void(RowInputs &)> change;
    };
    const std::vector<Case> cases = {
        {"nothing", [](RowInputs &) {}},
        {"title", [](RowInputs &in) { in.visible.task.title = QStringLiteral("Send the new plan"); }},
        {"due moved", [](RowInputs &in) { in.visible.task.dueAt = rowAt(2026, 6, 2, 9); }},
        {"due cleared", [](RowInputs &in) { in.visible.task.dueAt.reset(); }},
        {"done", [](RowInputs &in) { in.visible.task.done = true; }},
        {"priority", [](RowInputs &in) { in.visible.task.priority = 3; }},
        {"repeats", [](RowInputs &in) { in.visible.task.recurrence = QStringLiteral("FREQ=WEEKLY"); }},
        {"image in the notes", [](RowInputs &in) { in.visible.task.detailMD = QString(QStringLiteral("see ![plan](plan.png) here")); }},
        {"depth", [](RowInputs &in) { in.visible.depth = 2; }},
        {"list names shown", [](RowInputs &in) { in.listNames = QHash<std::int64_t, QString>{{1, QStringLiteral("Work")}}; }},
        {"next day: due reads Today", [](RowInputs &in) { in.now = rowAt(2026, 5, 15, 8); }},
        {"past the due moment the same day", [](RowInputs &in) {
             in.visible.task.dueAt = rowAt(2026, 5, 14, 9);
             in.now = rowAt(2026, 5, 14, 9, 30);
         }},
        {"selected", [](RowInputs &in) { in.selected = QStringLiteral("a"); }},
        {"no separator", [](RowInputs &in) { in.separator = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskRowMemo memo;
        madeRow(before, &memo);
        RowInputs after = before;
        c.change(after);
        const TaskColumnRow expected = madeRow(after, nullptr);
        // Every change but none shows in the row: a stale row would differ.
        EXPECT_EQ(expected == madeRow(before, nullptr), std::string(c.name) == "nothing");
        EXPECT_EQ(madeRow(after, &memo), expected);
    }

    // A start still ahead is named; the same day, once it has passed, it is not.
    RowInputs starting = before;
    starting.visible.task.deferUntil = rowAt(2026, 5, 16, 10);
    TaskRowMemo memo;
    const TaskColumnRow ahead = madeRow(starting, &memo);
    starting.now = rowAt(2026, 5, 16, 11);
    const TaskColumnRow passed = madeRow(starting, &memo);
    EXPECT_NE(ahead.meta, passed.meta);
    EXPECT_EQ(passed, madeRow(starting, nullptr));
}

// A pass over the same rows makes none again; a new task among them makes one; rows no longer
// asked for are let go.
TEST(TaskRowMemo, OnlyNewOrChangedRowsAreMade)
{
    const Date now = rowAt(2026, 5, 14, 8);
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.push_back(rowTask(QStringLiteral("t%1").arg(i)));
    TaskRowMemo memo;
    const auto pass = [&](const std::vector<TaskOut> &shown) {
        const TaskRowMaker maker(now, rowCalendar(), std::nullopt, std::nullopt, &memo);
        for (const TaskOut &task : shown)
            maker.make({task, 0}, true);
    };
    pass(tasks);
    EXPECT_EQ(memo.made(), 50u);
    pass(tasks);
    EXPECT_EQ(memo.made(), 50u);

    tasks.insert(tasks.begin(), rowTask(QStringLiteral("new")));
    tasks[10].title = QStringLiteral("Renamed");
    pass(tasks);
    EXPECT_EQ(memo.made(), 52u);
    EXPECT_EQ(memo.size(), 51u);

    pass(std::vector<TaskOut>(tasks.begin(), tasks.begin() + 5));
    EXPECT_EQ(memo.size(), 51u);  // the pass before still counts until the next one
    pass(std::vector<TaskOut>(tasks.begin(), tasks.begin() + 5));
    EXPECT_EQ(memo.size(), 5u);
    EXPECT_EQ(memo.made(), 52u);
}
