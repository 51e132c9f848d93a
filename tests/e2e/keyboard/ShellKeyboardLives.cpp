#include "tests/e2e/keyboard/KeyboardLives.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/Coro.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

WindowState &shellState(KeyboardContext &c)
{
    return c.window->shell()->state();
}

// A section chosen on the rail: Tab to its button, Return.
void openSection(KeyboardContext &c, AppSection section)
{
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.rail.") + AppSections::rawValue(section)));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shellState(c).displayedAppSection() == section; }, 10000))
        << "Return on the rail did not open " << AppSections::rawValue(section).toStdString();
    QTest::qWait(800);
}

QVariant pageValue(VeskEditor *editor, const QString &script)
{
    return runTask(editor->webView()->pageView()->evaluateAwaited(script));
}

// Make a note, type in it and give it a category.
void noteLife(KeyboardContext &c)
{
    ASSERT_NO_FATAL_FAILURE(openSection(c, AppSection::notes));
    NotesPage *page = c.window->findChild<NotesPage *>();
    ASSERT_TRUE(page);
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->coordinator()->ready(); }, 60000));

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.notes.new")));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000))
        << "Return on New note made none";
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->coordinator()->generation() >= 1; }, 20000));
    // The new note takes the keys at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && editor->isAncestorOf(focused()); }, 10000))
        << "the new note's editor has not the focus: " << describeFocus().toStdString();
    typeText(QStringLiteral("Keyboard groceries"));
    pressKeys({QStringLiteral("Return")});
    typeText(QStringLiteral("milk and bread"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().body()->contains(QStringLiteral("milk and bread")); }, 20000))
        << page->model().body()->toStdString();
    // Typing left the focus where it was.
    EXPECT_TRUE(focused() && editor->isAncestorOf(focused())) << describeFocus().toStdString();

    // Shift+Tab leaves the text for the note's category row above it; Return on "+ Add category"
    // opens the picker.
    QString path;
    const bool onAdd = pressUntil(QStringLiteral("shift+Tab"), [&](QWidget *) {
        const QString active = pageValue(editor, QStringLiteral("document.activeElement && document.activeElement.className")).toString();
        path += active + QLatin1Char(' ');
        return active == QLatin1String("tag-add");
    }, 12);
    ASSERT_TRUE(onAdd) << "Shift+Tab never reached \"Add category\": " << path.toStdString() << " / " << describeFocus().toStdString();
    pressKeys({QStringLiteral("Return")});
    QWidget *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("ostrel.note-categories.picker") && w->isVisible())
                picker = w;
        return picker != nullptr;
    }, 10000)) << "Return on \"Add category\" opened no picker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && picker->isAncestorOf(focused()); }, 5000))
        << "the picker has not the focus: " << describeFocus().toStdString();
    typeText(QStringLiteral("Errands"));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto &note = page->model().currentNote();
        if (!note)
            return false;
        for (const NoteCategoryOut &category : page->model().categories())
            if (category.name == QLatin1String("Errands"))
                return std::find(note->categoryIds.begin(), note->categoryIds.end(), category.id) != note->categoryIds.end();
        return false;
    }, 20000)) << "the note did not get the category";
    pressKeys({QStringLiteral("Escape")});
}

} // namespace

std::vector<KeyboardLife> shellKeyboardLives()
{
    return {
        {QStringLiteral("note"), noteLife},
    };
}

} // namespace ostrel::test
