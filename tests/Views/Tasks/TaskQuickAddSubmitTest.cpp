// Sending the quick-add row's task, over a workspace of plain values: the Calendar page's submit
// (where the task goes, what closes, what is read again, what a failure keeps) and the send the
// tasks page makes in its own scope.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Strings/Strings.h"
#include "TaskFixtures.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct SubmitBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    ReadCache cache{dir.filePath(QStringLiteral("cache"))};
    std::vector<TaskListOut> lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    std::vector<TaskWritePort::NewTask> created;
    std::vector<TaskWritePort::NewTask> queued;
    bool failCreate = false;
    int listReads = 0;
    int rowReads = 0;
    int reminderRefreshes = 0;
    QStringList submitted;

    TaskWorkspacePort workspace = makeWorkspace();
    TaskReadModel reads{workspace, readContext()};
    TaskQuickAddModel quickAdd{TaskQuickAddModel::Context{[this] { return refs(); }, [] { return at(2026, 3, 10, 12); },
                                                          berlin().timeZoneID()}};
    TaskQuickAddSubmit submit{workspace, reads, quickAdd, berlin()};
    std::unique_ptr<CalendarPageState> page;

    SubmitBed()
    {
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        environment.now = [] { return at(2026, 3, 10, 12); };
        environment.calendar = [] { return berlin(); };
        environment.cache = &cache;
        page = std::make_unique<CalendarPageState>(std::move(environment));
        QObject::connect(&submit, &TaskQuickAddSubmit::submittedOnCalendar, [this](const QString &id) { submitted << id; });
        runTask(reads.readLists(true));
        listReads = 0;
    }

    std::vector<QuickAddParser::ListRef> refs() const
    {
        std::vector<QuickAddParser::ListRef> result;
        for (const TaskListOut &l : reads.lists())
            result.push_back({l.id, l.name, false});
        return result;
    }

    TaskWorkspacePort makeWorkspace()
    {
        TaskWorkspacePort p;
        p.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        p.now = [] { return at(2026, 3, 10, 12); };
        p.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> {
            ++listReads;
            co_return std::vector<TaskListOut>(lists);
        };
        p.fetchRows = [this](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
            ++rowReads;
            co_return std::vector<TaskOut>{};
        };
        p.createTask = [this](TaskWritePort::NewTask t) -> QCoro::Task<TaskOut> {
            if (failCreate)
                throw std::runtime_error("outbox unwritable");
            created.push_back(t);
            TaskOut out = task(QStringLiteral("new-%1").arg(created.size()), t.title);
            out.listID = t.listID;
            out.dueAt = t.dueAt;
            co_return out;
        };
        p.queueTaskWithSession = [this](TaskWritePort::NewTask t, WorkSessionDraft) {
            queued.push_back(t);
            TaskOut out = task(QStringLiteral("queued-%1").arg(queued.size()), t.title);
            out.listID = t.listID;
            return out;
        };
        p.refreshReminders = [this](bool) { ++reminderRefreshes; };
        return p;
    }

    static TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}); };
        c.demand = [] { return TaskWorkspaceReadDemand{true, true, false}; };
        c.dragging = [] { return false; };
        c.editingRow = [] { return false; };
        return c;
    }

    bool rowsHold(const QString &id) const
    {
        return std::any_of(reads.rows().begin(), reads.rows().end(), [&](const TaskOut &t) { return t.id == id; });
    }
};

} // namespace

// The Calendar page's submit: the task goes to the list its words name, else the Inbox, with no
// start of its own; once made the capture row closes with its time, the task joins the rows and
// the reminders, lists and rows are read again. A failure puts the text back and says the change
// is kept; nothing closes.
TEST(TaskQuickAddSubmit, TheCalendarPagesSubmit)
{
    struct Case {
        const char *name;
        QString text;
        bool fail;
        std::optional<std::int64_t> listID;   // none: nothing made
        QString title;
    };
    const std::vector<Case> cases = {
        {"the Inbox", QStringLiteral("Plan sprint"), false, 1, QStringLiteral("Plan sprint")},
        {"a named list", QStringLiteral("Plan sprint #Work"), false, 2, QStringLiteral("Plan sprint")},
        {"a failed create", QStringLiteral("Plan sprint"), true, std::nullopt, {}},
        {"no title", QStringLiteral("   "), false, std::nullopt, {}},
    };
    const Date slot = at(2026, 3, 11, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SubmitBed bed;
        bed.failCreate = c.fail;
        bed.page->setCaptureDate(slot);
        bed.quickAdd.setNewTaskTitle(c.text);
        runTask(bed.submit.submitOnCalendar(bed.page.get()));
        if (c.listID) {
            ASSERT_EQ(bed.created.size(), 1u);
            EXPECT_EQ(bed.created[0].listID, *c.listID);
            EXPECT_EQ(bed.created[0].title, c.title);
            EXPECT_FALSE(bed.created[0].deferUntil) << "no Today on the Calendar page";
            EXPECT_TRUE(bed.created[0].tags.isEmpty());
            EXPECT_EQ(bed.submitted, QStringList{QStringLiteral("new-1")});
            EXPECT_FALSE(bed.page->captureDate()) << "the capture row gives up its time";
            EXPECT_TRUE(bed.quickAdd.newTaskTitle().isEmpty());
            EXPECT_EQ(bed.reminderRefreshes, 1);
            EXPECT_GE(bed.listReads, 1) << "the lists are read again";
            EXPECT_GE(bed.rowReads, 1) << "the rows are read again";
            EXPECT_FALSE(bed.reads.loadError());
        } else {
            EXPECT_TRUE(bed.created.empty());
            EXPECT_TRUE(bed.submitted.isEmpty());
            EXPECT_EQ(bed.page->captureDate(), slot) << "the capture row stays open";
            EXPECT_EQ(bed.quickAdd.newTaskTitle(), c.text) << "the text stays";
            EXPECT_EQ(bed.reminderRefreshes, 0);
            if (c.fail) {
                EXPECT_EQ(bed.reads.loadError(), std::optional(Strings::App::couldntSaveThisChangeKeep()));
            } else {
                EXPECT_FALSE(bed.reads.loadError());
            }
        }
    }
}

// A time picked on the calendar: the task goes into the outbox with its planned session, the
// block's own step runs and the block is given up; a block that cannot be planned makes nothing
// and keeps the text for the user to mend.
TEST(TaskQuickAddSubmit, ACaptureBlockGoesWithTheTaskOrNothingIsMade)
{
    for (const bool plannable : {true, false}) {
        SCOPED_TRACE(plannable ? "plannable" : "not plannable");
        SubmitBed bed;
        int blockSteps = 0;
        std::optional<Date> plannedFor;
        TaskQuickAddModel::CaptureBlock block;
        block.start = at(2026, 3, 11, 10);
        block.plan = [&](const TaskQuickAddModel::CaptureBlock &b, std::optional<Date>) -> std::optional<WorkSessionDraft> {
            plannedFor = b.start;
            if (!plannable)
                return std::nullopt;
            return WorkSessionDraft{b.start, b.start.addingSeconds(1800.0), berlin().timeZoneID(), {}};
        };
        block.created = [&] { ++blockSteps; };
        bed.quickAdd.setCaptureBlock(block);
        bed.quickAdd.setNewTaskTitle(QStringLiteral("Write the plan"));
        runTask(bed.submit.submitOnCalendar(bed.page.get()));
        EXPECT_EQ(plannedFor, at(2026, 3, 11, 10));
        EXPECT_TRUE(bed.created.empty()) << "never a plain create beside the block";
        if (plannable) {
            ASSERT_EQ(bed.queued.size(), 1u);
            EXPECT_EQ(bed.queued[0].title, QStringLiteral("Write the plan"));
            EXPECT_EQ(blockSteps, 1);
            EXPECT_FALSE(bed.quickAdd.captureBlock());
            EXPECT_TRUE(bed.quickAdd.newTaskTitle().isEmpty());
            EXPECT_EQ(bed.submitted, QStringList{QStringLiteral("queued-1")});
        } else {
            EXPECT_TRUE(bed.queued.empty());
            EXPECT_EQ(blockSteps, 0);
            EXPECT_TRUE(bed.quickAdd.captureBlock());
            EXPECT_EQ(bed.quickAdd.newTaskTitle(), QStringLiteral("Write the plan"));
            EXPECT_TRUE(bed.submitted.isEmpty());
        }
    }
}

// The tasks page's send in its scope: the viewed list takes a task without a list of its own,
// Today starts it today, the implied tag joins its tags, and only a task made in the viewed list
// joins its rows at once.
TEST(TaskQuickAddSubmit, ASendInTheViewsScope)
{
    struct Case {
        const char *name;
        QString text;
        TaskQuickAddSubmit::Scope scope;
        std::int64_t listID;
        bool startsToday;
        QStringList tags;
        bool joinsRows;
    };
    const std::vector<Case> cases = {
        {"the viewed list", QStringLiteral("Call Ann"), {2, std::nullopt, false, false}, 2, false, {}, true},
        {"another list named", QStringLiteral("Call Ann #Inbox"), {2, std::nullopt, false, false}, 1, false, {}, false},
        {"Today", QStringLiteral("Call Ann"), {std::nullopt, std::nullopt, true, false}, 1, true, {}, true},
        {"a tag", QStringLiteral("Call Ann"), {std::nullopt, QStringLiteral("ops"), false, false}, 1, false, {QStringLiteral("ops")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SubmitBed bed;
        bed.quickAdd.setNewTaskTitle(c.text);
        std::optional<TaskOut> made;
        runTask([](SubmitBed &bed, TaskQuickAddSubmit::Scope scope, std::optional<TaskOut> &made) -> QCoro::Task<> {
            made = co_await bed.submit.send(scope);
        }(bed, c.scope, made));
        ASSERT_TRUE(made);
        ASSERT_EQ(bed.created.size(), 1u);
        EXPECT_EQ(bed.created[0].listID, c.listID);
        EXPECT_EQ(bed.created[0].deferUntil.has_value(), c.startsToday);
        if (c.startsToday) {
            EXPECT_EQ(bed.created[0].deferUntil, at(2026, 3, 10, 0));
        }
        EXPECT_EQ(bed.created[0].tags, c.tags);
        EXPECT_EQ(bed.rowsHold(made->id), c.joinsRows);
        EXPECT_TRUE(bed.submitted.isEmpty()) << "a send alone announces nothing";
        EXPECT_EQ(bed.reminderRefreshes, 0) << "the page reads again after a send";
    }
}
