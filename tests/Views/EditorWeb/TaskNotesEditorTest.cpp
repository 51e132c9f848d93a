// A task's notes in the real editor page: typing reaches the task's save trimmed, the notes of
// another task replace them, and what was typed just before the switch still goes to its task.

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"
#include "OstrelKit/Base/Coro.h"

#include "tests/support/EventLoopWait.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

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

// The notes are reached by handing them the keyboard (Tab from the quick-add field does): each
// widget that takes it on the way is one a screen reader names, and it ends in the page's input.
TEST(TaskNotesEditor, HandedTheKeyboardOnlyNamedWidgetsTakeIt)
{
    // Outlives the window, whose hiding moves the keyboard once more.
    std::vector<QPointer<QWidget>> took;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    before->setAccessibleName(QStringLiteral("Add task"));
    column->addWidget(before);
    auto *editor = new WebTaskNotesEditor(&window);
    column->addWidget(editor);
    MarkdownDetailField field;
    field.documentID = QStringLiteral("a");
    field.markdown = QStringLiteral("Agenda");
    field.contentVersion = 1;
    editor->setField(field);
    window.resize(520, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    VeskEditorCoordinator *coordinator = editor->editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    QWidget *input = editor->editor()->webView()->focusProxy();
    ASSERT_NE(input, nullptr) << "the engine's input widget exists once the page is loaded";
    before->setFocus();
    ASSERT_TRUE(before->hasFocus());

    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, &window, [&](QWidget *, QWidget *now) { took.emplace_back(now); });
    editor->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }, 5000))
        << "the keyboard rests on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QObject::disconnect(watch);
    ASSERT_FALSE(took.empty());
    for (const QPointer<QWidget> &widget : took) {
        ASSERT_TRUE(widget);
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(widget.data());
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->text(QAccessible::Name), field.editorInputs().accessibleName) << widget->metaObject()->className();
    }
}

} // namespace
} // namespace ostrel::test
