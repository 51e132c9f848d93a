// AI writing on a task: a reviewed result rewrites the notes or the title only while the detail
// still shows the text it was made from, and its undo puts back only what it wrote, under the
// account it was made in.

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWriting.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TaskFixtures.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace task_writing_test {

// Stands in for the task detail pane and drives TaskWriting against it: the callbacks in detail
// read and change plain members, and each write is kept in patches. TaskWriting::inputs turns a
// task id and the detail into the menu's inputs, whose onApply and onRetitle write through patch
// and return an undo. Tests change the shown task, text or account between these steps to see
// which writes are refused. The last test checks the same expected-text rule on a real
// TasksPageModel with a fake service.
struct WritingBed : ::testing::Test {
    std::optional<QString> shown = QStringLiteral("t1");
    QString title = QStringLiteral("Plan offsite");
    QString notes = QStringLiteral("venue, food");
    std::optional<QString> scope = QStringLiteral("acct");
    struct Patch {
        QString taskID;
        QMap<QString, QString> fields;
        // The text each field must still hold for the write to be valid. The bed only records it;
        // the page model's test at the end checks that it is enforced.
        QMap<QString, QString> expected;
    };
    std::vector<Patch> patches;
    int rewrites = 0;
    std::shared_ptr<TaskWriting::Detail> detail = std::make_shared<TaskWriting::Detail>();

    void SetUp() override
    {
        // The callbacks capture the fixture and read its members when called, so a test can change
        // a member after the inputs are built and the existing closures see it.
        detail->shownTaskID = [this] { return shown; };
        detail->titleField = [this] { return title; };
        detail->setTitleField = [this](const QString &t) { title = t; };
        detail->notes = [this] { return notes; };
        // Only the notes are copied back from a patch. A new title reaches the title member
        // through setTitleField alone, so a test that sees it change knows that the callback ran.
        detail->patch = [this](const QString &id, const QMap<QString, QString> &fields, const QMap<QString, QString> &expected) {
            patches.push_back({id, fields, expected});
            if (fields.contains(QStringLiteral("detail_md")))
                notes = fields.value(QStringLiteral("detail_md"));
        };
        detail->notesRewritten = [this] { ++rewrites; };
        detail->probe.accountScope = [this] { return scope; };
        // The generation stays fixed, so in these tests an undo is refused because of the text or
        // the account, not because of the outbox.
        detail->probe.outboxGeneration = [] { return std::int64_t(1); };
        detail->probe.flushEditor = []() -> QCoro::Task<> { co_return; };
    }
};

TEST_F(WritingBed, AWritingActionRewritesTheNotesAndItsUndoPutsThemBack)
{
    const AIActionsModel::Inputs inputs = TaskWriting::inputs(QStringLiteral("t1"), detail);
    // The title becomes a heading above the notes, so one text carries both; "concise" gets the
    // notes alone through its override.
    EXPECT_EQ(inputs.noteBody, QStringLiteral("# Plan offsite\n\nvenue, food"));
    EXPECT_EQ(inputs.inputOverrides.value(QStringLiteral("concise")), notes);
    EXPECT_EQ(inputs.feedbackKey, QStringLiteral("task:t1"));
    EXPECT_EQ(inputs.actionIDs, (QStringList{"organize", "cleanup", "concise", "summarize", "title", "elaborate"}));
    // Notes of empty list items: nothing to rewrite or title; an elaboration still.
    notes = QStringLiteral("- \n- [ ] ");
    EXPECT_EQ(TaskWriting::inputs(QStringLiteral("t1"), detail).actionIDs, (QStringList{"organize", "cleanup", "concise", "summarize", "elaborate"}));
    notes.clear();
    EXPECT_EQ(TaskWriting::inputs(QStringLiteral("t1"), detail).actionIDs, QStringList{"elaborate"});
    // Puts back the text the inputs were built from, so the apply below finds what it expects.
    notes = QStringLiteral("venue, food");

    // The last argument is the text the result was made from, here the bare notes.
    const std::optional<WritingUndo> undo = inputs.onApply(QStringLiteral("organize"), QStringLiteral("- venue\n- food"), notes);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].fields, (QMap<QString, QString>{{QStringLiteral("detail_md"), QStringLiteral("- venue\n- food")}}));
    EXPECT_EQ(patches[0].expected, (QMap<QString, QString>{{QStringLiteral("detail_md"), QStringLiteral("venue, food")}}));
    EXPECT_EQ(rewrites, 1);
    ASSERT_TRUE(undo);

    runTask(undo->restore());
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[1].fields.value(QStringLiteral("detail_md")), QStringLiteral("venue, food"));
    // The undo swaps the two sides: it writes the old notes and expects the applied result to be
    // still there.
    EXPECT_EQ(patches[1].expected.value(QStringLiteral("detail_md")), QStringLiteral("- venue\n- food"));
    EXPECT_EQ(rewrites, 2);
}

// The task's writing tools hold one separator, before "Retitle" and only after "Clean up":
// notes that give no title end with "Elaborate" straight after the writing actions. Unlike a
// note's menu, no command carries the action's subtitle as its tool tip.
TEST_F(WritingBed, TheWritingToolsSeparateOnlyTheRetitle)
{
    // Builds a new model on each call, so every menu reflects the notes as they are at that
    // moment.
    const auto menu = [this] {
        AIActionsModel model(AIActionsModel::Services{});
        model.setInputs(TaskWriting::inputs(QStringLiteral("t1"), detail));
        QStringList shown;
        for (const AIMenuCommand &command : model.commands()) {
            shown << (command.separator ? QStringLiteral("|") : command.id);
            EXPECT_EQ(command.help, QString()) << command.id.toStdString();
        }
        return shown;
    };
    {
        // The same actions in a note's menu keep their subtitles.
        AIActionsModel note(AIActionsModel::Services{});
        AIActionsModel::Inputs inputs;
        inputs.noteBody = notes;
        note.setInputs(inputs);
        const std::vector<AIMenuCommand> commands = note.commands();
        // Calling front() on an empty vector is undefined, so the test stops here if there are no
        // commands.
        ASSERT_FALSE(commands.empty());
        EXPECT_FALSE(commands.front().help.isEmpty());
    }
    EXPECT_EQ(menu(), (QStringList{"organize", "cleanup", "concise", "summarize", "|", "title", "elaborate"}));
    notes = QStringLiteral("- \n- [ ] ");
    EXPECT_EQ(menu(), (QStringList{"organize", "cleanup", "concise", "summarize", "elaborate"}));
    notes.clear();
    EXPECT_EQ(menu(), QStringList{"elaborate"});
}

TEST_F(WritingBed, ElaborateSplitsATitleOffAndATooLongTitleIsRefused)
{
    const AIActionsModel::Inputs inputs = TaskWriting::inputs(QStringLiteral("t1"), detail);
    // The outer blanks are trimmed, the leading heading becomes the title and the rest becomes the
    // notes, all in a single patch.
    inputs.onApply(QStringLiteral("elaborate"), QStringLiteral("  # Offsite in May\n\nBook the venue\n"), inputs.noteBody);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].fields.value(QStringLiteral("title")), QStringLiteral("Offsite in May"));
    EXPECT_EQ(patches[0].fields.value(QStringLiteral("detail_md")), QStringLiteral("Book the venue"));
    EXPECT_EQ(patches[0].expected.value(QStringLiteral("title")), QStringLiteral("Plan offsite"));
    EXPECT_EQ(title, QStringLiteral("Offsite in May"));

    try {
        inputs.onRetitle(QString(501, QLatin1Char('a')), inputs.noteBody);
        FAIL() << "a 501-character title was taken";
    } catch (const WritingChangeError &error) {
        // The source text is stale as well, since it still holds "Plan offsite" after the title
        // changed. Checking the kind shows that the length was the reason for the refusal.
        EXPECT_EQ(error.kind, WritingChangeError::Kind::invalidTitle);
    }
    EXPECT_EQ(patches.size(), 1u);
}

TEST_F(WritingBed, NothingIsWrittenForAnotherTaskOrOverNewerWork)
{
    const AIActionsModel::Inputs inputs = TaskWriting::inputs(QStringLiteral("t1"), detail);
    // The title was typed over since the menu read it.
    title = QStringLiteral("Plan the offsite");
    // The source text still begins with "# Plan offsite", which no longer matches the title field.
    EXPECT_THROW(inputs.onRetitle(QStringLiteral("Offsite"), inputs.noteBody), WritingChangeError);
    shown = QStringLiteral("t2");
    // The notes are unchanged here, so the other shown task is the only reason to refuse.
    EXPECT_THROW(inputs.onApply(QStringLiteral("cleanup"), QStringLiteral("x"), notes), WritingChangeError);
    EXPECT_TRUE(patches.empty());

    // A title edited after the change is not overwritten by its undo; nor is another account's.
    shown = QStringLiteral("t1");
    // This source text carries the current title, so the same inputs now succeed and the title
    // becomes "Offsite".
    const WritingUndo undo = inputs.onRetitle(QStringLiteral("Offsite"), QStringLiteral("# Plan the offsite\n\nvenue"));
    ASSERT_EQ(patches.size(), 1u);
    title = QStringLiteral("Offsite 2027");
    EXPECT_ANY_THROW(runTask(undo.restore()));
    // Back to the title the undo expects, which leaves the changed account as the only obstacle.
    title = QStringLiteral("Offsite");
    scope = QStringLiteral("other");
    EXPECT_ANY_THROW(runTask(undo.restore()));
    EXPECT_EQ(patches.size(), 1u);
    EXPECT_EQ(title, QStringLiteral("Offsite"));
}

// The page takes a writing change only for the open task and while its text is as expected.
TEST(TaskWritingPatch, ThePageRefusesOtherTasksAndChangedText)
{
    QTemporaryDir dir;
    // The defaults live in a temporary file, so the test neither reads nor changes the user's own
    // settings.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut plan = task("t1", QStringLiteral("Plan"));
    plan.listID = 1;
    plan.detailMD = QStringLiteral("notes");
    service.rows[QStringLiteral("1")] = {plan};
    service.rows[QStringLiteral("all")] = {plan};
    TasksPageModel model(service.workspace(), &defaults);
    model.select(TasksPageModel::ListSelection::list(1));
    // Loads the rows first, so that the model holds the task's current text to compare with.
    runTask(model.reads().reloadAll(true));
    const QMap<QString, QString> fields{{QStringLiteral("title"), QStringLiteral("Plan it")}};
    // The expected title is right, so this refusal comes only from the task not being open.
    EXPECT_THROW(model.applyWritingPatch(QStringLiteral("t1"), fields, {{QStringLiteral("title"), QStringLiteral("Plan")}}),
                 WritingChangeError) << "not the open task";
    model.setSelectedTaskID(QStringLiteral("t1"));
    EXPECT_THROW(model.applyWritingPatch(QStringLiteral("t1"), fields, {{QStringLiteral("title"), QStringLiteral("Old")}}),
                 WritingChangeError);
    // Both refusals happen before anything is sent.
    EXPECT_TRUE(service.sent.isEmpty());
    model.applyWritingPatch(QStringLiteral("t1"), fields, {{QStringLiteral("title"), QStringLiteral("Plan")}});
    // The accepted patch is sent asynchronously, so the test runs the event loop for up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.sent.isEmpty(); }, 2000));
    EXPECT_TRUE(service.sent.front().contains(QStringLiteral("Plan it")));
}

} // namespace task_writing_test
