// Sending the quick-add row's task, over a workspace of plain values: the Calendar page's submit
// (where the task goes, what closes, what is read again, what a failure keeps) and the send the
// tasks page makes in its own scope.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "TaskFixtures.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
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
    std::vector<TaskListOut> lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work")),
                                      list(3, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    std::vector<TaskWritePort::NewTask> created;
    std::vector<TaskWritePort::NewTask> queued;
    bool failCreate = false;
    int listReads = 0;
    int rowReads = 0;
    int reminderRefreshes = 0;
    QStringList submitted;
    // The ids "ostrel.taskCreated" announced, with the task it carried.
    QStringList announced;
    ScopedObserver announcements{NotificationCenter::defaultCenter(), QStringLiteral("ostrel.taskCreated"),
                                 [this](const Notification &n) {
                                     const TaskOut t = n.userInfo.value(QStringLiteral("task")).value<TaskOut>();
                                     announced << n.userInfo.value(QStringLiteral("id")).toString() + QLatin1Char('=') + t.id;
                                 }};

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
        p.queueTask = [this](TaskWritePort::NewTask t) {
            if (failCreate)
                throw std::runtime_error("outbox unwritable");
            created.push_back(t);
            TaskOut out = task(QStringLiteral("new-%1").arg(created.size()), t.title);
            out.listID = t.listID;
            out.dueAt = t.dueAt;
            return out;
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

// The Calendar page's submit: the task goes to the list its words name, else the list the task
// panel is scoped to (never the meetings' list), else the Inbox, with no start of its own; once made the capture row closes with its time, the task joins the rows and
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
        std::optional<std::int64_t> panelList = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"the Inbox", QStringLiteral("Plan sprint"), false, 1, QStringLiteral("Plan sprint")},
        {"a named list", QStringLiteral("Plan sprint #Work"), false, 2, QStringLiteral("Plan sprint")},
        {"the panel's list", QStringLiteral("Plan sprint"), false, 2, QStringLiteral("Plan sprint"), 2},
        {"a named list over the panel's", QStringLiteral("Plan sprint #Inbox"), false, 1, QStringLiteral("Plan sprint"), 2},
        {"the panel on the meetings' list", QStringLiteral("Plan sprint"), false, 1, QStringLiteral("Plan sprint"), 3},
        {"the panel on a list no longer read", QStringLiteral("Plan sprint"), false, 1, QStringLiteral("Plan sprint"), 9},
        {"a failed create", QStringLiteral("Plan sprint"), true, std::nullopt, {}},
        {"no title", QStringLiteral("   "), false, std::nullopt, {}},
    };
    const Date slot = at(2026, 3, 11, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SubmitBed bed;
        if (c.panelList)
            bed.page->setTaskScope(calendar::CalendarTaskScope{calendar::CalendarTaskScope::List{*c.panelList}});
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
            EXPECT_EQ(bed.announced, QStringList{QStringLiteral("new-1=new-1")}) << "announced without a block too";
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
            EXPECT_TRUE(bed.announced.isEmpty());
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
            EXPECT_EQ(bed.announced, QStringList{QStringLiteral("queued-1=queued-1")});
        } else {
            EXPECT_TRUE(bed.queued.empty());
            EXPECT_EQ(blockSteps, 0);
            EXPECT_TRUE(bed.quickAdd.captureBlock());
            EXPECT_EQ(bed.quickAdd.newTaskTitle(), QStringLiteral("Write the plan"));
            EXPECT_TRUE(bed.submitted.isEmpty());
            EXPECT_TRUE(bed.announced.isEmpty());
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

namespace {

// The tasks page's send over the real outbox, its drain and a peer that takes its time to answer
// (or is not there): the page's rows and the outbox are what a person sees and what survives a quit.
struct OutboxBed {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    test::ScriptedTransport service;
    QStringList notices;
    std::unique_ptr<OpHub> hub;
    std::unique_ptr<OpHubDispatch> drain;
    TaskWorkspacePort workspace;
    std::unique_ptr<TaskReadModel> reads;
    std::unique_ptr<TaskQuickAddModel> quickAdd;
    std::unique_ptr<TaskQuickAddSubmit> submit;
    std::vector<TaskListOut> lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};

    OutboxBed()
    {
        hub = std::make_unique<OpHub>(environment());
        drain = std::make_unique<OpHubDispatch>(*hub);
        workspace.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        workspace.now = [] { return at(2026, 3, 10, 12); };
        workspace.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> { co_return std::vector<TaskListOut>(lists); };
        workspace.fetchRows = [](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> { co_return std::vector<TaskOut>{}; };
        static_cast<TaskWritePort &>(workspace) = TasksWorkspace::liveWrites(nullptr, *hub);
        reads = std::make_unique<TaskReadModel>(workspace, readContext());
        quickAdd = std::make_unique<TaskQuickAddModel>(TaskQuickAddModel::Context{
            [this] {
                std::vector<QuickAddParser::ListRef> refs;
                for (const TaskListOut &l : reads->lists())
                    refs.push_back({l.id, l.name, false});
                return refs;
            },
            [] { return at(2026, 3, 10, 12); }, berlin().timeZoneID()});
        submit = std::make_unique<TaskQuickAddSubmit>(workspace, *reads, *quickAdd, berlin());
        runTask(reads->readLists(true));
    }

    OpHub::Environment environment()
    {
        OpHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.transport = [this]() -> const SyncTransport * { return &service; };
        env.sessionScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        env.notify = [this](const QString &title, const QString &) { notices << title; };
        env.outboxRetryMs = 50;
        return env;
    }
    static TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::list, 1, {}}); };
        c.demand = [] { return TaskWorkspaceReadDemand{true, true, false}; };
        c.dragging = [] { return false; };
        c.editingRow = [] { return false; };
        return c;
    }

    // Types the line and presses Return; the send is left running, as the page leaves it.
    QCoro::Task<std::optional<TaskOut>> type(const QString &line)
    {
        quickAdd->setNewTaskTitle(line);
        return submit->send({1, std::nullopt, false, false});
    }
    QStringList rowTitles() const
    {
        QStringList out;
        for (const TaskOut &t : reads->rows())
            out << t.title;
        return out;
    }
    // The titles of the creations the outbox file holds, read by a fresh hub as after a restart
    // (the program's quit first lets the outbox's write land, as here).
    QStringList storedCreations() const
    {
        hub->finishOutboxWrites();
        OpHub::Environment env;
        env.directory = folder.path();
        OpHub again(std::move(env));
        QStringList out;
        for (const std::vector<SyncOp> *ops : {&again.deferred(), &again.queue()})
            for (const SyncOp &op : *ops)
                if (const auto *create = op.as<SyncOp::TaskCreate>())
                    out << QString::fromStdString(decodeFields(create->fields).value("title", std::string()));
        return out;
    }
    QStringList answeredCreations() const { return service.calls.filter(QStringLiteral("createTask:")); }
};

} // namespace

// Return draws the row from the local change: it is in the page's rows, and in the outbox on
// disk, before the service has answered; the answer then settles it without a second row.
TEST(TaskQuickAddSubmit, TheRowComesFromTheLocalChangeBeforeAnyAnswer)
{
    OutboxBed bed;
    bed.service.holdMs = 150;
    QCoro::Task<std::optional<TaskOut>> sending = bed.type(QStringLiteral("Call Ann"));
    EXPECT_EQ(bed.rowTitles(), QStringList{QStringLiteral("Call Ann")}) << "drawn before any answer";
    EXPECT_TRUE(bed.quickAdd->newTaskTitle().isEmpty()) << "the field is free for the next task";
    EXPECT_EQ(bed.storedCreations(), QStringList{QStringLiteral("Call Ann")}) << "kept if the program quits now";
    const std::optional<TaskOut> made = runTask(std::move(sending));
    ASSERT_TRUE(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.hub->queue().empty() && bed.hub->deferred().empty(); }, 5000));
    EXPECT_EQ(bed.answeredCreations().size(), 1);
    EXPECT_TRUE(bed.answeredCreations().value(0).startsWith(QStringLiteral("createTask:") + made->id + QStringLiteral(" title=Call Ann")))
        << bed.answeredCreations().join(", ").toStdString();
    EXPECT_EQ(bed.rowTitles(), QStringList{QStringLiteral("Call Ann")});
    EXPECT_TRUE(bed.storedCreations().isEmpty());
    EXPECT_TRUE(bed.notices.isEmpty());
}

// The outbox cannot be written when Return is pressed: the row stays and the text is not given
// back, the error line says the change is not saved, and the next try writes it (the line clears).
TEST(TaskQuickAddSubmit, AFailedOutboxWriteKeepsTheRowAndIsWrittenOnTheNextTry)
{
    OutboxBed bed;
    bed.service.script = [](const QString &) { throw ServerError::connectivity({}, QStringLiteral("offline")); };
    const QString cacheFolder = bed.folder.file(QStringLiteral("read-cache"));
    std::atomic<int> outboxRenames = 0;
    AtomicFileFaults::set([&](const char *step, const QString &tempPath) {
        return std::string_view(step) == "rename" && !tempPath.startsWith(cacheFolder) && ++outboxRenames == 1;
    });
    const auto clear = qScopeGuard([] { AtomicFileFaults::clear(); });
    const std::optional<TaskOut> made = runTask(bed.type(QStringLiteral("Call Ann")));
    ASSERT_TRUE(made);
    EXPECT_EQ(bed.rowTitles(), QStringList{QStringLiteral("Call Ann")});
    EXPECT_TRUE(bed.quickAdd->newTaskTitle().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.reads->loadError().has_value(); }, 5000)) << "the failed write is said";
    EXPECT_TRUE(bed.hub->pendingTaskIDs().contains(made->id));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.hub->outboxUnwritten(); }, 5000));
    EXPECT_GE(outboxRenames, 2);
    EXPECT_FALSE(bed.reads->loadError().has_value()) << "written on the next try, the line clears";
    EXPECT_EQ(bed.rowTitles(), QStringList{QStringLiteral("Call Ann")});
    EXPECT_EQ(bed.storedCreations(), QStringList{QStringLiteral("Call Ann")});
}

// Offline, several tasks typed in a row: each row shows at once and each waits in the outbox in
// the order typed; when the service is back each reaches it once. A create the service refuses
// for good is said once and kept in the outbox, its row with it.
TEST(TaskQuickAddSubmit, TasksTypedOfflineWaitInOrderAndARefusalIsSaid)
{
    OutboxBed bed;
    bed.service.script = [](const QString &) { throw ServerError::connectivity({}, QStringLiteral("offline")); };
    const QStringList typed = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    for (const QString &line : typed)
        runTask(bed.type(line));
    QStringList shown = bed.rowTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Two")}));
    EXPECT_EQ(bed.storedCreations(), typed);

    bed.service.calls.clear();
    bed.service.script = {};
    bed.hub->startDrain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.hub->queue().empty() && bed.hub->deferred().empty(); }, 5000));
    ASSERT_EQ(bed.answeredCreations().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bed.answeredCreations()[i].contains(QStringLiteral(" title=") + typed[i])) << bed.answeredCreations()[i].toStdString();
    EXPECT_EQ(bed.rowTitles().size(), 3);
    EXPECT_FALSE(bed.notices.contains(QStringLiteral("A change couldn't sync")));
    bed.notices.clear();

    bed.service.script = [](const QString &) { throw ServerError::http(422, QStringLiteral("bad")); };
    runTask(bed.type(QStringLiteral("Refused")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.notices.isEmpty() && !bed.hub->isDraining(); }, 5000));
    EXPECT_EQ(bed.notices, QStringList{QStringLiteral("A change couldn't sync")});
    EXPECT_EQ(bed.storedCreations(), QStringList{QStringLiteral("Refused")});
    EXPECT_TRUE(bed.rowTitles().contains(QStringLiteral("Refused")));
}
