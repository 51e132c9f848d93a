// The week calendar beside the list and the tasks calendar page: the board, the drawer, the
// placement bar, the panel header, reviews and event details, and how they fit the window.

#include "OstrelKit/Tasks/TaskListColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPageParts.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksSidebar.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "TasksFakeWorkspace.h"
#include "TasksPageViewBed.h"
#include "../Calendar/CalendarFakes.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include "Ostrel/Window/AppSections.h"

#include <QtWidgets/QSplitter>
#include <QtWidgets/QLayout>
#include <QtWidgets/QApplication>
#include <QtTest/QSignalSpy>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QListWidget>
#include <QtGui/QUndoStack>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QScrollBar>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

#include "tests/Views/RealDrag.h"
#include "tests/support/TaskNotice.h"
#include "tests/support/TestClock.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Sync/OpHub.h"

using namespace ostrel;
using namespace ostrel::test;

// Beside the calendar the detail column's corner button and Escape close the open task; with a
// list shown there is no button and Escape there leaves the task open.
TEST(TasksPageWidget, TheCalendarsDetailClosesFromItsCornerAndWithEscape)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1300, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *close = page.findChild<QAbstractButton *>(QStringLiteral("tasks.calendar.detail.close"));
    ASSERT_TRUE(close);
    // The design's icon button: a 26-point square whose pointer fill is rounded by 8, taking Tab.
    auto *styled = qobject_cast<StyledButton *>(close);
    ASSERT_TRUE(styled) << "a stock tool button in place of the design's close button";
    ASSERT_TRUE(std::holds_alternative<InlineActionStyle>(styled->look()));
    EXPECT_EQ(std::get<InlineActionStyle>(styled->look()).cornerRadius, 8);
    EXPECT_EQ(styled->sizeHint(), QSize(26, 26));
    EXPECT_NE(close->focusPolicy() & Qt::TabFocus, 0);
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);

    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_FALSE(close->isVisible());
    detail->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));

    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    ASSERT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close (Esc)"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt);

    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    detail->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt);
}

// The calendar page's drawer: a task chosen on the board is read from the task index and shown
// with its detail; an edit there goes out as on the Tasks section; Close asks the page to hide it.
TEST(TaskCalendarDrawerWidget, ShowsTheChosenTaskAndSendsItsEdits)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPageModel model(service.workspace(), &defaults);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    CalendarPageState state(std::move(environment));
    TaskCalendarDrawer drawer(&model, &state);
    drawer.resize(420, 600);
    drawer.show();
    drawer.showTask(QStringLiteral("b"));
    auto *title = drawer.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Better"));
    QTest::keyClick(title, Qt::Key_Return);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch b {\"title\":\"Better\"}"));
    QSignalSpy closed(&drawer, &TaskCalendarDrawer::closeRequested);
    QTest::mouseClick(drawer.findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.close")), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    // The way back names the summary while a day is under review; "Open in Tasks" needs a host.
    auto *back = drawer.findChild<StyledButton *>(QStringLiteral("calendar.drawer.back"));
    auto *open = drawer.findChild<StyledButton *>(QStringLiteral("calendar.task.open-in-tasks"));
    ASSERT_TRUE(back && open) << "the house's header actions";
    EXPECT_EQ(back->title(), QStringLiteral("Back to tasks"));
    EXPECT_FALSE(open->isVisible());
    std::optional<QString> opened;
    drawer.setOpenTask([&](const TaskOut &t) { opened = t.id; });
    EXPECT_TRUE(open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, QStringLiteral("b"));
    state.showDaySummary(Date::now());
    EXPECT_EQ(back->title(), QStringLiteral("Back to summary"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to review"));
    drawer.showTask(std::nullopt);
    EXPECT_FALSE(title->isVisible());
}

namespace {

// Like the web editor: what was typed reaches the field only when asked, and a turn later.
class LateNotesEditor : public TaskNotesEditor {
public:
    using TaskNotesEditor::TaskNotesEditor;
    void setField(const MarkdownDetailField &field) override { m_field = field; }
    void reportNow() override { QTimer::singleShot(0, this, [this] { hand(); }); }
    QCoro::Task<> flush() override
    {
        QTimer later;
        later.setSingleShot(true);
        later.start(0);
        co_await later;
        hand();
    }
    std::optional<QString> typed;

private:
    void hand()
    {
        if (typed)
            m_field.commit(m_field.documentID, *std::exchange(typed, std::nullopt));
    }
    MarkdownDetailField m_field;
};

} // namespace

// "Open in Tasks" hands over the task with the notes typed in the drawer, though the editor had
// not reported them yet.
TEST(TaskCalendarDrawerWidget, OpenInTasksTakesTheNotesTypedButNotYetReported)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("b", QStringLiteral("Beta"))};
    QStringList saved;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&saved](QString id, QString text) {
        saved << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPageModel model(workspace, &defaults);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    CalendarPageState state(std::move(environment));
    LateNotesEditor *editor = nullptr;
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new LateNotesEditor(parent); });
    TaskCalendarDrawer drawer(&model, &state);
    TaskNotesEditor::setMaker(nullptr);
    ASSERT_TRUE(editor);
    drawer.resize(420, 600);
    drawer.show();
    drawer.showTask(QStringLiteral("b"));
    auto *title = drawer.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    std::optional<TaskOut> opened;
    drawer.setOpenTask([&](const TaskOut &t) { opened = t; });
    editor->typed = QStringLiteral("Bring the slides");
    QTest::mouseClick(drawer.findChild<QAbstractButton *>(QStringLiteral("calendar.task.open-in-tasks")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 2000));
    EXPECT_EQ(opened->id, QStringLiteral("b"));
    EXPECT_EQ(opened->detailMD.toString(), QStringLiteral("Bring the slides"));
    EXPECT_EQ(saved, QStringList{QStringLiteral("b: Bring the slides")});
}

// With the week beside the list the page still fits a window of 1,100 pixels, with a task open
// too; the calendar gets at least the width its own contents need, so nothing of it is cut.
// Wide, and at the page's width in the narrowest window (920 less the rail).
class CalendarBesideTheList : public ::testing::TestWithParam<int> {};

TEST_P(CalendarBesideTheList, FitsTheWindow)
{
    const int pageWidth = GetParam();
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(pageWidth, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    QWidget *calendar = page.calendarPane();
    auto *detail = page.findChild<TaskDetailPane *>();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(calendar && detail && row);
    // Side panes slide in and out; the layout is judged once they are where they stay.
    const auto settleRow = [row] {
        settlePage();
        EXPECT_TRUE(QTest::qWaitFor([row] { return row->presentationAnimations() == 0; }, 1000));
        settlePage();
    };
    const auto fits = [&](const char *when) {
        settleRow();
        EXPECT_LE(page.minimumSizeHint().width(), pageWidth) << when;
        EXPECT_LE(page.width(), pageWidth) << when;
        EXPECT_TRUE(calendar->isVisible()) << when;
        EXPECT_GE(calendar->width(), calendar->minimumSizeHint().width()) << when;
        EXPECT_LE(calendar->mapTo(&page, QPoint(calendar->width(), 0)).x(), page.width()) << when;
    };
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    fits("no task open");
    EXPECT_FALSE(detail->isVisible()) << "no empty detail column beside the calendar";
    EXPECT_TRUE(sidebar->isVisible());
    // A task open: the week and the detail keep their least widths in the narrowest window too;
    // the list stays beside them where the room holds all three.
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    page.model().setSelectedTaskID(QStringLiteral("a"));
    fits("a task open");
    EXPECT_TRUE(detail->isVisible());
    EXPECT_GE(detail->width(), 360);
    EXPECT_LE(detail->mapTo(&page, QPoint(detail->width(), 0)).x(), page.width());
    EXPECT_FALSE(sidebar->isVisible()) << "the sidebar steps aside for the detail";
    EXPECT_EQ(rows->isVisible(), pageWidth >= 1100);
    page.model().setSelectedTaskID(std::nullopt);
    settleRow();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(detail->isVisible());

    // A placement floats over the week: the grid keeps its width and the bar stays in sight.
    TaskCalendarColumn *column = page.calendarPlanning();
    ASSERT_TRUE(column);
    QWidget *week = page.calendarPane()->view();
    const int weekWidth = week->width();
    WorkSessionOut session;
    session.id = QStringLiteral("session");
    session.taskID = QStringLiteral("a");
    session.startsAt = Date::now();
    session.endsAt = session.startsAt.addingSeconds(2700);
    session.timeZone = QStringLiteral("UTC");
    column->commands().openPlacementEditor(
        calendar::CalendarSessionEditIntent{session, {session.startsAt, session.endsAt, session.timeZone, {}}, QStringLiteral("scope")}, false);
    fits("a placement open");
    auto *bar = page.findChild<calendar::CalendarPlacementBar *>();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(week->width(), weekWidth);
    EXPECT_TRUE(calendar->rect().contains(QRect(bar->mapTo(calendar, QPoint(0, 0)), bar->size()))) << "the bar lies over the week";
    column->commands().cancelPlacement();
    settlePage();

    page.model().select(TasksPageModel::ListSelection::list(1));
    settleRow();
    EXPECT_TRUE(detail->isVisible()) << "beside a list the detail column is always there";
    EXPECT_FALSE(calendar->isVisible());
}

INSTANTIATE_TEST_SUITE_P(TasksPageWidget, CalendarBesideTheList, ::testing::Values(1100, 850));

// Over the week: a banner for a task the calendar could not add, whose Try again adds it (one
// creation at a time; signed out it keeps the banner and starts nothing), and one for tasks that
// could not load, whose Try again reads the lists.
TEST(TasksPageWidget, CalendarBannersTryAgain)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPageModel::Workspace workspace = service.workspace();
    std::optional<QString> user = QStringLiteral("user-1");
    workspace.accountUserID = [&user] { return user; };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(1100, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *createFailed = page.findChild<QWidget *>(QStringLiteral("tasks.calendar.create-failed"));
    auto *loadFailed = page.findChild<QWidget *>(QStringLiteral("tasks.calendar.load-failed"));
    ASSERT_TRUE(createFailed && loadFailed);
    EXPECT_FALSE(createFailed->isVisible());
    EXPECT_FALSE(loadFailed->isVisible());

    // The service refuses the new task: the banner offers it again.
    service.failure = std::make_exception_ptr(ServerError::http(500, {}));
    runTask(page.model().createTaskAtCalendarTime(QStringLiteral("Dentist"), service.now, [](bool) {}));
    settlePage();
    EXPECT_TRUE(createFailed->isVisible());
    EXPECT_TRUE(service.created.empty());
    // Meanwhile the lists fail to load too: both banners, the failed task's on top.
    runTask(page.model().reads().readLists(true));
    settlePage();
    EXPECT_TRUE(loadFailed->isVisible());
    EXPECT_LT(createFailed->y(), loadFailed->y());

    service.failure.reset();
    auto *retry = createFailed->findChild<QPushButton *>(QStringLiteral("tasks.calendar.create-failed.retry"));
    ASSERT_TRUE(retry && retry->isEnabled());
    // Signed out, though the page's account is still known: the same task stays offered.
    user.reset();
    retry->click();
    settlePage();
    QTest::qWait(50);
    settlePage();
    EXPECT_TRUE(service.created.empty());
    EXPECT_TRUE(createFailed->isVisible());
    EXPECT_TRUE(retry->isEnabled());
    ASSERT_TRUE(page.model().failedCalendarCreate());
    EXPECT_EQ(page.model().failedCalendarCreate()->title, QStringLiteral("Dentist"));

    user = QStringLiteral("user-1");
    retry->click();
    retry->click();  // a second press while the first runs starts nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !createFailed->isVisible(); }, 2000));
    ASSERT_EQ(service.created.size(), 1u);
    EXPECT_EQ(service.created[0].title, QStringLiteral("Dentist"));

    loadFailed->findChild<QPushButton *>(QStringLiteral("tasks.calendar.load-failed.retry"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadFailed->isVisible(); }, 2000));
    EXPECT_FALSE(page.model().reads().loadError());
}

// A banner's sentence is the caption at medium weight in the contrast-aware foreground, in every
// appearance, not the plain label colour.
TEST(TasksPageWidget, CalendarBannerTextIsTheContrastCaption)
{
    QWidget parent;
    QPushButton *retry = nullptr;
    QWidget *banner = TaskPageParts::makeRetryBanner(&parent, QStringLiteral("banner"), Strings::App::taskCouldntBeAddedTry(), retry);
    banner->show();
    parent.show();
    auto *text = banner->findChild<QLabel *>(QStringLiteral("banner.text"));
    ASSERT_TRUE(text && retry);
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    EXPECT_EQ(text->font().family(), caption.family());
    EXPECT_DOUBLE_EQ(text->font().pointSizeF(), caption.pointSizeF());
    EXPECT_EQ(text->font().weight(), caption.weight());
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor expected = ContrastForeground::color(text, false);
        EXPECT_EQ(text->palette().color(QPalette::WindowText), expected);
        parted = parted || expected != SystemColors::color(SystemColor::label, appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

namespace {

calendar::TasksCalendarModel::Environment boardEnvironment(const bool *signedIn = nullptr)
{
    calendar::TasksCalendarModel::Environment env;
    env.now = [] { return Date::now(); };
    env.calendar = [] { return berlin(); };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [signedIn] { return !signedIn || *signedIn; };
    env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
    env.serverURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return false; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return false; };
    env.eventEditingEnabled = [] { return false; };
    return env;
}

} // namespace

// The Calendar page is the tasks page around the board: the board shows the page's tasks, a task
// chosen there opens in the drawer on the page's model, "New event" opens the composer, and the
// calendar sidebar moves into its popover where it does not fit.
TEST(TaskCalendarPage, TheBoardTheDrawerTheComposerAndTheSidebarPopover)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    ASSERT_EQ(page.calendarBoard(), board);
    EXPECT_EQ(page.model().selection()->kind, TasksPageModel::ListSelection::Kind::calendar);
    // With the drawer closed the board still shows planned tasks and deadlines: the rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->model().tasks().size() == 2; }, 2000));
    EXPECT_FALSE(page.model().readDemand().lists);

    // "Plan tasks" in the header opens the drawer through the page.
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"))->click();
    EXPECT_TRUE(page.calendarState()->panelPreferred());
    EXPECT_TRUE(page.model().readDemand().lists);

    // A task chosen on the board: its detail in the drawer, on the page's own model.
    board->model().callbacks().onSelectTask(QStringLiteral("b"));
    auto *title = page.calendarDrawer()->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_TRUE(page.calendarState()->detailPresented());
    // The drawer's detail is the planning form: its schedule button and "Scheduled for" block,
    // no header row and no date or priority buttons.
    {
        TaskDetailPane *detail = page.calendarDrawer()->detail();
        EXPECT_TRUE(detail->form().planningDetail);
        auto *schedule = detail->findChild<QAbstractButton *>(QStringLiteral("calendar.task.schedule"));
        ASSERT_TRUE(schedule);
        EXPECT_TRUE(schedule->isVisible());
        EXPECT_EQ(schedule->isEnabled(), board->model().planning() && board->model().planning()->canSchedule());
        // The block reads the board's planning; this board plans nothing.
        ASSERT_FALSE(board->planningServices());
        EXPECT_FALSE(detail->scheduleBlock());
        EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("tasks.detail.header"))->isVisible());
        EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("ostrel.task.date.button"))->isVisible());
    }
    page.calendarDrawer()->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.back"))->click();
    settlePage();
    EXPECT_FALSE(page.calendarDrawer()->isVisible());

    // Escape that nothing else took steps the drawer back: here, with nothing open in it, it closes.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.calendarState()->panelPreferred());
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"))->click();
    ASSERT_TRUE(page.calendarState()->panelPreferred());

    // "New event": the composer in a sheet over the page, not in the board's drawer; its close
    // ends it, a new composer gets a new editor, and Escape on an untouched one closes it.
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event"))->click();
    ASSERT_TRUE(page.calendarState()->composerPresented());
    QPointer<QDialog> sheet = page.composerSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->findChild<calendar::CalendarEventEditor *>());
    EXPECT_FALSE(board->drawer()->state().eventPresented) << "the drawer has no event page";
    EXPECT_EQ(board->drawer()->selectedPage(), calendar::CalendarDrawer::Page::tasks);
    page.calendarState()->closeEventComposer(page.calendarState()->composerID());
    settlePage();
    EXPECT_FALSE(sheet && sheet->isVisible()) << "the sheet went with the composer";
    EXPECT_FALSE(page.composerSheet());
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event"))->click();
    sheet = page.composerSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    page.calendarState()->beginNewEvent(std::nullopt);
    settlePage();
    EXPECT_FALSE(sheet && sheet->isVisible()) << "a new composer id builds a new editor";
    ASSERT_TRUE(page.composerSheet() && page.composerSheet() != sheet && page.composerSheet()->isVisible());
    QTest::keyClick(page.composerSheet(), Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(page.calendarState()->composerPresented());
    EXPECT_FALSE(page.composerSheet());

    // Wide: the sidebar beside the board (with room for the task panel). Narrow: a button opens it in its popover, which
    // steps aside while the application is inactive and comes back after.
    EXPECT_TRUE(page.calendarSidebar()->isVisible());
    EXPECT_FALSE(page.calendarSidebarButton()->isVisible());
    page.resize(900, 800);
    settlePage();
    EXPECT_FALSE(page.calendarState()->canInline());
    ASSERT_TRUE(page.calendarSidebarButton()->isVisible());
    page.calendarSidebarButton()->click();
    settlePage();
    EXPECT_TRUE(page.calendarSidebarPopover()->isVisible());
    EXPECT_EQ(page.calendarSidebar()->parentWidget(), page.calendarSidebarPopover());
    EXPECT_EQ(page.calendarSidebarPopover()->size(), QSize(280, 560));
    EXPECT_EQ(page.calendarSidebar()->geometry(), QRect(0, 0, 280, 560)) << "the sidebar fills its popover";
    page.calendarState()->setAppActive(false);
    settlePage();
    EXPECT_FALSE(page.calendarSidebarPopover()->isVisible());
    EXPECT_TRUE(page.calendarState()->compactPresentedValue());
    page.calendarState()->setAppActive(true);
    settlePage();
    EXPECT_TRUE(page.calendarSidebarPopover()->isVisible());
    page.resize(1700, 800);
    settlePage();
    EXPECT_FALSE(page.calendarSidebarPopover()->isVisible());
    EXPECT_EQ(page.calendarSidebar()->parentWidget(), page.calendarBoard()->drawer()->sidebar()) << "at the drawer's leading edge";
    EXPECT_TRUE(page.calendarSidebar()->isVisible());
    EXPECT_EQ(page.calendarSidebar()->mapTo(&page, QPoint(0, 0)).x(), 0);
    EXPECT_EQ(page.calendarSidebar()->width(), TaskCalendarPage::kCalendarSidebarWidth) << "inline again at its own width";
}

// The drawer's tag picker offers the tags in the tasks sidebar's stored order, as the tasks
// page's detail does, not by name.
TEST(TaskCalendarPage, TheDrawersTagPickerTakesTheSidebarsOrder)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut tagged = task("a", QStringLiteral("Alpha"));
    tagged.tags = {QStringLiteral("alpha"), QStringLiteral("zed")};
    TaskOut other = task("b", QStringLiteral("Beta"));
    other.tags = {QStringLiteral("mid")};
    service.rows[QStringLiteral("all")] = {tagged, other};
    OrganizerPreferences organizer(defaults, [] { return OpHub::currentAccountScope(); });
    const QString key = organizer.storageKey(QString::fromLatin1(TaskPageParts::kTagsOrganizer));
    organizer.setOrder(OrganizerSort::custom, {QStringLiteral("zed"), QStringLiteral("alpha"), QStringLiteral("mid")}, key, false);
    auto *board = new calendar::CalendarPage(boardEnvironment());
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->model().tasks().size() == 2; }, 2000));
    board->model().callbacks().onSelectTask(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.model().selectedTaskID() == QStringLiteral("a"); }, 2000));
    const NoteTagPicker::Input input = page.calendarDrawer()->detail()->tagPickerInput(QStringLiteral("a"));
    EXPECT_EQ(input.tags, QStringList({"zed", "alpha", "mid"}));
    EXPECT_EQ(input.selection, QSet<QString>({"alpha", "zed"}));
    defaults.remove(key);
}

// The Calendar page plans with the Tasks section's placement: a task let go on the week's grid
// becomes a session with the page's "Task scheduled" notice, one let go on a month day opens the
// placement bar over the board, and a capture started on the board closes it.
// The Calendar page's notices carry their symbol as the tasks page's do.
TEST(TaskCalendarPage, ANoticeShowsItsSymbolBesideItsText)
{
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1400, 800);
    page.show();
    ASSERT_EQ(page.calendarBoard(), board);
    TasksPageModel::TaskToast toast;
    toast.text = Strings::App::timeRemovedFromCalendar();
    toast.actionLabel = Strings::Common::undo();
    toast.action = [] {};
    page.model().commands().showToast(toast);
    settlePage();
    NotificationCard *card = settledTaskNotice(&page);
    ASSERT_TRUE(card);
    EXPECT_EQ(taskNoticeText(&page), Strings::App::timeRemovedFromCalendar());
    EXPECT_EQ(card->content().symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(card->content().tone, ActionTone::success);
    auto *icon = card->findChild<QLabel *>(QStringLiteral("notification.icon"));
    ASSERT_TRUE(icon && icon->isVisible());
    EXPECT_FALSE(icon->pixmap().isNull());
    // Over the Calendar page's bottom-trailing corner too, its Undo inside the card.
    EXPECT_EQ(card->geometry().right() + 1, page.width() - 20);
    EXPECT_EQ(card->geometry().bottom() + 1, page.height() - 18);
    QAbstractButton *undo = taskNoticeButton(&page);
    ASSERT_TRUE(undo && undo->isVisible());
    EXPECT_TRUE(card->rect().contains(QRect(undo->mapTo(card, QPoint(0, 0)), undo->size())));
    page.model().commands().dismissToast();
    settlePage();
    EXPECT_FALSE(shownTaskNotice(&page));
}

// A sign-out empties the day review: the former account's day, events, read state and error are
// not shown, nor counted as the next account's busy time.
TEST(TaskCalendarPage, ASignOutEmptiesTheDayReview)
{
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bool signedIn = true;
    auto *board = new calendar::CalendarPage(boardEnvironment(&signedIn));
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1400, 800);
    page.show();
    settlePage();
    calendar::CalendarDayReviewModel *review = board->dayReviewModel();
    const Date day = service.now;
    calendar::TaskCalendarEvent former;
    former.id = QStringLiteral("former-account-event");
    former.startDate = day;
    former.endDate = day.addingSeconds(3600);
    const DateInterval oldRange{day.addingSeconds(-20 * 365 * 86400.0), day.addingSeconds(-20 * 365 * 86400.0 + 86400)};
    review->setDate(day);
    review->setEvents({former});
    review->setRange(oldRange);
    review->setCoverage(QStringLiteral("former coverage"));
    review->setError(QStringLiteral("former error"));
    signedIn = false;
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"), nullptr, {});
    settlePage();
    EXPECT_FALSE(review->date());
    EXPECT_TRUE(std::none_of(review->events().begin(), review->events().end(),
                             [&](const calendar::TaskCalendarEvent &e) { return e.id == former.id; }));
    EXPECT_NE(review->range(), std::optional<DateInterval>(oldRange));
    EXPECT_NE(review->coverage(), std::optional<QString>(QStringLiteral("former coverage")));
    EXPECT_FALSE(review->error());
}

TEST(TaskCalendarPage, ThePagesPlacementBarIsTheTasksSectionsInASheet)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    std::vector<WorkSessionDraft> created;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    services.editing.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    services.create = [&](const QString &taskID, const WorkSessionDraft &timing) {
        created.push_back(timing);
        WorkSessionOut made;
        made.id = QStringLiteral("new-%1").arg(created.size());
        made.taskID = taskID;
        made.startsAt = timing.startsAt;
        made.endsAt = timing.endsAt;
        made.state = WorkSessionState::planned;
        return made;
    };
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->model().tasks().size() == 2; }, 2000));
    TaskCalendarColumn *column = page.calendarPlanning();
    ASSERT_TRUE(column);

    const calendar::CalendarTaskTransfer alpha{QStringLiteral("a"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};
    const Date slot = Date::now().addingSeconds(2 * 86400.0);
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
    ASSERT_TRUE(board->model().callbacks().onDropTask(alpha, slot));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].startsAt, slot);
    EXPECT_EQ(created[0].endsAt, slot.addingSeconds(1800.0));
    ASSERT_TRUE(page.model().commands().toast());
    EXPECT_EQ(page.model().commands().toast()->text, Strings::App::taskScheduled());
    EXPECT_EQ(page.model().commands().toast()->actionLabel, std::optional(Strings::Common::undo()));
    EXPECT_FALSE(column->bar());
    const calendar::CalendarTaskTransfer elsewhere{QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("other")};
    EXPECT_FALSE(board->model().callbacks().onDropTask(elsewhere, slot)) << "another account's task is not taken";

    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::month);
    settlePage();
    const int boardHeight = board->view()->height();
    const calendar::CalendarTaskTransfer beta{QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};
    ASSERT_TRUE(board->model().callbacks().onDropTask(beta, slot));
    EXPECT_EQ(created.size(), 1u) << "a day without a time asks in the bar";
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() && column->bar()->isVisible(); }, 2000));
    ASSERT_TRUE(page.placementSheet());
    EXPECT_TRUE(page.placementSheet()->isAncestorOf(column->bar())) << "in the page's sheet";
    EXPECT_FALSE(board->isAncestorOf(column->bar()));
    settlePage();
    EXPECT_EQ(board->view()->height(), boardHeight) << "the grid keeps its height under the bar";
    EXPECT_FALSE(board->planner()->bar()) << "the board's own bar stays closed";
    ASSERT_TRUE(page.calendarState()->placement()) << "the page's placement is the bar's";
    EXPECT_EQ(page.calendarState()->placement()->taskID, QStringLiteral("b"));

    board->model().callbacks().onStartCapture(slot.addingSeconds(3600.0));
    EXPECT_FALSE(column->commands().placement()) << "a capture closes the placement";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));
    EXPECT_FALSE(page.placementSheet()) << "and its sheet";
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);

    // The drawer's detail plans its task: the "Scheduled for" block over the notes, and the
    // schedule button that opens the task's placement.
    board->model().callbacks().onSelectTask(QStringLiteral("a"));
    settlePage();
    TaskDetailPane *detail = page.calendarDrawer()->detail();
    ASSERT_TRUE(detail->scheduleBlock());
    EXPECT_TRUE(detail->isAncestorOf(detail->scheduleBlock()));
    EXPECT_TRUE(detail->scheduleBlock()->isVisibleTo(detail));
    auto *schedule = detail->findChild<QAbstractButton *>(QStringLiteral("calendar.task.schedule"));
    ASSERT_TRUE(schedule && schedule->isVisible());
    ASSERT_TRUE(planning->canSchedule());
    ASSERT_TRUE(schedule->isEnabled());
    ASSERT_FALSE(page.calendarState()->placement());
    QTest::mouseClick(schedule, Qt::LeftButton);
    ASSERT_TRUE(page.calendarState()->placement()) << "the button plans the shown task";
    EXPECT_EQ(page.calendarState()->placement()->taskID, QStringLiteral("a"));
    ASSERT_TRUE(column->commands().placement()) << "through the page's placement commands";
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() != nullptr; }, 2000));
    EXPECT_FALSE(board->planner()->bar());

    // Completing the task under an open placement gives the placement up.
    board->model().callbacks().onCompleteTask(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.calendarState()->placement(); }, 2000)) << "the page's placement";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::month);
    settlePage();
    ASSERT_TRUE(board->model().callbacks().onDropTask(beta, slot));
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() != nullptr; }, 2000));
    board->model().callbacks().onCompleteTask(QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->commands().placement(); }, 2000)) << "the Tasks section's bar";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
}

// A time picked on the calendar over something: "Schedule at this time" shows beside the quick
// add only then, and ticking it is the agreement the next quick add carries.
TEST(TasksPageWidget, ACapturedTimeOverACollisionAsksToScheduleAnyway)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *accept = page.findChild<QCheckBox *>(QStringLiteral("tasks.capture.accept"));
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->isVisible());

    std::set<QString> collisions;
    TasksPageModel::CaptureBlock block;
    block.start = service.now;
    block.conflicts = [&](const TasksPageModel::CaptureBlock &, std::optional<Date>) { return collisions; };
    page.model().quickAdd().setCaptureBlock(block);
    settlePage();
    EXPECT_FALSE(accept->isVisible()) << "a free time asks nothing";

    collisions = {QStringLiteral("calendar_overlap")};
    page.model().quickAdd().setCaptureBlock(block);
    settlePage();
    ASSERT_TRUE(accept->isVisible());
    EXPECT_EQ(accept->text(), Strings::App::scheduleAtThisTime());
    EXPECT_FALSE(accept->isChecked());
    QTest::mouseClick(accept, Qt::LeftButton, {}, QPoint(4, accept->height() / 2));
    settlePage();
    EXPECT_TRUE(page.model().quickAdd().captureAccepted());
    EXPECT_TRUE(accept->isChecked());

    collisions.insert(QStringLiteral("session_overlap"));
    page.model().quickAdd().setNewTaskTitle(QStringLiteral("Dentist"));
    settlePage();
    EXPECT_FALSE(accept->isChecked()) << "another collision takes the agreement back";
}

// The task panel's own rows: "Add task" opens the capture row (a series scope gives way to all
// tasks), what is typed there is added as a task, a chosen time that collides asks through its
// checkbox, "Day summary" shows the anchor day's review and Close shuts the drawer.
// A time picked on the board opens the capture row of the task panel: a hidden panel shows and
// an open task detail gives way to it.
TEST(TaskCalendarPage, ACapturedTimeShowsTheTaskPanelOverAnOpenDetail)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    settlePage();
    ASSERT_FALSE(board->taskPanel()->isVisible());

    // The panel hidden: the capture row comes with it.
    const Date slot = Date::fromUnixSeconds(1800000000.0);
    board->model().callbacks().onStartCapture(slot);
    settlePage();
    EXPECT_EQ(page.calendarState()->captureDate(), slot);
    EXPECT_TRUE(page.calendarState()->panelPreferred());
    EXPECT_TRUE(board->taskPanel()->isVisible()) << "the panel that holds the capture row shows";
    ASSERT_TRUE(page.calendarPanelHeader());
    EXPECT_TRUE(page.calendarPanelHeader()->captureRow()->isVisible());

    // A task's detail open: it gives way to the capture row.
    board->model().callbacks().onSelectTask(QStringLiteral("a"));
    settlePage();
    ASSERT_TRUE(page.calendarState()->detailPresented());
    ASSERT_TRUE(page.calendarDrawer()->isVisibleTo(board));
    board->model().callbacks().onStartCapture(slot.addingSeconds(3600.0));
    settlePage();
    EXPECT_FALSE(page.calendarState()->detailPresented());
    EXPECT_FALSE(page.calendarDrawer()->isVisibleTo(board)) << "the detail gives way";
    EXPECT_TRUE(page.calendarPanelHeader()->captureRow()->isVisible());
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
}

TEST(TaskCalendarPage, ThePanelHeaderAddsTasksAndOpensTheDaySummary)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TasksPageModel::Workspace workspace = service.workspace();
    std::vector<std::pair<QString, WorkSessionDraft>> queued;
    workspace.queueTaskWithSession = [&](TasksPageModel::NewTask t, WorkSessionDraft session) {
        queued.emplace_back(t.title, session);
        return task(QStringLiteral("q%1").arg(queued.size()), t.title);
    };
    TaskCalendarPage page(std::move(workspace), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    settlePage();
    TaskCalendarPanelHeader *header = page.calendarPanelHeader();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->isVisible());
    // The capture row is the panel's, between its summary and its list.
    auto *capture = header->captureRow();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->parentWidget(), board->taskPanel());
    EXPECT_FALSE(header->capture()->presented()) << "folded to its Add task button";

    page.calendarState()->setTaskScope({calendar::CalendarTaskScope::Series{QStringLiteral("s1")}});
    header->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    EXPECT_EQ(page.calendarState()->taskScope(), calendar::CalendarTaskScope{});
    ASSERT_TRUE(capture->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->capture()->field()->hasFocus(); }, 1000));
    EXPECT_FALSE(header->captureDateLabel()->isVisible());
    // The box's chips name what they set, on screen and when read out.
    EXPECT_EQ(header->capture()->dueButton()->text(), QStringLiteral("Due date"));
    EXPECT_EQ(header->capture()->dueButton()->accessibleName(), QStringLiteral("Due date"));
    EXPECT_EQ(header->capture()->priorityButton()->text(), QStringLiteral("Priority"));
    EXPECT_EQ(header->capture()->priorityButton()->accessibleName(), QStringLiteral("Priority: None"));
    page.model().quickAdd().setQuickAddPriority(3);
    page.model().quickAdd().setQuickAddDue(GregorianCalendar::current().dateOnDay(Date::now(), 23, 59, 0));
    settlePage();
    EXPECT_EQ(header->capture()->priorityButton()->text(), QStringLiteral("High"));
    EXPECT_EQ(header->capture()->dueButton()->text(), QStringLiteral("Today")) << "a date without a time shows none";
    EXPECT_EQ(header->capture()->dueButton()->accessibleName(), QStringLiteral("Due Today"));
    page.model().quickAdd().setQuickAddPriority(0);

    // A chosen time after the typed task's due date collides: the checkbox asks, a change of time asks again.
    const Date at = Date::now().addingSeconds(86400.0);
    page.calendarState()->setCaptureDate(at);
    page.model().quickAdd().setQuickAddDue(at.addingSeconds(-3600.0));
    settlePage();
    ASSERT_TRUE(header->captureDateLabel()->isVisible());
    ASSERT_TRUE(header->acceptConflicts()->isVisible());
    header->acceptConflicts()->click();
    EXPECT_TRUE(page.calendarState()->captureAccepted());
    // The capture bar's durations, 15 to 120 minutes; a new length asks again.
    QComboBox *minutes = header->captureMinutes();
    ASSERT_TRUE(minutes && minutes->isVisible());
    QStringList lengths;
    for (int i = 0; i < minutes->count(); ++i)
        lengths << minutes->itemText(i);
    EXPECT_EQ(lengths, (QStringList{QStringLiteral("15 min"), QStringLiteral("30 min"), QStringLiteral("45 min"),
                                    QStringLiteral("60 min"), QStringLiteral("90 min"), QStringLiteral("120 min")}));
    EXPECT_EQ(minutes->currentText(), QStringLiteral("30 min"));
    minutes->setCurrentIndex(minutes->findData(45));
    settlePage();
    EXPECT_EQ(page.calendarState()->captureMinutes(), 45);
    EXPECT_FALSE(page.calendarState()->captureAccepted());
    EXPECT_FALSE(header->acceptConflicts()->isChecked());
    page.model().quickAdd().setQuickAddDue(at.addingSeconds(86400.0));
    settlePage();
    EXPECT_FALSE(header->acceptConflicts()->isVisible());

    // What is typed there becomes a task.
    page.calendarState()->setCaptureDate(std::nullopt);
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Call Ann"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Call Ann"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.created.size() == 1; }, 2000));
    EXPECT_EQ(service.created.front().title, QStringLiteral("Call Ann"));

    // An empty time picked on the board: the capture row opens on it and the task is queued with a
    // session there; while it collides, only once the checkbox accepts it.
    const Date slot = Date::now().addingSeconds(3 * 86400.0);
    planning->all = {WorkSessionOut{}};
    planning->all.front().id = QStringLiteral("s1");
    planning->all.front().taskID = QStringLiteral("a");
    planning->all.front().state = WorkSessionState::planned;
    planning->all.front().startsAt = slot.addingSeconds(-600.0);
    planning->all.front().endsAt = slot.addingSeconds(1200.0);
    board->model().callbacks().onStartCapture(slot);
    settlePage();
    EXPECT_EQ(page.calendarState()->captureDate(), slot);
    ASSERT_TRUE(header->acceptConflicts()->isVisible());
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Review notes"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    settlePage();
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Review notes"));
    header->acceptConflicts()->click();
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued.size() == 1; }, 2000));
    EXPECT_EQ(queued.front().first, QStringLiteral("Review notes"));
    EXPECT_EQ(queued.front().second.startsAt, slot);
    EXPECT_EQ(queued.front().second.endsAt, slot.addingSeconds(45 * 60.0));
    EXPECT_EQ(queued.front().second.conflictOverrides, std::set<QString>{QStringLiteral("session_overlap")});
    settlePage();
    EXPECT_FALSE(page.calendarState()->captureDate());
    EXPECT_FALSE(page.model().quickAdd().captureBlock());

    // A capture time given up by "Add task" leaves the next quick add a plain task.
    board->model().callbacks().onStartCapture(slot);
    header->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    EXPECT_FALSE(page.model().quickAdd().captureBlock());

    // The bar's length moves the board's block; its cancel ends the capture and keeps the length.
    board->model().callbacks().onStartCapture(slot);
    settlePage();
    ASSERT_TRUE(header->cancelCapture()->isVisible());
    // The bar: the time beside its clock, and the design system's xmark row button to cancel.
    auto *clock = header->captureRow()->findChild<QLabel *>(QStringLiteral("calendar.tasks.capture.clock"));
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->isVisible() && !clock->pixmap().isNull());
    auto *cancel = qobject_cast<RowActionButton *>(header->cancelCapture());
    ASSERT_TRUE(cancel) << "a row action button";
    EXPECT_EQ(cancel->iconName(), QStringLiteral("xmark"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(cancel->size(), QSize(22, 22));
    EXPECT_EQ(board->model().captureMinutes(), 45);
    header->captureMinutes()->setCurrentIndex(header->captureMinutes()->findData(90));
    settlePage();
    EXPECT_EQ(board->model().captureDate(), slot);
    EXPECT_EQ(board->model().captureMinutes(), 90) << "the board's block follows the chosen length";
    header->cancelCapture()->click();
    settlePage();
    EXPECT_FALSE(page.calendarState()->captureDate());
    EXPECT_FALSE(page.model().quickAdd().captureBlock());
    EXPECT_FALSE(board->model().captureDate());
    EXPECT_EQ(page.calendarState()->captureMinutes(), 90);
    EXPECT_FALSE(header->captureDateLabel()->isVisible());

    // "More planning actions" → "Day summary": the anchor day's review in the drawer.
    auto *more = header->findChild<DetailCommandMenu *>(QStringLiteral("calendar.tasks.more"));
    ASSERT_TRUE(more) << "the house's command menu";
    // It is painted for the appearance in force.
    {
        AppearanceMonitor &monitor = AppearanceMonitor::shared();
        const Appearance before = monitor.current();
        const QImage shown = more->grab().toImage();
        monitor.setOverride(before.dark ? Appearance::light() : Appearance::darkAppearance());
        EXPECT_NE(more->grab().toImage(), shown);
        monitor.setOverride(before);
        EXPECT_EQ(more->grab().toImage(), shown);
        monitor.setOverride(std::nullopt);
    }
    const Command *summary = nullptr;
    for (const Command &c : more->commands())
        if (c.id == QStringLiteral("Day summary"))
            summary = &c;
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->icon, std::optional(QStringLiteral("text.alignleft")));
    summary->action();
    settlePage();
    ASSERT_TRUE(page.calendarState()->reviewDate());
    EXPECT_EQ(*page.calendarState()->reviewDate(), board->model().anchorDate());
    EXPECT_TRUE(board->dayReview()->isVisible());

    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.calendarState()->reviewDate());

    // A series' follow-ups asked for elsewhere: the panel narrows to the series and captures nothing there.
    calendar::CalendarFollowUpContext followUp;
    followUp.seriesID = QStringLiteral("6f1c2a3e-1b2c-4d5e-8f90-123456789abc");
    followUp.title = QStringLiteral("Weekly");
    followUp.scope = QStringLiteral("scope");
    ASSERT_TRUE(page.calendarState()->openFollowUp(followUp));
    settlePage();
    EXPECT_EQ(board->taskPanel()->scope(), (calendar::CalendarTaskScope{calendar::CalendarTaskScope::Series{followUp.seriesID}}));
    EXPECT_FALSE(capture->isVisible());
    header->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.close"))->click();
    settlePage();
    EXPECT_FALSE(page.calendarState()->panelPreferred());
    EXPECT_FALSE(board->taskPanel()->isVisible());
}

// The capture row's chips in the panel at its narrowest: each stays whole inside the box, the
// priority chip going under the due chip when the line is too short for both, and a due date too
// long for a line of its own shortens its label, not the chip.
TEST(TaskCalendarPage, TheCaptureChipsFitThePanelAtItsNarrowest)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1400, 800);
    page.show();
    settlePage();
    TaskCalendarPanelHeader *header = page.calendarPanelHeader();
    ASSERT_TRUE(header);
    header->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    TaskInlineCapture *box = header->capture();
    QTest::keyClicks(box->field(), QStringLiteral("Call Ann"));
    // The chips' places once the line has unfolded.
    box->expansion().finish();
    page.model().quickAdd().setQuickAddPriority(2);
    const GregorianCalendar calendar = GregorianCalendar::current();
    struct Case {
        const char *name;
        Date due;
    };
    const Date now = Date::now();
    for (const Case &c : {Case{"a date and time", *calendar.dateOnDay(now.addingSeconds(3 * 86400.0), 9, 30, 0)},
                          Case{"a long label", *calendar.dateOnDay(now.addingSeconds(400 * 86400.0), 9, 30, 0)}}) {
        SCOPED_TRACE(c.name);
        page.model().quickAdd().setQuickAddDue(c.due);
        settlePage();
        QAbstractButton *due = box->dueButton();
        QAbstractButton *priority = box->priorityButton();
        ASSERT_TRUE(due->isVisible() && priority->isVisible());
        QWidget *panel = box->window();
        for (QWidget *w = box; w; w = w->parentWidget())
            if (w->inherits("ostrel::calendar::CalendarTaskPanel"))
                panel = w;
        const QRect inner = QRect(box->mapTo(panel, QPoint(0, 0)), box->size()).adjusted(10, 10, -10, -10);
        ASSERT_LE(inner.right(), panel->width()) << "the box inside the panel";
        for (QAbstractButton *chip : {due, priority}) {
            const QRect at(chip->mapTo(panel, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(inner.contains(at)) << chip->objectName().toStdString() << " at " << at.x() << "," << at.y() << " "
                                            << at.width() << "x" << at.height() << " in " << inner.x() << "," << inner.y()
                                            << " " << inner.width() << "x" << inner.height();
            EXPECT_GE(chip->width(), chip->minimumSizeHint().width()) << "the glyph and the chevron show";
        }
        EXPECT_FALSE(QRect(due->pos(), due->size()).intersects(QRect(priority->pos(), priority->size())));
        auto *chip = qobject_cast<TaskCaptureChip *>(due);
        ASSERT_TRUE(chip);
        if (due->width() < due->sizeHint().width())
            EXPECT_TRUE(chip->shownTitle().endsWith(QChar(0x2026))) << chip->shownTitle().toStdString();
        else
            EXPECT_EQ(chip->shownTitle(), due->text());
    }
}

namespace {

struct CalendarOnlyBed {
    bool signedIn = true;
    FakeService service;
    calendar::testing::FakePlanning *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPage *board = new calendar::CalendarPage(boardEnvironment(&signedIn));
    std::vector<std::pair<QString, WorkSessionDraft>> queued;
    std::unique_ptr<TaskCalendarPage> page;

    explicit CalendarOnlyBed(std::optional<MeetingSeriesStore::Environment> series = std::nullopt,
                             std::function<QCoro::Task<QString>()> accessToken = {})
    {
        UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
        calendar::CalendarPlanningServices services;
        services.planning = planning;
        board->setPlanning(std::move(services));
        planning->setParent(board);
        CalendarPageState::Environment environment;
        environment.defaults = &UserDefaults::standard();
        environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        environment.accessToken = std::move(accessToken);
        TasksPageModel::Workspace workspace = service.workspace();
        workspace.followUpSeries = std::move(series);
        workspace.accountUserID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        workspace.queueTaskWithSession = [this](TasksPageModel::NewTask t, WorkSessionDraft session) {
            queued.emplace_back(t.title, session);
            return task(QStringLiteral("q%1").arg(queued.size()), t.title);
        };
        page = std::make_unique<TaskCalendarPage>(std::move(workspace), board, std::move(environment));
        page->resize(1700, 800);
        page->show();
        settlePage();
    }
    CalendarPageState &state() const { return *page->calendarState(); }
};

} // namespace

// The panel's rows name each task's list as the page last read the lists: a read that changes
// only the lists (a list renamed, lists that arrive after the tasks) reaches the rows too.
TEST(TaskCalendarPage, ThePanelsRowsFollowAListsOnlyRead)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->model().tasks().size() == 2; }, 2000));
    const auto rowsName = [&](const QString &name) {
        const QList<QLabel *> labels = bed.board->taskPanel()->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&](const QLabel *l) { return l->text().contains(name); });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsName(QStringLiteral("Inbox")); }, 2000));

    bed.service.lists = {list(1, QStringLiteral("Errands"), QStringLiteral("inbox"))};
    runTask(bed.page->model().reads().readLists(true));
    settlePage();
    EXPECT_TRUE(rowsName(QStringLiteral("Errands")));
    EXPECT_FALSE(rowsName(QStringLiteral("Inbox")));
}

// Under the window's notice stack the Calendar page's toast keeps the bottom-trailing corner over
// the rows of the Plan tasks panel and of the day summary, and over the grid's blocks: they are
// the page's content, not a row of buttons the stack steps away from.
TEST(TaskCalendarPage, ItsToastKeepsTheCornerOverThePanelsRowsAndTheGrid)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review ? "the day summary" : "the Plan tasks panel");
        CalendarOnlyBed bed;
        const Date day = berlin().startOfDay(Date::now().addingSeconds(3 * 86400.0));
        std::vector<TaskOut> many;
        for (int i = 0; i < 40; ++i) {
            many.push_back(task(QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i)));
            many.back().dueAt = day.addingSeconds(17 * 3600.0);
        }
        bed.service.rows[QStringLiteral("all")] = many;
        runTask(bed.page->model().reads().reloadAll(true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->model().tasks().size() == many.size() && bed.board->taskPanel()->isVisible(); }, 2000));
        QWidget *rows = bed.board->taskPanel();
        if (review) {
            bed.board->model().setAnchorDate(day);
            bed.state().showDaySummary(day);
            bed.board->reviewDay(day);
            rows = bed.board->dayReview();
        }
        settlePage();
        ASSERT_TRUE(rows && rows->isVisible());
        ActionFeedbackStore store;
        store.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        auto *host = new ActionFeedbackHost(bed.page.get(), store);

        bed.page->model().commands().showToast({.text = Strings::App::taskScheduled(), .symbol = QStringLiteral("checkmark.circle.fill")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.entries().empty(); }, 2000)) << "the page's card goes to the stack";
        settlePage();
        const QRect at = host->geometry();
        EXPECT_EQ(at.right(), bed.page->width() - ActionFeedbackHost::kTrailingInset - 1);
        EXPECT_EQ(at.bottom(), bed.page->height() - ActionFeedbackHost::kEdgeInset - 1);
        // The fixture does put the rows' buttons under that corner.
        int under = 0;
        for (QAbstractButton *button : rows->findChildren<QAbstractButton *>())
            if (button->isVisible() && QRect(button->mapTo(bed.page.get(), QPoint(0, 0)), button->size()).intersects(at))
                ++under;
        EXPECT_GT(under, 0);
    }
}

// A quick add on the Calendar page makes its task and closes the capture row, but leaves the
// page's selection (the drawer's task) alone: the model and the page state keep agreeing on it.
TEST(TaskCalendarPage, AQuickAddLeavesTheDrawersTaskSelected)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->model().tasks().size() == 2; }, 2000));
    bed.board->model().callbacks().onSelectTask(QStringLiteral("b"));
    settlePage();
    ASSERT_EQ(bed.state().selectedTaskID(), QStringLiteral("b"));
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();

    header->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Call Ann"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.created.size() == 1; }, 2000));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), bed.state().selectedTaskID());
    EXPECT_EQ(bed.page->model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_FALSE(bed.state().capturePresented());

    // The same with a time picked on the board: the task is queued with its session there.
    bed.board->model().callbacks().onStartCapture(Date::now().addingSeconds(2 * 86400.0));
    settlePage();
    ASSERT_TRUE(bed.state().capturePresented());
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Review notes"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.queued.size() == 1; }, 2000));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), bed.state().selectedTaskID());
    EXPECT_EQ(bed.page->model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_FALSE(bed.state().captureDate());
    EXPECT_FALSE(bed.state().capturePresented());
}

// The calendar sidebar reads its sources' accounts as it comes on screen, beside the board or in
// its popover, but not again while the last read is fresh: opening the popover twice reads once.
TEST(TaskCalendarPage, TheSidebarReadsItsSourcesAsItAppearsUnlessFresh)
{
    CalendarOnlyBed bed;
    int reads = 0;
    bed.page->setSourceReader([&reads]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        ++reads;
        co_return std::vector<CalendarSourceOut>{};
    });
    bed.board->events()->setScope(calendar::CalendarEventScope{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct"), QString()});
    // The drawer closed: a window too narrow for the sidebar still shows the board.
    bed.state().setPanelPreferred(false);
    settlePage();
    const int before = reads;
    bed.page->resize(800, 800);
    settlePage();
    ASSERT_TRUE(bed.page->calendarSidebarButton()->isVisible());
    bed.page->calendarSidebarButton()->click();
    settlePage();
    ASSERT_TRUE(bed.page->calendarSidebarPopover()->isVisible());
    EXPECT_EQ(reads, std::max(before, 1)) << "read once by the time the sidebar is on screen";
    const int first = reads;
    bed.page->calendarSidebarPopover()->hide();
    settlePage();
    bed.page->calendarSidebarButton()->click();
    settlePage();
    ASSERT_TRUE(bed.page->calendarSidebarPopover()->isVisible());
    EXPECT_EQ(reads, first) << "the answer is still fresh";
}

// Each time a task's detail comes on screen in the drawer, whether planning is possible is asked
// again, unforced (the model keeps a recent answer); nothing is asked while it stays shown.
TEST(TaskCalendarPage, TheDrawersDetailRefreshesThePlanningCapabilityAsItAppears)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->model().tasks().size() == 2; }, 2000));
    ASSERT_TRUE(bed.planning->capabilityRefreshes.empty()) << "no detail shown yet";
    auto *drawer = bed.page->findChild<TaskCalendarDrawer *>();
    ASSERT_TRUE(drawer);
    bed.board->model().callbacks().onSelectTask(QStringLiteral("b"));
    settlePage();
    ASSERT_TRUE(drawer->isVisible());
    EXPECT_EQ(bed.planning->capabilityRefreshes, std::vector<bool>{false});
    bed.page->model().panel().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_EQ(bed.planning->capabilityRefreshes.size(), 1u) << "the drawer stayed on screen";

    drawer->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.close"))->click();
    settlePage();
    ASSERT_FALSE(drawer->isVisible());
    bed.board->model().callbacks().onSelectTask(QStringLiteral("b"));
    settlePage();
    ASSERT_TRUE(drawer->isVisible());
    EXPECT_EQ(bed.planning->capabilityRefreshes, (std::vector<bool>{false, false}));
}

// The capture row folds away when the panel's scope changes under it, keeping what was typed;
// "Add task" from a meeting's scope moves to the plain scope and opens the row in one step.
TEST(TaskCalendarPage, AScopeChangeUnderTheCaptureFoldsItAway)
{
    CalendarOnlyBed bed;
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();
    auto *add = header->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"));
    ASSERT_TRUE(add);
    add->click();
    settlePage();
    ASSERT_TRUE(bed.state().capturePresented());
    ASSERT_TRUE(header->capture()->isVisible());
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Call Ann"));
    bed.state().setTaskScope(calendar::CalendarTaskScope{calendar::CalendarTaskScope::Today{}});
    settlePage();
    EXPECT_FALSE(bed.state().capturePresented());
    EXPECT_FALSE(header->capture()->presented());
    EXPECT_FALSE(header->capture()->field()->isVisible()) << "folded to its Add task button";
    EXPECT_EQ(header->capture()->field()->text(), QStringLiteral("Call Ann"));

    bed.state().setTaskScope(calendar::CalendarTaskScope{calendar::CalendarTaskScope::Series{QStringLiteral("s1")}});
    settlePage();
    add->click();
    settlePage();
    EXPECT_TRUE(bed.state().capturePresented()) << "the row came on screen with its new scope";
    EXPECT_TRUE(header->capture()->isVisible());
}

// "More planning actions" from the keyboard alone: Return opens its menu, and Return on "Day
// summary" opens the anchor day's summary as a click does.
TEST(TaskCalendarPage, TheDrawersMoreMenuRunsItsCommandOnReturn)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    auto *more = bed.page->calendarPanelHeader()->findChild<DetailCommandMenu *>(QStringLiteral("calendar.tasks.more"));
    ASSERT_TRUE(more && more->isVisible());
    QApplication::setActiveWindow(bed.page.get());
    more->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return more->openMenu() && more->openMenu()->isVisible(); }, 2000));
    QMenu *menu = more->openMenu();
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction());
    EXPECT_EQ(menu->activeAction()->text(), Strings::App::daySummary());
    QTest::keyClick(menu, Qt::Key_Return);
    settlePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.state().reviewDate().has_value(); }, 2000)) << "the summary opened";
    EXPECT_EQ(*bed.state().reviewDate(), bed.board->model().anchorDate());
    EXPECT_TRUE(bed.board->dayReview()->isVisible());
}

// Tab from the day summary's header goes on through the summary before it leaves the drawer; the
// day's brief stands on the task page alone, never over the summary.
TEST(TaskCalendarPage, TabFromTheDaySummarysHeaderGoesThroughTheSummary)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    for (const int width : {1700, 900}) {
        SCOPED_TRACE(width);
        CalendarOnlyBed bed;
        bed.page->resize(width, 800);
        settlePage();
        bed.board->reviewDay(bed.board->model().anchorDate());
        settlePage();
        calendar::CalendarDayReview *review = bed.board->dayReview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return review->isVisible(); }, 2000));
        QWidget *reviewPage = review->parentWidget();
        QAbstractButton *close = nullptr;
        for (auto *button : reviewPage->findChildren<QAbstractButton *>(QStringLiteral("calendar.drawer.close")))
            if (!review->isAncestorOf(button))
                close = button;
        ASSERT_TRUE(close && close->isVisible());
        const auto takesTab = [](QWidget *w) {
            return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
        };
        // The stops Tab reaches from Close until it leaves the summary's page.
        QStringList reached;
        for (QWidget *w = close->nextInFocusChain(); w != close; w = w->nextInFocusChain()) {
            if (!takesTab(w))
                continue;
            if (!reviewPage->isAncestorOf(w))
                break;
            reached << w->objectName();
        }
        EXPECT_TRUE(reached.contains(QStringLiteral("calendar.day-summary.previous"))) << reached.join(u' ').toStdString();
        EXPECT_TRUE(reached.contains(QStringLiteral("calendar.day-summary.next"))) << reached.join(u' ').toStdString();
        auto *agenda = bed.page->findChild<calendar::CompactPlanningAgenda *>();
        ASSERT_TRUE(agenda);
        EXPECT_FALSE(agenda->isVisible());
        EXPECT_FALSE(reviewPage->isAncestorOf(agenda));
    }
}

// Tab through the Plan tasks panel follows what is drawn: the header's actions, the list's scope and
// filter, the search, the capture row, then the list, each once.
TEST(TaskCalendarPage, TabGoesDownThePlanTasksPanelAsDrawn)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->isVisible(); }, 2000));
    settlePage();
    QWidget *panel = bed.board->taskPanel();
    QWidget *add = bed.page->calendarPanelHeader()->findChild<QWidget *>(QStringLiteral("calendar.tasks.add"));
    ASSERT_TRUE(add && add->isVisible());
    const auto takesTab = [](QWidget *w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); };
    QStringList reached;
    for (QWidget *w = add; reached.size() < 40; w = w->nextInFocusChain()) {
        if (!takesTab(w))
            continue;
        if (!panel->isAncestorOf(w) || reached.contains(w->objectName() + w->accessibleName()))
            break;
        reached << w->objectName() + w->accessibleName();
    }
    const QString order = reached.join(u'|');
    const auto at = [&](const QString &name) {
        for (int i = 0; i < reached.size(); ++i)
            if (reached[i].startsWith(name))
                return i;
        return -1;
    };
    EXPECT_EQ(at(QStringLiteral("calendar.tasks.add")), 0) << order.toStdString();
    EXPECT_GT(at(QStringLiteral("calendar.tasks.lists")), 0) << order.toStdString();
    EXPECT_GT(at(QStringLiteral("calendar.tasks.search")), at(QStringLiteral("calendar.tasks.lists"))) << order.toStdString();
    EXPECT_GT(at(QStringLiteral("calendar.tasks.rows")), at(QStringLiteral("calendar.tasks.search"))) << order.toStdString();
    // The keys themselves, from the header's "Add task" down to the list.
    QApplication::setActiveWindow(bed.page.get());
    add->setFocus(Qt::TabFocusReason);
    QStringList keyed;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settlePage();
        QWidget *now = QApplication::focusWidget();
        keyed << (now ? now->objectName() : QStringLiteral("nothing"));
    }
    EXPECT_EQ(keyed, (QStringList{QStringLiteral("calendar.tasks.more"), QStringLiteral("calendar.drawer.close"),
                                  QStringLiteral("calendar.tasks.lists"), QStringLiteral("calendar.tasks.filters"),
                                  QStringLiteral("calendar.tasks.search"), QStringLiteral("meeting.action-items.add-task"),
                                  QStringLiteral("calendar.tasks.rows")}))
        << keyed.join(u' ').toStdString();
}

// In a window with the rail before the page, as the main window has them: Escape on the day
// summary opened from the Plan tasks panel closes the summary and leaves the keyboard on the page,
// so the next Escape closes the panel; both where the board stays beside the drawer and where the
// drawer covers it.
TEST(TaskCalendarPage, EscapeFromTheDaySummaryKeepsTheKeyboardForTheNextEscape)
{
    // The offscreen platform leaves no window active once a menu has gone; the entry on an X
    // server runs this.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system's activation";
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    for (const int width : {1700, 900}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        AppRail::Remote remote;
        auto *rail = new AppRail(UserDefaults::standard(), remote, &window);
        row->addWidget(rail);
        CalendarOnlyBed bed;
        bed.page->setParent(&window);
        row->addWidget(bed.page.get(), 1);
        window.resize(width, 800);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settlePage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->isVisible(); }, 2000));

        // The summary opened from the keyboard, through "More planning actions".
        auto *more = bed.page->calendarPanelHeader()->findChild<DetailCommandMenu *>(QStringLiteral("calendar.tasks.more"));
        ASSERT_TRUE(more && more->isVisible());
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return more->openMenu() && more->openMenu()->isVisible(); }, 2000));
        QTest::keyClick(more->openMenu(), Qt::Key_Down);
        QTest::keyClick(more->openMenu(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->dayReview()->isVisible(); }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && bed.board->dayReview()->parentWidget()->isAncestorOf(focus);
        }, 2000)) << "the keyboard went into the summary, not "
                  << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " "
                  << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settlePage();
        ASSERT_FALSE(bed.state().reviewDate()) << "the first Escape closed the summary";
        ASSERT_TRUE(bed.state().panelPreferred());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "the keyboard is somewhere";
        EXPECT_TRUE(bed.page->isAncestorOf(focus)) << "the keyboard left the page for " << focus->metaObject()->className() << " "
                                                   << focus->objectName().toStdString() << " " << focus->accessibleName().toStdString();
        EXPECT_FALSE(rail->isAncestorOf(focus));

        QTest::keyClick(focus, Qt::Key_Escape);
        settlePage();
        EXPECT_FALSE(bed.state().panelPreferred()) << "the second Escape closed the panel";
    }
}

// Escape in the "Plan tasks" panel, wherever its keyboard is, steps the drawer back: with nothing
// else open there, it closes. The board here plans (its planning model is the fixture's).
TEST(TaskCalendarPage, EscapeInThePlanTasksPanelClosesTheDrawer)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(bed.board->planningServices());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->isVisible(); }, 2000));
    QApplication::setActiveWindow(bed.page.get());
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();
    const std::pair<const char *, std::function<QWidget *()>> places[] = {
        {"the search field", [&] { return bed.board->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.search")); }},
        {"the list button", [&] { return bed.board->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists")); }},
        {"Add task", [&] { return header->findChild<QWidget *>(QStringLiteral("calendar.tasks.add")); }},
        {"the rows", [&] { return bed.board->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.rows")); }},
        {"a row's box", [&] { return bed.board->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.tasks.row.complete")); }},
        {"a row's schedule button", [&] { return bed.board->taskPanel()->findChild<QWidget *>(QStringLiteral("calendar.task.schedule")); }},
    };
    for (const auto &[where, find] : places) {
        SCOPED_TRACE(where);
        bed.state().setPanelPreferred(true);
        settlePage();
        ASSERT_TRUE(bed.board->taskPanel()->isVisible());
        QWidget *target = find();
        ASSERT_TRUE(target && target->isVisible());
        target->setFocus(Qt::TabFocusReason);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Escape);
        settlePage();
        EXPECT_FALSE(bed.state().panelPreferred()) << "the drawer closed from " << focused->metaObject()->className();
    }
}

// The panel's load-error line is drawn in the contrast-aware foreground of where it stands (its
// role, the contrast amount, the increased-contrast appearance), not the fixed muted grey.
TEST(TaskCalendarPage, TheLoadErrorLineTakesTheContrastForeground)
{
    CalendarOnlyBed bed;
    bed.service.failure = std::make_exception_ptr(ServerError::http(500, {}));
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    QLabel *line = bed.page->calendarPanelHeader()->loadErrorLine();
    ASSERT_TRUE(line->isVisible());
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    AppContrast &contrast = AppContrast::shared();
    const double amount = contrast.amount();
    for (const double a : {0.0, 1.0})
        for (const Appearance &appearance : Appearance::all()) {
            SCOPED_TRACE(appearance.name().toStdString() + " at contrast " + std::to_string(a));
            contrast.setAmount(a);
            monitor.setOverride(appearance);
            QCoreApplication::processEvents();
            EXPECT_EQ(line->palette().color(QPalette::WindowText), ContrastForeground::color(line, false));
        }
    contrast.setAmount(amount);
    monitor.setOverride(std::nullopt);
}

// The day summary in the drawer has its header row: "Back to tasks" goes back to the task panel,
// Close closes the drawer (the stored choice) as the other variants' Close does.
TEST(TaskCalendarPage, TheDaySummaryHasItsWayBackAndClose)
{
    CalendarOnlyBed bed;
    const Date day = GregorianCalendar::current().startOfDay(Date::now());
    const auto openSummary = [&] {
        bed.state().showDaySummary(day);
        bed.board->reviewDay(day);
        settlePage();
        ASSERT_TRUE(bed.board->dayReview()->isVisible());
    };
    const auto reviewButton = [&](const QString &title) -> StyledButton * {
        for (QWidget *w = bed.board->dayReview(); w; w = w->parentWidget())
            for (StyledButton *b : w->findChildren<StyledButton *>(QString(), Qt::FindDirectChildrenOnly))
                if (b->title() == title || b->toolTip() == title)
                    if (b->isVisible())
                        return b;
        return nullptr;
    };
    openSummary();
    StyledButton *back = reviewButton(Strings::App::backToTasks());
    ASSERT_TRUE(back) << "the summary's way back";
    EXPECT_EQ(back->title(), Strings::App::backToTasks());
    QTest::mouseClick(back, Qt::LeftButton);
    settlePage();
    EXPECT_FALSE(bed.state().reviewDate());
    EXPECT_FALSE(bed.board->dayReview()->isVisible());
    EXPECT_TRUE(bed.state().panelPreferred()) << "back to the task panel, the drawer still open";

    openSummary();
    StyledButton *close = reviewButton(Strings::Common::close());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->objectName(), QStringLiteral("calendar.drawer.close"));
    QTest::mouseClick(close, Qt::LeftButton);
    settlePage();
    EXPECT_FALSE(bed.state().panelPreferred());
}

// A day review's "Continue tomorrow" and "Back to backlog" are told on the page's toast (the
// task named, the success symbol, Undo), not on a strip over the board; its Undo takes the
// change back.
TEST(TaskCalendarPage, TheDayReviewsChangeIsToldOnThePagesToastWithUndo)
{
    // A set instant, and the day taken in the board's own calendar, whatever the zone of the run.
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    const Date day = berlin().startOfDay(Date::now().addingSeconds(3 * 86400.0));
    bed.service.rows[QStringLiteral("all")][0].dueAt = day.addingSeconds(17 * 3600.0);
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    QStringList applied;
    int undone = 0;
    calendar::CalendarDayReviewCommands commands;
    commands.apply = [&](const QString &taskID, const DateInterval &, std::optional<Date> next, Date) {
        applied << taskID + (next ? QStringLiteral(" tomorrow") : QStringLiteral(" backlog"));
        return CalendarDayReviewUndo{};
    };
    commands.undo = [&](const CalendarDayReviewUndo &, Date) { ++undone; };
    commands.cachedTasks = [&] { return bed.service.rows[QStringLiteral("all")]; };
    bed.board->setDayReviewCommands(std::move(commands));
    bed.board->model().setAnchorDate(day);
    bed.state().showDaySummary(day);
    bed.board->reviewDay(day);
    settlePage();
    const auto command = [&](const QString &title) -> std::function<void()> {
        for (DetailCommandMenu *menu : bed.board->dayReview()->findChildren<DetailCommandMenu *>())
            for (const Command &c : menu->commands())
                if (c.title == title)
                    return c.action;
        return {};
    };

    struct Case {
        QString command;
        QString told;
    };
    for (const Case &c : {Case{Strings::App::continueTomorrow(), Strings::App::taskPlannedForTomorrow()},
                          Case{Strings::App::backToBacklog(), Strings::App::dayPlanCleared()}}) {
        SCOPED_TRACE(c.command.toStdString());
        const std::function<void()> action = command(c.command);
        ASSERT_TRUE(action);
        action();
        settlePage();
        const std::optional<TaskCommandModel::TaskToast> &toast = bed.page->model().toast();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->text, c.told);
        EXPECT_EQ(toast->taskID, std::optional(QStringLiteral("a")));
        EXPECT_EQ(toast->symbol, QStringLiteral("checkmark.circle.fill"));
        EXPECT_EQ(toast->actionLabel, std::optional(Strings::Common::undo()));
        EXPECT_FALSE(bed.board->planner()->noticeText()) << "no strip over the board";
        const int before = undone;
        bed.page->model().commands().triggerToastAction();
        settlePage();
        EXPECT_EQ(undone, before + 1);
    }
    EXPECT_EQ(applied, QStringList({"a tomorrow", "a backlog"}));
}

// A summary opened for another day starts clean and takes the calendar's day with it: the error of
// a change that failed on the day before is not shown on it, and the anchor is the reviewed day
// though the period already held it.
TEST(TaskCalendarPage, ADaySummaryDropsTheLastDaysErrorAndTakesTheAnchor)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    const GregorianCalendar cal = berlin();
    const Date day = cal.startOfDay(Date::now().addingSeconds(86400.0));
    const Date next = cal.addingDays(day, 1).value();
    bed.service.rows[QStringLiteral("all")][0].dueAt = day.addingSeconds(17 * 3600.0);
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    calendar::CalendarDayReviewCommands commands;
    commands.apply = [](const QString &, const DateInterval &, std::optional<Date>, Date) -> CalendarDayReviewUndo {
        throw std::runtime_error("the plan changed");
    };
    commands.undo = [](const CalendarDayReviewUndo &, Date) {};
    commands.cachedTasks = [&] { return bed.service.rows[QStringLiteral("all")]; };
    bed.board->setDayReviewCommands(std::move(commands));
    calendar::TasksCalendarModel &model = bed.board->model();
    model.setAnchorDate(day);
    bed.state().showDaySummary(day);
    bed.board->reviewDay(day);
    settlePage();
    std::function<void()> backlog;
    for (DetailCommandMenu *menu : bed.board->dayReview()->findChildren<DetailCommandMenu *>())
        for (const Command &c : menu->commands())
            if (c.title == Strings::App::backToBacklog())
                backlog = c.action;
    ASSERT_TRUE(backlog);
    backlog();
    settlePage();
    calendar::CalendarDayReviewModel *review = bed.board->dayReviewModel();
    ASSERT_EQ(review->error(), std::optional(Strings::App::thisPlanChangedOrHas()));
    ASSERT_TRUE(model.currentPeriod().range.contains(next)) << "the next day is in the shown period";

    bed.board->reviewDay(next);
    settlePage();
    EXPECT_EQ(review->date(), std::optional(next));
    EXPECT_FALSE(review->error()) << review->error().value_or(QString()).toStdString();
    EXPECT_TRUE(cal.isSameDay(model.anchorDate(), next));
    EXPECT_TRUE(cal.isSameDay(bed.state().anchorDate(), next)) << "the page's anchor follows the board's";
}

// The task a day review changed is shown as the hub now holds it (pending changes folded in):
// the page's own row takes the copy, and so the board keeps it past the page's next render.
TEST(TaskCalendarPage, TheDayReviewsChangeShowsTheHubsCopyOfTheTaskOnThePage)
{
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    const Date day = berlin().startOfDay(Date::now().addingSeconds(3 * 86400.0));
    bed.service.rows[QStringLiteral("all")][0].dueAt = day.addingSeconds(17 * 3600.0);
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    const Date tomorrow = day.addingSeconds(86400.0);
    std::vector<TaskOut> hub = bed.service.rows[QStringLiteral("all")];
    hub[0].deferUntil = tomorrow;
    calendar::CalendarDayReviewCommands commands;
    commands.apply = [](const QString &, const DateInterval &, std::optional<Date>, Date) { return CalendarDayReviewUndo{}; };
    commands.undo = [](const CalendarDayReviewUndo &, Date) {};
    commands.cachedTasks = [&] { return hub; };
    bed.board->setDayReviewCommands(std::move(commands));
    bed.board->model().setAnchorDate(day);
    bed.state().showDaySummary(day);
    bed.board->reviewDay(day);
    settlePage();
    std::function<void()> continueTomorrow;
    for (DetailCommandMenu *menu : bed.board->dayReview()->findChildren<DetailCommandMenu *>())
        for (const Command &c : menu->commands())
            if (c.title == Strings::App::continueTomorrow())
                continueTomorrow = c.action;
    ASSERT_TRUE(continueTomorrow);
    continueTomorrow();
    settlePage();

    const auto startOf = [](const std::vector<TaskOut> &tasks, const QString &id) -> std::optional<Date> {
        for (const TaskOut &t : tasks)
            if (t.id == id)
                return t.deferUntil;
        return std::nullopt;
    };
    EXPECT_EQ(startOf(bed.page->model().reads().rows().get(), QStringLiteral("a")), std::optional(tomorrow)) << "the page's row";
    EXPECT_EQ(startOf(bed.board->model().tasks(), QStringLiteral("a")), std::optional(tomorrow)) << "the board, after the render";
    ASSERT_EQ(bed.page->model().reads().rows().get().size(), 2u) << "no row added or lost";
}

// "Schedule" in the day review plans the task through the page: the placement bar opens on the
// page's draft (30 minutes at 09:00 of the reviewed day, which lies ahead), Escape takes it back;
// a click on a panel row opens its task in the drawer; a done task is not planned.
TEST(TaskCalendarPage, TheReviewsScheduleOpensThePagesPlacement)
{
    // As above: a set instant, the day in the board's calendar.
    const TestClock clock(*TestClock::parse(QStringLiteral("2026-06-10T10:00:00+02:00")));
    CalendarOnlyBed bed;
    const Date day = berlin().startOfDay(Date::now().addingSeconds(3 * 86400.0));
    bed.service.rows[QStringLiteral("all")][0].dueAt = day.addingSeconds(17 * 3600.0);
    bed.service.rows[QStringLiteral("all")].push_back(task("d", QStringLiteral("Done one")));
    bed.service.rows[QStringLiteral("all")].back().done = true;
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    bed.board->model().setAnchorDate(day);
    bed.state().showDaySummary(day);
    bed.board->reviewDay(day);
    settlePage();

    const Command *schedule = nullptr;
    for (DetailCommandMenu *menu : bed.board->dayReview()->findChildren<DetailCommandMenu *>())
        for (const Command &c : menu->commands())
            if (c.title == Strings::App::schedule())
                schedule = &c;
    ASSERT_TRUE(schedule);
    schedule->action();
    settlePage();
    const std::optional<calendar::CalendarPlacementDraft> &draft = bed.state().placement();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->taskID, QStringLiteral("a"));
    EXPECT_EQ(draft->start, CalendarPageState::defaultPlacementStart(day, Date::now(), GregorianCalendar::current()));
    EXPECT_EQ(draft->minutes, 30);
    // The bar is the page's placement commands' (whose submit checks the draft's calendars and
    // confirms a new session with its Undo), as a drop on the board opens.
    ASSERT_TRUE(bed.page->calendarPlanning());
    const std::optional<calendar::CalendarPlacementDraft> &placed = bed.page->calendarPlanning()->commands().placement();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->start, draft->start);
    calendar::CalendarPlacementBar *bar = bed.page->calendarPlanning()->bar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->model()->draft().start, draft->start);
    EXPECT_FALSE(bed.board->planner()->bar()) << "one bar on the page";
    // The bar shows in a sheet over the page, not over the board.
    QPointer<QDialog> sheet = bed.page->placementSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isAncestorOf(bar));
    EXPECT_FALSE(bed.board->isAncestorOf(bar));

    // A new event waits while the placement is open.
    bed.board->model().callbacks().onCreateEvent(day.addingSeconds(11 * 3600.0));
    EXPECT_FALSE(bed.state().composerPresented());

    QTest::keyClick(sheet, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(bed.state().placement());
    EXPECT_FALSE(bed.page->calendarPlanning()->commands().placement());
    EXPECT_FALSE(bed.page->calendarPlanning()->bar());
    EXPECT_FALSE(sheet && sheet->isVisible()) << "Escape on the sheet gives the placement up and the sheet goes";
    EXPECT_FALSE(bed.page->placementSheet());

    // Without a placement an empty time opens the composer there, through the page.
    const Date eleven = day.addingSeconds(11 * 3600.0);
    bed.board->model().callbacks().onCreateEvent(eleven);
    settlePage();
    ASSERT_TRUE(bed.state().composerPresented());
    EXPECT_EQ(bed.state().newEventDraft().startsAt, CalendarEventDraft::defaultDraft(QString(), eleven, std::nullopt, QString::fromUtf8(QTimeZone::systemTimeZoneId())).startsAt);
    bed.state().closeEventComposer(bed.state().composerID());
    settlePage();

    bed.page->planCalendarTask(QStringLiteral("d"));
    EXPECT_FALSE(bed.state().placement()) << "a done task is not planned";

    // A panel row's title clicked, not dragged: its task in the drawer, and its row selected.
    bed.state().setReviewDate(std::nullopt);
    settlePage();
    calendar::CalendarTaskPanel *panel = bed.board->taskPanel();
    auto *rows = panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows && rows->count() > 0);
    const QString first = rows->item(0)->data(Qt::UserRole).toString();
    const auto row = [&] { return qobject_cast<RowPillWidget *>(rows->itemWidget(rows->item(0))); };
    ASSERT_TRUE(row());
    QTest::mouseClick(row()->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title")), Qt::LeftButton);
    settlePage();
    EXPECT_EQ(bed.state().selectedTaskID(), first);
    EXPECT_TRUE(bed.state().detailPresented());
    EXPECT_TRUE(row()->selected());
    // The detail holds the drawer's panel in the list's place: back to the list.
    EXPECT_FALSE(panel->isVisible());
    bed.page->calendarDrawer()->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.back"))->click();
    settlePage();
    ASSERT_TRUE(panel->isVisible());

    // Its schedule button plans it the same way.
    row()->findChild<DetailActionButton *>(QStringLiteral("calendar.task.schedule"))->click();
    settlePage();
    ASSERT_TRUE(bed.state().placement());
    EXPECT_EQ(bed.state().placement()->taskID, first);
    EXPECT_TRUE(bed.page->calendarPlanning()->bar());
    QTest::keyClick(bed.page.get(), Qt::Key_Escape);
    settlePage();

    // Its checkbox completes it through the task commands: the service is told, the row goes.
    const int sentBefore = int(bed.service.sent.size());
    QTest::mouseClick(row()->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.row.complete")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(bed.service.sent.size()) > sentBefore; }, 2000));
    EXPECT_TRUE(bed.service.sent.last().startsWith(QStringLiteral("patch ") + first)) << bed.service.sent.last().toStdString();
    EXPECT_TRUE(bed.service.sent.last().contains(QStringLiteral("\"done\":true"))) << bed.service.sent.last().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->visibleTaskIDs().contains(first); }, 2000));

    // Escape after a click on a row's title steps back as the page's Escape does: the detail
    // closes, the drawer stays, on the list again.
    settlePage();
    ASSERT_TRUE(rows->count() > 0 && row());
    const QString next = rows->item(0)->data(Qt::UserRole).toString();
    QTest::mouseClick(row()->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title")), Qt::LeftButton);
    settlePage();
    ASSERT_TRUE(bed.state().detailPresented());
    QTest::keyClick(bed.board->drawer()->panelView(), Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(bed.state().detailPresented());
    EXPECT_TRUE(bed.state().panelPreferred());
    EXPECT_TRUE(panel->isVisible());

    // Its menu's "Delete" deletes it as the task list does: gone from the panel at once, with Undo.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (!menu->actions().isEmpty())
                menu->actions().last()->trigger();
            menu->close();
        }
    });
    const QPoint inside(row()->width() / 2, row()->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, row()->mapToGlobal(inside));
    QApplication::sendEvent(row(), &menuEvent);
    settlePage();
    EXPECT_TRUE(bed.page->model().commands().pendingDeletionIDs().contains(next));
    EXPECT_FALSE(panel->visibleTaskIDs().contains(next));
    // The window ends and the one delete goes, so no send is left waiting when the page closes.
    bed.service.endDeletionWindow();
    EXPECT_TRUE(bed.service.sent.contains(QStringLiteral("delete ") + next)) << bed.service.sent.join(u'|').toStdString();
}

// A series whose action items cannot be read: the panel says so with "Try again", which reads
// them again and is off while that read runs; once read, the line goes and the panel lists them
// under the series' title.
TEST(TaskCalendarPage, ASeriesThatCouldNotBeReadOffersTryAgain)
{
    QTemporaryDir dir;
    ReadCache cache(dir.filePath(QStringLiteral("cache")));
    bool offline = true;
    bool hold = false;
    MeetingSeriesStore::Environment series;
    series.server = [] { return QStringLiteral("http://127.0.0.1:9"); };
    series.cache = &cache;
    series.fetch = [&](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (offline)
            throw ServerError::connectivity(nullptr);
        co_return QByteArray(R"([{"id":"a","title":"Alpha","meeting_id":"m1"}])");
    };
    CalendarOnlyBed bed(series);
    calendar::CalendarFollowUpContext followUp;
    followUp.seriesID = QStringLiteral("6f1c2a3e-1b2c-4d5e-8f90-123456789abc");
    followUp.title = QStringLiteral("Weekly");
    followUp.scope = QStringLiteral("scope");
    ASSERT_TRUE(bed.state().openFollowUp(followUp));
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->followUpBanner()->isVisible(); }, 2000));
    auto *retry = header->findChild<StyledButton *>(QStringLiteral("calendar.tasks.followups.retry"));
    ASSERT_TRUE(retry && retry->isEnabled());
    EXPECT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(retry->look())) << "the house's subtle solid button";
    EXPECT_EQ(retry->title(), Strings::Common::tryAgain());
    // The texts around it in the house caption at medium weight.
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    for (const QLabel *text : header->followUpBanner()->findChildren<QLabel *>())
        EXPECT_EQ(text->font().pointSizeF(), caption.pointSizeF());
    EXPECT_TRUE(bed.board->taskPanel()->visibleTaskIDs().isEmpty());

    offline = false;
    hold = true;
    retry->click();
    settlePage();
    EXPECT_FALSE(retry->isEnabled()) << "off while the read runs";
    auto *refresh = bed.board->taskPanel()->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    EXPECT_TRUE(bed.board->taskPanel()->loadingFollowUps());
    EXPECT_TRUE(refresh->busy());
    EXPECT_FALSE(bed.board->taskPanel()->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"))->isVisible());
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !header->followUpBanner()->isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->visibleTaskIDs() == QStringList{QStringLiteral("a")}; }, 2000));
    EXPECT_TRUE(bed.board->taskPanel()->findChild<QLabel *>(QStringLiteral("calendar.tasks.followups.title"))->text().startsWith(QStringLiteral("Weekly")));
    EXPECT_EQ(bed.board->taskPanel()->summaryText(), QStringLiteral("1 task"));
    EXPECT_FALSE(refresh->busy());

    // The panel's own refresh reads the series again.
    offline = true;
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->followUpBanner()->isVisible(); }, 2000));
}

// The board's own reads (which fail here, unsigned) settled and forgotten, then the drawer covers
// the board as a narrow window lets it.
void coverBoard(CalendarOnlyBed &bed)
{
    const DateInterval range = bed.board->model().currentPeriod().range;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.board->events()->isLoading(range); }, 2000));
    bed.board->events()->reset();
    bed.state().setBoardVisible(false);
    settlePage();
}

// The day review follows the calendar's period only while the calendar is in use: with the
// program in the background a new period leaves the review as it was, until it comes back.
TEST(TaskCalendarPage, TheDayReviewFollowsThePeriodOnlyWhileActive)
{
    CalendarOnlyBed bed;
    calendar::TasksCalendarModel &model = bed.board->model();
    calendar::CalendarDayReviewModel *review = bed.board->dayReviewModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->range() == std::optional(model.currentPeriod().range); }, 2000));
    const DateInterval shown = model.currentPeriod().range;

    model.setAppActive(false);
    model.setAnchorDate(model.calendar().addingDays(model.anchorDate(), 7).value());
    settlePage();
    ASSERT_NE(model.currentPeriod().range.start, shown.start);
    EXPECT_EQ(review->range(), std::optional(shown)) << "updated while the program was in the background";

    model.setAppActive(true);
    settlePage();
    EXPECT_EQ(review->range(), std::optional(model.currentPeriod().range));
}

// With the drawer covering the board, the plan is read only once a token is had. None to be had
// for the account still signed in: the note says the data may be incomplete though no range read
// failed, and nothing is read. Signed out meanwhile, the note is left as it was.
TEST(TaskCalendarPage, NoAccessTokenReachesTheReviewsCoverageNote)
{
    bool hold = true;
    int asked = 0;
    const auto token = [&]() -> QCoro::Task<QString> {
        ++asked;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        throw std::runtime_error("refresh failed");
    };
    CalendarOnlyBed bed(std::nullopt, token);
    coverBoard(bed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 2000));
    calendar::CalendarDayReviewModel *review = bed.board->dayReviewModel();
    const QUuid refreshID = bed.board->model().refreshID();
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->coverage() == Strings::App::calendarDataMayBeIncomplete(); }, 2000))
        << review->coverage().value_or(QString()).toStdString();
    EXPECT_FALSE(bed.board->events()->hasFailed(bed.board->model().currentPeriod().range));
    EXPECT_EQ(bed.board->model().refreshID(), refreshID) << "nothing read without a token";
    // Later refreshes of the review keep the note until a load has its token.
    Q_EMIT bed.board->model().changed();
    settlePage();
    EXPECT_EQ(review->coverage(), Strings::App::calendarDataMayBeIncomplete());
}

TEST(TaskCalendarPage, SigningOutWhileALoadWaitsForItsTokenLeavesTheNote)
{
    bool hold = true;
    bool *signedIn = nullptr;
    int asked = 0;
    const auto token = [&]() -> QCoro::Task<QString> {
        ++asked;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        *signedIn = false;
        throw std::runtime_error("signed out");
    };
    CalendarOnlyBed bed(std::nullopt, token);
    signedIn = &bed.signedIn;
    coverBoard(bed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 2000));
    settlePage();
    const std::optional<QString> before = bed.board->dayReviewModel()->coverage();
    ASSERT_NE(before, Strings::App::calendarDataMayBeIncomplete());
    hold = false;
    QTest::qWait(100);
    EXPECT_EQ(bed.board->dayReviewModel()->coverage(), before);
}

// A panel row carried over the board: the page floats the task's card under the pointer and lifts
// the row; Escape puts both away.
TEST(TaskCalendarPage, ACarriedPanelRowFloatsItsCardOverThePage)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->visibleTaskIDs().size() == 2; }, 2000));
    auto *rows = bed.board->taskPanel()->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows && rows->itemWidget(rows->item(0)));
    const QString id = rows->item(0)->data(Qt::UserRole).toString();
    const QString title = id == QStringLiteral("a") ? QStringLiteral("Alpha") : QStringLiteral("Beta");
    calendar::CalendarTaskPreviewSurface *preview = bed.board->taskPreview();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->cardVisible());

    const QPoint start = rows->visualItemRect(rows->item(0)).center();
    const QPoint over = rows->viewport()->mapFrom(bed.board, QPoint(bed.board->width() / 2, bed.board->height() / 2));
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(over), rows->viewport()->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(preview->cardVisible());
    EXPECT_TRUE(preview->imageKey().startsWith(title + QStringLiteral("|320.0|"))) << preview->imageKey().toStdString();
    const QPoint pointer = preview->mapFromGlobal(rows->viewport()->mapToGlobal(over));
    EXPECT_EQ(preview->cardGeometry().topLeft(), pointer + QPoint(12, 12));
    EXPECT_TRUE(rows->itemWidget(rows->item(0))->graphicsEffect()) << "the carried row is lifted";

    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(preview->cardVisible());
    EXPECT_FALSE(rows->itemWidget(rows->item(0))->graphicsEffect());
}

// An event's details on the Calendar page take notes for a recordable event, open the meeting
// the service has tied to it among the upcoming meetings and plan its series' follow-ups; each
// closes the details first.
TEST(TaskCalendarPage, EventDetailsTakeNotesAndPlanFollowUps)
{
    auto *board = new calendar::CalendarPage(boardEnvironment());
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    std::vector<QString> notesFor;
    std::vector<std::pair<QString, QString>> followUps;
    bool canTake = false;
    calendar::CalendarPage::EventMeetingActions meeting;
    meeting.takeNotes = [&](const calendar::TaskCalendarEvent &event) { notesFor.push_back(event.id); };
    meeting.canTakeNotes = [&] { return canTake; };
    meeting.planFollowUps = [&](const QString &series, const QString &title) { followUps.emplace_back(series, title); };
    std::vector<UpcomingEvent> opened;
    meeting.openScheduledMeeting = [&](const UpcomingEvent &event) { opened.push_back(event); };
    board->setEventMeetingActions(meeting);

    calendar::TaskCalendarEvent local;
    local.id = QStringLiteral("mac:1:0.0");
    local.macEventID = QStringLiteral("1");
    local.title = QStringLiteral("Standup");
    local.startDate = Date::now().addingSeconds(3600);
    local.endDate = local.startDate.addingSeconds(1800);
    // A replaced or closed panel is deleted later: only a live one counts.
    const auto details = [&]() -> QWidget * {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return board->findChild<calendar::TaskCalendarEventDetails *>();
    };
    board->openEvent(local);
    settlePage();
    ASSERT_TRUE(details());
    auto *take = details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.take-notes"));
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->isEnabled()) << "a capture that may not start now";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups")))
        << "no meeting is known for it";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings")));
    canTake = true;
    board->openEvent(local);
    settlePage();
    ASSERT_TRUE(details());
    take = details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.take-notes"));
    ASSERT_TRUE(take && take->isEnabled());
    take->click();
    QTest::qWait(20);
    settlePage();
    EXPECT_EQ(notesFor, std::vector<QString>{QStringLiteral("mac:1:0.0")});
    EXPECT_FALSE(details()) << "the details closed first";

    calendar::TaskCalendarEvent tied = local;
    tied.id = QStringLiteral("svc:9");
    tied.macEventID.reset();
    tied.title = QStringLiteral("Review");
    const QUuid series = QUuid::createUuid();
    const QUuid occurrence = QUuid::createUuid();
    tied.meetingIdentity = CalendarMeetingIdentity{occurrence, series, CalendarMeetingIdentity::Resolution::resolved};
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    auto *open = details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings"));
    ASSERT_TRUE(open) << "a meeting is scheduled for it";
    open->click();
    QTest::qWait(20);
    settlePage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].occurrenceID, occurrence);
    EXPECT_EQ(opened[0].title, QStringLiteral("Review"));
    EXPECT_FALSE(details()) << "the details closed first";
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    auto *plan = details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups"));
    ASSERT_TRUE(plan);
    plan->click();
    QTest::qWait(20);
    settlePage();
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_EQ(followUps[0], std::make_pair(series.toString(QUuid::WithoutBraces), QStringLiteral("Review")));

    tied.meetingIdentity->resolution = CalendarMeetingIdentity::Resolution::provisional;
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups")))
        << "a tie the service has not settled plans nothing";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings")));
}

// A search hit of the signed-in account on the day the calendar shows opens its details without a
// click; closing them ends the hit, and a hit of another account opens nothing.
TEST(TaskCalendarPage, ASearchHitOnTheShownDayOpensItsDetails)
{
    auto *board = new calendar::CalendarPage(boardEnvironment());
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    settlePage();
    const auto details = [&]() -> QWidget * {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return board->findChild<calendar::TaskCalendarEventDetails *>();
    };
    calendar::TaskCalendarEvent found;
    found.id = QStringLiteral("svc:12");
    found.title = QStringLiteral("Budget review");
    found.startDate = Date::now().addingSeconds(2 * 86400);
    found.endDate = found.startDate.addingSeconds(3600);
    calendar::TasksCalendarModel &model = board->model();
    model.setHostActive(true);
    model.setAppActive(true);
    model.setAnchorDate(found.startDate);

    model.setSearchSnapshot(calendar::CalendarSearchSelection{QUuid::createUuid(), found, QStringLiteral("another")});
    settlePage();
    EXPECT_FALSE(details()) << "another account's hit";

    model.setSearchSnapshot(calendar::CalendarSearchSelection{QUuid::createUuid(), found, QStringLiteral("scope")});
    settlePage();
    ASSERT_TRUE(details());
    EXPECT_EQ(details()->findChild<QLabel *>(QStringLiteral("calendar.event.title"))->text(), QStringLiteral("Budget review"));
    details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"))->click();
    settlePage();
    EXPECT_FALSE(details());
    EXPECT_FALSE(model.hasSearchSnapshot()) << "closing the details ends the hit";
}
