// The task detail, the calendar's task drawer and its panel header over a panel model made of the
// task reads, the task commands and quick add alone, with no tasks page model behind them: what
// they show comes from the reads, every edit goes out through the commands.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"
#include "Ostrel/Calendar/TaskCalendarCommands.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "TasksFakeWorkspace.h"

#include <QtWidgets/QLabel>
#include <QtGui/QAccessible>
#include <QtWidgets/QComboBox>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settlePanel()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// A panel model as a calendar composition makes one: the reads over the read half of the
// workspace, the commands over its write half, quick add and one open task. The two host calls
// the widgets make of the page around them are recorded.
class CalendarPanelTasks final : public TaskPanelModel {
public:
    explicit CalendarPanelTasks(TaskWorkspacePort port)
        : m_reads(port, readContext())
        , m_commands(port, m_reads, commandContext(), berlin())
        , m_quickAdd(TaskQuickAddModel::Context{[] { return std::vector<QuickAddParser::ListRef>{}; }, [] { return at(2026, 3, 10, 12); },
                                                QStringLiteral("Europe/Berlin")})
    {
        connect(&m_reads, &TaskReadModel::changed, this, &TaskPanelModel::changed);
        connect(&m_commands, &TaskCommandModel::changed, this, &TaskPanelModel::changed);
        connect(&m_quickAdd, &TaskQuickAddModel::changed, this, &TaskPanelModel::changed);
    }

    TaskReadModel &reads() override { return m_reads; }
    const TaskReadModel &reads() const override { return m_reads; }
    TaskCommandModel &commands() override { return m_commands; }
    const TaskCommandModel &commands() const override { return m_commands; }
    TaskQuickAddModel &quickAdd() override { return m_quickAdd; }
    const std::optional<QString> &selectedTaskID() const override { return m_selected; }
    void setSelectedTaskID(const std::optional<QString> &id) override
    {
        if (m_selected == id)
            return;
        m_selected = id;
        Q_EMIT changed();
    }
    QCoro::Task<> submitQuickAdd() override
    {
        submitted << m_quickAdd.quickAddParse().title;
        co_return;
    }
    void showTag(const QString &tag) override { shownTags << tag; }

    QStringList submitted;
    QStringList shownTags;

private:
    TaskReadModel::Context readContext()
    {
        TaskReadModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}); };
        c.openTaskID = [this] { return m_selected; };
        return c;
    }
    TaskCommandModel::Context commandContext()
    {
        TaskCommandModel::Context c;
        c.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}); };
        c.openTaskID = [this] { return m_selected; };
        c.closeTask = [this] { m_selected.reset(); };
        return c;
    }

    std::optional<QString> m_selected;
    TaskReadModel m_reads;
    TaskCommandModel m_commands;
    TaskQuickAddModel m_quickAdd;
};

struct PanelBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<CalendarPanelTasks> panel;
    std::unique_ptr<CalendarPageState> state;

    PanelBed()
    {
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        TaskOut beta = task("b", QStringLiteral("Beta"));
        beta.tags = {QStringLiteral("work")};
        service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), beta};
        panel = std::make_unique<CalendarPanelTasks>(service.workspace());
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        state = std::make_unique<CalendarPageState>(std::move(environment));
    }
};

} // namespace

// The drawer shows one of the calendar's tasks, sends its title edit, its completion from the
// panel and its deletion from the detail's menu through the commands, and hands an opened tag to
// the host rather than to any tasks page.
TEST(TaskPanelSeams, TheDrawerShowsAndEditsOverReadsAndCommandsAlone)
{
    PanelBed bed;
    // The calendar's rows, as the composition reads them while its drawer is open.
    runTask(bed.panel->reads().readLists(true));
    runTask(bed.panel->reads().readRows(true));
    TaskCalendarDrawer drawer(bed.panel.get(), bed.state.get());
    drawer.resize(420, 600);
    drawer.show();
    drawer.showTask(QStringLiteral("b"));
    auto *title = drawer.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    EXPECT_EQ(bed.panel->selectedTaskID(), QStringLiteral("b"));

    // A sent edit reads the rows again: the service holds each edit before it is made here.
    TaskOut better = task("b", QStringLiteral("Better"));
    better.tags = {QStringLiteral("work")};
    bed.service.rows[QStringLiteral("all")].back() = better;
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Better"));
    QTest::keyClick(title, Qt::Key_Return);
    settlePanel();
    ASSERT_FALSE(bed.service.sent.isEmpty());
    EXPECT_EQ(bed.service.sent.last(), QStringLiteral("patch b {\"title\":\"Better\"}"));
    EXPECT_EQ(bed.panel->commands().loadedTask(QStringLiteral("b"))->title, QStringLiteral("Better"));

    // The panel's completion box: the task the drawer shows is done at once, and the patch goes out.
    TaskCalendarCommands calendar(bed.panel->commands());
    better.done = true;
    bed.service.rows[QStringLiteral("all")].back() = better;
    ASSERT_TRUE(calendar.toggleCompletion(QStringLiteral("b")));
    EXPECT_TRUE(bed.panel->commands().loadedTask(QStringLiteral("b"))->done);
    settlePanel();
    EXPECT_TRUE(bed.service.sent.last().startsWith(QStringLiteral("patch b {\"done\":true")));
    EXPECT_EQ(title->text(), QStringLiteral("Better")) << "the drawer keeps the completed task";

    auto *detail = drawer.detail();
    detail->notesField(*bed.panel->commands().loadedTask(QStringLiteral("b"))).onOpenTag(QStringLiteral("work"));
    EXPECT_EQ(bed.panel->shownTags, QStringList{QStringLiteral("work")});
    EXPECT_EQ(bed.panel->tagCounts(), (std::vector<std::pair<QString, int>>{{QStringLiteral("work"), 0}}))
        << "a completed task's tag counts no open task";

    // Delete in the detail's menu: gone from the calendar's tasks at once, sent when the window ends.
    const std::vector<Command> actions = detail->actionsMenu()->commands();
    const Command *remove = CommandMenus::commandAtPath({Strings::App::deleteText()}, actions);
    ASSERT_TRUE(remove);
    remove->action();
    settlePanel();
    for (const TaskOut &t : calendar.tasks())
        EXPECT_NE(t.id, QStringLiteral("b"));
    EXPECT_FALSE(bed.service.sent.contains(QStringLiteral("delete b")));
    bed.service.endDeletionWindow();
    EXPECT_TRUE(bed.service.sent.contains(QStringLiteral("delete b")));
}

// A writing change applies to the open task only while its text is what the writer read.
TEST(TaskPanelSeams, AWritingChangeNeedsTheOpenTaskUnchanged)
{
    PanelBed bed;
    runTask(bed.panel->reads().readAllTasks());
    ASSERT_TRUE(bed.panel->commands().loadedTask(QStringLiteral("a")));
    const QMap<QString, QString> fields{{QStringLiteral("title"), QStringLiteral("Plan")}};
    const QMap<QString, QString> expected{{QStringLiteral("title"), QStringLiteral("Alpha")}};
    const auto kind = [&](const QString &id, const QMap<QString, QString> &exp) -> std::optional<WritingChangeError::Kind> {
        try {
            bed.panel->applyWritingPatch(id, fields, exp);
        } catch (const WritingChangeError &error) {
            return error.kind;
        }
        return std::nullopt;
    };
    EXPECT_EQ(kind(QStringLiteral("a"), expected), WritingChangeError::Kind::unavailable) << "no task open";
    bed.panel->setSelectedTaskID(QStringLiteral("a"));
    EXPECT_EQ(kind(QStringLiteral("gone"), expected), WritingChangeError::Kind::unavailable) << "another task";
    EXPECT_EQ(kind(QStringLiteral("a"), {{QStringLiteral("title"), QStringLiteral("Old")}}), WritingChangeError::Kind::changed);
    EXPECT_TRUE(bed.service.sent.isEmpty());
    EXPECT_EQ(kind(QStringLiteral("a"), expected), std::nullopt);
    settlePanel();
    EXPECT_EQ(bed.service.sent, QStringList{QStringLiteral("patch a {\"title\":\"Plan\"}")});
}

// The panel header's capture row types into the panel model's quick add and submits through it.
TEST(TaskPanelSeams, ThePanelHeaderCapturesIntoThePanelModel)
{
    PanelBed bed;
    TaskCalendarPanelHeader header(bed.panel.get(), bed.state.get(), nullptr);
    header.resize(300, 200);
    header.show();
    auto *capture = header.findChild<QWidget *>(QStringLiteral("calendar.tasks.capture"));
    ASSERT_TRUE(capture);
    header.findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePanel();
    ASSERT_TRUE(capture->isVisible());
    QTest::keyClicks(header.capture()->field(), QStringLiteral("Call Ann"));
    EXPECT_EQ(bed.panel->quickAdd().newTaskTitle(), QStringLiteral("Call Ann"));
    QTest::keyClick(header.capture()->field(), Qt::Key_Return);
    settlePanel();
    EXPECT_EQ(bed.panel->submitted, QStringList{QStringLiteral("Call Ann")});
}

// Folded away, the capture row is its "Add task" button, read as a button; the button unfolds
// the box with the keys in the field, and Escape there folds it back, the text kept.
TEST(TaskPanelSeams, TheFoldedCaptureIsItsAddTaskButton)
{
    PanelBed bed;
    TaskCalendarPanelHeader header(bed.panel.get(), bed.state.get(), nullptr);
    header.resize(300, 200);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    TaskInlineCapture *box = header.capture();
    ASSERT_FALSE(bed.state->capturePresented());
    QAbstractButton *resting = box->findChild<QAbstractButton *>(QStringLiteral("meeting.action-items.add-task"));
    ASSERT_TRUE(resting);
    EXPECT_TRUE(resting->isVisible());
    EXPECT_FALSE(box->field()->isVisible());
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(resting);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Add task"));

    resting->setFocus(Qt::TabFocusReason);
    QTest::keyClick(resting, Qt::Key_Space);
    settlePanel();
    EXPECT_TRUE(bed.state->capturePresented());
    ASSERT_TRUE(box->field()->isVisible());
    EXPECT_FALSE(resting->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->field()->hasFocus(); }, 1000));
    QTest::keyClicks(box->field(), QStringLiteral("Milk"));
    QTest::keyClick(box->field(), Qt::Key_Escape);
    settlePanel();
    EXPECT_FALSE(bed.state->capturePresented());
    EXPECT_TRUE(resting->isVisible());
    EXPECT_EQ(bed.panel->quickAdd().newTaskTitle(), QStringLiteral("Milk"));
}

// The capture's duration picker is labelled "Duration" for a screen reader, its label not shown
// (on this desktop a picker's name is its current choice, "15 min").
TEST(TaskPanelSeams, TheCapturesDurationPickerIsLabelledDuration)
{
    PanelBed bed;
    TaskCalendarPanelHeader header(bed.panel.get(), bed.state.get(), nullptr);
    header.show();
    auto *minutes = header.findChild<QComboBox *>(QStringLiteral("calendar.tasks.capture.minutes"));
    ASSERT_TRUE(minutes);
    QStringList labels;
    for (const auto &[other, relation] : QAccessible::queryAccessibleInterface(minutes)->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("Duration")});
    auto *label = header.findChild<QLabel *>(QStringLiteral("calendar.tasks.capture.minutes-label"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isHidden());
}

// The capture time is one contrast label: its clock and its text both in the contrast foreground
// of secondary text, in light and in dark, never the plain label colour.
TEST(TaskPanelSeams, TheCaptureTimeIsInTheContrastForeground)
{
    PanelBed bed;
    TaskCalendarPanelHeader header(bed.panel.get(), bed.state.get(), nullptr);
    header.resize(300, 200);
    header.show();
    bed.state->setCapturePresented(true);
    bed.state->setCaptureDate(Date::fromUnixSeconds(1'800'000'000));
    settlePanel();
    QLabel *text = header.captureDateLabel();
    auto *clock = header.findChild<QLabel *>(QStringLiteral("calendar.tasks.capture.clock"));
    ASSERT_TRUE(text && clock);
    ASSERT_TRUE(text->isVisible());
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const Appearance before = monitor.current();
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        monitor.setOverride(appearance);
        settlePanel();
        const QColor ink = ContrastForeground::color(text, false);
        EXPECT_NE(ink, SystemColors::color(SystemColor::label, appearance));
        EXPECT_EQ(text->palette().color(QPalette::WindowText), ink) << (appearance.dark ? "dark" : "light");
        // The clock is the house icon drawn in that ink.
        const QImage expected = Icons::pixmap(QStringLiteral("clock"), 12, ink, false, clock->devicePixelRatioF()).toImage();
        EXPECT_EQ(clock->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32))
            << (appearance.dark ? "dark" : "light");
    }
    monitor.setOverride(before);
}

// The tag counts kept between asks follow every change of the tasks they come from: the rows
// while there is no index, then the index (a change of the rows alone leaves them), then the rows
// again once the index is emptied.
TEST(TaskPanelSeams, TagCountsFollowEachChangeOfTheirTasks)
{
    PanelBed bed;
    using Counts = std::vector<std::pair<QString, int>>;
    const auto tagged = [](const char *id, std::vector<QString> tags, bool done = false) {
        TaskOut t = task(id);
        t.tags = std::move(tags);
        t.done = done;
        return t;
    };
    TaskReadModel &reads = bed.panel->reads();
    reads.index() = std::vector<TaskOut>{};
    reads.rows() = std::vector<TaskOut>{tagged("a", {"work"})};
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"work", 1}}));
    reads.rows().edit()[0].done = true;
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"work", 0}})) << "a done task in place";
    reads.index() = std::vector<TaskOut>{tagged("b", {"home"}), tagged("c", {"home"})};
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"home", 2}})) << "the index over the rows";
    reads.rows().edit().push_back(tagged("d", {"new"}));
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"home", 2}})) << "the rows alone changed";
    reads.index().edit()[0].tags = {"ops"};
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"home", 1}, {"ops", 1}})) << "an index record retagged";
    reads.index() = std::vector<TaskOut>{};
    EXPECT_EQ(bed.panel->tagCounts(), (Counts{{"new", 1}, {"work", 0}})) << "the rows again";
}
