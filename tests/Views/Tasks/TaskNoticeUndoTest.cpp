// The notice's Undo and the window's Undo key are one step: after either, the other has nothing
// of that change left to take back, and Redo makes the change again.

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "TaskFixtures.h"
#include "TasksPageViewBed.h"
#include "tests/support/TaskNotice.h"

#include <QtGui/QUndoStack>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {

// Each case in the table goes through the same round: the command, the notice's Undo, an Undo key
// that must send nothing, Redo, and an Undo key that must send again. The last part turns the
// order round and uses the key while the notice is still up.
TEST(TasksPageWidget, TheUndoKeysAndTheNoticesUndoAreOneStep)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Home"))};
    bed.serveList(planTree());
    TasksPage &page = bed.show();
    // Qt gives keyboard focus only inside the active window, and the key steps below depend on the
    // list having it.
    QApplication::setActiveWindow(&page);
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    // What a step sends, once it is all in; a step that sends nothing is given a moment to.
    const auto sends = [&](const std::function<void()> &step, qsizetype expected) {
        // Cleared before the step runs, so the returned lines are the step's own and a count
        // reached earlier cannot satisfy the wait.
        service.sent.clear();
        step();
        // With nothing expected, the wait below is true on its first look (0 >= 0), so a late send
        // would go unseen without this fixed pause.
        if (expected == 0)
            QTest::qWait(150);
        // The count is a minimum. Whatever else arrives while the page settles is returned too, so
        // callers compare the leading lines and not the whole list, except where they expect none.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= expected; }, 2000)) << service.sent.join(" | ").toStdString();
        settlePage();
        return service.sent;
    };
    // Gives back a step to run later, so the same helper serves sends() and a direct call with a
    // trailing (). The sequence is captured by copy, which keeps the step independent of the
    // caller's argument. Focus is set again on each run because a click on the notice may have
    // come in between.
    const auto keys = [&](const QKeySequence &sequence) {
        return [&, sequence] {
            rows->setFocus();
            QTest::keySequence(rows, sequence);
        };
    };
    const auto noticeUndo = [&] {
        QAbstractButton *undo = nullptr;
        // The button is looked up afresh on each poll, so a notice that appears late is found, and
        // the pointer clicked below is the one last seen visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (undo = taskNoticeButton(&page)) && undo->isVisible(); }, 2000));
        QTest::mouseClick(undo, Qt::LeftButton);
    };
    const QKeySequence redo(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);

    // The strings in undone are prefixes compared in order, and their number is also how many
    // sends to wait for. redoneCount is likewise a minimum, while redoneFirst may open the first
    // line or equal any whole line.
    struct Case {
        const char *what;
        std::function<void()> command;
        QString notice;
        QStringList undone;   // what taking it back sends (its first sends for a completion)
        qsizetype redoneCount;
        QString redoneFirst;
    };
    const Case cases[] = {
        {"a move under the row above",
         [&] {
             rows->setCurrentItem(row(QStringLiteral("o")));
             keys(QKeySequence(Qt::CTRL | Qt::Key_BracketRight))();
         },
         QStringLiteral("Task moved"), {"patch o {\"parent_id\":null}", "reorder list p,k,o"}, 3, "patch o {\"parent_id\":null}"},
        {"a move to another list",
         [&] {
             // The command model is called directly here, with no key or click, and needs the
             // loaded record and not just the id. The expected undo stops at the comma after
             // list_id 1 because more fields follow it, whereas the redo is matched through its
             // closing brace: list_id 2 alone.
             const std::optional<TaskOut> order = page.model().commands().loadedTask(QStringLiteral("o"));
             ASSERT_TRUE(order);
             page.model().commands().moveTaskToList(*order, 2, true);
         },
         QStringLiteral("Moved to Home"), {"patch o {\"list_id\":1,"}, 1, "patch o {\"list_id\":2}"},
        {"a completion",
         [&] {
             ASSERT_TRUE(row(QStringLiteral("p")));
             row(QStringLiteral("p"))->setCheckState(Qt::Checked);
         },
         QStringLiteral("Task completed"), {"patch p {\"done\":false"}, 1, "patch p {\"done\":true"},
    };
    // The cases share one page and one service. Each ends with its change taken back, which is
    // what the next one starts from, so a new case has to end undone as well.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the history, so an Undo key in this case cannot reach a step left by the case
        // before and send something for it.
        page.undoStack()->clear();
        service.sent.clear();
        c.command();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.spec().toastText == c.notice; }, 2000)) << page.spec().toastText.value_or("none").toStdString();
        settlePage();

        // The notice's Undo, then the key: the change is taken back once.
        const QStringList undone = sends(noticeUndo, c.undone.size());
        // sends() only records a missed count and carries on, so the size is checked again before
        // the loop indexes into the list.
        ASSERT_GE(undone.size(), c.undone.size());
        for (qsizetype i = 0; i < c.undone.size(); ++i)
            EXPECT_TRUE(undone[i].startsWith(c.undone[i])) << undone[i].toStdString();
        EXPECT_EQ(sends(keys(QKeySequence::Undo), 0), QStringList()) << "the key has nothing of it left to take back";
        // Redo makes it again, and the key then takes it back.
        const QStringList redone = sends(keys(redo), c.redoneCount);
        ASSERT_FALSE(redone.isEmpty());
        EXPECT_TRUE(redone.value(0).startsWith(c.redoneFirst) || redone.contains(c.redoneFirst)) << redone.join(" | ").toStdString();
        const QStringList again = sends(keys(QKeySequence::Undo), c.undone.size());
        ASSERT_GE(again.size(), c.undone.size());
        EXPECT_TRUE(again[0].startsWith(c.undone[0])) << again[0].toStdString();
        settlePage();
    }

    // The key first: the notice of that change goes with it, its Undo spent.
    page.undoStack()->clear();
    rows->setCurrentItem(row(QStringLiteral("o")));
    keys(QKeySequence(Qt::CTRL | Qt::Key_BracketRight))();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.spec().toastText == QStringLiteral("Task moved"); }, 2000));
    settlePage();
    // Two sends are awaited, as in the first case: the patch of the parent and the reorder of the
    // list. The returned lines are not needed, only that the undo has gone out before the notice
    // is looked at.
    sends(keys(QKeySequence::Undo), 2);
    EXPECT_FALSE(page.spec().toastText) << "the notice's Undo would take the move back a second time";
}

// Today drops a completed task on its next read; the Undo of a parent's completion, from the
// notice or the key, reopens the parent and the subtasks completed with it and shows them again.
TEST(TasksPageWidget, UndoOfAParentsCompletionInTodayReopensItWithItsSubtasks)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    // Three of the four belong together: p is the parent of a and b. The fourth, o, stands apart
    // and must stay open throughout.
    std::vector<TaskOut> today{task("p", QStringLiteral("Plan sprint")), task("a", QStringLiteral("Agenda"), QStringLiteral("p")),
                               task("b", QStringLiteral("Board"), QStringLiteral("p")), task("o", QStringLiteral("Order"))};
    for (TaskOut &t : today)
        t.dueAt = service.now;
    // Copied after the deadlines are set, so every later answer built from it still has its tasks
    // due today.
    const std::vector<TaskOut> openToday = today;
    service.rows[QStringLiteral("today")] = today;
    service.rows[QStringLiteral("all")] = today;
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    bed.read(TasksPageModel::ListSelection::today());
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    ASSERT_TRUE(taskRow(rows, QStringLiteral("p")));

    // As the service answers: the three done or open again, Today with its open tasks only.
    const auto serveDone = [&](bool done) {
        // Starts from the open tasks each time, so no answer builds on the one before. With done
        // true, "all" holds p, a and b done and o open, and "today" is left with o; with done
        // false both hold all four. "all" is stored before the done tasks are erased.
        std::vector<TaskOut> all = openToday;
        for (TaskOut &t : all)
            t.done = done && t.id != QStringLiteral("o");
        service.rows[QStringLiteral("all")] = all;
        std::erase_if(all, [](const TaskOut &t) { return t.done; });
        service.rows[QStringLiteral("today")] = all;
    };
    // The space after the id makes it match whole, so "a" does not pick up a longer id that begins
    // with it. With no match the list is empty, and value(0) then yields an empty string that
    // fails the callers' checks without an index error.
    const auto sentFor = [&](const QString &id) {
        QStringList out;
        for (const QString &line : service.sent)
            if (line.startsWith(QStringLiteral("patch ") + id + QLatin1Char(' ')))
                out << line;
        return out;
    };
    const auto complete = [&] {
        service.sent.clear();
        taskRow(rows, QStringLiteral("p"))->setCheckState(Qt::Checked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= 3; }, 2000)) << service.sent.join(" | ").toStdString();
        for (const char *id : {"p", "a", "b"})
            EXPECT_TRUE(sentFor(QString::fromLatin1(id)).value(0).contains(QStringLiteral("\"done\":true"))) << id;
        // The answer changes only once the three patches are out, and before the wait for the row
        // to leave: a read that still got p as open would keep it in the list.
        serveDone(true);
        // The completion's own read: Today lets go of the three.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !taskRow(rows, QStringLiteral("p")); }, 2000));
        settlePage();
        // Drops the completion's three patches. Otherwise reopened() would find its count of three
        // already met before any Undo was sent.
        service.sent.clear();
    };
    const auto reopened = [&](const char *how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= 3; }, 2000)) << "nothing sent: " << service.sent.join(" | ").toStdString();
        for (const char *id : {"p", "a", "b"}) {
            const QString line = sentFor(QString::fromLatin1(id)).value(0);
            // Both parts are required, so a plain reopening that sends done false without
            // undo_completion_at does not pass for an Undo.
            EXPECT_TRUE(line.contains(QStringLiteral("\"done\":false")) && line.contains(QStringLiteral("undo_completion_at"))) << id << " " << line.toStdString();
        }
        // The open rows are served before the page settles, so that reads following the Undo can
        // bring the three back.
        serveDone(false);
        settlePage();
        for (const char *id : {"p", "a", "b"})
            EXPECT_TRUE(QTest::qWaitFor([&] { return taskRow(rows, QString::fromLatin1(id)) != nullptr; }, 2000)) << id << " stays away";
        settlePage();
    };

    complete();
    QAbstractButton *undo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (undo = taskNoticeButton(&page)) && undo->isVisible(); }, 2000));
    QTest::mouseClick(undo, Qt::LeftButton);
    reopened("the notice's Undo");

    // The second round needs the first to have put p back in the list, since complete() checks
    // that row directly.
    complete();
    rows->setFocus();
    QTest::keySequence(rows, QKeySequence::Undo);
    reopened("the Undo key");
}

// Today's overdue deadlines moved to today come back with the notice's Undo, whether the notice
// sits in the page's corner or in the window's feedback stack.
TEST(TasksPageWidget, TheNoticesUndoTakesBackOverdueDeadlinesMovedToToday)
{
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "in the window's stack" : "in the page's corner");
        QTemporaryDir dir;
        // Declared ahead of the window because locals are destroyed in reverse order: the page, a
        // child of the window, goes while the defaults it points to still exist.
        UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
        FakeService service;
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        std::vector<TaskOut> today;
        for (const char *id : {"o1", "o2"}) {
            TaskOut t = task(QString::fromLatin1(id));
            // Nine o'clock here is the 08:00:00Z of the patches expected at the end, the fixture's
            // local time being one hour ahead of UTC on that day.
            t.dueAt = at(2026, 3, 7, 9);
            today.push_back(t);
        }
        service.rows[QStringLiteral("today")] = today;
        service.rows[QStringLiteral("all")] = today;
        QWidget window;
        window.resize(900, 600);
        ActionFeedbackStore store;
        store.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        if (stacked)
            new ActionFeedbackHost(&window, store);
        auto *page = new TasksPage(service.workspace(), &defaults, &window);
        page->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        page->model().setShowOverdue(true);
        page->model().select(TasksPageModel::ListSelection::today());
        settlePage();
        runTask(page->model().reads().reloadAll(true));
        settlePage();
        service.sent.clear();

        page->model().commands().rescheduleOverdueToToday();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= 2; }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->spec().toastText == QStringLiteral("2 tasks now due today"); }, 2000))
            << page->spec().toastText.value_or("none").toStdString();
        settlePage();
        // Drops the two patches that moved the deadlines, so the next count of two can only be met
        // by the Undo.
        service.sent.clear();

        // The Undo a person sees: the stack's copy of the card, or the card on the page.
        QAbstractButton *undo = nullptr;
        // Searches the whole window, as the card may sit outside the page. A card already handed
        // off is passed over in favour of the copy on show, and the headline keeps other notices
        // out.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (NotificationCard *card : window.findChildren<NotificationCard *>())
                if (card->isVisible() && !card->handedOff() && card->content().headline == QStringLiteral("2 tasks now due today"))
                    undo = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
            return undo && undo->isVisible();
        }, 2000));
        QTest::mouseClick(undo, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= 2; }, 2000)) << "nothing sent";
        QStringList sent = service.sent;
        // Sorted because the order in which the two patches go out is not part of the check. The
        // comparison is of the full list, so a third send would fail it, as would a deadline other
        // than the task's old one.
        sent.sort();
        EXPECT_EQ(sent, QStringList({"patch o1 {\"due_at\":\"2026-03-07T08:00:00Z\"}", "patch o2 {\"due_at\":\"2026-03-07T08:00:00Z\"}"}));
        settlePage();
    }
}

} // namespace ostrel::test
