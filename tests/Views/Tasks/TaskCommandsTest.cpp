// The tasks page's commands against a workspace of fakes: what reaches the outbox and in what
// order, what the page shows meanwhile, the notices with their Undo, and the way back after a
// failure.

#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Tasks/TaskSelectionCommands.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTreeMove.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Tasks/TaskTree.h"
#include "TaskFixtures.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>

#include <random>

using namespace ostrel;
using namespace ostrel::test;
using Selection = TasksPageModel::ListSelection;

namespace {

// Member order matters here. `defaults` takes its path from `dir`, and `model` takes the workspace
// of `service` and the address of `defaults`, so the model is built last and destroyed first. The
// slot below captures `this`, so a bed has to stay where it was constructed; each test keeps its
// own as a local.
struct CommandBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    // The page gets a fixed Berlin calendar, so "today", 23:59 deadlines and notice texts don't
    // depend on the zone of the machine running the tests. Berlin is UTC+1 on the March days used
    // here, which is why noon on the page is sent as 11:00Z.
    TasksPageModel model{service.workspace(), &defaults, berlin()};
    // The steps the page hands to the menu's undo stack, oldest first. Tests play undo() and
    // redo() on them directly, which is a separate route from the toast's own Undo action.
    std::vector<TasksPageModel::UndoStep> undoSteps;

    explicit CommandBed(std::vector<TaskOut> tasks, Selection selection = Selection::list(1))
    {
        service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
        // Only Today has its own key; any other selection, a tag view included, stores its rows
        // under "1". A test that selects something else has to fill `service.rows` itself if it
        // needs those rows to be read.
        service.rows[selection.kind == Selection::Kind::today ? QStringLiteral("today") : QStringLiteral("1")] = tasks;
        // The all-tasks index starts out as the same tasks as the view. A test that needs the two
        // to differ replaces this entry and reloads.
        service.rows[QStringLiteral("all")] = tasks;
        QObject::connect(&model, &TasksPageModel::undoStepAdded, [this](const TasksPageModel::UndoStep &step) {
            undoSteps.push_back(step);
        });
        // The selection comes before the reload, which reads the rows of the view selected at that
        // moment.
        model.select(selection);
        runTask(model.reads().reloadAll(true));
        // Whatever the setup left in the log is dropped, so a test's expectations on `sent` count
        // from its first command.
        service.sent.clear();
    }
    // No toast and a toast with empty text both give an empty string here. Tests that depend on
    // the difference ask `model.commands().toast()` itself.
    QString toast() const { return model.commands().toast() ? model.commands().toast()->text : QString(); }
    // The open rows as the page shows them, top to bottom, so a pending deletion is already taken
    // out. A nested row carries its depth: a subtask "a" directly under a top-level task reads
    // "a@1", while the top-level task is just "p".
    QStringList open()
    {
        QStringList out;
        for (const VisibleRow &row : model.shownRows().openRows())
            out << row.task.id + (row.depth ? QStringLiteral("@%1").arg(row.depth) : QString());
        return out;
    }
};

// A failure to reach the service at all: a connectivity error that wraps a timeout. It differs
// from the `ServerError::http` errors used in the rename test, where the service did answer and
// the status decides what the user is told.
std::exception_ptr serviceOffline()
{
    return std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));
}

QString stamp(const QString &sent)
{
    // The completion time of a sent patch, e.g. "2026-03-10T11:00:00.000Z".
    const qsizetype at = sent.indexOf(QStringLiteral("_at\":\""));
    // The searched text `_at":"` is 6 characters long and the timestamp with milliseconds is 24,
    // hence the two numbers. The first match counts, so it works for "completion_at" and
    // "undo_completion_at" alike; a line without such a field gives an empty string.
    return at < 0 ? QString() : sent.mid(at + 6, 24);
}

} // namespace

TEST(TaskCompletion, ParentWithOpenSubtasksAndItsUndo)
{
    // Tasks p, a, b are open and c is done. The completion must send p first and then its open
    // subtasks in row order, and must not touch c, whose own completion time would otherwise be
    // overwritten and then lost on undo.
    TaskOut parent = task("p");
    TaskOut a = task("a", {}, QStringLiteral("p"));
    TaskOut b = task("b", {}, QStringLiteral("p"));
    TaskOut doneChild = task("c", {}, QStringLiteral("p"));
    doneChild.done = true;
    CommandBed bed({parent, a, b, doneChild});
    int planningReads = 0;
    QObject::connect(&bed.model.commands(), &TaskCommandModel::planningStale, [&] { ++planningReads; });

    // With no patch delay set, the whole chain of sends has finished when completeTask returns, so
    // the checks below follow without waiting.
    bed.model.commands().completeTask(QStringLiteral("p"), true);
    ASSERT_EQ(bed.service.sent.size(), 3) << bed.service.sent.join('\n').toStdString();
    EXPECT_EQ(planningReads, 1) << "the calendar reads the sessions the completion freed";
    // The time in the first patch serves as the reference for the other two. All three must carry
    // the same one, since the undo names the completion it takes back by this time.
    const QString at = stamp(bed.service.sent[0]);
    EXPECT_EQ(at, QStringLiteral("2026-03-10T11:00:00.000Z"));
    EXPECT_EQ(bed.service.sent, QStringList({
        QStringLiteral("patch p {\"done\":true,\"completion_at\":\"%1\"}").arg(at),
        QStringLiteral("patch a {\"done\":true,\"completion_at\":\"%1\"}").arg(at),
        QStringLiteral("patch b {\"done\":true,\"completion_at\":\"%1\"}").arg(at),
    })) << "the done child is left alone";
    EXPECT_EQ(bed.toast(), QStringLiteral("Task completed"));
    ASSERT_EQ(bed.undoSteps.size(), 1u);
    EXPECT_EQ(bed.undoSteps[0].name, QStringLiteral("Complete Task"));

    // Undo from the menu takes back the same completion; redo completes again, afresh.
    bed.service.sent.clear();
    // Each undo patch carries the original time as "undo_completion_at", not the time of the undo,
    // and goes to the same tasks in the same order. c is again absent, so it remains done.
    bed.undoSteps[0].undo();
    EXPECT_EQ(bed.service.sent, QStringList({
        QStringLiteral("patch p {\"done\":false,\"undo_completion_at\":\"%1\"}").arg(at),
        QStringLiteral("patch a {\"done\":false,\"undo_completion_at\":\"%1\"}").arg(at),
        QStringLiteral("patch b {\"done\":false,\"undo_completion_at\":\"%1\"}").arg(at),
    }));
    // The clock moves on by 1.25 seconds so that a redo that reused the old time would show: the
    // first completion was at 11:00:00.000Z, the redo must say 11:00:01.250Z.
    bed.service.now = Date(bed.service.now.timeIntervalSinceReferenceDate() + 1.25);
    bed.service.sent.clear();
    bed.undoSteps[0].redo();
    ASSERT_EQ(bed.service.sent.size(), 3);
    EXPECT_EQ(stamp(bed.service.sent[0]), QStringLiteral("2026-03-10T11:00:01.250Z"));
    EXPECT_EQ(bed.undoSteps.size(), 1u) << "replaying a step registers nothing new";

    // The toast's Undo after another account signed in does nothing.
    bed.model.commands().completeTask(QStringLiteral("p"), false);
    // Reopening and completing p again gives a new toast whose Undo belongs to the present
    // account. The account is switched only after that, so the toast action is still there to
    // press and has to refuse by itself.
    bed.model.commands().completeTask(QStringLiteral("p"), true);
    ASSERT_TRUE(bed.model.commands().toast() && bed.model.commands().toast()->action);
    bed.service.account = QStringLiteral("other");
    bed.service.sent.clear();
    bed.model.commands().triggerToastAction();
    EXPECT_TRUE(bed.service.sent.isEmpty());
}

// The notice's Undo pressed while the completion is still sending (its first patch slow, as the
// first send after a sign-in is): no "done" of the completion lands after the undo's patches.
TEST(TaskCompletion, AnUndoWhileTheCompletionSendsReopensEveryTask)
{
    CommandBed bed({task("p"), task("a", {}, QStringLiteral("p")), task("b", {}, QStringLiteral("p"))});
    // Only the completion's patches are slow: the key "completion_at" is matched whole, so the
    // undo's "undo_completion_at" patches take 0 ms. Undo patches that didn't wait for the
    // completion could therefore overtake it, which is the case under test.
    bed.service.patchDelayMs = [](const nlohmann::ordered_json &fields) { return fields.contains("completion_at") ? 80 : 0; };
    bed.model.commands().completeTask(QStringLiteral("p"), true);
    ASSERT_EQ(bed.service.sent.size(), 1) << "the first patch waits for its answer";
    bed.model.commands().triggerToastAction();
    // Three completion patches at 80 ms each would take 240 ms, so after 400 ms a late "done"
    // would have reached the log.
    QTest::qWait(400);
    // The last state sent for each task. A line reads "patch p {...}", so the second word is the
    // id, and later lines overwrite earlier ones.
    std::map<QString, bool> last;
    for (const QString &line : bed.service.sent) {
        const QStringList parts = line.split(QLatin1Char(' '));
        last[parts.value(1)] = line.contains(QStringLiteral("\"done\":true"));
    }
    // Looking up a task without any patch gives false, which counts as open. That fits a task the
    // completion never got to, as it was never marked done at the service. The loaded copy must be
    // open as well.
    for (const char *id : {"p", "a", "b"}) {
        EXPECT_FALSE(last[QString::fromLatin1(id)]) << id << " ends done: " << bed.service.sent.join(" | ").toStdString();
        EXPECT_FALSE(bed.model.commands().loadedTask(QString::fromLatin1(id))->done) << id;
    }
}

// A completion takes along every task below in the same state, at any depth and through a done
// one, each once where the links run in a circle, those only the all-tasks index holds after
// the rows; an index copy of a row counts by the row's own parent.
TEST(TaskCompletion, TakesEveryTaskBelowInTheSameStateOnce)
{
    // p sits under c and c under p, so walking down from p leads back to p. Without a record of
    // tasks already visited, the walk would not end or would patch p twice.
    TaskOut p = task("p", {}, QStringLiteral("c"));
    TaskOut a = task("a", {}, QStringLiteral("p"));
    TaskOut a1 = task("a1", {}, QStringLiteral("a"));
    TaskOut a2 = task("a2", {}, QStringLiteral("a1"));
    TaskOut b = task("b", {}, QStringLiteral("p"));
    // b is already done and gets no patch, but the walk still goes through it, so its open child
    // b1 is completed with the rest.
    b.done = true;
    TaskOut b1 = task("b1", {}, QStringLiteral("b"));
    TaskOut c = task("c", {}, QStringLiteral("p"));
    TaskOut x = task("x");
    TaskOut z = task("z", {}, QStringLiteral("x"));
    CommandBed bed({p, a, a1, a2, b, b1, c, x, z});
    // The index: another list's subtask of a, a stale copy of a1 under x, z under a.
    TaskOut other = task("o", {}, QStringLiteral("a"));
    // This subtask of a lives in list 2 and isn't among the rows of list 1; only the index knows
    // it.
    other.listID = 2;
    TaskOut staleA1 = a1;
    // The row of a1 says its parent is a, the index says x. The row wins, so a1 is still completed
    // with p.
    staleA1.parentID = QStringLiteral("x");
    TaskOut staleZ = z;
    // The reverse case: the index puts z under a, but its row puts it under x. z must stay out of
    // the completion.
    staleZ.parentID = QStringLiteral("a");
    bed.service.rows[QStringLiteral("all")] = {p, a, staleA1, a2, b, b1, c, x, staleZ, other};
    runTask(bed.model.reads().reloadAll(true));
    bed.service.sent.clear();

    bed.model.commands().completeTask(QStringLiteral("p"), true);
    QStringList patched;
    for (const QString &sent : bed.service.sent)
        patched << sent.section(QLatin1Char(' '), 1, 1);
    // The tasks from the rows come first, depth first: p, a, a1, a2, then b1 through the done b,
    // then c. The index-only o comes last although its parent a was near the front. x and z are
    // missing because their rows lie outside p's subtree.
    EXPECT_EQ(patched, QStringList({QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("a2"),
                                    QStringLiteral("b1"), QStringLiteral("c"), QStringLiteral("o")}))
        << bed.service.sent.join('\n').toStdString();
}

// A stored session's account is learnt at the first renewal after a start (or lost when a renewal
// names none): within that one sign-in the commands made before it still belong to the account,
// while another sign-in with another account keeps them from acting.
TEST(TaskCompletion, TheAccountLearntWithinOneSignInKeepsUndoAndTheSend)
{
    // `atTick` is the account known when the command is made, `later` and `laterSession` are what
    // is known afterwards. `acts` says whether the earlier command may still send. No account at
    // all is a state of its own, not a different account.
    struct Case {
        const char *name;
        std::optional<QString> atTick;
        std::optional<QString> later;
        QString laterSession;
        bool acts;
    };
    // The first two cases change the account but stay in session "s1", so the commands keep
    // working. The third changes to session "s2" with a named account, and there everything begun
    // before must stop.
    const std::vector<Case> cases{
        {"learnt after the tick", std::nullopt, QStringLiteral("acct"), QStringLiteral("s1"), true},
        {"lost after the tick", QStringLiteral("acct"), std::nullopt, QStringLiteral("s1"), true},
        {"another sign-in", std::nullopt, QStringLiteral("other"), QStringLiteral("s2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskOut parent = task("p");
        TaskOut a = task("a", {}, QStringLiteral("p"));
        CommandBed bed({parent, a, task("o")});
        bed.service.account = c.atTick;
        bed.service.session = QStringLiteral("s1");
        // Used three times below, each time at another moment: between two patches, before the
        // menu's undo and during the deletion window.
        const auto learn = [&] {
            bed.service.account = c.later;
            bed.service.session = c.laterSession;
        };

        // The account changes while the first of two patches is out: the second still goes.
        bed.service.beforePatch = [&] {
            bed.service.beforePatch = nullptr;
            learn();
        };
        bed.model.commands().completeTask(QStringLiteral("p"), true);
        // The patch of p is already on its way when the account changes, so it is logged in every
        // case. The patch of a follows only if the sign-in is still the same, hence 2 or 1.
        EXPECT_EQ(bed.service.sent.size(), c.acts ? 2 : 1) << bed.service.sent.join('\n').toStdString();
        const QString at = stamp(bed.service.sent.value(0));

        // The toast's Undo takes the completion back.
        ASSERT_TRUE(bed.model.commands().toast() && bed.model.commands().toast()->action);
        bed.service.sent.clear();
        bed.model.commands().triggerToastAction();
        // A refused Undo must send nothing and must also say so in a notice, because the user
        // pressed a button and would otherwise see no effect.
        if (c.acts) {
            EXPECT_EQ(bed.service.sent, QStringList({
                QStringLiteral("patch p {\"done\":false,\"undo_completion_at\":\"%1\"}").arg(at),
                QStringLiteral("patch a {\"done\":false,\"undo_completion_at\":\"%1\"}").arg(at),
            }));
            EXPECT_FALSE(bed.model.commands().loadedTask(QStringLiteral("p"))->done);
        } else {
            EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join('\n').toStdString();
            EXPECT_EQ(bed.toast(), QStringLiteral("This change can no longer be undone.")) << "a silent Undo";
        }

        // So does the menu's undo of a completion made before the change.
        bed.service.account = c.atTick;
        // Account and session go back to what they were at first, so the next command is again
        // made before the change.
        bed.service.session = QStringLiteral("s1");
        // The completion of p above left a step of its own; clearing the list makes index 0 the
        // completion of o.
        bed.undoSteps.clear();
        bed.model.commands().completeTask(QStringLiteral("o"), true);
        ASSERT_EQ(bed.undoSteps.size(), 1u);
        learn();
        bed.service.sent.clear();
        // The completion's own toast is removed first, so the text checked below can only come
        // from the undo.
        bed.model.commands().dismissToast();
        bed.undoSteps[0].undo();
        EXPECT_EQ(bed.service.sent.size(), c.acts ? 1 : 0) << bed.service.sent.join('\n').toStdString();
        if (!c.acts)
            EXPECT_EQ(bed.toast(), QStringLiteral("This change can no longer be undone.")) << "a silent Undo";

        // A deletion waiting for its window outlives the change within one sign-in.
        bed.service.account = c.atTick;
        bed.service.session = QStringLiteral("s1");
        // The deletion is only announced at this point. The account changes before the window
        // ends, so the check for the same sign-in has to happen when the delete is due, not when
        // it was asked for.
        bed.model.commands().deleteTasks({task("o")});
        EXPECT_EQ(bed.toast(), QStringLiteral("Task deleted"));
        learn();
        bed.service.sent.clear();
        bed.service.endDeletionWindow();
        EXPECT_EQ(bed.service.sent, c.acts ? QStringList({"delete o"}) : QStringList()) << bed.service.sent.join('\n').toStdString();
    }
}

// When a patch in the middle fails, the result is split: what the service accepted stays done on
// the page, and the rest goes back to open. Restoring every task would make the page disagree with
// the service about p.
TEST(TaskCompletion, AFailedPatchStopsAndRestoresEveryTask)
{
    TaskOut parent = task("p");
    TaskOut a = task("a", {}, QStringLiteral("p"));
    TaskOut b = task("b", {}, QStringLiteral("p"));
    CommandBed bed({parent, a, b});
    // Patches are counted from 0, so 1 makes the second one fail, that of a. A failed patch isn't
    // logged in `sent`, which is why one line is left: p accepted, a failed, b never tried.
    bed.service.failPatchAt = 1;
    bed.service.patchFailure = serviceOffline();

    int planningReads = 0;
    QObject::connect(&bed.model.commands(), &TaskCommandModel::planningStale, [&] { ++planningReads; });
    bed.model.commands().completeTask(QStringLiteral("p"), true);
    EXPECT_EQ(bed.service.sent.size(), 1) << "the third is never sent";
    // The calendar is told once even though the completion broke off, since p did complete and its
    // sessions are free.
    EXPECT_EQ(planningReads, 1);
    // The parent's patch was taken, so the service holds it done; the tasks below are restored.
    for (const TaskOut &t : bed.model.tasks())
        EXPECT_EQ(t.done, t.id == QStringLiteral("p")) << t.id.toStdString();
    // The failure notice takes the place of "Task completed".
    EXPECT_EQ(bed.toast(), QStringLiteral("Couldn't update completion. Open the task and try again."));
    EXPECT_EQ(bed.model.commands().toast()->symbol, QStringLiteral("clock"));

    // A cancelled send says nothing.
    bed.service.patches = 0;
    // The counter was set back to 0, so the very next patch, that of a, is the one that fails.
    bed.service.failPatchAt = 0;
    bed.service.patchFailure = std::make_exception_ptr(CancelledError());
    bed.model.commands().dismissToast();
    bed.model.commands().completeTask(QStringLiteral("a"), true);
    EXPECT_EQ(bed.toast(), QStringLiteral("Task completed")) << "no failure notice";
    // A cancelled send restores the task like any other failure; only the notice differs. The
    // toast still says "Task completed" while a is open again.
    EXPECT_FALSE(bed.model.commands().loadedTask(QStringLiteral("a"))->done);
}

// Completing a repeating task makes the service create its next occurrence, named in the answer's
// `spawnedTaskID`. The reminder then moves to that task, and undo has to decide whether the new
// task may be deleted.
TEST(TaskCompletion, NextOccurrenceKeepsTheReminderAndGoesOnUndoOnlyWhenUntouched)
{
    TaskOut daily = task("d");
    daily.recurrence = QStringLiteral("FREQ=DAILY");
    CommandBed bed({daily});
    TaskOut answer = daily;
    answer.done = true;
    answer.spawnedTaskID = QStringLiteral("next");
    // The fake returns this as its answer to the patch of d. It is the only place from which the
    // page learns of "next".
    bed.service.answers[QStringLiteral("d")] = answer;
    TaskOut next = task("next");
    // The version text tells an untouched occurrence from an edited one: it is still "v1" at the
    // first undo and "v2" at the second.
    next.updatedAtRaw = QStringLiteral("v1");
    bed.service.cachedTasks[QStringLiteral("next")] = next;

    bed.model.commands().completeTask(QStringLiteral("d"), true);
    ASSERT_EQ(bed.service.movedReminders.size(), 1u);
    // The pair is the old task, then the new one, so the reminder goes from d to next.
    EXPECT_EQ(bed.service.movedReminders[0], std::make_pair(QStringLiteral("d"), QStringLiteral("next")));
    // "next" isn't among the loaded rows, so the notice names its list, Work. Without that the
    // user would see the task vanish with no sign of where it continues.
    EXPECT_EQ(bed.toast(), QStringLiteral("Completed · next occurrence in Work")) << "the list in view lacks it";
    EXPECT_EQ(bed.model.commands().toast()->symbol, QStringLiteral("repeat"));

    // Undo while the occurrence is as the service made it: it goes.
    bed.service.sent.clear();
    bed.undoSteps.at(0).undo();
    EXPECT_TRUE(bed.service.sent.contains(QStringLiteral("delete next"))) << bed.service.sent.join('\n').toStdString();

    // Complete again; the user edits the new occurrence; undo keeps it.
    bed.service.sent.clear();
    bed.undoSteps.at(0).redo();
    // The edit has to come after the redo. The completion then left the occurrence at "v1", and
    // undo finds "v2", so deleting it would throw away the user's change.
    bed.service.cachedTasks[QStringLiteral("next")].updatedAtRaw = QStringLiteral("v2");
    bed.service.sent.clear();
    bed.undoSteps.at(0).undo();
    EXPECT_FALSE(bed.service.sent.contains(QStringLiteral("delete next"))) << bed.service.sent.join('\n').toStdString();
}

TEST(TaskDeletion, HidesTheSubtreeAndSendsOneDeleteAfterTheWindow)
{
    TaskOut parent = task("p");
    TaskOut a = task("a", {}, QStringLiteral("p"));
    TaskOut b = task("b", {}, QStringLiteral("p"));
    TaskOut other = task("o");
    CommandBed bed({parent, a, b, other});
    bed.model.setSelectedTaskID(QStringLiteral("a"));

    // Deleting p hides p, a and b at once and counts all three in the toast, yet only p is named
    // to the service later. Nothing is sent until the window ends.
    bed.model.commands().deleteTasks({parent});
    EXPECT_EQ(bed.open(), QStringList({"o"}));
    EXPECT_EQ(bed.toast(), QStringLiteral("3 tasks deleted"));
    EXPECT_FALSE(bed.model.selectedTaskID().has_value()) << "the selected subtask went with its parent";

    // Undo within the window: everything back, nothing sent, even after the window.
    bed.model.commands().triggerToastAction();
    // The rows come back in their old order and nesting, with no reload in between.
    EXPECT_EQ(bed.open(), QStringList({"p", "a@1", "b@1", "o"}));
    // The window running out after an Undo must find nothing left to delete.
    bed.service.endDeletionWindow();
    EXPECT_TRUE(bed.service.sent.isEmpty());

    // Two deletions share one window and one toast.
    bed.model.commands().deleteTasks({parent});
    // The second deletion joins the first: 3 tasks from p's subtree and 1 for o make 4. Had it
    // replaced the first one, p would reappear or be sent too early.
    bed.model.commands().deleteTasks({other});
    EXPECT_EQ(bed.toast(), QStringLiteral("4 tasks deleted"));
    bed.service.endDeletionWindow();
    // Sorted because the order of the two deletes doesn't matter here, only that there is one for
    // p, one for o and none for the subtasks.
    bed.service.sent.sort();
    EXPECT_EQ(bed.service.sent, QStringList({"delete o", "delete p"}));
    EXPECT_FALSE(bed.model.commands().toast().has_value()) << "the finished deletion's toast goes";
}

TEST(TaskDeletion, APendingDeletionIsDroppedWhenTheAccountOrTheOutboxChanges)
{
    for (const bool resetOutbox : {false, true}) {
        SCOPED_TRACE(resetOutbox ? "outbox reset" : "account changed");
        CommandBed bed({task("p"), task("o")});
        // The task passed in is a fresh copy made by the fixture, not the loaded one, so deletion
        // has to go by id.
        bed.model.commands().deleteTasks({task("p")});
        EXPECT_EQ(bed.open(), QStringList({"o"}));
        if (resetOutbox)
            bed.service.generation = 2;
        else
            bed.service.account = QStringLiteral("other");
        // No command and no reload happens between the change and this check. Whether a task is
        // hidden must therefore be decided against the present account and outbox each time the
        // rows are asked for.
        EXPECT_EQ(bed.open(), QStringList({"p", "o"})) << "the deletion no longer hides the task";
        bed.service.endDeletionWindow();
        EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join('\n').toStdString();
    }
}

TEST(TaskTreeMoves, IndentOutdentAndTheirSends)
{
    // As loaded, the rows are a, b, the done child bd, then c. c can go under b, the open task
    // above it on the same level, while a has nothing above it.
    TaskOut a = task("a");
    TaskOut b = task("b");
    TaskOut bDone = task("bd", {}, QStringLiteral("b"));
    bDone.done = true;
    TaskOut c = task("c");
    CommandBed bed({a, b, bDone, c});

    bed.model.rowMoves().indentTask(QStringLiteral("a"));
    EXPECT_TRUE(bed.service.sent.isEmpty()) << "a first task cannot be indented";

    bed.model.rowMoves().indentTask(QStringLiteral("c"));
    // The parent change goes before the order. c lands after bd, at the end of all of b's
    // children, done ones included. The full order of the list is sent, not only the rows that
    // moved.
    EXPECT_EQ(bed.service.sent, QStringList({"patch c {\"parent_id\":\"b\"}", "reorder list a,b,bd,c"}));
    EXPECT_EQ(bed.toast(), QStringLiteral("Task moved"));

    // Undo puts the parent and the order back.
    bed.service.sent.clear();
    bed.model.commands().triggerToastAction();
    // Undo sends in the same sequence, first the parent, then the order. c was a top-level task,
    // so its former parent is sent as null rather than left out.
    EXPECT_EQ(bed.service.sent, QStringList({"patch c {\"parent_id\":null}", "reorder list a,b,c,bd"}))
        << "the order the page had, open tasks first";

    // Outdent a child of a top-level task: it lands right after its former parent, also with a
    // completed top-level task before it (which keeps its place after the open ones).
    TaskOut doneTop = task("w");
    doneTop.done = true;
    CommandBed nested({doneTop, task("x"), task("y", {}, QStringLiteral("x")), task("z")});
    nested.model.rowMoves().outdentTask(QStringLiteral("y"));
    // y leaves x and comes directly after it, before z. w was loaded first but is done, so it is
    // sent last and must not shift the place worked out for y.
    EXPECT_EQ(nested.service.sent, QStringList({"patch y {\"parent_id\":null}", "reorder list x,y,z,w"}));
    nested.service.sent.clear();
    nested.model.rowMoves().outdentTask(QStringLiteral("z"));
    EXPECT_TRUE(nested.service.sent.isEmpty()) << "a top-level task has nowhere to go";

    // In Today a move stays on the page.
    CommandBed today({task("t1"), task("t2")}, Selection::today());
    // This asks for t2 to go under t1, and Today has no nesting, so neither a parent change nor an
    // order may be sent.
    today.model.rowMoves().moveTask(QStringLiteral("t2"), QStringLiteral("t1"), 0, false);
    EXPECT_TRUE(today.service.sent.isEmpty());
}

TEST(TaskTreeMoves, NestingIsOfferedOnlyWhereItCanBeKept)
{
    TaskOut doneTop = task("d");
    doneTop.done = true;
    CommandBed bed({task("a"), task("b"), task("k", {}, QStringLiteral("b")), doneTop});
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), k = QStringLiteral("k"), d = QStringLiteral("d");
    // The rows are a, b with its child k, and the done d. Indenting needs an open task above on
    // the same level: a has none, b has a. Outdenting needs a parent, which only k has.
    EXPECT_FALSE(bed.model.rowMoves().canIndentTask(a)) << "no open task above";
    EXPECT_TRUE(bed.model.rowMoves().canIndentTask(b));
    EXPECT_FALSE(bed.model.rowMoves().canIndentTask(d)) << "a completed task";
    EXPECT_FALSE(bed.model.rowMoves().canOutdentTask(b));
    EXPECT_TRUE(bed.model.rowMoves().canOutdentTask(k));

    // Today nests nothing: its rows keep their place and nothing is sent.
    CommandBed today({task("t1"), task("t2"), task("t3", {}, QStringLiteral("t1"))}, Selection::today());
    const QStringList before = today.open();
    EXPECT_FALSE(today.model.rowMoves().canIndentTask(QStringLiteral("t2")));
    EXPECT_FALSE(today.model.rowMoves().canOutdentTask(QStringLiteral("t3")));
    // The commands have to refuse by themselves as well, not just the can... checks, since a
    // caller may invoke them without asking first. Rows and outbox are both compared, as a change
    // on the page alone would also be wrong.
    today.model.rowMoves().indentTask(QStringLiteral("t2"));
    today.model.rowMoves().outdentTask(QStringLiteral("t3"));
    EXPECT_EQ(today.open(), before);
    EXPECT_TRUE(today.service.sent.isEmpty());

    // A list sorted by another order than the manual one does not nest either.
    bed.model.setSort(TaskListSort::priority);
    EXPECT_FALSE(bed.model.rowMoves().canIndentTask(b));
    EXPECT_FALSE(bed.model.rowMoves().canOutdentTask(k));
    // Under a priority sort a row's place doesn't come from the manual order, so the task above it
    // means nothing for nesting. The command sends nothing here, though the same task could be
    // indented before the sort changed.
    bed.model.rowMoves().indentTask(b);
    EXPECT_TRUE(bed.service.sent.isEmpty());
}

TEST(TaskTreeMoves, ApplyingAnArrangement)
{
    // Writes each loaded task as id, parent and position: "a>c#3" is task a under c at position 3.
    // A top-level task has no ">" part.
    const auto ids = [](const TasksPageModel &model) {
        QStringList out;
        for (const TaskOut &t : model.tasks())
            out << t.id + (t.parentID ? QLatin1Char('>') + *t.parentID : QString()) + QLatin1Char('#') + QString::number(t.sortOrder);
        return out.join(QLatin1Char(' '));
    };
    CommandBed bed({task("a"), task("b"), task("c"), task("d")});
    // Every null patch goes before every parent patch; the order is sent as given, "x" (not
    // loaded) included, and still counts for the others' positions.
    runTask(bed.model.commands().applyArrangement({QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"),
                                        QStringLiteral("d")},
                                       {{QStringLiteral("a"), QStringLiteral("c")}, {QStringLiteral("d"), std::nullopt},
                                        {QStringLiteral("b"), QStringLiteral("a")}},
                                       false));
    // The changes were given as a under c, d to the top, b under a. All three are first cleared in
    // that order, then a and b get their new parents. With every moved task detached first, a new
    // link never meets an old one of another moved task, so no circle can arise halfway.
    EXPECT_EQ(bed.service.sent, QStringList({"patch a {\"parent_id\":null}", "patch d {\"parent_id\":null}",
                                             "patch b {\"parent_id\":null}", "patch a {\"parent_id\":\"c\"}",
                                             "patch b {\"parent_id\":\"a\"}", "reorder list c,x,a,b,d"}));
    // Positions count from 1 through the whole order sent: c is 1, the unknown x takes 2, a is 3,
    // b is 4 and d is 5. Skipping x would number the rest differently from the order sent.
    EXPECT_EQ(ids(bed.model), QStringLiteral("c#1 a>c#3 b>a#4 d#5"));

    // A repeated id keeps the array's order; the reorder still goes out unchanged.
    bed.service.sent.clear();
    // The last argument chooses the order: true reorders Today, false the list. An id given twice
    // has no single position, so the loaded tasks keep their places.
    runTask(bed.model.commands().applyArrangement({QStringLiteral("d"), QStringLiteral("d"), QStringLiteral("c")}, {}, true));
    EXPECT_EQ(bed.service.sent, QStringList({"reorder today d,d,c"}));
    EXPECT_EQ(ids(bed.model), QStringLiteral("c#1 a>c#3 b>a#4 d#5")) << "Today's positions are another field";

    // A failed patch stops there: no further patch, no reorder, the loaded tasks untouched.
    bed.service.sent.clear();
    // Counting starts at the patches already made, so + 1 lets the next one through and fails the
    // one after it: a's null patch goes out, b's fails.
    bed.service.failPatchAt = bed.service.patches + 1;
    bed.service.patchFailure = serviceOffline();
    // Here the error reaches the caller rather than a notice. The loaded tasks change only once
    // the sends have succeeded, which is why the ids below are still the earlier ones.
    EXPECT_ANY_THROW(runTask(bed.model.commands().applyArrangement({QStringLiteral("a"), QStringLiteral("b")},
                                                        {{QStringLiteral("a"), std::nullopt}, {QStringLiteral("b"), std::nullopt}},
                                                        false)));
    EXPECT_EQ(bed.service.sent, QStringList({"patch a {\"parent_id\":null}"}));
    EXPECT_EQ(ids(bed.model), QStringLiteral("c#1 a>c#3 b>a#4 d#5"));
}

TEST(TaskTreeMoves, RowsDroppedOnRows)
{
    using Place = TasksPageModel::RowDropPlace;
    // `moves` is what the drop returns and `sent` what it must log; a refused drop returns false
    // and sends nothing.
    struct Case {
        const char *name;
        const char *dragged;
        const char *target;
        Place place;
        bool moves;
        QStringList sent;
    };
    // What reaches the outbox: the parent change first, then the whole new order.
    const std::vector<Case> cases = {
        {"above the first row", "c", "a", Place::before, true, {"reorder list c,a,b,b1"}},
        {"below a parent, as its sibling", "a", "b", Place::after, true, {"reorder list b,b1,a,c"}},
        {"nested under a row", "c", "a", Place::inside, true, {"patch c {\"parent_id\":\"a\"}", "reorder list a,c,b,b1"}},
        {"beside a child", "a", "b1", Place::before, true, {"patch a {\"parent_id\":\"b\"}", "reorder list b,a,b1,c"}},
        {"into its own subtree", "b", "b1", Place::inside, false, {}},
        {"onto itself", "b", "b", Place::after, false, {}},
        {"where it already is", "a", "b", Place::before, false, {}},
    };
    for (const Case &c : cases) {
        // A new bed for each case, so every drop starts from a, b with its child b1, and c.
        // Dropping below b means below b's whole subtree, so a ends up after b1. Dropping beside
        // b1 takes over b1's parent, so a goes under b.
        CommandBed bed({task("a"), task("b"), task("b1", {}, QStringLiteral("b")), task("c")});
        // Two refusals differ in kind. Putting b inside b1 would make a circle, while a before b
        // is simply where a already is; both return false, so no "Task moved" is claimed.
        EXPECT_EQ(bed.model.rowMoves().dropTaskOnRow(QString::fromUtf8(c.dragged), QString::fromUtf8(c.target), c.place), c.moves) << c.name;
        EXPECT_EQ(bed.service.sent, c.sent) << c.name;
    }

    // A search, a filter or a tag view take no drop within the list.
    CommandBed searching({task("a"), task("b")});
    // These views show only part of the list, so a neighbour on screen needn't be the neighbour in
    // the list's order. A drop would then write a place the user didn't choose.
    searching.model.setSearchText(QStringLiteral("a"));
    EXPECT_FALSE(searching.model.rowMoves().dropTaskOnRow(QStringLiteral("b"), QStringLiteral("a"), Place::before));
    CommandBed filtered({task("a"), task("b")});
    filtered.model.setDueWindow(TaskDueWindow::today);
    EXPECT_FALSE(filtered.model.rowMoves().acceptsRowDrops());
    CommandBed tagged({task("a"), task("b")}, Selection::forTag(QStringLiteral("x")));
    EXPECT_FALSE(tagged.model.rowMoves().acceptsRowDrops());
}

// Today shows its overdue tasks below the others whatever their Today order: a task taken only
// across that line shows where it was, so nothing is sent and no "Task moved" is said; a move
// within either part is sent.
TEST(TaskTreeMoves, ATodayMoveThatShowsTheSameOrderIsNoMove)
{
    auto overdue = [](const char *id) {
        TaskOut t = task(id);
        // Due on 8 March, two days before the fake's present day, so these tasks go to the overdue
        // part.
        t.dueAt = at(2026, 3, 8, 9);
        return t;
    };
    // `index` is the place among the rows shown, counted with the moved row taken out. From t1,
    // t2, o1, o2, moving o2 to 2 gives t1, t2, o2, o1, which looks different and is sent. Moving
    // t2 to 3 gives t1, o1, o2, t2, which is shown as before because overdue tasks go last.
    const struct {
        const char *moved;
        int index;
        QStringList sent;
    } cases[] = {
        {"o1", 0, {}},
        {"o1", 1, {}},
        {"t2", 3, {}},
        {"o2", 2, {"reorder today t1,t2,o2,o1"}},
        {"t2", 0, {"reorder today t2,t1,o1,o2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(QString::fromLatin1(c.moved)).arg(c.index).toStdString());
        CommandBed today({task("t1"), overdue("o1"), task("t2"), overdue("o2")}, Selection::today());
        today.model.setShowOverdue(true);
        // The tasks were loaded as t1, o1, t2, o2. The check makes sure the two parts are already
        // separated before the move, as the indexes above count on it.
        ASSERT_EQ(today.model.shownRows().visibleRowIDs(), (std::vector<QString>{"t1", "t2", "o1", "o2"}));
        today.model.rowMoves().moveTodayTask(QString::fromLatin1(c.moved), c.index);
        EXPECT_EQ(today.service.sent, c.sent);
        EXPECT_EQ(today.toast(), c.sent.isEmpty() ? QString() : QStringLiteral("Task moved"));
        // A move that changes nothing may not leave an undo step either, or the menu would offer
        // to undo something the user never saw happen.
        EXPECT_EQ(today.undoSteps.size(), c.sent.isEmpty() ? 0u : 1u);
    }
}

TEST(TaskTreeMoves, TodayAndMeetingGroupOrders)
{
    // Today: flat, renumbered in Today's own positions, the sort back to manual, Undo sends the
    // order before.
    CommandBed today({task("t1"), task("t2"), task("t3"), task("t4")}, Selection::today());
    today.model.setSort(TaskListSort::priority);
    today.service.sent.clear();
    // t2 is already at index 1. The page stays sorted by priority after this, since a move without
    // effect must not switch the sort.
    today.model.rowMoves().moveTodayTask(QStringLiteral("t2"), 1);
    EXPECT_TRUE(today.service.sent.isEmpty()) << "its own place: nothing";
    // With t1 taken out three rows are left, so 10 is cut to 3, the end. Dragging by hand only
    // makes sense in the manual order, so the sort goes back to manual; under the priority sort
    // the new order wouldn't show.
    today.model.rowMoves().moveTodayTask(QStringLiteral("t1"), 10);
    EXPECT_EQ(today.service.sent, QStringList({"reorder today t2,t3,t4,t1"})) << "clamped to the end";
    EXPECT_EQ(today.model.taskSortRaw(), QStringLiteral("manual"));
    EXPECT_EQ(today.toast(), QStringLiteral("Task moved"));
    EXPECT_EQ(today.model.shownRows().visibleRowIDs(), (std::vector<QString>{"t2", "t3", "t4", "t1"}));
    today.service.sent.clear();
    today.model.commands().triggerToastAction();
    EXPECT_EQ(today.service.sent, QStringList({"reorder today t1,t2,t3,t4"}));
    EXPECT_EQ(today.model.shownRows().visibleRowIDs(), (std::vector<QString>{"t1", "t2", "t3", "t4"})) << "the rows shown go back too";
    runTask(today.model.reads().reloadAll(true));
    EXPECT_EQ(today.model.shownRows().visibleRowIDs(), (std::vector<QString>{"t1", "t2", "t3", "t4"})) << "and stay after a read";
    // A drop on Today's rows lands there too.
    CommandBed dropped({task("d1"), task("d2"), task("d3")}, Selection::today());
    // Dropping "inside" d1 can't nest in Today, so it is taken as a place right after d1: d1, d3,
    // d2.
    EXPECT_TRUE(dropped.model.rowMoves().dropTaskOnRow(QStringLiteral("d3"), QStringLiteral("d1"), TasksPageModel::RowDropPlace::inside));
    EXPECT_EQ(dropped.service.sent, QStringList({"reorder today d1,d3,d2"})) << "no nesting in Today";

    // The meetings list: only the top-level rows of the task's own group move.
    auto fromMeeting = [](const char *id, const char *meeting) {
        // The meeting id decides the group: a1, a2 and a3 belong to m1, and b1, which sits between
        // them, to m2.
        TaskOut t = task(id);
        t.meetingID = QString::fromUtf8(meeting);
        return t;
    };
    CommandBed meetings({fromMeeting("a1", "m1"), fromMeeting("b1", "m2"), fromMeeting("a2", "m1"), fromMeeting("a3", "m1")},
                        Selection::list(1));
    // The bed names list 1 "Work". Here it is replaced by the meetings list, marked by its third
    // argument, and the lists are read again so the page treats list 1 as grouped.
    meetings.service.lists[0] = list(1, QStringLiteral("From meetings"), QStringLiteral("from_meetings"));
    runTask(meetings.model.reads().readLists(true));
    ASSERT_EQ(meetings.model.rowMoves().meetingGroupRootIDs(*meetings.model.commands().loadedTask(QStringLiteral("a1"))),
              std::vector<QString>({"a1", "a2", "a3"}));
    meetings.service.sent.clear();
    meetings.model.rowMoves().moveMeetingTask(QStringLiteral("a3"), 0);
    // Only the ids of the moved task's group are sent. b1 is left out of the order, both here and
    // in the undo.
    EXPECT_EQ(meetings.service.sent, QStringList({"reorder list a3,a1,a2"}));
    meetings.service.sent.clear();
    meetings.model.commands().triggerToastAction();
    EXPECT_EQ(meetings.service.sent, QStringList({"reorder list a1,a2,a3"}));
    meetings.service.sent.clear();
    EXPECT_FALSE(meetings.model.rowMoves().dropTaskOnRow(QStringLiteral("a1"), QStringLiteral("b1"), TasksPageModel::RowDropPlace::before))
        << "another meeting's group";
    EXPECT_TRUE(meetings.service.sent.isEmpty());
}

// Calls the planner directly, without a page. r1, k1, k2, k3 form one chain that already reaches
// the deepest level, and r2 is a second top-level task.
TEST(TaskTreeMoves, PlannerRefusalsAndPlaces)
{
    const std::vector<TaskOut> tasks = {task("r1"), task("k1", {}, QStringLiteral("r1")), task("k2", {}, QStringLiteral("k1")),
                                        task("k3", {}, QStringLiteral("k2")), task("r2")};
    // A refused plan gives an empty list. An accepted one can't be empty here, since it arranges
    // all five tasks, so an empty list always means refusal.
    auto ids = [](const std::optional<TaskTreeMove::Plan> &plan) {
        QStringList out;
        if (plan) {
            for (const TaskOut &t : plan->arranged)
                out << t.id;
        }
        return out;
    };
    struct Case {
        const char *task;
        // No value means the top level. The index then counts top-level tasks, and otherwise the
        // children of that parent.
        std::optional<QString> parent;
        int index;
        QStringList expected;   // empty: refused
    };
    const std::vector<Case> cases = {
        {"r1", QStringLiteral("k2"), 0, {}},                     // into its own subtree
        {"r2", QStringLiteral("r2"), 0, {}},                     // under itself
        {"r2", QStringLiteral("k3"), 0, {}},                     // deeper than the tree allows
        {"r2", QStringLiteral("ghost"), 0, {}},                  // an unknown parent
        {"r2", std::nullopt, 0, {"r2", "r1", "k1", "k2", "k3"}}, // to the front
        {"k1", std::nullopt, 2, {"r1", "r2", "k1", "k2", "k3"}}, // to the end, subtree along
        {"r2", QStringLiteral("r1"), 1, {"r1", "k1", "k2", "k3", "r2"}},
    };
    // k1 to the top level at index 2 passes r1 and r2 and takes k2 and k3 along. r2 under r1 at
    // index 1 goes after the child k1 and therefore after k1's whole subtree, which gives r1, k1,
    // k2, k3, r2.
    for (const Case &c : cases) {
        const auto plan = TaskTreeMove::plan(tasks, QString::fromUtf8(c.task), c.parent, c.index, false);
        EXPECT_EQ(ids(plan), c.expected) << c.task << " under " << c.parent.value_or("-").toStdString();
    }
}

// Each planned row as id, or id>parent when it has one; then the parent changes the plan sends.
TEST(TaskTreeMoves, PlannerLiftsWhatWouldSitTooDeepAndCountsPositionsAsAListShowsThem)
{
    // Rows and parent changes are joined by " | ", so one string checks both. In the changes "-"
    // stands for no parent; a plan that only reorders has nothing after the bar.
    const auto shown = [](const std::optional<TaskTreeMove::Plan> &plan) {
        QStringList out;
        if (!plan)
            return QStringLiteral("refused");
        for (const TaskOut &t : plan->arranged)
            out << t.id + (t.parentID ? QStringLiteral(">") + *t.parentID : QString());
        QStringList changes;
        for (const TaskTreeMove::Change &c : plan->changes)
            changes << c.taskID + QStringLiteral(">") + c.parentID.value_or(QStringLiteral("-"));
        return out.join(' ') + QStringLiteral(" | ") + changes.join(' ');
    };
    const auto done = [](TaskOut t) {
        t.done = true;
        return t;
    };
    // p1 > p2 > p3 > p4 reaches the deepest level; m has a child c and a grandchild g.
    const std::vector<TaskOut> deep = {task("p1"), task("p2", {}, QStringLiteral("p1")), task("p3", {}, QStringLiteral("p2")),
                                       task("p4", {}, QStringLiteral("p3")), task("m"), task("c", {}, QStringLiteral("m")),
                                       task("g", {}, QStringLiteral("c"))};
    // Two rows with the same id: a plan couldn't tell which one to move, so it is refused.
    const std::vector<TaskOut> repeated = {task("r"), task("r")};
    // s has the children a (open), b (done) and e (open); x moves among them.
    const std::vector<TaskOut> siblings = {done(task("d")), task("s"), task("a", {}, QStringLiteral("s")),
                                           done(task("b", {}, QStringLiteral("s"))), task("e", {}, QStringLiteral("s")), task("x")};
    struct Case {
        const char *name;
        // A reference to one of the vectors above, which live as long as the table.
        const std::vector<TaskOut> &tasks;
        const char *task;
        std::optional<QString> parent;
        int index;
        bool openOnly;
        QString expected;
    };
    // Under p3, m is at depth 3 and there is no room below it, so c and g become its siblings.
    // Under p2, m is at depth 2 and c at 3; only g would be too deep, so g moves up to m and c
    // keeps its parent. A change is listed only for a task whose parent really differs.
    const std::vector<Case> cases = {
        {"under depth 3: refused", deep, "m", QStringLiteral("p4"), 0, false, QStringLiteral("refused")},
        {"under depth 2: the subtree follows as siblings", deep, "m", QStringLiteral("p3"), 5, false,
         QStringLiteral("p1 p2>p1 p3>p2 p4>p3 m>p3 c>p3 g>p3 | m>p3 c>p3 g>p3")},
        {"under depth 1: the grandchild lifted after its parent", deep, "m", QStringLiteral("p2"), 5, false,
         QStringLiteral("p1 p2>p1 p3>p2 p4>p3 m>p2 c>m g>m | m>p2 g>m")},
        {"open only: position 1 goes before e, after the done b", siblings, "x", QStringLiteral("s"), 1, true,
         QStringLiteral("s a>s b>s x>s e>s d | x>s")},
        {"open only: past the end goes after e", siblings, "x", QStringLiteral("s"), 5, true,
         QStringLiteral("s a>s b>s e>s x>s d | x>s")},
        {"all children: position 1 goes between a and b", siblings, "x", QStringLiteral("s"), 1, false,
         QStringLiteral("s a>s x>s b>s e>s d | x>s")},
        {"negative counts as 0", siblings, "x", QStringLiteral("s"), -3, false, QStringLiteral("s x>s a>s b>s e>s d | x>s")},
        {"negative, open only: before the first open child", siblings, "x", QStringLiteral("s"), -1, true,
         QStringLiteral("s x>s a>s b>s e>s d | x>s")},
        {"reorder in place: the done top-level task goes last", siblings, "x", std::nullopt, 0, false,
         QStringLiteral("x s a>s b>s e>s d | ")},
        {"a repeated id", repeated, "r", std::nullopt, 0, false, QStringLiteral("refused")},
        {"an unknown task", siblings, "ghost", std::nullopt, 0, false, QStringLiteral("refused")},
    };
    // With `openOnly` the index counts open children only. Under s those are a and e, so position
    // 1 is before e and behind the done b. Without it b counts too, and position 1 is between a
    // and b.
    for (const Case &c : cases)
        EXPECT_EQ(shown(TaskTreeMove::plan(c.tasks, QString::fromUtf8(c.task), c.parent, c.index, c.openOnly)), c.expected) << c.name;
}

// Whether a plan moves anything, against its definition: a parent changes, or the open rows'
// sequence does. Random small forests with done tasks, unknown parents and deep chains.
TEST(TaskTreeMoves, APlanMovesExactlyWhenAParentOrTheOpenRowsChange)
{
    // A fixed seed, so a failing round comes up again on the next run with the same standard
    // library.
    std::mt19937 rng(68);
    int moving = 0, still = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + int(rng() % 9);
        std::vector<TaskOut> tasks;
        for (int i = 0; i < n; ++i) {
            std::optional<QString> parent;
            // Of ten values, 0 to 5 give a parent with a lower number, 6 gives an unknown parent
            // and 7 to 9 none. Parents always have lower numbers, so no circles arise, while
            // chains may grow deeper than the tree allows.
            const unsigned pick = rng() % 10;
            if (i > 0 && pick < 6)
                parent = QStringLiteral("t%1").arg(rng() % unsigned(i));
            else if (pick == 6)
                parent = QStringLiteral("ghost");
            TaskOut t = task(QStringLiteral("t%1").arg(i), {}, parent);
            t.done = rng() % 4 == 0;
            tasks.push_back(std::move(t));
        }
        // Shuffled after the parents are set, so children may stand before their parents and the
        // planner can't rely on the incoming order.
        std::shuffle(tasks.begin(), tasks.end(), rng);
        const QString moved = QStringLiteral("t%1").arg(rng() % unsigned(n));
        const std::optional<QString> parent = rng() % 3 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("t%1").arg(rng() % unsigned(n)));
        // From -1 to 4, so negative indexes and ones past the end occur as well.
        const int index = int(rng() % 6) - 1;
        const bool openOnly = rng() % 2 == 0;
        const auto plan = TaskTreeMove::plan(tasks, moved, parent, index, openOnly);
        // Refused moves, such as a task under itself, have no answer to check and count for
        // neither total.
        if (!plan)
            continue;
        // The expected answer is worked out from the plan's result and the original tasks, without
        // looking at `moves`. A done task that changes its place without a new parent counts as no
        // move, since the open rows stay the same.
        const bool expected = !plan->changes.empty() || TaskTreeMove::openSequence(plan->arranged) != TaskTreeMove::openSequence(tasks);
        ASSERT_EQ(plan->moves, expected) << "round " << round;
        ++(expected ? moving : still);
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(moving, 300);
    EXPECT_GT(still, 300);
}

// The open rows in tree order: what tells a move that changes nothing on screen apart.
TEST(TaskTreeMoves, OpenSequenceSkipsDoneBranchesAndRepeatedIDs)
{
    auto done = [](TaskOut t) {
        t.done = true;
        return t;
    };
    const std::vector<TaskOut> tasks = {
        task("a"),
        task("b", {}, QStringLiteral("a")),
        done(task("c", {}, QStringLiteral("a"))),
        task("d", {}, QStringLiteral("c")),       // below a done task: not shown
        task("e", {}, QStringLiteral("ghost")),   // an unknown parent: a root
        done(task("f")),
        task("g", {}, QStringLiteral("f")),       // below a done root
        task("b", {}, QStringLiteral("a")),       // a repeated id shows once
        task("h", {}, QStringLiteral("b")),
    };
    // The walk goes depth first: a, its child b, then b's child h, then the root e. c and f are
    // done and take d and g with them. h stands last in the input but is shown under b.
    EXPECT_EQ(TaskTreeMove::openSequence(tasks), QStringList({"a", "b", "h", "e"}));

    // Nesting past the deepest level the tree allows is cut there.
    std::vector<TaskOut> chain = {task("n0")};
    // The chain has maxDepth + 3 tasks, two more than fit. Depth 0 up to maxDepth makes maxDepth +
    // 1 rows, so the last two are cut.
    for (int i = 1; i <= TaskTree::maxDepth + 2; ++i)
        chain.push_back(task(QStringLiteral("n%1").arg(i), {}, QStringLiteral("n%1").arg(i - 1)));
    EXPECT_EQ(TaskTreeMove::openSequence(chain).size(), TaskTree::maxDepth + 1);
}

TEST(TaskMoves, ToAnotherListWithUndo)
{
    TaskOut parent = task("p");
    TaskOut child = task("k", {}, QStringLiteral("p"));
    TaskOut other = task("o");
    CommandBed bed({parent, child, other});

    // Only p gets a patch; its subtask k is not sent separately.
    bed.model.commands().moveTaskToList(parent, 2, true);
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"list_id\":2}"}));
    EXPECT_EQ(bed.toast(), QStringLiteral("Moved to Home"));

    bed.service.sent.clear();
    bed.model.commands().triggerToastAction();
    // One patch puts back the list, the parent and the position together, then the old order of
    // the whole list is sent, including k and o.
    EXPECT_EQ(bed.service.sent,
              QStringList({QStringLiteral("patch p {\"list_id\":1,\"parent_id\":null,\"sort_order\":%1}").arg(parent.sortOrder),
                           "reorder list p,k,o"}));
}

// An edit that takes a task out of the view says where it went: out of Today by when it starts
// or is due (or its list), elsewhere by the list it is now in.
TEST(TaskMoves, ATaskLeavingTheViewSaysWhereItWent)
{
    TaskOut due = task("d");
    due.dueAt = at(2026, 3, 10, 9);
    CommandBed bed({due}, Selection::today());  // now: 10 March, 12:00
    struct Case {
        const char *name;
        std::optional<Date> due, start;
        std::int64_t listID;
        QString text;
    };
    const Case cases[] = {
        {"starts on a later day", at(2026, 3, 9, 23, 59), at(2026, 3, 12, 9, 30), 1, QStringLiteral("Out of Today \u00B7 starts Mar 12")},
        {"starts later today, due yesterday", at(2026, 3, 9, 23, 59), at(2026, 3, 10, 16), 1, QStringLiteral("Out of Today \u00B7 due Yesterday")},
        {"due tomorrow at a time", at(2026, 3, 11, 9, 30), {}, 1, QStringLiteral("Out of Today \u00B7 due Tomorrow, 9:30\u202fAM")},
        {"no dates", {}, {}, 2, QStringLiteral("Out of Today \u00B7 in Home")},
        {"no dates, unknown list", {}, {}, 9, QStringLiteral("Out of Today \u00B7 in its list")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskOut t = task("t");
        t.dueAt = c.due;
        t.deferUntil = c.start;
        t.listID = c.listID;
        EXPECT_EQ(bed.model.commands().movedOutText(t), c.text);
    }

    // The due date moved to tomorrow: the task leaves Today and the notice says when it is due.
    TaskOut moved = due;
    // 23:59 again means the day alone, so the notice below says "due Tomorrow" with no time.
    moved.dueAt = at(2026, 3, 11, 23, 59);
    bed.service.answers[QStringLiteral("d")] = moved;
    // Today's rows are emptied as the patch goes out, so the read that follows no longer finds the
    // task. That is what makes the page say where it went; a task still in view would get no such
    // notice.
    bed.service.beforePatch = [&] { bed.service.rows[QStringLiteral("today")] = {}; };
    bed.model.commands().patchTaskFields(QStringLiteral("d"), ostrel::TaskPatch::due(*moved.dueAt));
    EXPECT_EQ(bed.toast(), QStringLiteral("Out of Today \u00B7 due Tomorrow"));

    CommandBed listBed({task("x")});
    TaskOut elsewhere = task("x");
    elsewhere.listID = 9;
    // In a list view the notice names the new list. List 9 isn't among the known lists, so the
    // text falls back to "its list".
    EXPECT_EQ(listBed.model.commands().movedOutText(elsewhere), QStringLiteral("Moved to its list"));
}

TEST(TaskMoves, DeferralAnnouncesAndUndoesToTheEarlierDate)
{
    TaskOut plain = task("p");
    CommandBed bed({plain}, Selection::today());

    bed.model.commands().deferTask(plain, bed.model.commands().postponeDate(), true);
    // Postponing means tomorrow at 9:00 in Berlin, sent as 08:00Z.
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"defer_until\":\"2026-03-11T08:00:00Z\"}"}));
    EXPECT_EQ(bed.toast(), QStringLiteral("Postponed · starts Tomorrow"));
    bed.service.sent.clear();
    bed.model.commands().triggerToastAction();
    // p had no start date before, and the undo has to send null explicitly: a patch without the
    // field would leave the postponed date in place.
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"defer_until\":null}"})) << "no earlier date clears it";

    bed.service.sent.clear();
    bed.model.commands().deferTask(plain, bed.model.commands().addToTodayDate(), true);
    // 22:59Z is 23:59 in Berlin on the present day. The same field is written as for postponing,
    // but the notice differs by the day the date falls on.
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"defer_until\":\"2026-03-10T22:59:00Z\"}"}));
    EXPECT_EQ(bed.toast(), QStringLiteral("Added to Today"));
}

TEST(TaskSelection, PatchesTagsMovesAndChecklist)
{
    TaskOut parent = task("p");
    parent.tags = {QStringLiteral("c"), QStringLiteral("a")};
    TaskOut child = task("k", {}, QStringLiteral("p"));
    child.done = true;
    CommandBed bed({parent, child});

    bed.model.commands().addTagToSelection({parent}, QStringLiteral("b"));
    // The new tag is merged with those the task has and the whole set is sent in sorted order: c,
    // a plus b becomes a, b, c.
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"tags\":[\"a\",\"b\",\"c\"]}"}));

    bed.service.sent.clear();
    // Today and Tomorrow are days without a time (23:59 in Berlin), not their midnights.
    bed.model.commands().setSelectionDue({parent}, TasksPageModel::DueChoice::today);
    bed.model.commands().setSelectionDue({parent}, TasksPageModel::DueChoice::tomorrow);
    bed.model.commands().setSelectionDue({parent}, TasksPageModel::DueChoice::none);
    bed.model.commands().setSelectionPriority({parent}, 3);
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"due_at\":\"2026-03-10T22:59:00Z\"}", "patch p {\"due_at\":\"2026-03-11T22:59:00Z\"}",
                                             "patch p {\"due_at\":null}", "patch p {\"priority\":3}"}));

    bed.service.sent.clear();
    // k's parent p is also picked, so a patch for k would be redundant; only tasks without a
    // picked parent are sent.
    bed.model.commands().moveSelection({parent, child}, 2);
    EXPECT_EQ(bed.service.sent, QStringList({"patch p {\"list_id\":2}"})) << "the child moves with its parent";

    // The lines follow the order of the tasks passed in, here the child first, and the box shows
    // whether each is done.
    EXPECT_EQ(TaskCommandModel::checklistText({child, parent}), QStringLiteral("- [x] k\n- [ ] p"));

    // The count of patches made so far is the number of the next one, so the next patch fails.
    bed.service.failPatchAt = bed.service.patches;
    bed.service.patchFailure = serviceOffline();
    bed.model.commands().setSelectionPriority({parent}, 1);
    EXPECT_EQ(bed.model.reads().loadError(), QStringLiteral("Couldn’t finish the selection action. Try again."));
    // The busy flag must be cleared after a failure too, or the selection's commands would stay
    // blocked.
    EXPECT_FALSE(bed.model.commands().selectionBusy());

    bed.model.commands().duplicateSelection({parent, child});
    EXPECT_EQ(bed.service.duplicated, QStringList({"p", "k"}));
}

TEST(TaskTitles, RenameShowsAtOnceAndAFailureIsSaid)
{
    CommandBed bed({task("t", QStringLiteral("Old"))});
    // Spaces around the title are cut before it is compared and sent. The page shows the new title
    // right away, without a reload.
    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("  New  "));
    EXPECT_EQ(bed.service.sent, QStringList({"patch t {\"title\":\"New\"}"}));
    EXPECT_EQ(bed.model.commands().loadedTask(QStringLiteral("t"))->title, QStringLiteral("New"));

    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("   "));
    EXPECT_EQ(bed.service.sent.size(), 1) << "an empty title changes nothing";

    // A task the service no longer has is renamed in silence; any other failure is said and the
    // typed title stays on screen.
    bed.service.failPatchAt = bed.service.patches;
    // Both failures keep the typed title on screen and differ only in whether an error is shown:
    // none for 404, one for 500. The 404 case runs first because the error would still be set
    // after the 500.
    bed.service.patchFailure = std::make_exception_ptr(ServerError::http(404, {}));
    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("Gone"));
    EXPECT_FALSE(bed.model.reads().loadError().has_value()) << "a rename of a task the service no longer has is no error";
    EXPECT_EQ(bed.model.commands().loadedTask(QStringLiteral("t"))->title, QStringLiteral("Gone"));
    bed.service.failPatchAt = bed.service.patches;
    bed.service.patchFailure = std::make_exception_ptr(ServerError::http(500, {}));
    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("Kept"));
    EXPECT_TRUE(bed.model.reads().loadError().has_value()) << "another failure is said";
    EXPECT_EQ(bed.model.commands().loadedTask(QStringLiteral("t"))->title, QStringLiteral("Kept")) << "the title is not taken back";
}

// The row being typed in was read away meanwhile (its task moved out of the view): what was typed
// is still sent, and an unchanged title still sends nothing.
TEST(TaskTitles, ATitleTypedIntoARowReadAwayIsStillSent)
{
    CommandBed bed({task("t", QStringLiteral("Old"))});
    // Removes the row from the loaded rows only; the all-tasks index still holds t from the bed's
    // setup.
    std::erase_if(bed.model.reads().rows().edit(), [](const TaskOut &t) { return t.id == QStringLiteral("t"); });
    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("Typed"));
    EXPECT_EQ(bed.service.sent, QStringList({"patch t {\"title\":\"Typed\"}"}));
    // The title just sent has to be remembered although no row holds it; otherwise committing the
    // same text again would send a second patch.
    bed.model.commands().renameTask(QStringLiteral("t"), QStringLiteral("Typed"));
    EXPECT_EQ(bed.service.sent.size(), 1) << "the title it was given is no change";
}

TEST(TaskDrafts, ReturnAddsARowThatIsCreatedOnItsFirstTitle)
{
    TaskOut parent = task("p");
    TaskOut child = task("k", {}, QStringLiteral("p"));
    TaskOut other = task("o");
    TaskOut untitled = task("u");
    untitled.title.clear();
    CommandBed bed({parent, child, other, untitled});
    std::vector<std::pair<TaskOut, std::optional<QString>>> made;
    // The fake model's workspace is fixed at construction; a second bed takes the draft port.
    FakeService service;
    service.lists = bed.service.lists;
    service.rows[QStringLiteral("1")] = {parent, child, other, untitled};
    TasksPageModel::Workspace w = service.workspace();
    // Records what the page asks to create and the task it should follow, then returns the draft
    // unchanged, so the created task keeps the draft's id. The parameters are taken by value
    // because a coroutine's frame holds copies of those, while a reference could outlive its
    // source.
    w.createDraft = [&made](TaskOut draft, std::optional<QString> after) -> QCoro::Task<TaskOut> {
        made.emplace_back(draft, after);
        co_return draft;
    };
    TasksPageModel model(w, &bed.defaults, berlin());
    model.select(Selection::list(1));
    runTask(model.reads().reloadAll(true));

    // The last argument says whether a new row follows, as when Return is pressed. The title is
    // committed first, and the new row gets the focus under an id of its own.
    model.rowDrafts().commitRowTitle(QStringLiteral("p"), QStringLiteral("Plan"), true);
    ASSERT_TRUE(model.rowDrafts().focusTaskID());
    const QString draft = *model.rowDrafts().focusTaskID();
    EXPECT_TRUE(model.rowDrafts().isDraft(draft));
    QStringList order;
    for (const TaskOut &t : model.tasks())
        order << (t.id == draft ? QStringLiteral("draft") : t.id);
    EXPECT_EQ(order, QStringList({"p", "k", "draft", "o", "u"})) << "after the anchor's subtree";
    // Only the title of p has been sent; the empty draft row exists on the page alone.
    EXPECT_EQ(service.sent, QStringList({"patch p {\"title\":\"Plan\"}"}));

    model.rowDrafts().commitRowTitle(draft, QStringLiteral("Next"), false);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first.title, QStringLiteral("Next"));
    // The service is told to put the new task after p, the anchor, although on the page it stands
    // after p's subtask k.
    EXPECT_EQ(made[0].second, QStringLiteral("p"));
    EXPECT_FALSE(model.rowDrafts().isDraft(draft));

    // An empty draft goes without a word to the service.
    const std::optional<QString> second = model.rowDrafts().addSiblingDraft(QStringLiteral("o"));
    ASSERT_TRUE(second);
    // A blank title on a draft removes the row. Nothing has to be deleted at the service, which
    // never heard of it.
    model.rowDrafts().commitRowTitle(*second, QStringLiteral("  "), false);
    EXPECT_FALSE(model.commands().loadedTask(*second));
    // A titled task whose title was emptied keeps it: nothing is deleted or sent.
    service.sent.clear();
    model.rowDrafts().commitRowTitle(QStringLiteral("p"), QStringLiteral("  "), false);
    EXPECT_TRUE(service.sent.isEmpty());
    EXPECT_FALSE(model.commands().toast()) << "no deletion of a titled task";
    ASSERT_TRUE(model.commands().loadedTask(QStringLiteral("p")));
    EXPECT_EQ(model.commands().loadedTask(QStringLiteral("p"))->title, QStringLiteral("Plan"));
    // An untitled task left without a title goes through the undo window.
    model.rowDrafts().discardDraft(QStringLiteral("u"));
    EXPECT_TRUE(service.sent.isEmpty()) << "nothing before the window ends";
    ASSERT_TRUE(model.commands().toast());
    EXPECT_EQ(model.commands().toast()->text, QStringLiteral("Task deleted"));
    model.commands().triggerToastAction();
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.isEmpty()) << "undone";
}

// Return in a row whose task was read away meanwhile (moved out of the view) still adds the new
// row, at the end, in the anchor's list and under its parent.
TEST(TaskDrafts, ASiblingOfARowReadAwayGoesLast)
{
    CommandBed bed({task("p"), task("k", {}, QStringLiteral("p")), task("o")});
    // k is gone from the rows, but the index still has it, and from there the draft takes its
    // parent and list. With no row left to stand behind, it goes to the end.
    std::erase_if(bed.model.reads().rows().edit(), [](const TaskOut &t) { return t.id == QStringLiteral("k"); });
    const std::optional<QString> draft = bed.model.rowDrafts().addSiblingDraft(QStringLiteral("k"));
    ASSERT_TRUE(draft);
    QStringList order;
    for (const TaskOut &t : bed.model.reads().rows().get())
        order << (t.id == *draft ? QStringLiteral("draft") : t.id);
    EXPECT_EQ(order, QStringList({"p", "o", "draft"}));
    const std::optional<TaskOut> made = bed.model.commands().loadedTask(*draft);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parentID, std::optional(QStringLiteral("p")));
    EXPECT_EQ(made->listID, 1);
    EXPECT_EQ(bed.model.rowDrafts().focusTaskID(), draft);
    EXPECT_TRUE(bed.service.sent.isEmpty()) << "a draft reaches the service only with a title";
}

TEST(TaskOverdue, RescheduleCountsFailuresAndUndoesWhatMoved)
{
    TaskOut late = task("l");
    late.dueAt = at(2026, 3, 8, 9);
    TaskOut later = task("m");
    later.dueAt = at(2026, 3, 9, 9);
    CommandBed bed({late, later}, Selection::today());
    bed.model.setShowOverdue(true);
    // The next patch succeeds and the one after it fails: l gets its new deadline, m doesn't.
    bed.service.failPatchAt = bed.service.patches + 1;
    bed.service.patchFailure = serviceOffline();

    bed.model.commands().rescheduleOverdueToToday();
    EXPECT_EQ(bed.service.sent, QStringList({"patch l {\"due_at\":\"2026-03-10T22:59:00Z\"}"}));
    // Both messages appear together: the error counts what failed, the toast what moved. One
    // failure doesn't stop the others or hide what was achieved.
    EXPECT_EQ(bed.model.reads().loadError(), QStringLiteral("1 task couldn't be rescheduled. Try again."));
    EXPECT_EQ(bed.toast(), QStringLiteral("1 task now due today"));
    EXPECT_FALSE(bed.model.commands().reschedulingOverdue());

    bed.service.sent.clear();
    bed.model.commands().triggerToastAction();
    // l goes back to its own old deadline, 9:00 in Berlin, which is 08:00Z. m never changed, so
    // sending it anything would be wrong.
    EXPECT_EQ(bed.service.sent, QStringList({"patch l {\"due_at\":\"2026-03-08T08:00:00Z\"}"})) << "only what moved goes back";
}

// A reschedule and its Undo belong to the account they began in: after another account signs in
// no further deadline is sent, no notice or error of the old account shows, and the button comes
// back.
TEST(TaskOverdue, RescheduleAndItsUndoStopWhenTheAccountChanges)
{
    std::vector<TaskOut> late;
    for (const char *id : {"l", "m", "n"}) {
        TaskOut t = task(id);
        t.dueAt = at(2026, 3, 8, 9);
        late.push_back(t);
    }
    {
        CommandBed bed(late, Selection::today());
        bed.model.setShowOverdue(true);
        bed.service.beforePatch = [&] {
            bed.service.beforePatch = nullptr;
            bed.service.account = QStringLiteral("other");
        };
        bed.model.commands().rescheduleOverdueToToday();
        // Gives the event loop one turn, so a send or notice that was only queued would show up
        // before the checks.
        QTest::qWait(0);
        // The first deadline was already on its way when the account changed and is logged; those
        // of m and n must not follow.
        EXPECT_EQ(bed.service.sent.size(), 1) << bed.service.sent.join('\n').toStdString();
        EXPECT_TRUE(bed.toast().isEmpty()) << "no notice of the old account's moves";
        EXPECT_FALSE(bed.model.reads().loadError());
        // The flag has to be cleared on this early exit too, or the reschedule button would stay
        // disabled for the new account.
        EXPECT_FALSE(bed.model.commands().reschedulingOverdue());
    }
    {
        CommandBed bed(late, Selection::today());
        bed.model.setShowOverdue(true);
        bed.model.commands().rescheduleOverdueToToday();
        ASSERT_EQ(bed.toast(), QStringLiteral("3 tasks now due today"));
        bed.service.sent.clear();
        bed.service.beforePatch = [&] {
            bed.service.beforePatch = nullptr;
            bed.service.account = QStringLiteral("other");
        };
        bed.model.commands().triggerToastAction();
        QTest::qWait(0);
        // The undo sends one patch for each of the three tasks and checks the account before each,
        // so only the first gets out.
        EXPECT_EQ(bed.service.sent.size(), 1) << "the Undo stops at the change: " << bed.service.sent.join('\n').toStdString();
    }
}

TEST(TaskSelectionCommandsTable, CommandsAndSummaryButtons)
{
    const auto ids = [](const std::vector<SelectionCommand> &commands) {
        QStringList out;
        // Separators have no id worth comparing and are written as "-".
        for (const SelectionCommand &c : commands)
            out << (c.separator ? QStringLiteral("-") : c.id);
        return out;
    };
    const auto find = [](const std::vector<SelectionCommand> &commands, const char *id) {
        return *std::find_if(commands.begin(), commands.end(), [&](const SelectionCommand &c) { return c.id == QLatin1String(id); });
    };
    TaskOut a = task("a");
    TaskOut b = task("b");
    a.done = true;
    b.done = true;
    CommandBed bed({a, b, task("c")});
    bed.service.lists.push_back(list(3, QStringLiteral("From meetings"), QStringLiteral("from_meetings")));
    runTask(bed.model.reads().readLists(true));
    std::vector<TaskOut> copied;
    const auto copy = [&copied](std::vector<TaskOut> tasks) { copied = std::move(tasks); };

    // "gone" is no loaded task and is left out without an error: titles, copying and completing
    // all work on a and b alone. The last argument is the list of tags on offer; it is empty here,
    // so the tags entry is disabled.
    const std::vector<SelectionCommand> both = TaskSelectionCommands::commands(bed.model, {"a", "b", "gone"}, copy, {});
    EXPECT_EQ(ids(both), QStringList({"complete", "schedule", "priority", "move", "tags", "-", "copy", "duplicate", "-", "delete"}));
    EXPECT_EQ(both[0].title, QStringLiteral("Mark as incomplete")) << "every picked task is done";
    EXPECT_EQ(find(both, "copy").title, QStringLiteral("Copy tasks"));
    // Both sit in list 1: only Home is a target; the meetings list never is. No tags anywhere.
    const SelectionCommand move = find(both, "move");
    ASSERT_EQ(move.children.size(), 1u);
    EXPECT_EQ(move.children[0].title, QStringLiteral("Home"));
    EXPECT_FALSE(find(both, "tags").enabled);
    EXPECT_EQ(find(both, "schedule").children.size(), 3u);
    // Four levels, with None at index 0.
    EXPECT_EQ(find(both, "priority").children.size(), 4u);
    find(both, "copy").action();
    EXPECT_EQ(copied.size(), 2u);
    // The action follows the title: both picked tasks are done, so it reopens them with one patch
    // each.
    both[0].action();
    EXPECT_EQ(bed.service.sent.size(), 2) << "both reopened";

    const std::vector<SelectionCommand> one = TaskSelectionCommands::commands(bed.model, {"c"}, copy, {});
    EXPECT_EQ(one[0].title, QStringLiteral("Mark as complete"));
    EXPECT_EQ(find(one, "copy").title, QStringLiteral("Copy"));
    // Tags come in the order given (the sidebar's), not by name; priorities wear their colours.
    const std::vector<SelectionCommand> tagged = TaskSelectionCommands::commands(bed.model, {"c"}, copy, {"work", "home"});
    const SelectionCommand tags = find(tagged, "tags");
    EXPECT_TRUE(tags.enabled);
    ASSERT_EQ(tags.children.size(), 2u);
    EXPECT_EQ(tags.children[0].title, QStringLiteral("work"));
    EXPECT_EQ(tags.children[1].title, QStringLiteral("home"));
    const SelectionCommand priorities = find(tagged, "priority");
    EXPECT_FALSE(priorities.children[0].iconColor) << "None has no colour";
    // Starts at 1 because None at index 0 has no colour.
    for (std::size_t level = 1; level < 4; ++level)
        EXPECT_TRUE(priorities.children[level].iconColor) << level;

    // The bar shows a few commands directly. "More actions" has no id of its own beyond its title,
    // and its submenu holds the full list, separators included.
    EXPECT_EQ(ids(TaskSelectionCommands::summaryActions(both)), QStringList({"complete", "schedule", "move", "More actions", "-", "delete"}));
    EXPECT_EQ(TaskSelectionCommands::summaryActions(both)[3].children.size(), both.size());
    EXPECT_TRUE(TaskSelectionCommands::commands(bed.model, {"gone"}, copy, {}).empty());
    // With nothing to show, the menu entry and the separator are still there, so callers have to
    // check for an empty selection themselves.
    EXPECT_EQ(ids(TaskSelectionCommands::summaryActions({})), QStringList({"More actions", "-"}));
}

TEST(TaskFieldPatches, TagsShowAtOnceAndOddValuesAreOnlySent)
{
    TaskOut a = task("a");
    a.tags = {QStringLiteral("old")};
    CommandBed bed({a});
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    tags["tags"] = nlohmann::ordered_json::array({"home", "work"});
    bed.model.commands().patchTaskFields(QStringLiteral("a"), tags);
    // The page takes over the tags at once, in the order of the patch.
    EXPECT_EQ(bed.model.commands().loadedTask(QStringLiteral("a"))->tags, std::vector<QString>({"home", "work"}));
    EXPECT_EQ(bed.service.sent, QStringList({"patch a {\"tags\":[\"home\",\"work\"]}"}));

    // Not an array of texts: the page keeps its tags (and does not throw); the patch still goes.
    bed.service.sent.clear();
    nlohmann::ordered_json odd = nlohmann::ordered_json::object();
    // One number among the texts makes the whole value unusable for the page, which keeps both old
    // tags rather than taking over just "ok". The patch itself goes out unaltered, for the service
    // to judge.
    odd["tags"] = nlohmann::ordered_json::array({"ok", 7});
    EXPECT_NO_THROW(bed.model.commands().patchTaskFields(QStringLiteral("a"), odd));
    EXPECT_EQ(bed.model.commands().loadedTask(QStringLiteral("a"))->tags, std::vector<QString>({"home", "work"}));
    EXPECT_EQ(bed.service.sent, QStringList({"patch a {\"tags\":[\"ok\",7]}"}));
}

// Once a schedule change is handed over, the reads after it show the task as the service keeps
// it (here: not quite as typed), not the typed value laid over them.
TEST(TaskFieldPatches, TheReadsAfterTheHandOverShowTheServicesValue)
{
    // Midnight in Berlin on 12 March, on purpose different from the 09:30Z typed below and from
    // the time of the completion, so the two values can't be confused.
    const Date kept = at(2026, 3, 12, 0);
    // `change` makes the edit, `keeps` alters the task as the service stores it, and `field` reads
    // the value to compare.
    struct Case {
        const char *what;
        std::function<void(TaskCommandModel &)> change;
        std::function<void(TaskOut &)> keeps;
        std::function<std::optional<Date>(const TaskOut &)> field;
    };
    const Case cases[] = {
        {"due date",
         [](TaskCommandModel &commands) {
             nlohmann::ordered_json due = nlohmann::ordered_json::object();
             due["due_at"] = "2026-03-12T09:30:00.000Z";
             commands.patchTaskFields(QStringLiteral("a"), due);
         },
         [&](TaskOut &t) { t.dueAt = kept; }, [](const TaskOut &t) { return t.dueAt; }},
        {"start",
         [](TaskCommandModel &commands) {
             nlohmann::ordered_json start = nlohmann::ordered_json::object();
             start["defer_until"] = "2026-03-12T09:30:00.000Z";
             commands.patchTaskFields(QStringLiteral("a"), start);
         },
         [&](TaskOut &t) { t.deferUntil = kept; }, [](const TaskOut &t) { return t.deferUntil; }},
        {"completion", [](TaskCommandModel &commands) { commands.completeTask(QStringLiteral("a"), true); },
         [&](TaskOut &t) {
             t.doneAt = kept;
             // The completion time exists as a date and as text, and both are set so that they
             // agree.
             t.doneAtRaw = TaskListOrdering::isoTimestamp(kept);
         },
         [](const TaskOut &t) { return t.doneAt; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CommandBed bed({task("a"), task("b")});
        // Set before the change, so it already applies when the patch arrives.
        bed.service.keeps = c.keeps;
        c.change(bed.model.commands());
        ASSERT_EQ(bed.service.sent.size(), 1);
        const std::optional<TaskOut> shown = bed.model.commands().loadedTask(QStringLiteral("a"));
        ASSERT_TRUE(shown);
        // The page may show the typed value only until the service has taken it. This has to hold
        // here, before the test reloads, and again after the reload below.
        EXPECT_EQ(c.field(*shown), std::optional(kept)) << "the typed value outlived the hand-over";
        runTask(bed.model.reads().reloadAll(true));
        EXPECT_EQ(c.field(*bed.model.commands().loadedTask(QStringLiteral("a"))), std::optional(kept));
    }
}

// A page made for the system's zone splits Today by the zone's day, and splits it again when the
// zone moves: a task due just after midnight in Berlin is due today there, and overdue in New
// York, where that instant is the evening before. A page given its calendar keeps it.
TEST(TaskToday, SplitsItsSectionsAgainWhenTheSystemZoneMoves)
{
    // The default zone belongs to the whole process, so it is saved here and put back at the end;
    // later tests would otherwise run in New York. adoptDefault takes ownership of the zone it is
    // given.
    const std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    {
        QTemporaryDir dir;
        UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
        FakeService service;
        TaskOut early = task("early");
        // 0:30 on 10 March in Berlin is 23:30Z on the 9th, which is 19:30 on the 9th in New York.
        early.dueAt = at(2026, 3, 10, 0, 30);
        service.rows[QStringLiteral("today")] = {task("plain"), early};
        service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("today")];
        // 8:00 in Berlin is 3:00 in New York, so it is 10 March in both. Only the day of the due
        // time differs, not "today" itself.
        service.now = at(2026, 3, 10, 8);
        // Without a calendar argument the page follows the system's zone; with one, as in the next
        // line, it keeps to that.
        TasksPageModel following(service.workspace(), &defaults);
        TasksPageModel fixed(service.workspace(), &defaults, berlin());
        const auto ids = [](const std::vector<VisibleRow> &rows) {
            QStringList out;
            for (const VisibleRow &row : rows)
                out << row.task.id;
            return out;
        };
        for (TasksPageModel *model : {&following, &fixed}) {
            model->select(TasksPageModel::ListSelection::today());
            runTask(model->reads().reloadAll(true));
            EXPECT_EQ(ids(model->shownRows().overdueRows()), QStringList());
            // The service returned "plain" first, but the task with a due time is shown before the
            // one without.
            EXPECT_EQ(ids(model->shownRows().mainRows()), QStringList({"early", "plain"}));
        }

        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
        int changes = 0;
        QObject::connect(&following, &TasksPageModel::changed, [&] { ++changes; });
        // Changing ICU's default doesn't tell anyone; the page learns of it only through this
        // notification.
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.timeZoneChanged"));
        EXPECT_GT(changes, 0) << "the page is drawn again";
        EXPECT_EQ(ids(following.shownRows().overdueRows()), QStringList({"early"}));
        EXPECT_EQ(ids(following.shownRows().mainRows()), QStringList({"plain"}));
        EXPECT_EQ(ids(fixed.shownRows().overdueRows()), QStringList()) << "its own calendar's day";
    }
    // The pages are gone by now, as the block above has ended, so none of them sees the zone
    // change back. setDefault copies the zone, and `before` still frees its own.
    icu::TimeZone::setDefault(*before);
}

// After the zone moves, the page's commands and its quick-add line count "today" and "tomorrow"
// in the new zone, not in the one the page started in (Berlin is UTC+1, New York UTC-4 then).
TEST(TaskToday, CommandsAndQuickAddCountDaysInTheMovedZone)
{
    const std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    {
        QTemporaryDir dir;
        UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
        FakeService service;
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        TaskOut late = task("late");
        late.dueAt = at(2026, 3, 8, 9);
        service.rows[QStringLiteral("today")] = {late};
        service.rows[QStringLiteral("all")] = {late};
        service.now = at(2026, 3, 10, 12);
        TasksPageModel model(service.workspace(), &defaults);
        model.select(TasksPageModel::ListSelection::today());
        runTask(model.reads().reloadAll(true));
        model.setShowOverdue(true);
        // Entered before the zone moves, so the check after the move shows whether the line is
        // parsed again or a stored result is reused.
        model.quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am"));
        EXPECT_EQ(model.quickAdd().quickAddParse().dueAt, at(2026, 3, 11, 9)) << "read in Berlin first";

        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.timeZoneChanged"));
        // Built apart from the page, so the expected dates don't rest on the page's own idea of
        // the zone.
        const GregorianCalendar newYork(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));

        service.sent.clear();
        model.commands().rescheduleOverdueToToday();
        // The end of 10 March in New York: 23:59 at UTC-4 is 03:59Z on the 11th. Berlin's day
        // would have given 22:59Z on the 10th.
        EXPECT_EQ(service.sent, QStringList({"patch late {\"due_at\":\"2026-03-11T03:59:00Z\"}"}));

        // 9:00 on the 11th is now 13:00Z, where the same words meant 08:00Z while Berlin was the
        // zone.
        EXPECT_EQ(model.quickAdd().quickAddParse().dueAt, newYork.date(2026, 3, 11, 9, 0)) << "the same line, read again";
        runTask(model.submitQuickAdd());
        ASSERT_EQ(service.created.size(), 1u);
        EXPECT_EQ(service.created[0].dueAt, newYork.date(2026, 3, 11, 9, 0));
        // A task added from Today gets a start date as well, so it shows there although it is due
        // tomorrow. That start has to be midnight in the new zone.
        EXPECT_EQ(service.created[0].deferUntil, newYork.date(2026, 3, 10, 0, 0)) << "Today's start there";
    }
    icu::TimeZone::setDefault(*before);
}
