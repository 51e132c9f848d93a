#include "tests/e2e/keyboard/KeyboardLives.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtCore/QProcess>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include <iostream>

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
    ASSERT_TRUE(waitUntil([&] { return shellState(c).displayedAppSection() == section; }, 10000))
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
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.notes.new")));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000))
        << "Return on New note made none";
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->generation() >= 1; }, 20000));
    // The new note takes the keys at once.
    ASSERT_TRUE(waitUntil([&] { return focused() && editor->isAncestorOf(focused()); }, 10000))
        << "the new note's editor has not the focus: " << describeFocus().toStdString();
    typeText(QStringLiteral("Keyboard groceries"));
    pressKeys({QStringLiteral("Return")});
    typeText(QStringLiteral("milk and bread"));
    ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("milk and bread")); }, 20000))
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
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("ostrel.note-categories.picker") && w->isVisible())
                picker = w;
        return picker != nullptr;
    }, 10000)) << "Return on \"Add category\" opened no picker";
    ASSERT_TRUE(waitUntil([&] { return focused() && picker->isAncestorOf(focused()); }, 5000))
        << "the picker has not the focus: " << describeFocus().toStdString();
    typeText(QStringLiteral("Errands"));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] {
        const auto &note = page->model().currentNote();
        if (!note)
            return false;
        for (const NoteCategoryOut &category : page->model().pageCategories().categories())
            if (category.name == QLatin1String("Errands"))
                return std::find(note->categoryIds.begin(), note->categoryIds.end(), category.id) != note->categoryIds.end();
        return false;
    }, 20000)) << "the note did not get the category";
    pressKeys({QStringLiteral("Escape")});
}

// The current item's text of the focused list, or nothing.
QString currentText(const QString &listName, int role = Qt::DisplayRole)
{
    auto *list = qobject_cast<QListWidget *>(focused());
    if (!list || list->objectName() != listName || !list->currentItem())
        return {};
    return list->currentItem()->data(role).toString();
}

// Arrows down the focused list until its current item's text starts with `text`.
void arrowTo(const QString &listName, const QString &text, int role = Qt::DisplayRole)
{
    QString path;
    const auto reached = [&](QWidget *) {
        path += currentText(listName, role) + QStringLiteral(" | ");
        return currentText(listName, role).startsWith(text);
    };
    const bool down = pressUntil(QStringLiteral("Down"), reached, 30);
    ASSERT_TRUE(down || pressUntil(QStringLiteral("Up"), reached, 60))
        << "the arrows never reached " << text.toStdString() << " in " << listName.toStdString() << ": " << path.toStdString() << "; rows: " << [&] {
               QStringList rows;
               if (auto *list = qobject_cast<QListWidget *>(focused()))
                   for (int i = 0; i < list->count(); ++i)
                       rows << list->item(i)->data(role).toString() + QLatin1Char('/') + list->item(i)->text();
               return rows.join(QStringLiteral(" | ")).toStdString();
           }();
}

std::optional<TaskOut> taskTitled(TasksPageModel &model, const QString &title)
{
    for (const TaskOut &t : model.tasks())
        if (t.title == title)
            return t;
    return std::nullopt;
}

// Add a task, complete it, then reach the list, the sidebar and the rail with Tab and Shift+Tab.
void taskLife(KeyboardContext &c)
{
    ASSERT_NO_FATAL_FAILURE(openSection(c, AppSection::tasks));
    auto *page = c.window->findChild<TasksPage *>();
    ASSERT_TRUE(page);
    TasksPageModel &model = page->model();
    // A list chosen in the sidebar with the arrows.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("tasks.sidebar")));
    ASSERT_NO_FATAL_FAILURE(arrowTo(QStringLiteral("tasks.sidebar"), QStringLiteral("List 1")));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return model.selection() && model.selection()->listID != 0 && !model.tasks().empty(); }, 10000))
        << "the list did not open";

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("tasks.quick-add")));
    typeText(QStringLiteral("Buy stamps"));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return taskTitled(model, QStringLiteral("Buy stamps")).has_value(); }, 20000)) << "no task was added";

    // The new task is open: Tab from the field goes to its notes; the list is behind them.
    pressKeys({QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([] { return within(focused(), QStringLiteral("tasks.detail.notes")); }, 5000)) << describeFocus().toStdString();
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("tasks.list")); }, 40, &path))
        << path.toStdString();
    // The new row in the list, completed with Space.
    ASSERT_NO_FATAL_FAILURE(arrowTo(QStringLiteral("tasks.list"), QStringLiteral("Buy stamps"), TaskItemRole::title));
    pressKeys({QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] {
        const auto t = taskTitled(model, QStringLiteral("Buy stamps"));
        return t && t->done;
    }, 10000)) << "Space did not complete the task; focus " << describeFocus().toStdString();

    // With a task open, Tab leaves its detail and comes round to the quick-add field, whose Tab goes
    // back to the notes; Shift+Tab goes back through the list and the sidebar to the rail.
    ASSERT_TRUE(waitUntil([&] { return model.selectedTaskID().has_value(); }, 5000)) << "no task is open";
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("tasks.detail.title")));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("tasks.quick-add"), 80));
    pressKeys({QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([] { return within(focused(), QStringLiteral("tasks.detail.notes")); }, 5000)) << describeFocus().toStdString();
    ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("tasks.list")); }, 40, &path))
        << path.toStdString();
    ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("tasks.sidebar")); }, 40, &path))
        << path.toStdString();
    ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("ostrel.rail")); }, 40, &path))
        << path.toStdString();

    // F6 goes round the regions: the rail, the sidebar, the list, the task's detail and the rail again.
    const auto region = [] {
        for (QWidget *w = focused(); w; w = w->parentWidget())
            if (w->property("ostrel.windowRegion").isValid())
                return w->property("ostrel.windowRegion").toInt();
        return -1;
    };
    QList<int> visited{region()};
    for (int i = 0; i < 4; ++i) {
        pressKeys({QStringLiteral("F6")});
        visited << region();
    }
    EXPECT_EQ(visited, (QList<int>{0, 1, 2, 3, 0})) << describeFocus().toStdString();
    pressKeys({QStringLiteral("shift+F6")});
    EXPECT_EQ(region(), 3) << "Shift+F6 goes back to the detail: " << describeFocus().toStdString();
}

// With an accessibility bus, a note typed in the editor reads back through AT-SPI's Text interface,
// and the focus stays in the note while typing.
void spokenNoteLife(KeyboardContext &c)
{
    ASSERT_NO_FATAL_FAILURE(openSection(c, AppSection::notes));
    NotesPage *page = c.window->findChild<NotesPage *>();
    ASSERT_TRUE(page);
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.notes.new")));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return focused() && editor->isAncestorOf(focused()); }, 10000)) << describeFocus().toStdString();
    typeText(QStringLiteral("Spoken groceries"));
    pressKeys({QStringLiteral("Return")});
    typeText(QStringLiteral("eggs and flour"));
    ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("eggs and flour")); }, 20000));
    QString view;
    ASSERT_TRUE(waitUntil([&] {
        view = screenReaderView();
        return view.contains(QStringLiteral("eggs and flour"));
    }, 30000)) << "the note's text is not read through AT-SPI:\n" << view.toStdString();
    EXPECT_TRUE(view.contains(QStringLiteral("Spoken groceries"))) << view.toStdString();
    EXPECT_TRUE(focused() && editor->isAncestorOf(focused())) << "typing moved the focus: " << describeFocus().toStdString();

    // Bursts of keys, each saved after it: what a screen reader hears as the focus stays the
    // note's text field (a list drawn again after a save once announced its current row).
    QProcess listener;
    listener.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OSTREL_FOCUS_LISTENER), QCoreApplication::applicationName(), QStringLiteral("12")});
    ASSERT_TRUE(waitUntil([&] { return listener.canReadLine() || listener.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(listener.readLine().trimmed(), QByteArray("listening")) << listener.readAllStandardError().toStdString();
    for (const QString &burst : {QStringLiteral(" and butter"), QStringLiteral(" and milk"), QStringLiteral(" and salt")}) {
        typeText(burst);
        ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(burst); }, 20000)) << "no save of" << burst.toStdString();
        QTest::qWait(800);
    }
    ASSERT_TRUE(waitUntil([&] { return listener.state() == QProcess::NotRunning; }, 30000)) << "the listener did not end";
    const QStringList heard = QString::fromUtf8(listener.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : heard)
        EXPECT_EQ(line, QStringLiteral("text\tNote")) << "heard as the focus while typing: " << line.toStdString() << "\nall:\n"
                                                     << heard.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(focused() && editor->isAncestorOf(focused())) << describeFocus().toStdString();
}

// Escape, pressed through the X server in `ms` even if a dialog's own loop runs by then.
void escapeSoon(int ms)
{
    QTimer::singleShot(ms, [] { QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}); });
}

// A settings page chosen in the sidebar with the arrows (the sidebar keeps the focus and moves its
// choice).
void chooseSettingsPage(KeyboardContext &, SettingsWindow *settings, const QString &title)
{
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("ostrel.settings.sidebar")); }, 60, &path))
        << path.toStdString();
    for (int i = 0; i < 12 && settings->pageTitle()->text() != title; ++i)
        pressKeys({QStringLiteral("Down")});
    for (int i = 0; i < 12 && settings->pageTitle()->text() != title; ++i)
        pressKeys({QStringLiteral("Up")});
    ASSERT_EQ(settings->pageTitle()->text(), title);
    QTest::qWait(500);
}

// Tab to the button called `name` on the page, press it with Return; it must answer. What it opened
// (a sheet, a dialog) is put away with Escape, and the keyboard comes back to the button unless
// `backToButton` is false.
void pressSettingsButton(const QString &name, bool backToButton = true)
{
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), [&](QWidget *w) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        return b && (b->text() == name || b->accessibleName() == name);
    }, 80, &path)) << "Tab never reached \"" << name.toStdString() << "\":\n" << path.toStdString();
    // The page may make its widgets again once pressed (a read starts, a sheet comes).
    QPointer<QAbstractButton> button = qobject_cast<QAbstractButton *>(focused());
    int clicks = 0;
    int presses = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
    QObject::connect(button, &QAbstractButton::pressed, button, [&presses] { ++presses; });
    escapeSoon(1500);
    pressKeys({QStringLiteral("Return")});
    QTest::qWait(1800);
    // A page that makes its widgets again inside the click (a dialog's own loop runs in it) takes
    // the button away before this counter hears the click; its press was heard.
    EXPECT_TRUE(clicks == 1 || (!button && presses == 1)) << "Return did not press \"" << name.toStdString() << "\"";
    // A desktop's window manager gives the window back its activation when a dialog closes; the
    // bare X server here leaves none active.
    if (!QApplication::activeWindow())
        lifeMainWindow()->activateWindow();
    QTest::qWait(300);
    // The keyboard comes back to the button, made again or not, once it is on again (Google's
    // stays off while it waits for the browser).
    const auto named = [&](QWidget *w) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        return b && (b->text() == name || b->accessibleName() == name);
    };
    bool busy = false;
    for (QWidget *w : QApplication::allWidgets())
        busy = busy || (named(w) && w->isVisible() && !w->isEnabled());
    if (backToButton && !busy)
        EXPECT_TRUE(waitUntil([&] { return named(focused()); }, 3000))
            << "after \"" << name.toStdString() << "\" the keyboard is on " << describeFocus().toStdString();
    if (button)
        QObject::disconnect(button, nullptr, button, nullptr);
}

// The settings, opened from the account menu on the rail.
void openSettingsByKeys(KeyboardContext &c, SettingsWindow *&settings)
{
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.rail.account")));
    pressKeys({QStringLiteral("Return")});
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("Down"), [](QWidget *w) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        return b && b->text().startsWith(QStringLiteral("Settings"));
    }, 12, &path)) << path.toStdString();
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return (settings = c.window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000));
}

// An import's day in the history opened with Return, its report read below it.
void importHistoryLife(KeyboardContext &c)
{
    SettingsWindow *settings = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSettingsByKeys(c, settings));
    ASSERT_NO_FATAL_FAILURE(chooseSettingsPage(c, settings, SettingsCatalog::title(SettingsCategory::imports)));
    ASSERT_TRUE(waitUntil([] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("import.history.row") && w->isVisible())
                return true;
        return false;
    }, 20000)) << "the history shows no import";
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("import.history.row"), 80));
    QWidget *row = focused();
    const QString heard = row->accessibleName().isEmpty() ? QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name) : row->accessibleName();
    EXPECT_FALSE(heard.isEmpty()) << "the day is not named";
    pressKeys({QStringLiteral("Return")});
    QWidget *tree = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("import.history.tree") && w->isVisible())
                tree = w;
        return tree != nullptr;
    }, 20000)) << "Return did not open the day's report";
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
    EXPECT_TRUE(iface->state().expanded) << "the day does not say it is open";
    // The report's items come next with Tab.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("import.history.tree"), 20));
}

// Change a setting, then press every settings button a person might need, with keys alone.
void settingsLife(KeyboardContext &c)
{
    // The account menu on the rail leads to the settings.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.rail.account")));
    pressKeys({QStringLiteral("Return")});
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("Down"), [](QWidget *w) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        return b && b->text().startsWith(QStringLiteral("Settings"));
    }, 12, &path)) << path.toStdString();
    pressKeys({QStringLiteral("Return")});
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = c.window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000));

    ASSERT_NO_FATAL_FAILURE(chooseSettingsPage(c, settings, SettingsCatalog::title(SettingsCategory::general)));
    // A switch flipped with Space.
    auto *telemetry = settings->findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.telemetry"));
    ASSERT_TRUE(telemetry);
    const bool before = telemetry->isOn();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.settings.telemetry")));
    pressKeys({QStringLiteral("space")});
    EXPECT_NE(telemetry->isOn(), before) << "Space did not flip the switch";
    ASSERT_NO_FATAL_FAILURE(pressSettingsButton(QStringLiteral("Manage\u2026")));

    const struct {
        SettingsCategory page;
        QStringList buttons;
    } pages[] = {
        {SettingsCategory::appearance, {QStringLiteral("Change\u2026")}},
        {SettingsCategory::meetings, {QStringLiteral("Open sound settings for the microphone"), QStringLiteral("Open sound settings for system audio")}},
        {SettingsCategory::notes, {QStringLiteral("Export as Markdown\u2026"), QStringLiteral("Export as plain text\u2026")}},
        {SettingsCategory::vocabulary, {QStringLiteral("Choose meeting invitees"), QStringLiteral("Choose from Contacts")}},
        {SettingsCategory::profile, {QStringLiteral("Change email"), QStringLiteral("Change password\u2026"), QStringLiteral("Link Google"),
                          QStringLiteral("Sign out everywhere"), QStringLiteral("Sign out on this computer")}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(SettingsCatalog::title(page.page).toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPage(c, settings, SettingsCatalog::title(page.page)));
        for (const QString &button : page.buttons) {
            // A button the page does not show for this account (the invitees' one wants a
            // calendar's meetings) is said, not pressed.
            bool shown = false;
            for (QAbstractButton *b : settings->findChildren<QAbstractButton *>())
                shown = shown || ((b->text() == button || b->accessibleName() == button) && b->isVisible() && b->isEnabled());
            if (!shown) {
                std::cout << "not shown or not enabled: " << button.toStdString() << std::endl;
                continue;
            }
            // Not yet: the account page, made again after Google's browser sign-in is put away,
            // leaves the keyboard nowhere.
            ASSERT_NO_FATAL_FAILURE(pressSettingsButton(button, button != QLatin1String("Link Google")));
        }
    }
}

// A note opened from the list with the keys, its text typed in, then Shift+Tab out of the text
// onto "Note actions": Return opens the note's actions, and so does Space, with no click before.
void noteActionsLife(KeyboardContext &c)
{
    ASSERT_NO_FATAL_FAILURE(openSection(c, AppSection::notes));
    NotesPage *page = c.window->findChild<NotesPage *>();
    ASSERT_TRUE(page);
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ostrel.notes.rows")));
    pressKeys({QStringLiteral("Down")});
    ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000));
    QTest::qWait(1000);
    const auto inText = [&](QWidget *w) {
        return editor->isAncestorOf(w) &&
               pageValue(editor, QStringLiteral("!!(document.activeElement && document.activeElement.closest('.ProseMirror'))")).toBool();
    };
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), inText, 30, &path)) << path.toStdString();
    pressKeys({QStringLiteral("ctrl+End")});
    typeText(QStringLiteral(" menu from the keys"));
    ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("menu from the keys")); }, 20000));
    const auto openMenu = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
                return menu;
        return static_cast<QMenu *>(nullptr);
    };
    const auto offered = [](QMenu *menu) {
        QStringList titles;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                titles << a->text();
        return titles;
    };
    for (const QString &key : {QStringLiteral("Return"), QStringLiteral("space")}) {
        SCOPED_TRACE(key.toStdString());
        path.clear();
        ASSERT_TRUE(pressUntil(QStringLiteral("shift+Tab"), [](QWidget *w) { return within(w, QStringLiteral("ostrel.notes.actions")); }, 12, &path))
            << path.toStdString();
        pressKeys({key});
        ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }, 5000))
            << key.toStdString() << " on \"Note actions\" opened no menu; focus " << describeFocus().toStdString();
        EXPECT_FALSE(offered(openMenu()).isEmpty()) << "the menu offers none of the note's actions";
        pressKeys({QStringLiteral("Escape")});
        ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }, 5000)) << "Escape left the menu open";
        // Back into the text for the next key.
        path.clear();
        ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), inText, 12, &path)) << path.toStdString();
    }
}

// On each of these pages Tab goes from the rail through the toolbar, its search field among its
// controls, on to the sidebar, the list and the detail, in that order.
void tabOrderLife(KeyboardContext &c)
{
    const auto region = [] {
        for (QWidget *w = focused(); w; w = w->parentWidget())
            if (w->property("ostrel.windowRegion").isValid())
                return w->property("ostrel.windowRegion").toInt();
        return -1;
    };
    for (const AppSection section : {AppSection::meetings, AppSection::notes}) {
        SCOPED_TRACE(AppSections::rawValue(section).toStdString());
        ASSERT_NO_FATAL_FAILURE(openSection(c, section));
        QList<int> runs;
        bool search = false;
        QString path;
        for (int i = 0; i < 60 && runs.size() < 6; ++i) {
            pressKeys({QStringLiteral("Tab")});
            const int now = region();
            if (runs.isEmpty() || runs.last() != now)
                runs << now;
            search = search || (focused() && focused()->objectName() == QLatin1String("ostrel.global-search.input"));
            path += describeFocus() + QLatin1Char('\n');
        }
        // Rail, toolbar, sidebar, list, detail.
        EXPECT_EQ(runs.mid(0, 5), (QList<int>{0, -1, 1, 2, 3})) << path.toStdString();
        EXPECT_TRUE(search) << "Tab never reached the search field:\n" << path.toStdString();
        pressKeys({QStringLiteral("Escape")});
    }
}

} // namespace

std::vector<KeyboardLife> shellKeyboardLives()
{
    return {
        {QStringLiteral("note"), noteLife},
        {QStringLiteral("note actions"), noteActionsLife},
        {QStringLiteral("tab order"), tabOrderLife},
        {QStringLiteral("task"), taskLife},
        {QStringLiteral("settings"), settingsLife},
        {QStringLiteral("import history"), importHistoryLife},
        {QStringLiteral("screen reader"), spokenNoteLife, true},
    };
}

} // namespace ostrel::test
