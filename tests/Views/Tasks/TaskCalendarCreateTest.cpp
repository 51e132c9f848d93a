// A task typed into a calendar slot, over a workspace of plain values: where it goes, when the
// lists are read first, and which failures are kept for the person to retry.

#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"
#include "OstrelKit/Base/Coro.h"
#include "TaskFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct CalendarCreateBed {
    std::optional<QString> account = QStringLiteral("acct");
    std::vector<TaskListOut> lists;
    std::vector<TaskWritePort::NewTask> created;
    bool failCreate = false;
    // Runs inside the create, before it answers.
    std::function<void()> duringCreate;
    int listReads = 0;
    int rowReads = 0;
    int reminderRefreshes = 0;
    std::optional<std::int64_t> target;
    std::vector<bool> progress;
    int changes = 0;

    TaskWorkspacePort workspace = makeWorkspace();
    TaskReadModel reads{workspace, readContext()};
    TaskCalendarCreate create{workspace, reads, [this] { return target; }};

    CalendarCreateBed()
    {
        QObject::connect(&create, &TaskCalendarCreate::changed, [this] { ++changes; });
    }

    TaskWorkspacePort makeWorkspace()
    {
        TaskWorkspacePort p;
        p.owner = [this] { return account; };
        p.now = [] { return at(2026, 3, 10, 12); };
        p.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> {
            ++listReads;
            co_return std::vector<TaskListOut>(lists);
        };
        p.fetchRows = [this](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
            ++rowReads;
            co_return std::vector<TaskOut>{};
        };
        p.createTask = [this](TaskWritePort::NewTask task) -> QCoro::Task<TaskOut> {
            if (duringCreate)
                duringCreate();
            if (failCreate)
                throw std::runtime_error("offline");
            created.push_back(task);
            co_return ostrel::test::task(QStringLiteral("new"), task.title);
        };
        p.refreshReminders = [this](bool) { ++reminderRefreshes; };
        return p;
    }

    TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}); };
        c.demand = [] { return TaskWorkspaceReadDemand{true, true, false}; };
        c.dragging = [] { return false; };
        c.editingRow = [] { return false; };
        return c;
    }

    void run(const QString &title, Date date)
    {
        runTask(create.create(title, date, [this](bool running) { progress.push_back(running); }));
    }
};

} // namespace

// With a target list the task goes there at once, due at the slot with priority 0, and the rows
// and reminders follow; without one the lists are read first, and a target still missing after
// them keeps the task for a retry instead of creating it anywhere.
TEST(TaskCalendarCreate, GoesToTheTargetListReadingTheListsFirstWhenThereIsNone)
{
    const Date slot = at(2026, 3, 11, 10);
    struct Case {
        const char *name;
        std::optional<std::int64_t> target;
        bool listsGiveTarget;
        int listReads;
        bool created;
    };
    const std::vector<Case> cases = {
        {"a target already", 2, false, 0, true},
        {"a target once the lists are read", std::nullopt, true, 1, true},
        {"no target even after the lists", std::nullopt, false, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarCreateBed bed;
        bed.target = c.target;
        bed.lists = {list(2, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        if (c.listsGiveTarget)
            QObject::connect(&bed.reads, &TaskReadModel::changed, [&] { bed.target = bed.reads.lists().empty() ? std::nullopt : std::optional<std::int64_t>(2); });
        bed.run(QStringLiteral("Plan sprint"), slot);
        EXPECT_EQ(bed.listReads, c.listReads);
        EXPECT_EQ(bed.progress, (std::vector<bool>{true, false}));
        ASSERT_EQ(bed.created.size(), c.created ? 1u : 0u);
        if (c.created) {
            EXPECT_EQ(bed.created[0].listID, 2);
            EXPECT_EQ(bed.created[0].dueAt, slot);
            EXPECT_EQ(bed.created[0].priority, 0);
            EXPECT_EQ(bed.created[0].title, QStringLiteral("Plan sprint"));
            EXPECT_FALSE(bed.create.failed());
            EXPECT_EQ(bed.rowReads, 1) << "the new task's rows are read";
            EXPECT_EQ(bed.reminderRefreshes, 1);
        } else {
            ASSERT_TRUE(bed.create.failed());
            EXPECT_EQ(bed.create.failed()->title, QStringLiteral("Plan sprint"));
            EXPECT_EQ(bed.create.failed()->date, slot);
            EXPECT_EQ(bed.changes, 1);
            EXPECT_EQ(bed.rowReads, 0);
        }
    }
}

// A failed create is kept until the next one goes through; one that fails after the account
// changed is not kept for the new account, and nothing is read for it.
TEST(TaskCalendarCreate, AFailureIsKeptForItsOwnAccountUntilASuccess)
{
    const Date slot = at(2026, 3, 11, 10);
    CalendarCreateBed bed;
    bed.target = 2;
    bed.failCreate = true;
    bed.run(QStringLiteral("Review"), slot);
    ASSERT_TRUE(bed.create.failed());
    EXPECT_EQ(bed.create.failed()->title, QStringLiteral("Review"));
    EXPECT_EQ(bed.changes, 1);
    EXPECT_EQ(bed.progress.back(), false);

    bed.failCreate = false;
    bed.run(QStringLiteral("Review"), slot);
    EXPECT_FALSE(bed.create.failed()) << "the retry went through";
    EXPECT_EQ(bed.created.size(), 1u);

    CalendarCreateBed switched;
    switched.target = 2;
    switched.failCreate = true;
    switched.duringCreate = [&] { switched.account = QStringLiteral("other"); };
    switched.run(QStringLiteral("Review"), slot);
    EXPECT_FALSE(switched.create.failed()) << "another account's failure";
    EXPECT_EQ(switched.changes, 0);
    EXPECT_EQ(switched.progress, (std::vector<bool>{true, false}));

    CalendarCreateBed signedOut;
    signedOut.target = 2;
    signedOut.account.reset();
    signedOut.run(QStringLiteral("Later"), slot);
    EXPECT_TRUE(signedOut.created.empty());
    EXPECT_FALSE(signedOut.create.failed());
    EXPECT_EQ(signedOut.progress, (std::vector<bool>{true, false}));
}
