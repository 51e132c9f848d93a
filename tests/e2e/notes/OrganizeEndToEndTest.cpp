// Filing and ordering notes' categories in the real window on a private X server, with the pointer
// moved through XTest so that drags run through XDND: a note dragged onto a category is filed there
// on the service; one already in twelve categories is refused with the notice; a category row
// dragged onto another moves before it, a sort from the header's menu is undone with Ctrl+Z, the
// order holds across a restart, and another account of the same computer keeps its own.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "ScreenPointer.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

const QStringList kCategoryNames = {QStringLiteral("Work"),   QStringLiteral("Ideas"),  QStringLiteral("Travel"), QStringLiteral("Home"),
                                    QStringLiteral("Books"),  QStringLiteral("Music"),  QStringLiteral("Garden"), QStringLiteral("Health"),
                                    QStringLiteral("Money"),  QStringLiteral("Family"), QStringLiteral("Sport"),  QStringLiteral("Film"),
                                    QStringLiteral("Extra")};

QString categoryID(int i) { return QStringLiteral("c0000000-0000-4000-8000-0000000000%1").arg(i, 2, 10, QLatin1Char('0')); }

const QString kPlainNote = QStringLiteral("a1111111-1111-4111-8111-111111111111");
const QString kFullNote = QStringLiteral("b2222222-2222-4222-8222-222222222222");

// ---- one life of the program (the child) ----

QStringList shownOrder(NotesSidebar *sidebar)
{
    QStringList names;
    for (const NoteCategoryOut &c : sidebar->orderedCategories())
        if (!c.deleted)
            names << c.name;
    return names;
}

TEST(OrganizeLife, Run)
{
    const QString step = lifeValue("OSTREL_ORGANIZE_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by OrganizeEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_ORGANIZE_EMAIL"), lifeValue("OSTREL_ORGANIZE_PASSWORD"), QSize(1300, 900)));
    if (step == QLatin1String("other")) {
        // The same computer, another person: signed in over the first one's stored session.
        runTask(AuthClient::shared().login(lifeValue("OSTREL_ORGANIZE_OTHER_EMAIL"), lifeValue("OSTREL_ORGANIZE_OTHER_PASSWORD")));
        ASSERT_TRUE(AuthClient::shared().isSignedIn());
    }
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    window->activateWindow();
    QApplication::setActiveWindow(window);
    NotesSidebar *sidebar = page->sidebar();
    QListWidget *places = sidebar->list();
    NotesListColumn *list = page->listColumn();
    ASSERT_TRUE(waitUntil([&] { return shownOrder(sidebar).size() == kCategoryNames.size(); }, 30000))
        << shownOrder(sidebar).join(',').toStdString();
    const auto order = [&] { return shownOrder(sidebar).join(QLatin1Char(',')); };

    if (step == QLatin1String("restart")) {
        // A finished import's links, from another section: a category lands on it, the notes
        // without a category on those.
        WindowState &shell = window->shell()->state();
        using Destination = WindowState::ImportDestination;
        const struct {
            Destination::Kind kind;
            QString name;
            NoteScope expected;
        } links[] = {
            {Destination::Kind::category, categoryID(3), NoteScope{NoteScope::Kind::tag, categoryID(3)}},
            {Destination::Kind::notes, QString(), NoteScope{NoteScope::Kind::untagged, {}}},
        };
        for (const auto &link : links) {
            shell.switchSection(AppSection::meetings);
            Destination destination;
            destination.kind = link.kind;
            destination.name = link.name;
            shell.openImportDestination(destination);
            EXPECT_TRUE(waitUntil([&] { return page->isVisible() && page->model().scope() == link.expected; }, 10000))
                << int(link.kind) << " landed on " << int(page->model().scope().kind) << " " << page->model().scope().tag.toStdString();
        }
    }
    if (step != QLatin1String("organize")) {
        std::cout << "order: " << order().toStdString() << std::endl;
        life.quit();
        return;
    }
    const QString first = order();
    std::cout << "first: " << first.toStdString() << std::endl;
    // A row is brought into view first, as a person scrolls to it: the places under the page's
    // header may end below the list's visible edge.
    const auto rowCentre = [&](QListWidget *view, QListWidgetItem *item, int dy = 0) {
        view->scrollToItem(item);
        const QRect rect = view->visualItemRect(item);
        return view->viewport()->mapToGlobal(QPoint(rect.center().x(), rect.center().y() + dy));
    };

    // A note dragged from the list onto a category row is filed there.
    ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(kPlainNote) && list->rowIDs().contains(kFullNote); }, 20000))
        << list->rowIDs().join(',').toStdString();
    QListWidgetItem *work = sidebar->categoryItem(categoryID(0));
    ASSERT_TRUE(work);
    ASSERT_NO_FATAL_FAILURE(dragOnScreen(rowCentre(list->list(), list->rowItem(kPlainNote)), rowCentre(places, work)));
    const auto filedIn = [&](const QString &note, const QString &category) {
        for (const NoteOut &n : page->model().notes())
            if (n.id == note)
                return std::find(n.categoryIds.begin(), n.categoryIds.end(), category) != n.categoryIds.end();
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return filedIn(kPlainNote, categoryID(0)); }, 20000));

    // A thirteenth category is refused with the notice. The rows are taken once the page shows the
    // service's answer to the filing: its reload after the queue drains dates the filed note anew,
    // re-sorts the list and draws the sidebar again, on a loaded machine long after the queue is
    // empty (a row taken before that is another note's by the time it is pressed).
    ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
    const ServerClient client;
    const NoteOut served = runTask(client.fetchNote(kPlainNote));
    const auto listedIDs = [&] {
        QStringList ids;
        for (const NoteOut &n : page->model().listedNotes())
            ids << n.id;
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] {
        const auto &notes = page->model().notes();
        const auto shown = std::find_if(notes.begin(), notes.end(), [](const NoteOut &n) { return n.id == kPlainNote; });
        return shown != notes.end() && shown->updatedAtRaw == served.updatedAtRaw && !page->model().listLoading()
               && list->rowIDs() == listedIDs() && shownOrder(sidebar).size() == kCategoryNames.size();
    }, 30000)) << "served " << served.updatedAtRaw.toStdString() << ", rows " << list->rowIDs().join(',').toStdString();
    const auto categoriesHeld = [&](const QString &note) {
        for (const NoteOut &n : page->model().notes())
            if (n.id == note)
                return int(n.categoryIds.size());
        return -1;
    };
    ASSERT_EQ(categoriesHeld(kFullNote), 12);
    QListWidgetItem *extra = sidebar->categoryItem(categoryID(12));
    ASSERT_TRUE(extra);
    ASSERT_NO_FATAL_FAILURE(dragOnScreen(rowCentre(list->list(), list->rowItem(kFullNote)), rowCentre(places, extra)));
    // The page hands its notice to the window's cards.
    ActionFeedbackStore &feedback = window->feedback();
    const QString limit = QStringLiteral("A note can have up to 12 categories.");
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(feedback.entries().begin(), feedback.entries().end(),
                           [&](const ActionFeedbackStore::Entry &e) { return e.content.headline == limit; });
    }, 20000)) << "held " << categoriesHeld(kFullNote);
    EXPECT_FALSE(filedIn(kFullNote, categoryID(12)));

    // "Extra" dragged onto the upper half of "Ideas" goes before it.
    QTest::qWait(300);
    QStringList expected = shownOrder(sidebar);
    expected.removeAll(QStringLiteral("Extra"));
    expected.insert(expected.indexOf(QStringLiteral("Ideas")), QStringLiteral("Extra"));
    extra = sidebar->categoryItem(categoryID(12));
    QListWidgetItem *ideas = sidebar->categoryItem(categoryID(1));
    // (Each point is taken once its row is in view; the second row is already in view here.)
    const QPoint extraAt = rowCentre(places, extra);
    const QPoint beforeIdeas = rowCentre(places, ideas, -places->visualItemRect(ideas).height() / 4);
    ASSERT_EQ(extraAt, rowCentre(places, extra));
    ASSERT_NO_FATAL_FAILURE(dragOnScreen(extraAt, beforeIdeas));
    ASSERT_TRUE(waitUntil([&] { return shownOrder(sidebar) == expected; }, 10000)) << order().toStdString();
    const QString dragged = order();

    // Ctrl+Z puts it back, Ctrl+Shift+Z moves it again.
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(rowCentre(places, places->item(0))));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
    ASSERT_TRUE(waitUntil([&] { return order() == first; }, 10000)) << order().toStdString();
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+z")}));
    ASSERT_TRUE(waitUntil([&] { return order() == dragged; }, 10000)) << order().toStdString();

    // The header's sort menu: alphabetical, then Ctrl+Z gives the dragged order back.
    QTest::qWait(500);
    QPointer<QToolButton> sort = sidebar->sortButton();
    ASSERT_TRUE(sort && sort->isVisible());
    const QPoint sortAt = sort->mapToGlobal(sort->rect().center());
    // The menu runs its own event loop: what happens while it is open is done from a timer.
    QPointer<QMenu> menu;
    bool keptOpen = false;
    bool offered = false;
    QProcess menuClick;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!open || !open->isVisible())
            return;
        watch.stop();
        menu = open;
        // Drawn again while open (the service's answers keep coming), the sidebar keeps the menu.
        sidebar->render();
        keptOpen = menu && menu->isVisible();
        QAction *alphabetical = menu ? menu->findChild<QAction *>(QStringLiteral("alphabetical")) : nullptr;
        offered = alphabetical != nullptr;
        if (!keptOpen || !offered) {
            if (menu)
                menu->close();
            return;
        }
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(alphabetical).center());
        menuClick.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                    QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(sortAt));
    // (Once chosen, the sidebar is drawn again and the old menu goes: what was seen is kept apart.)
    ASSERT_TRUE(waitUntil([&] { return !watch.isActive() && menuClick.state() == QProcess::NotRunning; }, 20000));
    EXPECT_TRUE(keptOpen);
    ASSERT_TRUE(offered);
    QStringList sorted = kCategoryNames;
    sorted.sort(Qt::CaseInsensitive);
    ASSERT_TRUE(waitUntil([&] { return shownOrder(sidebar) == sorted; }, 10000)) << order().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(rowCentre(places, places->item(0))));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
    ASSERT_TRUE(waitUntil([&] { return order() == dragged; }, 10000)) << order().toStdString();

    ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
    std::cout << "order: " << order().toStdString() << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(OrganizeEndToEnd, NotesDraggedOntoCategoriesAndCategoriesOrderedByDragAndSortAcrossARestartPerAccount)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const QString serverURL = service.baseUrl().toString();
    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("organize@example.com"), QStringLiteral("organize password 1"));
    const StandInAccount other = StandInAccount::signUp(service, QStringLiteral("other@example.com"), QStringLiteral("other password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    ASSERT_FALSE(other.accessToken.isEmpty());
    for (const StandInAccount *who : {&account, &other})
        for (int i = 0; i < kCategoryNames.size(); ++i)
            callService("POST", api(QStringLiteral("/api/note-categories")), who->accessToken, {{"id", categoryID(i)}, {"name", kCategoryNames[i]}});
    QJsonArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(categoryID(i));
    const auto makeNote = [&](const QString &id, const QString &title, const QJsonArray &categories) {
        callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
        callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken,
                    {{"title", title}, {"body_md", QStringLiteral("# ") + title + QStringLiteral("\n\nsome text")}, {"category_ids", categories}});
    };
    makeNote(kPlainNote, QStringLiteral("Plain"), {});
    makeNote(kFullNote, QStringLiteral("Full"), twelve);

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("OSTREL_ORGANIZE_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_ORGANIZE_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_ORGANIZE_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_ORGANIZE_OTHER_EMAIL"), other.email);
        env.insert(QStringLiteral("OSTREL_ORGANIZE_OTHER_PASSWORD"), other.password);
        return runLife(env, QStringLiteral("OrganizeLife.Run"), step);
    };
    const QString organized = life(QStringLiteral("organize"));
    const QString first = printed(organized, QStringLiteral("first:"));
    const QString arranged = printed(organized, QStringLiteral("order:"));
    ASSERT_FALSE(arranged.isEmpty()) << organized.toStdString();
    EXPECT_NE(arranged, first);

    // On the service: the plain note is in "Work"; the full one did not gain "Extra".
    const auto categoriesOf = [&](const QString &id) {
        return callService("GET", api(QStringLiteral("/api/notes/") + id), account.accessToken).toObject().value(QStringLiteral("category_ids")).toArray();
    };
    EXPECT_TRUE(categoriesOf(kPlainNote).contains(categoryID(0)));
    EXPECT_EQ(categoriesOf(kFullNote).size(), 12);
    EXPECT_FALSE(categoriesOf(kFullNote).contains(categoryID(12)));

    // Restarted: the same order; another account on this computer keeps the order it had.
    EXPECT_EQ(printed(life(QStringLiteral("restart")), QStringLiteral("order:")), arranged);
    EXPECT_EQ(printed(life(QStringLiteral("other")), QStringLiteral("order:")), first);
}

} // namespace
} // namespace ostrel::test
