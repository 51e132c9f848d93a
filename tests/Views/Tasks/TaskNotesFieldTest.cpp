// The task detail's notes: the editor set up for a task, the rule that decides which reports are
// saved, and the detail around it (the text goes to its own task, the footer of a task's origin).

#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Sync/OpHub.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include "Ostrel/Design/RowTitle.h"
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(MarkdownDetailField, SavesOnlyAChangedTrimmedTextOfItsOwnDocument)
{
    struct Case {
        const char *stored;
        const char *reported;
        std::optional<QString> saved;
    };
    const std::vector<Case> cases = {
        {"Call Ann", "Call Ann\n", std::nullopt},           // a trailing line break is no change
        {"Call Ann\n", "Call Ann", QStringLiteral("Call Ann")},  // stored untrimmed: saved once, trimmed
        {"  Call Ann  ", "  Call Ann  ", QStringLiteral("Call Ann")},
        {"Call Ann", "", QStringLiteral("")},               // emptied: the empty text is saved
        {"Call Ann", "Call Bob \n", QStringLiteral("Call Bob")},
        {"", " \n", std::nullopt},
    };
    for (const Case &c : cases) {
        MarkdownDetailField field;
        field.documentID = QStringLiteral("t1");
        field.markdown = QString::fromUtf8(c.stored);
        std::optional<QString> saved;
        field.onSave = [&](QString text) { saved = text; };
        field.commit(QStringLiteral("t1"), QString::fromUtf8(c.reported));
        EXPECT_EQ(saved, c.saved) << c.stored << " / " << c.reported;
    }

    // A report about another document is not this task's text.
    MarkdownDetailField field;
    field.documentID = QStringLiteral("t2");
    field.markdown = QStringLiteral("two");
    QStringList log;
    field.onSave = [&](QString text) { log << QStringLiteral("save ") + text; };
    field.commit(QStringLiteral("t1"), QStringLiteral("late"));
    EXPECT_TRUE(log.isEmpty());
    field.onSaveElsewhere = [&](QString id, QString text) { log << id + QStringLiteral(" ") + text; };
    field.commit(QStringLiteral("t1"), QStringLiteral("late"));
    EXPECT_EQ(log, QStringList{QStringLiteral("t1 late")});
}

TEST(MarkdownDetailField, SetsUpTheInlineEditorForTaskNotes)
{
    MarkdownDetailField field;
    field.markdown = QStringLiteral("notes");
    field.documentID = QStringLiteral("t1");
    field.contentVersion = 4;
    field.focusRequest = 2;
    field.tags = {QStringLiteral("ops")};
    field.aiActionIDs = {QStringLiteral("template"), QStringLiteral("organize"), QStringLiteral("title"), QStringLiteral("elaborate")};
    EditorInputs inputs = field.editorInputs();
    // The slash menu shows a command only under a title: each offered one has its own.
    for (const QString &id : field.aiActionIDs)
        EXPECT_FALSE(inputs.menuLabels.value(id).title.isEmpty()) << id.toStdString();
    EXPECT_EQ(inputs.menuLabels.value(QStringLiteral("template")).title, QStringLiteral("Generate a template\u2026"));
    EXPECT_EQ(inputs.mode, EditorMode::inline_);
    EXPECT_EQ(inputs.placeholder, QStringLiteral("Add task details. Type / for commands."));
    EXPECT_TRUE(inputs.bodyPlaceholder.isEmpty());
    EXPECT_FALSE(inputs.bodyTextSize.has_value());
    EXPECT_EQ(inputs.saveKind, server::SaveKind::taskDetail);
    EXPECT_EQ(inputs.tagContext, EditorTagContext::task);
    EXPECT_EQ(inputs.noteTags, QStringList{QStringLiteral("ops")});
    EXPECT_EQ(inputs.contentVersion, 4);
    EXPECT_EQ(inputs.focusRequest, 2);
    EXPECT_FALSE(inputs.blockTools || inputs.autofocus || inputs.titleFirst || inputs.isSecure);
    EXPECT_TRUE(inputs.editable && inputs.allowsRemoteRequests);
    EXPECT_FALSE(inputs.onPromoteChecklist);
    EXPECT_EQ(inputs.aiActionIDs, field.aiActionIDs);
    field.compactBody = true;
    EXPECT_EQ(field.editorInputs().bodyTextSize, 14);

    // The editor's commit runs the field's rule.
    QStringList saved;
    field.onSave = [&](QString text) { saved << text; };
    inputs = field.editorInputs();
    inputs.onCommit(QStringLiteral("t1"), QStringLiteral("notes\n"));
    inputs.onCommit(QStringLiteral("t1"), QStringLiteral("more notes"));
    EXPECT_EQ(saved, QStringList{QStringLiteral("more notes")});
}

TEST(TaskNotesDetail, NotesGoToTheirOwnTaskAndTheOriginFooterShowsOnlyForMeetingTasks)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut fromMeeting = task("m", QStringLiteral("Follow up"));
    fromMeeting.meetingID = QStringLiteral("meeting-1");
    fromMeeting.meetingTitle = QStringLiteral("Standup");
    fromMeeting.detailMD = QStringLiteral("agenda\n");
    service.rows[QStringLiteral("1")] = {fromMeeting, task("p", QStringLiteral("Plain"))};
    QStringList notes;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&notes](QString id, QString text) {
        notes << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPage page(workspace, &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("m"));
    settle();

    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *footer = detail->findChild<QWidget *>(QStringLiteral("ostrel.task.context.footer"));
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isVisibleTo(detail));
    // The "Scheduled for" block is the calendar drawer's; beside the list the notes follow the title.
    EXPECT_FALSE(detail->scheduleBlock());
    const MarkdownDetailField field = detail->notesField(*page.model().commands().loadedTask(QStringLiteral("m")));
    EXPECT_EQ(field.documentID, QStringLiteral("m"));
    ASSERT_FALSE(field.aiActionIDs.isEmpty());
    EXPECT_EQ(field.aiActionIDs.first(), QStringLiteral("template"));
    EXPECT_TRUE(field.aiActionIDs.contains(QStringLiteral("elaborate")));
    EXPECT_TRUE(notes.isEmpty()) << "notes shown are not a change";

    // Typed for the meeting task, then another task is opened: the text stays with its task, and
    // the editor's late report of it is still saved there.
    auto *text = detail->findChild<QPlainTextEdit *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(text);
    text->setPlainText(QStringLiteral("agenda and minutes"));
    EXPECT_EQ(notes.value(notes.size() - 1), QStringLiteral("m: agenda and minutes"));
    page.model().setSelectedTaskID(QStringLiteral("p"));
    settle();
    EXPECT_FALSE(footer->isVisibleTo(detail));
    EXPECT_EQ(text->toPlainText(), QString());
    const MarkdownDetailField plain = detail->notesField(*page.model().commands().loadedTask(QStringLiteral("p")));
    plain.commit(QStringLiteral("m"), QStringLiteral("agenda and minutes, sent"));
    EXPECT_EQ(notes.value(notes.size() - 1), QStringLiteral("m: agenda and minutes, sent"));
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("m"))->detailMD.toString(), QStringLiteral("agenda and minutes, sent"));
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("p"))->detailMD.toString(), QString());
}

// Notes the editor reports after their task has left the page's reads (another computer moved or
// finished it meanwhile) still go to the save hub for that task: what was typed is kept.
TEST(TaskNotesDetail, NotesOfATaskNoLongerReadAreStillSaved)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("m", QStringLiteral("Follow up")), task("p", QStringLiteral("Plain"))};
    QStringList notes;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&notes](QString id, QString text) {
        notes << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPage page(workspace, &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("m"));
    settle();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    const MarkdownDetailField field = detail->notesField(*page.model().commands().loadedTask(QStringLiteral("m")));

    service.rows[QStringLiteral("1")] = {task("p", QStringLiteral("Plain"))};
    runTask(page.model().reads().reloadAll(true));
    settle();
    ASSERT_FALSE(page.model().commands().loadedTask(QStringLiteral("m"))) << "the task has left the reads";
    field.commit(QStringLiteral("m"), QStringLiteral("late words"));
    EXPECT_EQ(notes, QStringList{QStringLiteral("m: late words")});
}

// A row renamed in place with F2 and Return: the new row below takes the selection, and the
// detail, which still showed the old title, must not send that title back.
TEST(TaskRowEditing, ARenameInPlaceEndedWithReturnIsNotTakenBackByTheDetail)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settle();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QListWidgetItem *alpha = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->text().startsWith(QStringLiteral("Alpha")) || rows->item(i)->data(Qt::UserRole + 5).toString() == QLatin1String("Alpha"))
            alpha = rows->item(i);
    ASSERT_TRUE(alpha);
    const QRect r = rows->visualItemRect(alpha);
    // On the row's padding: a click on its title would edit it at once.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    settle();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_F2);
    settle();
    auto *editor = rows->viewport()->findChild<RowTitle *>();
    ASSERT_TRUE(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Alpha renamed"));
    service.sent.clear();
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("patch a {\"title\":\"Alpha renamed\"}"))) << service.sent.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("a"))->title, QStringLiteral("Alpha renamed"));
}

namespace {

// A notes editor that, like the web editor, keeps what is typed until it is asked for it.
class HeldNotesEditor : public TaskNotesEditor {
public:
    using TaskNotesEditor::TaskNotesEditor;
    void setField(const MarkdownDetailField &field) override { m_field = field; }
    void reportNow() override
    {
        if (typed)
            m_field.commit(m_field.documentID, *std::exchange(typed, std::nullopt));
    }
    bool editing() const override { return true; }
    QCoro::Task<> flush() override
    {
        reportNow();
        if (duringFlush)
            duringFlush();
        co_return;
    }
    std::optional<QString> typed;
    // What else happens while the typing is handed over (an account switch).
    std::function<void()> duringFlush;

private:
    MarkdownDetailField m_field;
};

} // namespace

// An AI rewrite of the notes accepted while the user is still typing in them: the typing reaches
// the task first, so the rewrite is refused instead of writing over it.
TEST(TaskNotesDetail, AnAIRewriteDoesNotOverwriteNotesTypedButNotYetReported)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut held = task("n", QStringLiteral("Offsite"));
    held.detailMD = QStringLiteral("venue, food");
    service.rows[QStringLiteral("1")] = {held};
    QStringList saved;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&saved](QString id, QString text) {
        saved << id + QStringLiteral(": ") + text;
        return true;
    };
    HeldNotesEditor *editor = nullptr;
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new HeldNotesEditor(parent); });
    TasksPage page(workspace, &defaults);
    TaskNotesEditor::setMaker(nullptr);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("n"));
    settle();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(editor);
    AIActionsModel &ai = detail->aiButton()->model();
    const auto concise = [] {
        AIPreviewPayload payload;
        payload.id = QUuid::createUuid();
        payload.action.id = QStringLiteral("concise");
        payload.input = QStringLiteral("venue, food");
        payload.result = QStringLiteral("venue");
        return payload;
    };

    editor->typed = QStringLiteral("venue, food, hotel");
    ai.apply(concise(), QStringLiteral("venue"));
    settle();
    EXPECT_EQ(saved, QStringList{QStringLiteral("n: venue, food, hotel")});
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("n"))->detailMD.toString(), QStringLiteral("venue, food, hotel"));

    // Nothing typed since the notes the action was given: the rewrite is made.
    const AIPreviewPayload again = [&] {
        AIPreviewPayload payload = concise();
        payload.input = QStringLiteral("venue, food, hotel");
        return payload;
    }();
    ai.apply(again, QStringLiteral("venue"));
    settle();
    EXPECT_EQ(saved.value(saved.size() - 1), QStringLiteral("n: venue"));
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("n"))->detailMD.toString(), QStringLiteral("venue"));
}

// An account switch (the outbox's generation raised) while the notes editor hands its typing
// over: the accepted rewrite is dropped, and neither the service nor the task sees it.
TEST(TaskNotesDetail, AnAccountSwitchDuringTheNotesFlushDropsTheAIRewrite)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut held = task("n", QStringLiteral("Offsite"));
    held.detailMD = QStringLiteral("venue, food");
    service.rows[QStringLiteral("1")] = {held};
    QStringList saved;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&saved](QString id, QString text) {
        saved << id + QStringLiteral(": ") + text;
        return true;
    };
    HeldNotesEditor *editor = nullptr;
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new HeldNotesEditor(parent); });
    TasksPage page(workspace, &defaults);
    TaskNotesEditor::setMaker(nullptr);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("n"));
    settle();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(editor);
    AIActionsModel &ai = detail->aiButton()->model();
    const auto concise = [](const QString &input, const QString &result) {
        AIPreviewPayload payload;
        payload.id = QUuid::createUuid();
        payload.action.id = QStringLiteral("concise");
        payload.input = input;
        payload.result = result;
        return payload;
    };

    // With nothing switched during the flush the rewrite is made.
    ai.apply(concise(QStringLiteral("venue, food"), QStringLiteral("venue")), QStringLiteral("venue"));
    for (int i = 0; i < 4; ++i)
        settle();
    ASSERT_EQ(saved, QStringList{QStringLiteral("n: venue")});
    ASSERT_EQ(page.model().commands().loadedTask(QStringLiteral("n"))->detailMD.toString(), QStringLiteral("venue"));

    editor->duringFlush = [] { OpHub::shared().reset(); };
    ai.apply(concise(QStringLiteral("venue"), QStringLiteral("the venue")), QStringLiteral("the venue"));
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(saved, QStringList{QStringLiteral("n: venue")}) << "nothing more saved";
    EXPECT_EQ(page.model().commands().loadedTask(QStringLiteral("n"))->detailMD.toString(), QStringLiteral("venue"));
}

// The notes of the drawer's planning form are written in the 14-point body text; the detail
// beside the list keeps the editor's own size.
TEST(TaskNotesDetail, ThePlanningFormWritesItsNotesSmaller)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut held = task("n", QStringLiteral("Offsite"));
    held.detailMD = QStringLiteral("venue, food");
    service.rows[QStringLiteral("1")] = {held};
    struct FieldNotesEditor : TaskNotesEditor {
        using TaskNotesEditor::TaskNotesEditor;
        void setField(const MarkdownDetailField &f) override { field = f; }
        void reportNow() override {}
        MarkdownDetailField field;
    };
    FieldNotesEditor *editor = nullptr;
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new FieldNotesEditor(parent); });
    TasksPage page(service.workspace(), &defaults);
    TaskNotesEditor::setMaker(nullptr);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("n"));
    settle();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail && editor);
    ASSERT_EQ(editor->field.documentID, QStringLiteral("n"));
    EXPECT_FALSE(editor->field.editorInputs().bodyTextSize);
    detail->setForm({true, 12, false, true});
    settle();
    EXPECT_TRUE(editor->field.compactBody);
    EXPECT_EQ(editor->field.editorInputs().bodyTextSize, std::optional<double>(14));
}

// The page's request for the notes: the open task's title gives the keyboard up and the notes
// editor takes it, its focus request raised; with no task open the page asks for nothing.
TEST(TaskNotesDetail, ThePagesRequestSendsTheKeyboardFromTheTitleToTheNotes)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settle();

    const qint64 idle = page.model().taskDetailsFocusRequest();
    page.model().requestTaskDetailsFocus();
    EXPECT_EQ(page.model().taskDetailsFocusRequest(), idle) << "a request with no task open";

    page.model().setSelectedTaskID(QStringLiteral("a"));
    settle();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *title = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.title"));
    auto *notes = detail->findChild<QPlainTextEdit *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(title && notes);
    const auto request = [&] { return detail->notesField(*page.model().commands().loadedTask(QStringLiteral("a"))).focusRequest; };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        title->setFocus();
        settle();
        ASSERT_TRUE(title->hasFocus());
        const qint64 before = request();
        page.model().requestTaskDetailsFocus();
        settle();
        EXPECT_FALSE(title->hasFocus()) << "the title kept the keyboard";
        EXPECT_TRUE(notes->hasFocus()) << "the notes did not take it";
        EXPECT_EQ(request(), before + 1);
    }
}

// Saved notes are written into the rows the page holds as the one rule for a task's detail does:
// into the first row of that task, the rest of the rows as they were.
TEST(TaskNotesDetail, SavedNotesGoIntoTheFirstRowOfTheirTask)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut first = task("d", QStringLiteral("Draft"));
    TaskOut again = task("d", QStringLiteral("Draft, read again"));
    again.detailMD = QStringLiteral("as read");
    service.rows[QStringLiteral("1")] = {first, task("p", QStringLiteral("Plain")), again};
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [](QString, QString) { return true; };
    TasksPageModel model(std::move(workspace), &defaults);
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().reloadAll(true));
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < model.tasks().size(); ++i)
        if (model.tasks()[i].id == QStringLiteral("d"))
            rows.push_back(i);
    ASSERT_EQ(rows.size(), 2u) << "both rows of the task are held";
    ASSERT_EQ(model.tasks()[rows[1]].title, QStringLiteral("Draft, read again"));

    ASSERT_TRUE(model.commands().saveTaskNotes(QStringLiteral("d"), QStringLiteral("typed")));
    EXPECT_EQ(model.tasks()[rows[0]].detailMD.toString(), QStringLiteral("typed"));
    EXPECT_EQ(model.tasks()[rows[1]].detailMD.toString(), QStringLiteral("as read")) << "the later row keeps what was read";
    for (const TaskOut &t : model.tasks())
        if (t.id == QStringLiteral("p"))
            EXPECT_EQ(t.detailMD.toString(), QString());
}
