// A task's notes in the real editor page: typing reaches the task's save trimmed, the notes of
// another task replace them, and what was typed just before the switch still goes to its task.

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"
#include "OstrelKit/Base/Coro.h"

#include "tests/support/EventLoopWait.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct NotesHost {
    WebTaskNotesEditor editor;
    std::shared_ptr<QStringList> saved = std::make_shared<QStringList>();

    MarkdownDetailField field(const QString &id, const QString &markdown, qint64 version)
    {
        MarkdownDetailField f;
        f.documentID = id;
        f.markdown = markdown;
        f.contentVersion = version;
        f.onSave = [list = saved, id](QString text) { *list << id + QStringLiteral(": ") + text; };
        return f;
    }
    QVariant eval(const QString &script) { return runTask(editor.editor()->webView()->pageView()->evaluateAwaited(script)); }
    QString pageText() { return eval(QStringLiteral("window.vesk.markdown()")).toString(); }
};

TEST(TaskNotesEditor, TypedNotesGoToTheirTaskAcrossASwitch)
{
    NotesHost host;
    host.editor.resize(520, 360);
    host.editor.setField(host.field(QStringLiteral("a"), QStringLiteral("Agenda"), 1));
    host.editor.show();
    VeskEditorCoordinator *coordinator = host.editor.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    EXPECT_EQ(host.pageText(), QStringLiteral("Agenda"));
    EXPECT_TRUE(host.saved->isEmpty()) << "shown notes are no change";

    host.eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
    ASSERT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000));
    QTest::keyClicks(host.editor.editor()->webView()->focusProxy(), QStringLiteral(" and minutes"));
    // Keys and scripts reach the page on separate channels: let the page take the keys first, as
    // it does before any click that could switch the task.
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == QStringLiteral("Agenda and minutes"); }, 10000));
    // Shown another task at once: the typing still reaches task a, and b's notes are loaded.
    host.editor.setField(host.field(QStringLiteral("b"), QStringLiteral("Budget"), 2));
    ASSERT_TRUE(waitUntil([&] { return host.saved->contains(QStringLiteral("a: Agenda and minutes")); }, 15000))
        << host.saved->join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == QStringLiteral("Budget"); }, 10000));
    for (const QString &entry : *host.saved)
        EXPECT_TRUE(entry.startsWith(QStringLiteral("a: "))) << entry.toStdString();
}

// Empty notes still show where to type: the task's placeholder on the empty first line.
TEST(TaskNotesEditor, EmptyNotesShowTheTaskPlaceholder)
{
    NotesHost host;
    host.editor.resize(520, 360);
    const MarkdownDetailField field = host.field(QStringLiteral("a"), QString(), 1);
    host.editor.setField(field);
    host.editor.show();
    VeskEditorCoordinator *coordinator = host.editor.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    const QString shown = QStringLiteral("document.querySelector('.ProseMirror p.is-empty')?.getAttribute('data-placeholder') ?? ''");
    ASSERT_FALSE(field.editorInputs().placeholder.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return host.eval(shown).toString() == field.editorInputs().placeholder; }, 10000))
        << host.eval(shown).toString().toStdString();
}

} // namespace
} // namespace ostrel::test
