// The Calendar page's task intents over the task commands alone, without a tasks page: a fake
// write port records what is sent, the rows are held in memory.

#include "Ostrel/Calendar/TaskCalendarCommands.h"
#include "TaskFixtures.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settleCalendarCommands()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

struct CalendarCommandsBed {
    // What reached the write port: "done id true", "due id", "delete id".
    QStringList sent;
    std::shared_ptr<QTimer> window = std::make_shared<QTimer>();
    TaskReadModel reads{readPort(), readContext()};
    TaskCommandModel commands{writePort(), reads, commandContext(), berlin()};
    TaskCalendarCommands calendar{commands};

    // A parent with an open and a completed child, and another task.
    CalendarCommandsBed()
    {
        // Awaiting a timer that does not run resumes at once.
        window->setSingleShot(true);
        window->start(std::chrono::hours(1));
        reads.setLists({list(1, QStringLiteral("Work"))});
        TaskOut finished = task("finished", {}, QStringLiteral("parent"));
        finished.done = true;
        reads.setRows({task("parent"), task("child", {}, QStringLiteral("parent")), finished, task("other")});
    }
    // A deletion window still open ends with the bed, so that nothing waits on it past the test.
    ~CalendarCommandsBed()
    {
        window->start(0);
        settleCalendarCommands();
    }

    static TaskReadPort readPort()
    {
        TaskReadPort p;
        p.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        p.now = [] { return at(2026, 3, 10, 12); };
        return p;
    }
    static TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection::list(1)); };
        return c;
    }
    static TaskCommandModel::Context commandContext()
    {
        TaskCommandModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection::list(1)); };
        return c;
    }
    TaskWritePort writePort()
    {
        TaskWritePort p;
        p.patchTask = [this](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
            if (fields.contains("done"))
                sent << QStringLiteral("done %1 %2").arg(id, fields["done"].get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
            if (fields.contains("due_at"))
                sent << QStringLiteral("due ") + id;
            co_return std::nullopt;
        };
        p.deleteTask = [this](QString id) -> QCoro::Task<> {
            sent << QStringLiteral("delete ") + id;
            co_return;
        };
        // The deletion window lasts until the test ends it.
        p.sleep = [timer = window](double) -> QCoro::Task<> { co_await timer.get(); };
        return p;
    }

    QStringList shownIDs() const
    {
        QStringList ids;
        for (const TaskOut &t : calendar.tasks())
            ids << t.id;
        return ids;
    }
    std::optional<bool> done(const QString &id) const
    {
        for (const TaskOut &t : calendar.tasks())
            if (t.id == id)
                return t.done;
        return std::nullopt;
    }
};

} // namespace

// A task completes with the subtasks that share its state, and reopens with them; a completed
// subtask of an open parent stays as it is. The rows show the change before the service answers.
TEST(TaskCalendarCommands, CompletionTakesTheSubtasksThatShareItsState)
{
    CalendarCommandsBed bed;
    ASSERT_TRUE(bed.calendar.toggleCompletion(QStringLiteral("parent")));
    EXPECT_EQ(bed.done(QStringLiteral("parent")), true);
    EXPECT_EQ(bed.done(QStringLiteral("child")), true);
    EXPECT_EQ(bed.done(QStringLiteral("other")), false);
    settleCalendarCommands();
    EXPECT_EQ(bed.sent, (QStringList{QStringLiteral("done parent true"), QStringLiteral("done child true")}));

    bed.sent.clear();
    ASSERT_TRUE(bed.calendar.toggleCompletion(QStringLiteral("parent")));
    settleCalendarCommands();
    // All three now share the completed state, so all three reopen.
    EXPECT_EQ(bed.sent, (QStringList{QStringLiteral("done parent false"), QStringLiteral("done child false"),
                                     QStringLiteral("done finished false")}));
    EXPECT_EQ(bed.done(QStringLiteral("finished")), false);
}

// The board's "Complete task" only completes: a task already done stays done and nothing is
// sent, an open one completes with its open subtasks.
TEST(TaskCalendarCommands, CompletingFromTheBoardNeverReopens)
{
    CalendarCommandsBed bed;
    EXPECT_FALSE(bed.calendar.completeOpenTask(QStringLiteral("finished")));
    EXPECT_FALSE(bed.calendar.completeOpenTask(QStringLiteral("missing")));
    settleCalendarCommands();
    EXPECT_EQ(bed.done(QStringLiteral("finished")), true);
    EXPECT_TRUE(bed.sent.isEmpty());

    ASSERT_TRUE(bed.calendar.completeOpenTask(QStringLiteral("parent")));
    settleCalendarCommands();
    EXPECT_EQ(bed.sent, (QStringList{QStringLiteral("done parent true"), QStringLiteral("done child true")}));
    bed.sent.clear();
    EXPECT_FALSE(bed.calendar.completeOpenTask(QStringLiteral("parent")));
    settleCalendarCommands();
    EXPECT_EQ(bed.done(QStringLiteral("parent")), true);
    EXPECT_TRUE(bed.sent.isEmpty());
}

// Deleting from the task panel hides the task and its subtasks at once and sends one delete when
// the window ends; a task no longer shown (unknown, or already on its way out) takes no command.
TEST(TaskCalendarCommands, DeletionAndTasksNoLongerShown)
{
    CalendarCommandsBed bed;
    ASSERT_TRUE(bed.calendar.deleteTask(QStringLiteral("parent")));
    EXPECT_EQ(bed.shownIDs(), QStringList{QStringLiteral("other")});
    ASSERT_TRUE(bed.commands.toast().has_value());
    EXPECT_TRUE(bed.commands.toast()->actionLabel.has_value());

    for (const QString &id : {QStringLiteral("child"), QStringLiteral("missing")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(bed.calendar.toggleCompletion(id));
        EXPECT_FALSE(bed.calendar.deleteTask(id));
    }
    settleCalendarCommands();
    EXPECT_TRUE(bed.sent.isEmpty());
    bed.window->start(0);
    settleCalendarCommands();
    EXPECT_EQ(bed.sent, QStringList{QStringLiteral("delete parent")});
}

// A task dragged to another day on the board gets that due date, shown before the service answers.
TEST(TaskCalendarCommands, RescheduleMovesTheDueDate)
{
    CalendarCommandsBed bed;
    const Date thursday = at(2026, 3, 12, 9);
    bed.calendar.reschedule(QStringLiteral("other"), thursday);
    const std::vector<TaskOut> shown = bed.calendar.tasks();
    const auto other = std::find_if(shown.begin(), shown.end(), [](const TaskOut &t) { return t.id == QLatin1String("other"); });
    ASSERT_NE(other, shown.end());
    EXPECT_EQ(other->dueAt, thursday);
    settleCalendarCommands();
    EXPECT_EQ(bed.sent, QStringList{QStringLiteral("due other")});
}

// The shown tasks are one list shared between readers until the rows or the pending deletions
// change, and each change is seen: new rows, a deletion, and its undo.
TEST(TaskCalendarCommands, ShownTasksAreSharedUntilTheyChange)
{
    CalendarCommandsBed bed;
    const auto first = bed.calendar.sharedTasks();
    EXPECT_EQ(bed.calendar.sharedTasks(), first);
    EXPECT_EQ(bed.shownIDs().size(), 4);

    bed.reads.setRows({task("parent"), task("other"), task("third")});
    EXPECT_NE(bed.calendar.sharedTasks(), first);
    EXPECT_EQ(bed.shownIDs(), (QStringList{QStringLiteral("parent"), QStringLiteral("other"), QStringLiteral("third")}));
    EXPECT_EQ(first->size(), 4u) << "a reader's list is never changed under it";

    ASSERT_TRUE(bed.calendar.deleteTask(QStringLiteral("other")));
    EXPECT_EQ(bed.shownIDs(), (QStringList{QStringLiteral("parent"), QStringLiteral("third")}));
    bed.commands.undoTaskDeletion();
    settleCalendarCommands();
    EXPECT_EQ(bed.shownIDs(), (QStringList{QStringLiteral("parent"), QStringLiteral("other"), QStringLiteral("third")}));
}
