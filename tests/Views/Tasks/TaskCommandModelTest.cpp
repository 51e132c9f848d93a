// The task commands alone, over a fake write port, reads held in memory and a page of plain
// values: what a command asks of the page around it (closing the open task, letting go of picked
// rows), and what it reports back (changes that only touched a row's content).

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "OstrelKit/Base/Coro.h"
#include "TaskFixtures.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settleCommands()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// What reached the write port, in order: "patch id {json}", "reorder a,b", "delete id".
struct CommandSeamWrites {
    QStringList sent;
    // The deletion window never ends here: a deletion stays pending until the writes go.
    std::shared_ptr<QTimer> never = std::make_shared<QTimer>();
    CommandSeamWrites() { never->setSingleShot(true); }
    CommandSeamWrites(const CommandSeamWrites &) = delete;
    CommandSeamWrites &operator=(const CommandSeamWrites &) = delete;
    // A window left open ends here, so that no deletion waits on it past the test (the commands
    // are gone by then and take nothing of it).
    ~CommandSeamWrites()
    {
        never->start(0);
        settleCommands();
    }

    TaskWritePort port()
    {
        TaskWritePort p;
        p.patchTask = [this](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
            sent << QStringLiteral("patch %1 %2").arg(id, QString::fromStdString(fields.dump()));
            co_return std::nullopt;
        };
        p.reorderTasks = [this](QStringList ids, bool) -> QCoro::Task<> {
            sent << QStringLiteral("reorder ") + ids.join(u',');
            co_return;
        };
        p.deleteTask = [this](QString id) -> QCoro::Task<> {
            sent << QStringLiteral("delete ") + id;
            co_return;
        };
        p.sleep = [timer = never](double) -> QCoro::Task<> { co_await timer.get(); };
        return p;
    }
};

// The page: what is selected, open, picked, searched and filtered.
struct CommandSeamPage {
    std::optional<TaskViewSelection> selection = TaskViewSelection::list(1);
    std::optional<QString> open;
    int picksCleared = 0;
    bool searching = false;
    bool filtered = false;
    bool byPriority = false;

    TaskCommandModel::Context context()
    {
        TaskCommandModel::Context c;
        c.selection = [this] { return selection; };
        c.openTaskID = [this] { return open; };
        c.closeTask = [this] { open.reset(); };
        c.clearPicks = [this] { ++picksCleared; };
        c.searching = [this] { return searching; };
        c.filtered = [this] { return filtered; };
        c.sortedByPriority = [this] { return byPriority; };
        return c;
    }
};

TaskReadPort commandSeamReads()
{
    TaskReadPort p;
    p.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
    p.now = [] { return at(2026, 3, 10, 12); };
    return p;
}

struct CommandSeamBed {
    CommandSeamWrites writes;
    CommandSeamPage page;
    TaskReadModel reads{commandSeamReads(), readContext()};
    TaskCommandModel commands{writes.port(), reads, page.context(), berlin()};

    // A parent with a child, and another task, in list 1; list 2 to move to.
    CommandSeamBed()
    {
        reads.setLists({list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))});
        reads.setRows({task("parent"), task("child", {}, QStringLiteral("parent")), task("other")});
    }
    TaskOut row(const QString &id) const { return *commands.loadedTask(id); }
    TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [this] { return page.selection; };
        return c;
    }
};

} // namespace

// A command that takes the open task off the rows closes it; one that leaves it shown does not.
TEST(TaskCommandSeams, ACommandThatTakesTheOpenTaskAwayClosesIt)
{
    struct Case {
        const char *name;
        std::optional<TaskViewSelection> selection;
        std::function<void(CommandSeamBed &)> command;
        bool closed;
        int picksCleared;
    };
    const Date tomorrow = at(2026, 3, 11, 9);
    const Date tonight = at(2026, 3, 10, 23, 59);
    const std::vector<Case> cases = {
        {"deferred out of Today", TaskViewSelection::today(),
         [&](CommandSeamBed &bed) { bed.commands.deferTask(bed.row("child"), tomorrow, false); }, true, 0},
        {"deferred within today", TaskViewSelection::today(),
         [&](CommandSeamBed &bed) { bed.commands.deferTask(bed.row("child"), tonight, false); }, false, 0},
        {"deferred in a list", TaskViewSelection::list(1),
         [&](CommandSeamBed &bed) { bed.commands.deferTask(bed.row("child"), tomorrow, false); }, false, 0},
        {"its parent moved to another list", TaskViewSelection::list(1),
         [](CommandSeamBed &bed) { bed.commands.moveTaskToList(bed.row("parent"), 2, false); }, true, 0},
        {"another task moved", TaskViewSelection::list(1),
         [](CommandSeamBed &bed) { bed.commands.moveTaskToList(bed.row("other"), 2, false); }, false, 0},
        {"its parent deleted", TaskViewSelection::list(1),
         [](CommandSeamBed &bed) { bed.commands.deleteTasks({bed.row("parent")}); }, true, 1},
        {"another task deleted", TaskViewSelection::list(1),
         [](CommandSeamBed &bed) { bed.commands.deleteTasks({bed.row("other")}); }, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandSeamBed bed;
        bed.page.selection = c.selection;
        bed.page.open = QStringLiteral("child");
        c.command(bed);
        settleCommands();
        EXPECT_EQ(!bed.page.open.has_value(), c.closed);
        EXPECT_EQ(bed.page.picksCleared, c.picksCleared);
    }
}

// Only a change of what a row shows, made where no search or sort may move the row, is reported
// as a row patch; a schedule change or a search makes the whole list render again.
TEST(TaskCommandSeams, OnlyContentChangesAreReportedAsRowPatches)
{
    struct Case {
        const char *name;
        nlohmann::ordered_json fields;
        bool searching;
        bool byPriority;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"a title", {{"title", "Renamed"}}, false, false, true},
        {"a priority, sorted by hand", {{"priority", 2}}, false, false, true},
        {"a priority, sorted by priority", {{"priority", 2}}, false, true, false},
        {"a title while searching", {{"title", "Renamed"}}, true, false, false},
        {"a due date", {{"due_at", "2026-03-12T10:00:00Z"}}, false, false, false},
        {"a title and tags", {{"title", "Renamed"}, {"tags", {"x"}}}, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandSeamBed bed;
        bed.page.searching = c.searching;
        bed.page.byPriority = c.byPriority;
        QStringList reported;
        QObject::connect(&bed.commands, &TaskCommandModel::rowContentChanged, [&](const QString &id) { reported << id; });
        bed.commands.patchTaskFields(QStringLiteral("other"), c.fields);
        settleCommands();
        EXPECT_EQ(reported, c.reported ? QStringList({"other"}) : QStringList());
        ASSERT_EQ(bed.writes.sent.size(), 1);
        EXPECT_TRUE(bed.writes.sent[0].startsWith(QStringLiteral("patch other "))) << bed.writes.sent[0].toStdString();
    }
}

// Undoing a move to another list puts the task back and, when its list was on screen with no
// filter, that list's old order too; a filtered list has no order to put back.
TEST(TaskCommandSeams, UndoingAMoveRestoresTheOrderOfTheListItLeft)
{
    struct Case {
        const char *name;
        bool searching;
        bool filtered;
        bool reorders;
    };
    const std::vector<Case> cases = {
        {"the whole list", false, false, true},
        // A search narrows the rows shown, not the list's order.
        {"searching", true, false, true},
        {"filtered", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandSeamBed bed;
        bed.page.searching = c.searching;
        bed.page.filtered = c.filtered;
        bed.commands.moveTaskToList(bed.row("other"), 2, true);
        settleCommands();
        EXPECT_EQ(bed.commands.loadedTask(QStringLiteral("other")), std::nullopt) << "gone from the rows at once";
        ASSERT_TRUE(bed.commands.toast() && bed.commands.toast()->action);
        EXPECT_EQ(bed.commands.toast()->text.contains(QStringLiteral("Home")), true);
        bed.writes.sent.clear();
        bed.commands.triggerToastAction();
        settleCommands();
        ASSERT_FALSE(bed.writes.sent.isEmpty());
        EXPECT_TRUE(bed.writes.sent[0].startsWith(QStringLiteral("patch other {\"list_id\":1"))) << bed.writes.sent[0].toStdString();
        EXPECT_EQ(bed.writes.sent.contains(QStringLiteral("reorder parent,child,other")), c.reorders)
            << bed.writes.sent.join(u'|').toStdString();
    }
}

// The shown tasks are the rows' own list, not a second copy of every task; a list handed out
// stays as it was when the rows change, and tasks waiting to be deleted are left out of it.
TEST(TaskCommandSeams, TheShownTasksShareTheRowsAndKeepTheirSnapshot)
{
    const auto ids = [](const std::vector<TaskOut> &tasks) {
        QStringList out;
        for (const TaskOut &t : tasks)
            out << t.id + u'=' + t.title;
        return out.join(u',');
    };
    CommandSeamBed bed;
    const std::shared_ptr<const std::vector<TaskOut>> held = bed.commands.sharedVisibleTasks();
    EXPECT_EQ(held.get(), bed.reads.rows().shared().get()) << "a copy of the rows was made";
    EXPECT_EQ(bed.commands.sharedVisibleTasks().get(), held.get()) << "unchanged rows give the same list";

    bed.commands.renameTask(QStringLiteral("other"), QStringLiteral("Renamed"));
    EXPECT_EQ(ids(*held), QStringLiteral("parent=parent,child=child,other=other")) << "a handed-out list changed under its holder";
    EXPECT_EQ(ids(bed.commands.visibleTasks()), QStringLiteral("parent=parent,child=child,other=Renamed"));

    // The undo window stays open for the rest of the test.
    bed.writes.never->start(3600 * 1000);
    bed.commands.deleteTasks({bed.row("parent")});
    settleCommands();
    EXPECT_EQ(bed.reads.rows().size(), 3u) << "a deletion waiting for its undo keeps the rows";
    EXPECT_EQ(ids(bed.commands.visibleTasks()), QStringLiteral("other=Renamed"));
    EXPECT_EQ(ids(*held), QStringLiteral("parent=parent,child=child,other=other"));
}

// A new outbox generation ends every deletion still waiting for its undo: the rows come back, the
// deletion's toast goes, and a toast shown since (another notice) stays.
TEST(TaskCommandSeams, ANewOutboxGenerationEndsTheDeletionsUndo)
{
    for (const bool laterToast : {false, true}) {
        SCOPED_TRACE(laterToast ? "another toast shown since" : "the deletion's toast");
        std::int64_t generation = 1;
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> observers;
        TaskReadPort port = commandSeamReads();
        port.outboxGeneration = [&] { return generation; };
        port.observeOutboxGeneration = [&](QObject *receiver, std::function<void()> changed) {
            observers.emplace_back(receiver, std::move(changed));
        };
        CommandSeamWrites writes;
        CommandSeamPage page;
        TaskReadModel::Context context;
        context.selection = [&] { return page.selection; };
        TaskReadModel reads(port, context);
        TaskCommandModel commands(writes.port(), reads, page.context(), berlin());
        reads.setRows({task("a"), task("b")});
        writes.never->start(3600 * 1000);
        commands.deleteTasks({*commands.loadedTask(QStringLiteral("a"))});
        settleCommands();
        ASSERT_TRUE(commands.deletionPending());
        ASSERT_TRUE(commands.toast() && commands.toast()->action);
        if (laterToast) {
            TaskCommandModel::TaskToast other;
            other.text = QStringLiteral("Moved");
            commands.showToast(other);
        }

        ++generation;
        for (auto &[receiver, changed] : observers)
            if (receiver)
                changed();
        settleCommands();
        EXPECT_FALSE(commands.deletionPending());
        EXPECT_TRUE(commands.pendingDeletionIDs().isEmpty());
        EXPECT_EQ(commands.visibleTasks().size(), 2u) << "the deleted row is back";
        EXPECT_EQ(commands.toast().has_value(), laterToast);
        EXPECT_TRUE(writes.sent.isEmpty()) << "nothing deleted";
    }
}

// Today's read leaves completed tasks out: once it has answered, the notice's Undo and the window's
// Undo put the reopened row back at once, before the reopen reaches the service.
TEST(TaskCommandSeams, UndoingACompletionInTodayShowsTheRowAtOnce)
{
    for (const bool fromNotice : {true, false}) {
        SCOPED_TRACE(fromNotice ? "the notice's Undo" : "the window's Undo");
        std::map<QString, TaskOut> service;
        for (const TaskOut &t : {task("a"), task("b")})
            service[t.id] = t;
        bool holdPatches = false;
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);

        TaskReadPort readPort = commandSeamReads();
        readPort.fetchRows = [&service](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
            std::vector<TaskOut> open;
            for (const auto &[id, t] : service)
                if (!t.done)
                    open.push_back(t);
            co_return open;
        };
        TaskWritePort writePort;
        writePort.patchTask = [&service, &holdPatches, gate](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
            if (holdPatches) {
                gate->start(3600 * 1000);
                co_await gate.get();
            }
            TaskOut &stored = service.at(id);
            stored.done = fields.value("done", false);
            co_return TaskOut(stored);   // a copy: QCoro moves from an lvalue handed to co_return
        };
        CommandSeamPage page;
        page.selection = TaskViewSelection::today();
        TaskReadModel::Context readContext;
        readContext.selection = [&] { return page.selection; };
        TaskReadModel reads{readPort, readContext};
        TaskCommandModel commands{writePort, reads, page.context(), berlin()};
        std::optional<TaskCommandModel::UndoStep> step;
        QObject::connect(&commands, &TaskCommandModel::undoStepAdded, [&](const TaskCommandModel::UndoStep &s) { step = s; });
        reads.setRows({service.at("a"), service.at("b")});

        commands.completeTask(QStringLiteral("a"), true);
        settleCommands();
        ASSERT_FALSE(commands.loadedTask(QStringLiteral("a"))) << "Today's read took the completed row away";
        ASSERT_TRUE(commands.toast() && commands.toast()->action);
        ASSERT_TRUE(step);

        holdPatches = true;
        if (fromNotice)
            commands.triggerToastAction();
        else
            step->undo();
        const std::optional<TaskOut> back = commands.loadedTask(QStringLiteral("a"));
        ASSERT_TRUE(back) << "the reopened row is shown before the service answers";
        EXPECT_FALSE(back->done);
        ASSERT_EQ(reads.rows().size(), 2u);
        EXPECT_EQ(reads.rows().get().front().id, QStringLiteral("a")) << "in its place";

        gate->start(0);
        settleCommands();
        EXPECT_FALSE(service.at("a").done);
        EXPECT_EQ(reads.rows().size(), 2u);
    }
}

// A row Today shows from the day's plan rather than from the service's own answer: after an Undo,
// the reads that follow may still lack it (the plan is read again later). The reopened row stays
// until a read holds it again, and a later completion takes it away as usual.
TEST(TaskCommandSeams, AReopenedRowStaysInTodayThroughReadsThatLackIt)
{
    std::map<QString, TaskOut> service;
    for (const TaskOut &t : {task("planned"), task("due")})
        service[t.id] = t;
    bool planKnown = false;
    TaskReadPort readPort = commandSeamReads();
    readPort.fetchRows = [&service, &planKnown](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
        std::vector<TaskOut> today{service.at("due")};
        if (planKnown && !service.at("planned").done)
            today.push_back(service.at("planned"));
        co_return today;
    };
    TaskWritePort writePort;
    writePort.patchTask = [&service](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
        TaskOut &stored = service.at(id);
        stored.done = fields.value("done", false);
        co_return TaskOut(stored);   // a copy: QCoro moves from an lvalue handed to co_return
    };
    CommandSeamPage page;
    page.selection = TaskViewSelection::today();
    TaskReadModel::Context readContext;
    readContext.selection = [&] { return page.selection; };
    TaskReadModel reads{readPort, readContext};
    TaskCommandModel commands{writePort, reads, page.context(), berlin()};
    const auto shown = [&reads](const char *id) {
        return std::any_of(reads.rows().begin(), reads.rows().end(), [&](const TaskOut &t) { return t.id == QLatin1String(id); });
    };
    reads.setRows({service.at("planned"), service.at("due")});

    commands.completeTask(QStringLiteral("planned"), true);
    settleCommands();
    ASSERT_FALSE(shown("planned"));
    commands.triggerToastAction();
    settleCommands();
    ASSERT_FALSE(service.at("planned").done);
    EXPECT_TRUE(shown("planned")) << "the read after the Undo lacked it";
    reads.readRows(true);
    settleCommands();
    EXPECT_TRUE(shown("planned")) << "nor does a later read take it away";

    // Completed again: it goes, and a read that lacks it does not bring it back.
    commands.completeTask(QStringLiteral("planned"), true);
    settleCommands();
    EXPECT_FALSE(shown("planned"));
    planKnown = true;
    reads.readRows(true);
    settleCommands();
    EXPECT_FALSE(shown("planned"));
}

// The list of all tasks is read again after every change the outbox delivers; Today's cached
// copy, stored before the Undo, still lacks the reopened row. Reading it keeps the row.
TEST(TaskCommandSeams, AReadOfAllTasksAfterAnUndoKeepsTheReopenedRowInToday)
{
    std::map<QString, TaskOut> service;
    for (const TaskOut &t : {task("a"), task("b")})
        service[t.id] = t;
    std::map<QString, std::vector<TaskOut>> cache;
    const auto open = [&service] {
        std::vector<TaskOut> out;
        for (const auto &[id, t] : service)
            if (!t.done)
                out.push_back(t);
        return out;
    };
    TaskReadPort readPort = commandSeamReads();
    readPort.fetchRows = [&open](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> { co_return open(); };
    readPort.cachedRows = [&cache](const QString &key) -> std::optional<std::vector<TaskOut>> {
        const auto it = cache.find(key);
        return it == cache.end() ? std::nullopt : std::optional(it->second);
    };
    TaskWritePort writePort;
    writePort.patchTask = [&service](QString id, nlohmann::ordered_json fields) -> QCoro::Task<std::optional<TaskOut>> {
        TaskOut &stored = service.at(id);
        stored.done = fields.value("done", false);
        co_return TaskOut(stored);   // a copy: QCoro moves from an lvalue handed to co_return
    };
    CommandSeamPage page;
    page.selection = TaskViewSelection::today();
    TaskReadModel::Context readContext;
    readContext.selection = [&] { return page.selection; };
    TaskReadModel reads{readPort, readContext};
    TaskCommandModel commands{writePort, reads, page.context(), berlin()};
    const auto shown = [&reads](const QString &id) -> std::optional<TaskOut> {
        for (const TaskOut &t : reads.rows())
            if (t.id == id)
                return t;
        return std::nullopt;
    };
    const auto readAll = [&reads] {
        [](TaskReadModel &r) -> QCoro::Task<> { co_await r.readAllTasks(); }(reads);
        settleCommands();
    };

    cache[QStringLiteral("today")] = open();
    reads.readRows(true);
    settleCommands();
    readAll();   // the sign-in's first
    ASSERT_EQ(reads.rows().size(), 2u);

    commands.completeTask(QStringLiteral("a"), true);
    settleCommands();
    ASSERT_FALSE(shown(QStringLiteral("a")));
    cache[QStringLiteral("today")] = open();
    commands.triggerToastAction();
    settleCommands();
    ASSERT_FALSE(service.at("a").done);
    ASSERT_TRUE(shown(QStringLiteral("a")));

    readAll();
    const std::optional<TaskOut> back = shown(QStringLiteral("a"));
    ASSERT_TRUE(back) << "the reopened row stays in Today";
    EXPECT_FALSE(back->done);
    EXPECT_EQ(reads.rows().size(), 2u);
}
