// Backlinks in the real window: note B links note A, so A's card lists B with its opening lines
// and a click on it opens B; once B is locked, A's card still lists B but shows none of its text.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/App/WindowContent.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

TEST(BacklinksLife, Run)
{
    // Only "locked" has its own branch; any other non-empty step, such as "open", takes the one
    // that expects text and follows the link.
    const QString step = lifeValue("OSTREL_BACKLINKS_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by BacklinksEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_BACKLINKS_EMAIL"), lifeValue("OSTREL_BACKLINKS_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    NotesListColumn *list = page->listColumn();
    const QString target = lifeValue("OSTREL_BACKLINKS_TARGET");
    const QString source = lifeValue("OSTREL_BACKLINKS_SOURCE");

    ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(target); }, 20000)) << list->rowIDs().join(',').toStdString();
    QListWidget *rows = list->list();
    // `visualItemRect` gives viewport coordinates, so the click goes to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(list->rowItem(target)).center());
    // The selection is optional; while nothing is selected it compares unequal to the id and the
    // wait goes on.
    ASSERT_TRUE(waitUntil([&] { return page->model().selection() == target; }, 20000));

    BacklinksSection *card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = window->findChild<BacklinksSection *>(QStringLiteral("ostrel.backlinks"))) && card->isVisible(); }, 20000));
    // The header toggles the card, so it is clicked only when the card is closed; clicking an open
    // one would hide the rows looked for below.
    if (!card->model().expanded())
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("ostrel.backlinks.header")), Qt::LeftButton);
    QAbstractButton *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Cleared on each poll, so a row found earlier and since removed by the card is never
        // used.
        row = nullptr;
        // Matched by its start because the text may go on after the title: "Bee" alone when
        // locked, "Bee" and a line break with more text otherwise.
        for (auto *r : card->findChildren<QAbstractButton *>(QStringLiteral("ostrel.backlinks.row")))
            if (r->isVisible() && r->text().startsWith(QStringLiteral("Bee")))
                row = r;
        return row != nullptr;
    }, 20000));

    if (step == QLatin1String("locked")) {
        // Listed by its title alone: no line of a locked note's text.
        EXPECT_EQ(row->text(), QStringLiteral("Bee"));
    } else {
        // The line break separates the title from the opening lines, so its presence shows that
        // some of the note's text is listed.
        EXPECT_TRUE(row->text().contains(QLatin1Char('\n'))) << row->text().toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        // The selection has to move from the target to the source, which shows that the click
        // opened the linking note.
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == source; }, 20000))
            << page->model().selection().value_or(QStringLiteral("none")).toStdString();
    }
    life.quit();
}

// ---- the parent ----

TEST(BacklinksEndToEnd, ALinkingNoteIsListedOpenedAndHiddenOnceLocked)
{
    // Both lives run on this folder, so the second starts with whatever the first saved while the
    // note was still unlocked. It outlives the service, which keeps its own folder inside.
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const QString serverURL = service.baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("links@example.com"), QStringLiteral("links password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    const QString a = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
    const QString b = QStringLiteral("bbbbbbbb-2222-4222-8222-222222222222");
    for (const QString &id : {a, b})
        callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
    callService("PATCH", api(QStringLiteral("/api/notes/") + a), account.accessToken, {{"title", "Ay"}, {"body_md", "# Ay\n\nThe plan."}});
    // The link carries A's id and reads "the plan", not A's title "Ay", so the backlink can only
    // be found through the id.
    callService("PATCH", api(QStringLiteral("/api/notes/") + b), account.accessToken,
                {{"title", "Bee"}, {"body_md", QStringLiteral("# Bee\n\nSee [the plan](ostrel://note/%1) first.").arg(a)}});

    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("OSTREL_BACKLINKS_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_BACKLINKS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_BACKLINKS_PASSWORD"), account.password);
        // A is the note whose card is read and B the one listed there; swapped, the card would
        // belong to a note that nothing links to.
        env.insert(QStringLiteral("OSTREL_BACKLINKS_TARGET"), a);
        env.insert(QStringLiteral("OSTREL_BACKLINKS_SOURCE"), b);
        runLife(env, QStringLiteral("BacklinksLife.Run"), step);
    };
    // Runs first, to show that B's lines are listed while it is unlocked; without that, their
    // absence in the second life would prove nothing.
    life(QStringLiteral("open"));
    const QJsonObject locked = callService("PATCH", api(QStringLiteral("/api/notes/") + b), account.accessToken, {{"locked", true}}).toObject();
    // Stops here if the service didn't take the lock, since the next life would otherwise fail on
    // the card's text and point at the wrong cause.
    ASSERT_TRUE(locked.value(QStringLiteral("locked")).toBool());
    life(QStringLiteral("locked"));
}

} // namespace
} // namespace ostrel::test
