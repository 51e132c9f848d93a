// The task detail's date and priority buttons: what each popover opens with, what a choice sends,
// and the reminder kept on this computer beside the task's dates.

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Runs the queued work of the window by hand, since no event loop runs between a test's steps. It
// returns after a fixed number of passes and does not wait for a later timer.
void settleDetail()
{
    // Handling one event can post another, as when a click starts a send that is followed by a
    // reload, so a single pass may stop halfway.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// A shown tasks page with task "a" open in its detail. The member order matters: the page is given
// the address of the defaults, whose file lies in the temporary directory, so the page must be
// built last and destroyed first. The service is only referenced and has to outlive this object.
struct ScheduleDetailPage {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService &service;
    TasksPage page;

    // The service must already hold list 1 and a task "a" in it, because the constructor loads
    // them and selects that task.
    explicit ScheduleDetailPage(FakeService &s) : service(s), page(s.workspace(), &defaults)
    {
        page.resize(1100, 700);
        page.show();
        // The list is chosen before the reload and the task after it, so that "a" is among the
        // loaded rows when it is selected.
        page.model().select(TasksPageModel::ListSelection::list(1));
        runTask(page.model().reads().reloadAll(true));
        page.model().setSelectedTaskID(QStringLiteral("a"));
        settleDetail();
    }
    // Looked up by object name on each call; null if the page has no such child, so the tests
    // assert it before use.
    TaskDetailPane *pane() { return page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail")); }
    QAbstractButton *button(const char *name) { return page.findChild<QAbstractButton *>(QString::fromLatin1(name)); }
};

} // namespace

// The two buttons are the design's inline action buttons: a 16-point icon with 4 around it,
// radius 6 and a fill only under the pointer; the keyboard reaches them and Space opens each
// one's popover.
TEST(TaskDetailButtons, TheDateAndPriorityButtonsAreInlineActionButtons)
{
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    // The rows are keyed by the list's id as text, so "1" belongs to the list(1, ...) above, and
    // task() puts its tasks in list 1.
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    ScheduleDetailPage d(service);
    // A widget gets the keyboard focus only in an active window, and the Space presses below
    // depend on that focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.page));
    for (const char *name : {"ostrel.task.date.button", "tasks.detail.priority"}) {
        SCOPED_TRACE(name);
        auto *button = qobject_cast<StyledButton *>(d.button(name));
        ASSERT_TRUE(button);
        // Asserted first because std::get throws if the look holds another style.
        ASSERT_TRUE(std::holds_alternative<InlineActionStyle>(button->look()));
        EXPECT_EQ(std::get<InlineActionStyle>(button->look()).cornerRadius, 6);
        EXPECT_TRUE(std::get<InlineActionStyle>(button->look()).showsHover);
        // The icon's 16 plus 4 on both sides: 16 + 2 * 4 = 24.
        EXPECT_EQ(button->size(), QSize(24, 24));
        EXPECT_EQ(button->currentSpec().fill.alpha(), 0) << "no surface at rest";
        // A bit test, so a policy that also takes focus on a click passes too.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
    QAbstractButton *flag = d.button("tasks.detail.priority");
    flag->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flag, Qt::Key_Space);
    settleDetail();
    ASSERT_TRUE(d.pane()->priorityPicker());
    EXPECT_TRUE(d.pane()->priorityPicker()->isVisible());
    // The first popover is closed and settled before the focus moves on, so the two are never open
    // together here.
    d.pane()->priorityPicker()->close();
    settleDetail();
    QAbstractButton *date = d.button("ostrel.task.date.button");
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(date, Qt::Key_Space);
    settleDetail();
    ASSERT_TRUE(d.pane()->datePicker());
    EXPECT_TRUE(d.pane()->datePicker()->isVisible());
}

// Three rounds on one page: a changed priority is sent, the same one again is not, and a popover
// left open closes when the selection moves to another task.
TEST(TaskDetailButtons, ThePriorityFlagSendsOnlyAChangedPriorityAndClosesEitherWay)
{
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    ScheduleDetailPage d(service);
    QAbstractButton *flag = d.button("tasks.detail.priority");
    ASSERT_TRUE(flag && d.pane());
    EXPECT_EQ(flag->toolTip(), QStringLiteral("Priority: None"));
    EXPECT_EQ(flag->accessibleName(), QStringLiteral("Priority: None"));

    flag->click();
    // Held through a QPointer because closing may delete the popover. The pointer then turns null,
    // and the later checks accept either a deleted or a hidden one.
    QPointer<TaskCapturePriorityPicker> picker = d.pane()->priorityPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    // The flag is at the window's trailing edge: the popover opens leftwards, inside the screen.
    EXPECT_TRUE(picker->screen()->availableGeometry().contains(picker->frameGeometry())) << "popover off the screen";
    // Asserted before the tiles are indexed. The index is the priority: tile 0 stands for none,
    // and tile 3 sends priority 3, shown as High.
    ASSERT_EQ(picker->tiles().size(), 4u);
    EXPECT_TRUE(TaskCapturePriorityPicker::isCurrent(picker->tiles()[0])) << "the current priority is marked";
    // As the service will hold it, for the reload after the send.
    service.rows[QStringLiteral("1")][0].priority = 3;
    picker->tiles()[3]->click();
    settleDetail();
    EXPECT_EQ(service.sent, QStringList({"patch a {\"priority\":3}"}));
    EXPECT_TRUE(!picker || !picker->isVisible());
    EXPECT_EQ(flag->toolTip(), QStringLiteral("Priority: High"));

    // The priority it already has: nothing sent, the popover still closes.
    flag->click();
    // Fetched again after each click, since the popover of the previous round may no longer exist.
    picker = d.pane()->priorityPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(TaskCapturePriorityPicker::isCurrent(picker->tiles()[3]));
    picker->tiles()[3]->click();
    settleDetail();
    EXPECT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(!picker || !picker->isVisible());

    // Another task shown closes a popover opened for the last one.
    service.rows[QStringLiteral("1")].push_back(task("b", QStringLiteral("Beta")));
    // Brings "b" into the loaded rows before it is selected below.
    runTask(d.page.model().reads().reloadAll(true));
    flag->click();
    picker = d.pane()->priorityPicker();
    ASSERT_TRUE(picker);
    d.page.model().setSelectedTaskID(QStringLiteral("b"));
    settleDetail();
    EXPECT_TRUE(!picker || !picker->isVisible());
}

// Opens the popover three times in a row, each round building on the one before: a 30-minute
// reminder is stored, then applied unchanged, then set back to 0. The dates travel in the patch,
// while the reminder goes to a separate store whose writes are counted 1, 1 and 2.
TEST(TaskDetailButtons, TheDateButtonSendsTheScheduleAndKeepsTheReminderOnThisComputer)
{
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    ScheduleDetailPage d(service);
    QAbstractButton *date = d.button("ostrel.task.date.button");
    ASSERT_TRUE(date && d.pane());
    EXPECT_EQ(date->accessibleName(), QStringLiteral("Due date"));
    EXPECT_EQ(date->accessibleDescription(), QStringLiteral("Not set"));
    EXPECT_EQ(date->toolTip(), QStringLiteral("Set a due date"));

    // No due date: the popover opens on tomorrow at 09:00 and offers nothing to remove.
    date->click();
    QPointer<DuePickerPopover> picker = d.pane()->datePicker();
    ASSERT_TRUE(picker);
    // The current calendar, not the fixed Berlin one of the fixtures, because the popover works
    // out its default from the real present day.
    const GregorianCalendar calendar = GregorianCalendar::current();
    // The day is moved first and the time set afterwards: opened at any hour on 10 March, this
    // gives 11 March at 09:00.
    const Date tomorrow = *calendar.dateOnDay(*calendar.addingDays(Date::now(), 1), 9, 0, 0);
    EXPECT_EQ(picker->model().draft().due, tomorrow);
    EXPECT_TRUE(picker->screen()->availableGeometry().contains(picker->frameGeometry())) << "popover off the screen";
    EXPECT_FALSE(picker->model().clears());
    ASSERT_TRUE(picker->model().schedules()) << "the detail takes due, start and reminder together";
    auto *lead = picker->findChild<QComboBox *>(QStringLiteral("ostrel.task.date.reminder"));
    ASSERT_TRUE(lead);
    // Found by the minutes stored with the entry, not by its label; findData gives -1 when there
    // is no such entry.
    const int thirty = lead->findData(30);
    ASSERT_GE(thirty, 0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the choice
    // is imitated by emitting the signal.
    Q_EMIT lead->activated(thirty);
    settleDetail();
    auto *apply = picker->findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"));
    ASSERT_TRUE(apply);
    apply->click();
    settleDetail();
    // The start did not change, so only the due date is sent.
    ASSERT_EQ(service.sent.size(), 1);
    // Only the beginning is compared, because the date itself depends on the day the test runs.
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch a {\"due_at\":\""))) << service.sent[0].toStdString();
    EXPECT_FALSE(service.sent[0].contains(QStringLiteral("defer_until")));
    // Counted before the lookup below, as operator[] would itself add a missing entry.
    ASSERT_EQ(service.reminders.count(QStringLiteral("a")), 1u);
    EXPECT_EQ(service.reminders[QStringLiteral("a")].leadMinutes, 30);
    EXPECT_EQ(service.reminderWrites, 1);
    EXPECT_TRUE(!picker || !picker->isVisible());

    // Opened again: the stored reminder is shown; applied unchanged, the store is left alone.
    date->click();
    picker = d.pane()->datePicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->model().clears()) << "a due date can now be removed";
    EXPECT_EQ(picker->model().draft().reminder.leadMinutes, 30);
    picker->findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"))->click();
    settleDetail();
    // Applying sends the due date again even though nothing was altered; only the reminder's write
    // is left out.
    EXPECT_EQ(service.sent.size(), 2);
    EXPECT_EQ(service.reminderWrites, 1);
    EXPECT_NE(date->accessibleDescription(), QStringLiteral("Not set"));

    // Back to the plain reminder (at due time, once, not muted), it is removed from the store.
    date->click();
    picker = d.pane()->datePicker();
    ASSERT_TRUE(picker);
    lead = picker->findChild<QComboBox *>(QStringLiteral("ostrel.task.date.reminder"));
    ASSERT_TRUE(lead);
    ASSERT_GE(lead->findData(0), 0);
    Q_EMIT lead->activated(lead->findData(0));
    settleDetail();
    picker->findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"))->click();
    settleDetail();
    EXPECT_EQ(service.reminders.count(QStringLiteral("a")), 0u);
    // Removing the entry counts as a write too, hence 1 + 1.
    EXPECT_EQ(service.reminderWrites, 2);
}

// Calls the model's command directly, without a popover, so that exact dates can be given and the
// whole patch compared.
TEST(TaskDetailButtons, ApplyingAScheduleSendsTheStartOnlyWhenItChanged)
{
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut started = task("a", QStringLiteral("Alpha"));
    started.dueAt = at(2026, 3, 12, 23, 59);
    started.deferUntil = at(2026, 3, 11, 9);
    service.rows[QStringLiteral("1")] = {started};
    ScheduleDetailPage d(service);
    TasksPageModel &model = d.page.model();
    const TaskReminder none;

    // The due date moves by one day while the start is passed back as it was, so the patch must
    // not mention the start.
    model.commands().applyTaskSchedule(QStringLiteral("a"), at(2026, 3, 13, 23, 59), started.deferUntil, none);
    settleDetail();
    ASSERT_EQ(service.sent.size(), 1);
    // Berlin is one hour ahead of UTC on 13 March, so 23:59 there is written as 22:59Z.
    EXPECT_EQ(service.sent[0], QStringLiteral("patch a {\"due_at\":\"2026-03-13T22:59:00Z\"}"));

    // An empty start where the task had one is a change: it goes out as an explicit null, not as a
    // missing key.
    model.commands().applyTaskSchedule(QStringLiteral("a"), at(2026, 3, 13, 23, 59), std::nullopt, none);
    settleDetail();
    ASSERT_EQ(service.sent.size(), 2);
    EXPECT_EQ(service.sent[1], QStringLiteral("patch a {\"due_at\":\"2026-03-13T22:59:00Z\",\"defer_until\":null}"));
    EXPECT_EQ(service.reminderWrites, 0) << "no reminder before or after";
}

// The repeat presets in their order, chosen in the task actions menu's repeat submenu as it pops
// up: a preset sends its rule, the current rule shows ticked above them, "Remove repeat" sends null.
TEST(TaskDetailButtons, TheRepeatSubmenuOfTheTaskActionsSendsItsRules)
{
    const std::vector<std::pair<QString, QString>> expected = {{QStringLiteral("Daily"), QStringLiteral("FREQ=DAILY")},
                                                               {QStringLiteral("Weekly"), QStringLiteral("FREQ=WEEKLY")},
                                                               {QStringLiteral("Every 2 weeks"), QStringLiteral("FREQ=WEEKLY;INTERVAL=2")},
                                                               {QStringLiteral("Monthly"), QStringLiteral("FREQ=MONTHLY")}};
    EXPECT_EQ(TaskDetailPane::recurrencePresets(), expected);

    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut weekly = task("a", QStringLiteral("Alpha"));
    weekly.recurrence = QStringLiteral("FREQ=WEEKLY;INTERVAL=2");
    service.rows[QStringLiteral("1")] = {weekly};
    ScheduleDetailPage d(service);
    ASSERT_TRUE(d.pane());
    DetailCommandMenu *actions = d.pane()->actionsMenu();
    ASSERT_TRUE(actions);
    // Opens the menu, picks `title` in its repeat submenu and lets the choice run.
    const auto chooseRepeat = [&](const QString &title) -> QStringList {
        actions->click();
        // Null if the click opened no menu; the marker text returned then makes the caller's
        // comparison fail with a readable reason.
        QMenu *open = actions->openMenu();
        if (!open)
            return {QStringLiteral("no menu")};
        QMenu *repeat = nullptr;
        for (QAction *action : open->actions())
            if (action->text() == QStringLiteral("Repeat task"))
                repeat = action->menu();
        if (!repeat) {
            // Closed on this early return as well, so that no menu stays open into the next call.
            open->close();
            return {QStringLiteral("no repeat submenu")};
        }
        QStringList shown;
        QAction *chosen = nullptr;
        for (QAction *action : repeat->actions()) {
            if (action->isSeparator())
                continue;
            // Collected before anything is triggered, so the result shows the rule in force before
            // this choice, not the one it sets.
            shown << action->text() + (action->isChecked() ? QStringLiteral(" (on)") : QString());
            if (action->text() == title)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        // Triggering an action from code does not close its menu, so it is closed here.
        open->close();
        settleDetail();
        return shown;
    };
    EXPECT_EQ(chooseRepeat(QStringLiteral("Monthly")),
              QStringList({"every 2 weeks (on)", "Daily", "Weekly", "Every 2 weeks", "Monthly", "Remove repeat"}));
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"recurrence\":\"FREQ=MONTHLY\"}"));
    // The first entry is the rule sent by the previous call, which shows that the change came back
    // to the menu. With an empty list, value(0) gives an empty string and the check simply fails.
    EXPECT_EQ(chooseRepeat(QStringLiteral("Remove repeat")).value(0), QStringLiteral("monthly (on)"));
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"recurrence\":null}"));
    // The empty title matches no entry, so the menu is only read: without a rule, the ticked line
    // and the removal drop out and the four presets remain.
    EXPECT_EQ(chooseRepeat(QString()), QStringList({"Daily", "Weekly", "Every 2 weeks", "Monthly"})) << "no rule: nothing to remove";
}
