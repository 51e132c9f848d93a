/*
 * Supplies the visits for the window's sections, opened rows, Settings categories, menus and Help,
 * along with the widget lookup and the settling wait that the calendar's visits use too. Small
 * factories turn a name and a target into a visit whose lambdas hold copies of their arguments, so
 * the list can be built first and run later. An open step switches section or clicks like a
 * person, polls until the expected widget or state shows, then settles and sets root. Order
 * matters: the transcript visit clicks a tab of the meeting opened just before it, and the button
 * menus look for a button that is already showing.
 */
#include "tests/Accessibility/PageVisits.h"
#include "tests/support/EventLoopWait.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace ostrel::test {

// Searches every widget of the program, so separate popup windows are found as well as children of
// the main window. A widget counts as visible only when its ancestors are shown too, so a page
// hidden behind another does not match. When two shown widgets share a name, which one comes back
// is not fixed.
QWidget *shownWidgetNamed(const QString &objectName)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

void settlePage(int milliseconds)
{
    // Keeps delivering events while it waits, so timers, replies and layout passes go on. It is a
    // plain span of time, not a condition, which is why callers first wait for the thing they
    // need.
    QTest::qWait(milliseconds);
}

namespace {

WindowState &shellState(PageVisitContext &c)
{
    return c.window->shell()->state();
}

PageVisit section(const QString &name, AppSection which)
{
    return {name, [which](PageVisitContext &c, QWidget *&root) {
                shellState(c).switchSection(which);
                // Asking for a section and showing it are separate states; the wait is on the one
                // displayed, so the walk does not read the previous section.
                ASSERT_TRUE(waitUntil([&] { return shellState(c).displayedAppSection() == which; }, 10000));
                settlePage(1500);
                root = c.window;
            }, {}};
}

// Clicks the first enabled item of a shown list (when a prefix is given, the first whose item name or
// text starts with it).
void clickFirstItem(const QString &listName, const QString &itemPrefix = {})
{
    // Both pointers live outside the polled lambda because the click and the failure text need
    // them afterwards.
    QListWidget *list = nullptr;
    QListWidgetItem *chosen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The list is looked up on every poll, as it may not be shown yet. A null list ends the
        // loop before it is touched.
        list = qobject_cast<QListWidget *>(shownWidgetNamed(listName));
        for (int i = 0; list && i < list->count() && !chosen; ++i) {
            QListWidgetItem *item = list->item(i);
            // Without a prefix the first visible, enabled item is taken. With the prefix "List 1"
            // and the rows "Today", "List 1", "List 10", row 0 fails, row 1 matches and the search
            // ends there; "List 10" would match as well, so the order of the rows decides.
            if (!item->isHidden() && (item->flags() & Qt::ItemIsEnabled)
                && (itemPrefix.isEmpty() || item->data(Qt::UserRole + 10).toString().startsWith(itemPrefix)
                    || item->text().startsWith(itemPrefix)))
                chosen = item;
        }
        return chosen != nullptr;
    }, 20000)) << listName.toStdString() << " shown " << (list != nullptr) << " rows " << (list ? list->count() : -1)
                 << " first flags " << (list && list->count() ? int(list->item(0)->flags()) : -1) << " lists shown: " << [] {
                        // Runs only when the wait has failed. Naming the lists that are showing
                        // tells a wrong list name apart from a right list with no fitting row.
                        QStringList names;
                        for (QWidget *w : QApplication::allWidgets())
                            if (qobject_cast<QListWidget *>(w) && w->isVisible())
                                names << w->objectName();
                        return names.join(QLatin1Char(',')).toStdString();
                    }();
    // Scrolling has to come first: the item's rectangle is in viewport coordinates, and the centre
    // of a row scrolled out of sight lies outside the area a click can reach.
    list->scrollToItem(chosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(chosen).center());
}

// The first row of a list the page shows, clicked as a person picks it.
PageVisit firstRow(const QString &name, AppSection which, const QString &listName, QString sidebar = {}, QString sidebarPrefix = {})
{
    return {name, [which, listName, sidebar, sidebarPrefix](PageVisitContext &c, QWidget *&root) {
                // No wait for the section is needed here, because clickFirstItem polls until the
                // named list is shown.
                shellState(c).switchSection(which);
                if (!sidebar.isEmpty()) {
                    // A fatal failure inside a called function returns from that function only.
                    // The macro makes it end this step too, before root is set. The pause after it
                    // gives the second list time to follow the sidebar's choice, so the row
                    // clicked next is not one of the list shown before.
                    ASSERT_NO_FATAL_FAILURE(clickFirstItem(sidebar, sidebarPrefix));
                    settlePage(800);
                }
                ASSERT_NO_FATAL_FAILURE(clickFirstItem(listName));
                settlePage(2000);
                root = c.window;
            }, {}};
}

PageVisit settingsCategory(SettingsCategory category)
{
    // The visit's name is what the OSTREL_A11Y_PAGE prefix is compared with, so a prefix of
    // "Settings" leaves out the account page, which needs "Your account".
    const QString title = category == SettingsCategory::profile ? QStringLiteral("Your account")
                                                                 : QStringLiteral("Settings: ") + SettingsCatalog::title(category);
    return {title, [category](PageVisitContext &c, QWidget *&root) {
                shellState(c).switchSection(AppSection::settings);
                SettingsWindow *settings = nullptr;
                // The assignment inside the condition keeps the window found for the steps below;
                // the visibility test runs only when one was found.
                ASSERT_TRUE(waitUntil([&] { return (settings = c.window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000));
                // The row's object name ends in the category's raw value, so a changed raw value
                // or name prefix makes the next assertion fail.
                auto *row = settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.") + SettingsCatalog::rawValue(category));
                ASSERT_TRUE(row);
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                // Waits for the model and the page both, since a chosen category does not by
                // itself mean that its page is showing.
                ASSERT_TRUE(waitUntil([&] { return settings->model().category() == category && settings->page() && settings->page()->isVisible(); }, 5000));
                settlePage(1000);
                root = c.window;
            }, {}};
}

// A button's menu (or the panel of that name), opened as a click opens it; the menu is walked.
PageVisit buttonMenu(const QString &name, const QString &buttonName, const QString &panelName = {})
{
    return {name,
            [buttonName, panelName](PageVisitContext &, QWidget *&root) {
                QWidget *button = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (button = shownWidgetNamed(buttonName)) != nullptr; }, 10000)) << buttonName.toStdString();
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                QWidget *popup = nullptr;
                // Qt's active popup is preferred. A named panel is the fallback for one that is an
                // ordinary widget and so never becomes the active popup; with no panel name only a
                // real popup ends the wait.
                ASSERT_TRUE(waitUntil([&] {
                    popup = QApplication::activePopupWidget();
                    if (!popup && !panelName.isEmpty())
                        popup = shownWidgetNamed(panelName);
                    return popup != nullptr;
                }, 5000));
                settlePage(300);
                root = popup;
            },
            [panelName](PageVisitContext &) {
                // Popups stack, as a submenu does over its menu, and closing the top one makes the
                // next one active, so this goes on until none is left.
                while (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
                // Looked up after the popups have closed: a panel that was itself a popup is
                // hidden by now and gets no Escape.
                if (QWidget *panel = panelName.isEmpty() ? nullptr : shownWidgetNamed(panelName))
                    QTest::keyClick(panel, Qt::Key_Escape);
                settlePage(200);
            }};
}

// A menu of the window's menu bar, opened under its title.
PageVisit menuBarMenu(const QString &name, const QString &menuName)
{
    return {name,
            [menuName](PageVisitContext &c, QWidget *&root) {
                // Found by name whether shown or not, since a closed menu is still a child of the
                // window.
                auto *menu = c.window->findChild<QMenu *>(menuName);
                ASSERT_TRUE(menu) << menuName.toStdString();
                // popup() takes screen coordinates, hence the mapping, and returns at once where
                // exec() would block until the menu closed, so the steps below can run while it is
                // open.
                menu->popup(c.window->mapToGlobal(QPoint(40, 24)));
                ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 5000));
                settlePage(300);
                root = menu;
            },
            [menuName](PageVisitContext &c) {
                if (auto *menu = c.window->findChild<QMenu *>(menuName))
                    menu->close();
                settlePage(200);
            }};
}

} // namespace

std::vector<PageVisit> shellPageVisits()
{
    std::vector<PageVisit> visits{
        section(QStringLiteral("Meetings"), AppSection::meetings),
        firstRow(QStringLiteral("Meeting open"), AppSection::meetings, QStringLiteral("meetings.list")),
        // The open meeting's transcript, its tab clicked as a person picks it.
        {QStringLiteral("Meeting transcript"), [](PageVisitContext &c, QWidget *&root) {
             // This visit opens no meeting itself; it relies on the one that the visit before it
             // left open.
             QWidget *tab = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (tab = shownWidgetNamed(QStringLiteral("meetings.detail.transcriptTab"))) != nullptr; }, 10000));
             QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
             ASSERT_TRUE(waitUntil([] { return shownWidgetNamed(QStringLiteral("meetings.transcriptPane")) != nullptr; }, 20000))
                 << "the transcript did not show";
             settlePage(800);
             root = c.window;
         },
         [](PageVisitContext &) {
             // Puts the meeting back on its notes tab, so the transcript is not left as the pane
             // showing.
             if (QWidget *tab = shownWidgetNamed(QStringLiteral("meetings.detail.notesTab")))
                 QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
             settlePage(300);
         }},
        section(QStringLiteral("Tasks"), AppSection::tasks),
        firstRow(QStringLiteral("Task open"), AppSection::tasks, QStringLiteral("tasks.list"), QStringLiteral("tasks.sidebar"),
                 QStringLiteral("List 1")),
        section(QStringLiteral("Notes"), AppSection::notes),
        firstRow(QStringLiteral("Note open"), AppSection::notes, QStringLiteral("ostrel.notes.rows")),
        buttonMenu(QStringLiteral("Note actions"), QStringLiteral("ostrel.notes.actions")),
        section(QStringLiteral("Archive"), AppSection::archive),
    };
    // The profile comes last in this list, so the import history visit that follows cannot count
    // on the imports page still being shown.
    for (SettingsCategory category : {SettingsCategory::general, SettingsCategory::appearance, SettingsCategory::meetings,
                                      SettingsCategory::calendars, SettingsCategory::notes, SettingsCategory::vocabulary,
                                      SettingsCategory::imports, SettingsCategory::profile})
        visits.push_back(settingsCategory(category));
    // The import history's day, opened as a click opens it, with its report below it.
    visits.push_back({QStringLiteral("Settings: Import history open"), [](PageVisitContext &c, QWidget *&root) {
                          // Reuses the whole open step of the imports category, which already sets
                          // root to the window. If a later step here fails, the window is
                          // therefore still walked and the failure is recorded beside it.
                          ASSERT_NO_FATAL_FAILURE(settingsCategory(SettingsCategory::imports).open(c, root));
                          QWidget *row = nullptr;
                          ASSERT_TRUE(waitUntil([&] { return (row = shownWidgetNamed(QStringLiteral("import.history.row"))) != nullptr; }, 20000))
                              << "the import history shows no day";
                          QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                          ASSERT_TRUE(waitUntil([] { return shownWidgetNamed(QStringLiteral("import.history.tree")) != nullptr; }, 20000))
                              << "the day's report did not open";
                          settlePage(800);
                          root = c.window;
                      }, {}});
    visits.push_back({QStringLiteral("Help"), [](PageVisitContext &c, QWidget *&root) {
                          shellState(c).onHelp();
                          ASSERT_TRUE(waitUntil([&] { return shellState(c).showHelp(); }, 5000));
                          settlePage(1500);
                          root = c.window;
                      },
                      [](PageVisitContext &c) {
                          // The only call used to put Help away is a toggle, so it must run only
                          // while Help is showing; otherwise it would open it.
                          if (shellState(c).showHelp())
                              shellState(c).toggleHelp();
                          settlePage(300);
                      }});
    visits.push_back(menuBarMenu(QStringLiteral("Edit menu"), QStringLiteral("ostrel.menu.edit-menu")));
    // The panel name lets the visit accept a dropdown that is not Qt's active popup, and gives the
    // close step something to send Escape to.
    visits.push_back(buttonMenu(QStringLiteral("Account menu"), QStringLiteral("ostrel.rail.account"), QStringLiteral("ostrel.account.dropdown")));
    return visits;
}

} // namespace ostrel::test
