// The Calendar page's tasks as its owner makes them: the parts' contexts point at the calendar
// panel (its read demand, the application's activity and the open task), quick add names the
// read lists, a slot's task lands in the quick-add target, a tag opened from the detail becomes
// what is read, and the parts' changes reach the page once each. The toast host turns the
// placement's notices into the commands' toasts, with Undo where they offer it.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Calendar/TaskCalendarPageModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskToastHost.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Strings/Strings.h"
#include "TaskFixtures.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QUndoStack>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include "tests/support/TaskNotice.h"

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct OwnerBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    ReadCache cache{dir.filePath(QStringLiteral("cache"))};
    FakeService service;
    bool workspaceShowsTasks = false;
    std::unique_ptr<CalendarPageState> state;
    std::unique_ptr<TaskCalendarPageModel> page;

    OwnerBed()
    {
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
        service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        environment.now = [] { return at(2026, 3, 10, 12); };
        environment.calendar = [] { return berlin(); };
        environment.cache = &cache;
        state = std::make_unique<CalendarPageState>(std::move(environment));
        page = std::make_unique<TaskCalendarPageModel>(service.workspace(), state.get(), [this] { return workspaceShowsTasks; }, berlin());
    }

    static void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

} // namespace

// The reads and commands look at the calendar; what they need, and the open task they keep, are
// the panel's; the read refresh runs only while the panel is active.
TEST(TaskCalendarPageModel, ThePartsAskTheCalendarPanel)
{
    OwnerBed bed;
    ASSERT_TRUE(bed.page->selection());
    EXPECT_EQ(bed.page->selection()->kind, TaskViewSelection::Kind::calendar);
    EXPECT_EQ(bed.page->readDemand(), bed.page->panel().readDemand());
    EXPECT_EQ(bed.page->readDemand(), (TaskWorkspaceReadDemand{false, false, false}));
    bed.state->setPanelPreferred(true);
    EXPECT_EQ(bed.page->readDemand(), (TaskWorkspaceReadDemand{true, true, false}));

    bed.page->setShown(true);
    bed.settle();
    EXPECT_FALSE(bed.page->tasks().empty()) << "the drawer's rows are read while shown";
    bed.page->setAppActive(false);
    EXPECT_FALSE(bed.page->panel().appActive());
    EXPECT_EQ(bed.page->readDemand(), (TaskWorkspaceReadDemand{}));
    bed.page->setAppActive(true);

    bed.page->setSelectedTaskID(QStringLiteral("a"));
    EXPECT_EQ(bed.page->panel().selectedTaskID(), QStringLiteral("a"));
    EXPECT_EQ(bed.page->selectedTaskID(), QStringLiteral("a"));
}

// Quick add parses the lists the reads hold; a task typed into an empty slot goes to the quick-add
// target (the inbox, with no list in view); every part's change reaches the page.
TEST(TaskCalendarPageModel, QuickAddListsAndASlotsTask)
{
    OwnerBed bed;
    // The drawer lists tasks: its lists are needed.
    bed.state->setPanelPreferred(true);
    QSignalSpy changes(bed.page.get(), &TaskCalendarPageModel::changed);
    runTask(bed.page->reads().readLists(true));
    ASSERT_EQ(bed.page->lists().size(), 2u);
    EXPECT_GE(changes.count(), 1);
    const std::vector<QuickAddParser::ListRef> refs = bed.page->reads().quickAddLists();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].name, QStringLiteral("Work"));

    changes.clear();
    bed.page->setNewTaskTitle(QStringLiteral("Call Ann"));
    EXPECT_EQ(bed.page->newTaskTitle(), QStringLiteral("Call Ann"));
    EXPECT_EQ(changes.count(), 1) << "quick add's change, once";

    const Date slot = at(2026, 3, 11, 10);
    runTask(bed.page->panel().createTaskAtCalendarTime(QStringLiteral("Review"), slot, [](bool) {}));
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(bed.service.created[0].listID, 1);
    EXPECT_EQ(bed.service.created[0].dueAt, slot);
    EXPECT_FALSE(bed.page->failedCalendarCreate());
}

// A slot's task goes to the list the task panel is scoped to; a scope on the meetings' own list,
// or on no list at all, leaves it to the inbox.
TEST(TaskCalendarPageModel, ASlotsTaskGoesToThePanelsList)
{
    OwnerBed bed;
    bed.service.lists.push_back(list(3, QStringLiteral("From Meetings"), QStringLiteral("from_meetings")));
    bed.state->setPanelPreferred(true);
    runTask(bed.page->reads().readLists(true));
    ASSERT_EQ(bed.page->lists().size(), 3u);
    const Date slot = at(2026, 3, 11, 10);
    using Scope = calendar::CalendarTaskScope;
    const struct {
        Scope scope;
        std::int64_t listID;
    } cases[] = {
        {Scope{Scope::List{2}}, 2},
        {Scope{Scope::List{3}}, 1},
        {Scope{Scope::List{99}}, 1},
        {Scope{Scope::Today{}}, 1},
    };
    for (const auto &c : cases) {
        bed.service.created.clear();
        bed.state->setTaskScope(c.scope);
        runTask(bed.page->panel().createTaskAtCalendarTime(QStringLiteral("Review"), slot, [](bool) {}));
        ASSERT_EQ(bed.service.created.size(), 1u);
        EXPECT_EQ(bed.service.created[0].listID, c.listID) << "scoped to list " << c.scope.value.index();
    }
}

// A tag chosen in the drawer's detail goes to the window, which opens the Tasks section on it;
// the page keeps looking at the calendar.
TEST(TaskCalendarPageModel, ATagFromTheDetailGoesToTheWindow)
{
    OwnerBed bed;
    bed.state->setPanelPreferred(true);
    bed.page->setShown(true);
    bed.settle();
    const std::optional<TaskViewSelection> before = bed.page->selection();
    bed.page->panel().showTag(QStringLiteral("ops"));
    EXPECT_EQ(bed.page->selection(), before) << "without a window nothing opens";
    QStringList opened;
    bed.page->setOpenTaskTag([&](const QString &tag) { opened << tag; });
    bed.page->panel().showTag(QStringLiteral("ops"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("ops")});
    EXPECT_EQ(bed.page->selection(), before);
}

// A placement's notice is the commands' toast with Undo where it offers one; the toast host shows
// it on its page with its action, and the commands' undo steps land on the host's stack.
TEST(TaskToastHost, APlacementNoticeIsTheCommandsToastOnThePage)
{
    OwnerBed bed;
    QWidget page;
    page.resize(800, 600);
    TaskToastHost host(&page, bed.page->commands());
    bool undone = false;
    TaskCalendarPlanning::Notice notice;
    notice.text = Strings::App::taskScheduled();
    notice.symbol = QStringLiteral("calendar");
    notice.taskID = QStringLiteral("a");
    notice.undo = [&] { undone = true; };
    TaskToastHost::showPlanningNotice(bed.page->commands(), notice);
    const std::optional<TaskCommandModel::TaskToast> &toast = bed.page->toast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text, Strings::App::taskScheduled());
    EXPECT_EQ(toast->taskID, QStringLiteral("a"));
    EXPECT_EQ(toast->actionLabel, std::optional(Strings::Common::undo()));

    page.show();
    host.render(toast->text, toast->symbol, toast->actionLabel);
    QPointer<NotificationCard> card = settledTaskNotice(&page);
    ASSERT_TRUE(card);
    EXPECT_EQ(card, host.card());
    EXPECT_EQ(taskNoticeText(&page), Strings::App::taskScheduled());
    EXPECT_EQ(card->geometry().right(), page.width() - 21) << "20 points from the trailing edge";
    QAbstractButton *action = taskNoticeButton(&page);
    ASSERT_TRUE(action && action->isVisible());
    action->click();
    EXPECT_TRUE(undone);

    TaskToastHost::showPlanningNotice(bed.page->commands(), TaskCalendarPlanning::Notice{QStringLiteral("Moved"), {}, std::nullopt, {}});
    ASSERT_TRUE(bed.page->toast());
    EXPECT_FALSE(bed.page->toast()->actionLabel) << "no Undo without one";
    host.render(std::nullopt, QString(), std::nullopt);
    EXPECT_FALSE(host.card());
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 2000));
    EXPECT_EQ(host.undoStack()->count(), 0);
}

// A notice stays five seconds of the continuous clock, which counts through a suspend; a newer
// notice keeps its own five seconds and the older one's end takes nothing away.
TEST(TaskToast, ItsFiveSecondsCountThroughASuspendAndANewerNoticeKeepsItsOwn)
{
    OwnerBed bed;
    TaskCommandModel &commands = bed.page->commands();
    const auto show = [&](const QString &text) {
        TaskCommandModel::TaskToast toast;
        toast.text = text;
        toast.symbol = QStringLiteral("checkmark.circle.fill");
        commands.showToast(std::move(toast));
    };
    const auto shownText = [&] { return commands.toast() ? commands.toast()->text : QString(); };
    const auto turn = [] {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    show(QStringLiteral("First"));
    ContinuousTimer::advanceForTesting(std::chrono::seconds(3));
    turn();
    EXPECT_EQ(shownText(), QStringLiteral("First"));
    show(QStringLiteral("Second"));
    ContinuousTimer::advanceForTesting(std::chrono::seconds(2));
    turn();
    EXPECT_EQ(shownText(), QStringLiteral("Second")) << "the first notice's end leaves the second";
    ContinuousTimer::advanceForTesting(std::chrono::milliseconds(2900));
    turn();
    EXPECT_EQ(shownText(), QStringLiteral("Second"));
    ContinuousTimer::advanceForTesting(std::chrono::milliseconds(200));
    turn();
    EXPECT_FALSE(commands.toast()) << "five seconds after it was shown, counted through the suspend";
}

// A card answers for its own notice only. Pressed again after its Undo ran, while a newer notice
// waits to be drawn, on its way out, or after the commands went, it runs nothing; where its Undo
// can no longer run it says so, and a newer notice keeps its place.
TEST(TaskToastHost, ACardPressedAfterItsNoticeWentRunsNothing)
{
    OwnerBed bed;
    QWidget page;
    page.resize(800, 600);
    auto host = std::make_unique<TaskToastHost>(&page, bed.page->commands());
    TaskCommandModel &commands = bed.page->commands();
    const auto notice = [&](const QString &text, int &runs) {
        TaskCommandModel::TaskToast toast;
        toast.text = text;
        toast.actionLabel = Strings::Common::undo();
        toast.action = [&runs] { ++runs; };
        commands.showToast(std::move(toast));
    };
    const auto draw = [&] {
        const std::optional<TaskCommandModel::TaskToast> &toast = commands.toast();
        host->render(toast ? std::optional(toast->text) : std::nullopt, toast ? toast->symbol : QString(),
                     toast ? TaskCommandModel::toastButtonLabel(*toast) : std::nullopt);
    };
    const auto shownText = [&] { return commands.toast() ? commands.toast()->text : QString(); };
    page.show();

    int planned = 0;
    notice(QStringLiteral("Planned for tomorrow"), planned);
    draw();
    ASSERT_TRUE(settledTaskNotice(&page));
    QPointer<QAbstractButton> undo = taskNoticeButton(&page);
    ASSERT_TRUE(undo);
    // The page draws on its next turn: the pressed card is still there.
    undo->click();
    undo->click();
    undo->click();
    EXPECT_EQ(planned, 1) << "an Undo runs once";
    EXPECT_EQ(shownText(), Strings::App::thisChangeCanNoLonger());

    // A newer notice the page has not drawn yet: the old card does not run its Undo.
    int first = 0;
    int second = 0;
    notice(QStringLiteral("First"), first);
    draw();
    ASSERT_TRUE(settledTaskNotice(&page));
    undo = taskNoticeButton(&page);
    ASSERT_TRUE(undo);
    notice(QStringLiteral("Second"), second);
    undo->click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0) << "the newer notice's Undo is not the old card's";
    EXPECT_EQ(shownText(), QStringLiteral("Second"));
    draw();
    QPointer<NotificationCard> card = settledTaskNotice(&page);
    ASSERT_TRUE(card);
    undo = taskNoticeButton(&page);
    ASSERT_TRUE(undo);
    undo->click();
    EXPECT_EQ(second, 1) << "a live Undo runs";

    // On its way out after its notice expired.
    int expired = 0;
    notice(QStringLiteral("Expired"), expired);
    draw();
    ASSERT_TRUE(card = settledTaskNotice(&page));
    undo = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    commands.dismissToast();
    draw();
    ASSERT_TRUE(card && card->isVisible()) << "leaving";
    undo->click();
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(shownText(), Strings::App::thisChangeCanNoLonger());

    // The commands go before the page and its card.
    int orphan = 0;
    notice(QStringLiteral("Orphan"), orphan);
    draw();
    ASSERT_TRUE(card = settledTaskNotice(&page));
    undo = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    bed.page.reset();
    undo->click();
    EXPECT_EQ(orphan, 0);
    host.reset();
}
