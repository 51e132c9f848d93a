// The Calendar page's task panel model over parts wired the way its owner wires them, against a
// workspace of plain values: what it reads and when, the follow-up store's scope, the open task,
// the account and the Calendar page's quick add. No task list's rows, filters or sort take part.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Calendar/CalendarFollowUpContext.h"
#include "Ostrel/Calendar/TaskCalendarPanelModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "TaskFixtures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace ostrel;
using namespace ostrel::test;

namespace {

const QString kSeries = QStringLiteral("5A1B7E4C-1111-4222-8333-944445555666");

struct CalendarPanelBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    ReadCache cache{dir.filePath(QStringLiteral("cache"))};
    std::optional<QString> account = QStringLiteral("http://127.0.0.1|user-1");
    std::vector<TaskListOut> lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    int listReads = 0;
    int rowReads = 0;
    QStringList seriesReads;
    std::vector<TaskWritePort::NewTask> created;
    bool workspaceShowsTasks = false;
    QStringList shownTags;

    TaskWorkspacePort workspace = makeWorkspace();
    std::unique_ptr<CalendarPageState> state = makeState();
    // The parts, their contexts asking the panel as TaskCalendarPageModel's do.
    TaskCalendarPanelModel *panelRef = nullptr;
    TaskReadModel reads{workspace, readContext()};
    TaskCommandModel commands{workspace, reads, commandContext(), berlin()};
    TaskReadRefresh refresh{reads, refreshContext()};
    TaskCalendarCreate create{workspace, reads, [] { return std::optional<std::int64_t>(1); }};
    TaskQuickAddModel quickAdd{TaskQuickAddModel::Context{{}, [] { return at(2026, 3, 10, 12); }, berlin().timeZoneID()}};
    TaskQuickAddSubmit submit{workspace, reads, quickAdd, berlin()};
    TaskCalendarPanelModel panel{TaskCalendarPanelModel::Parts{reads, commands, quickAdd, submit, refresh, create}, state.get(),
                                 [this] { return workspaceShowsTasks; }, [this](const QString &tag) { shownTags << tag; }};

    CalendarPanelBed() { panelRef = &panel; }

    TaskWorkspacePort makeWorkspace()
    {
        TaskWorkspacePort p;
        p.owner = [this] { return account; };
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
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
            created.push_back(t);
            TaskOut out = task(QStringLiteral("new-%1").arg(created.size()), t.title);
            out.listID = t.listID;
            return out;
        };
        p.createTask = [queue = p.queueTask](TaskWritePort::NewTask t) -> QCoro::Task<TaskOut> { co_return queue(t); };
        MeetingSeriesStore::Environment series;
        series.server = [] { return QStringLiteral("http://127.0.0.1"); };
        series.cache = &cache;
        series.fetch = [this](QString id, std::optional<QString>) -> QCoro::Task<QByteArray> {
            seriesReads << id;
            co_return QByteArray("[]");
        };
        p.followUpSeries = series;
        return p;
    }

    std::unique_ptr<CalendarPageState> makeState()
    {
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [this] { return account; };
        environment.now = [] { return at(2026, 3, 10, 12); };
        environment.calendar = [] { return berlin(); };
        environment.cache = &cache;
        return std::make_unique<CalendarPageState>(std::move(environment));
    }

    static std::optional<TaskViewSelection> calendarSelection() { return TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}; }

    TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return calendarSelection(); };
        c.demand = [this] { return panelRef ? panelRef->readDemand() : TaskWorkspaceReadDemand{}; };
        c.dragging = [] { return false; };
        c.editingRow = [] { return false; };
        c.openTaskID = [this] { return panelRef ? panelRef->selectedTaskID() : std::nullopt; };
        return c;
    }

    TaskCommandModel::Context commandContext()
    {
        TaskCommandModel::Context c;
        c.selection = [] { return calendarSelection(); };
        c.openTaskID = [this] { return panelRef ? panelRef->selectedTaskID() : std::nullopt; };
        c.closeTask = [this] { panelRef->closeTask(); };
        c.clearPicks = [] {};
        c.searching = [] { return false; };
        c.filtered = [] { return false; };
        c.sortedByPriority = [] { return false; };
        c.overdueTasks = [] { return std::vector<TaskOut>{}; };
        return c;
    }

    TaskReadRefresh::Context refreshContext()
    {
        TaskReadRefresh::Context c;
        c.selection = [] { return calendarSelection(); };
        c.select = [](const TaskViewSelection &) {};
        c.demand = [this] { return panelRef ? panelRef->readDemand() : TaskWorkspaceReadDemand{}; };
        c.appActive = [this] { return panelRef && panelRef->appActive(); };
        return c;
    }

    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

} // namespace

// What the page reads: the drawer needs rows and lists, the board alone rows only where the
// workspace shows planned tasks or deadlines, tags never, and nothing while the application is
// inactive or help covers the drawer.
TEST(TaskCalendarPanelModel, ReadDemand)
{
    CalendarPanelBed bed;
    const struct {
        const char *name;
        bool drawer, help, active, shows;
        TaskWorkspaceReadDemand expected;
    } cases[] = {
        {"nothing shows tasks", false, false, true, false, {false, false, false}},
        {"the board shows tasks", false, false, true, true, {true, false, false}},
        {"the drawer", true, false, true, false, {true, true, false}},
        {"help over the drawer", true, true, true, false, {false, false, false}},
        {"inactive", true, false, false, true, {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bed.state->setPanelPreferred(c.drawer);
        bed.state->setHelpPresented(c.help);
        bed.panel.setAppActive(c.active);
        bed.workspaceShowsTasks = c.shows;
        EXPECT_EQ(bed.panel.readDemand(), c.expected);
        EXPECT_EQ(bed.panel.appActive(), c.active);
    }
}

// Shown, the page reads what its demand asks and refreshes every 30 seconds; the drawer opening
// starts the reads it needs, the application going inactive stops the refresh and coming back
// starts it again where there is a demand; hidden, the refresh stops.
TEST(TaskCalendarPanelModel, ReadsWhileShownAndNeeded)
{
    struct Case {
        const char *name;
        bool shows;                    // the workspace shows planned tasks or deadlines
        bool openDrawer;               // after showing
        bool readsWhenShown;
        bool refreshingAtEnd;
    };
    const std::vector<Case> cases = {
        {"no demand", false, false, false, false},
        {"the board's demand", true, false, true, true},
        {"the drawer opened later", false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarPanelBed bed;
        bed.workspaceShowsTasks = c.shows;
        bed.panel.setShown(true);
        bed.settle();
        EXPECT_TRUE(bed.panel.shown());
        EXPECT_EQ(bed.rowReads > 0, c.readsWhenShown);
        EXPECT_EQ(bed.refresh.refreshing(), c.readsWhenShown);
        const int before = bed.rowReads;
        if (c.openDrawer) {
            bed.state->setPanelPreferred(true);
            bed.settle();
            EXPECT_GT(bed.rowReads, before) << "the drawer's reads start";
            EXPECT_GT(bed.listReads, 0);
        }
        EXPECT_EQ(bed.refresh.refreshing(), c.refreshingAtEnd);

        bed.panel.setAppActive(false);
        EXPECT_FALSE(bed.refresh.refreshing()) << "inactive: the refresh stops";
        bed.panel.setAppActive(true);
        EXPECT_EQ(bed.refresh.refreshing(), c.refreshingAtEnd) << "active again: the refresh starts where needed";

        bed.panel.setShown(false);
        EXPECT_FALSE(bed.refresh.refreshing());
    }
}

// The follow-up store follows the panel's scope while the page is shown: a series opened while
// hidden is read when the page shows, one opened while shown at once, and another scope resets
// the store.
TEST(TaskCalendarPanelModel, TheFollowUpStoreFollowsThePanelsScopeWhileShown)
{
    CalendarPanelBed bed;
    ASSERT_TRUE(bed.reads.followUpStore());
    calendar::CalendarFollowUpContext context;
    context.seriesID = kSeries;
    context.title = QStringLiteral("Weekly sync");
    context.scope = *bed.account;
    ASSERT_TRUE(bed.state->openFollowUp(context));
    bed.settle();
    EXPECT_TRUE(bed.seriesReads.isEmpty()) << "hidden: not read";

    bed.panel.setShown(true);
    bed.settle();
    EXPECT_EQ(bed.seriesReads, QStringList{kSeries});
    EXPECT_TRUE(bed.reads.followUpStore()->series());

    bed.state->setTaskScope({calendar::CalendarTaskScope::Today{}});
    bed.settle();
    EXPECT_FALSE(bed.reads.followUpStore()->series()) << "another scope resets the store";
    EXPECT_EQ(bed.seriesReads.size(), 1);
}

// The open task is the panel's own and announced once per real change; a command that takes it
// away closes it; a tag chosen in the detail goes to the owner; the account's change forgets the
// last account's notice.
TEST(TaskCalendarPanelModel, TheOpenTaskTagsAndTheAccount)
{
    CalendarPanelBed bed;
    QSignalSpy changes(&bed.panel, &TaskPanelModel::changed);
    bed.panel.setSelectedTaskID(QStringLiteral("a"));
    bed.panel.setSelectedTaskID(QStringLiteral("a"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(bed.panel.selectedTaskID(), QStringLiteral("a"));
    bed.panel.closeTask();
    EXPECT_FALSE(bed.panel.selectedTaskID());

    bed.panel.showTag(QStringLiteral("ops"));
    EXPECT_EQ(bed.shownTags, QStringList{QStringLiteral("ops")});

    TaskCommandModel::TaskToast toast;
    toast.text = QStringLiteral("Task scheduled");
    bed.commands.showToast(toast);
    ASSERT_TRUE(bed.commands.toast());
    changes.clear();
    bed.panel.accountChanged();
    EXPECT_FALSE(bed.commands.toast());
    EXPECT_GE(changes.count(), 1);
}

// Quick add the Calendar page's way: the task is made, the capture row gives up its time, the
// drawer's task stays open, and the creation is announced once; a task typed into an empty slot
// goes through the same panel.
TEST(TaskCalendarPanelModel, QuickAddAndASlotsTask)
{
    CalendarPanelBed bed;
    bed.state->setPanelPreferred(true);
    runTask(bed.reads.readLists(true));
    ASSERT_FALSE(bed.reads.lists().empty());
    bed.panel.setSelectedTaskID(QStringLiteral("open"));
    const Date slot = at(2026, 3, 11, 10);
    bed.state->setCaptureDate(slot);
    QSignalSpy created(&bed.panel, &TaskCalendarPanelModel::quickAddCreated);
    // No time block here: the planning is read again all the same.
    QSignalSpy planningReads(&bed.commands, &TaskCommandModel::planningStale);
    bed.reads.setLoadError(QStringLiteral("An earlier failure"));
    bed.quickAdd.setNewTaskTitle(QStringLiteral("Plan sprint"));
    runTask(bed.panel.submitQuickAdd());
    ASSERT_EQ(bed.created.size(), 1u);
    EXPECT_EQ(bed.created[0].listID, 1);
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.at(0).at(0).toString(), QStringLiteral("new-1"));
    EXPECT_EQ(planningReads.count(), 1);
    EXPECT_FALSE(bed.state->captureDate());
    EXPECT_EQ(bed.panel.selectedTaskID(), QStringLiteral("open")) << "the drawer's task stays";
    // No list is on screen to find it in: the notice names where it went, with no action.
    ASSERT_TRUE(bed.commands.toast());
    EXPECT_EQ(bed.commands.toast()->text, QStringLiteral("Added to Inbox"));
    EXPECT_EQ(bed.commands.toast()->taskID, QStringLiteral("new-1"));
    EXPECT_EQ(bed.commands.toast()->symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(bed.commands.toast()->target);
    EXPECT_FALSE(bed.commands.toast()->actionLabel);
    EXPECT_FALSE(bed.reads.loadError());

    runTask(bed.panel.createTaskAtCalendarTime(QStringLiteral("Review"), slot, [](bool) {}));
    ASSERT_EQ(bed.created.size(), 2u);
    EXPECT_EQ(bed.created[1].dueAt, slot);
    EXPECT_FALSE(bed.panel.failedCalendarCreate());
}
