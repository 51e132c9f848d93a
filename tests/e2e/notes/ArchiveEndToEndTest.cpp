// The archive page in the real window: an archived note previewed and unarchived; a deleted note
// deleted for good while the stand-in is stopped, and after a restart with the stand-in back it
// is gone from the service and from the list.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Archive/ArchivePage.h"
#include "Ostrel/Archive/ArchiveRowContent.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

RowPillWidget *archiveRow(ArchivePage *page, const QString &title)
{
    // Matches only rows in sight, and only by the start of the title, so a hidden row counts as
    // missing just like one that isn't there. Callers poll this afresh instead of keeping a row,
    // since the list may drop its rows when it changes.
    for (auto *row : page->findChildren<RowPillWidget *>(QStringLiteral("ostrel.archive.row")))
        if (auto *content = row->findChild<ArchiveRowContent *>(); row->isVisible() && content && content->title().startsWith(title))
            return row;
    return nullptr;
}

TEST(ArchiveLife, Run)
{
    // The step picks the branch below. It is empty when the whole test binary runs normally, and
    // the test then skips instead of starting the program without an account.
    const QString step = lifeValue("OSTREL_ARCHIVE_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by ArchiveEndToEnd only";
    ProgramLife life;
    // A fatal assertion inside `start` only leaves `start` itself; this wrapper is what ends the
    // test here too, before `life.window()` is used.
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_ARCHIVE_EMAIL"), lifeValue("OSTREL_ARCHIVE_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    // The page reads when the program is active, as when a person brings it forward.
    window->activateWindow();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 10000));
    window->shell()->state().switchSection(AppSection::archive);
    ArchivePage *page = nullptr;
    // The predicate also stores the page it finds, so after this line `page` is non-null and
    // visible; everything below dereferences it unchecked.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<ArchivePage *>()) != nullptr && page->isVisible(); }, 20000));
    const auto showTab = [&](const char *tab) {
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("ostrel.archive.tab.") + QLatin1String(tab)), Qt::LeftButton);
    };

    if (step == QLatin1String("online")) {
        RowPillWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = archiveRow(page, QStringLiteral("Old plan"))) != nullptr; }, 20000));
        QTest::mouseClick(row, Qt::LeftButton);
        // The click only asks for the note to open. The restore button is looked up after the
        // preview is in sight, as it is searched for once, without polling.
        ASSERT_TRUE(waitUntil([&] {
            auto *preview = page->findChild<QWidget *>(QStringLiteral("ostrel.archive.preview"));
            return preview && preview->isVisible();
        }, 20000));
        auto *restore = page->findChild<QAbstractButton *>(QStringLiteral("ostrel.archive.restore"));
        ASSERT_TRUE(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        // The row leaving the list is only the window's side of it; the parent reads the note from
        // the service after this life to see that the unarchiving arrived.
        ASSERT_TRUE(waitUntil([&] { return !archiveRow(page, QStringLiteral("Old plan")); }, 20000));
        // The deleted tab is opened here, while the service still answers, because the offline
        // life has to list "Scratch" without it.
        showTab("deleted");
        ASSERT_TRUE(waitUntil([&] { return archiveRow(page, QStringLiteral("Scratch")) != nullptr; }, 20000));
    } else if (step == QLatin1String("offline")) {
        // The deleted note comes from the cache; deleting it for good waits in the outbox.
        showTab("deleted");
        RowPillWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = archiveRow(page, QStringLiteral("Scratch"))) != nullptr; }, 20000));
        QTest::mouseClick(row, Qt::LeftButton);
        DetailCommandMenu *more = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (more = page->findChild<DetailCommandMenu *>()) && more->isVisible(); }, 20000));
        // The "…" menu's command; the button goes with the item, so nothing touches it afterwards.
        std::function<void()> remove;
        // The action is copied out and run after the loop, so it isn't running while the menu's
        // commands are being walked. With no matching command `remove` stays empty, and the
        // assertion stops before an empty function is called, which would throw.
        for (const Command &command : more->commands())
            if (command.id == QLatin1String("Delete permanently"))
                remove = command.action;
        ASSERT_TRUE(remove);
        remove();
        // The question names the note and deletes only on its destructive button.
        AppDialogPresentation *question = page->findChild<AppDialogPresentation *>(QStringLiteral("ostrel.deletePermanently"));
        ASSERT_TRUE(question);
        ASSERT_TRUE(waitUntil([&] { return question->presented(); }, 10000));
        bool titled = false;
        // The text has to match exactly, curly quotes included, so a question that names another
        // note or none fails.
        for (auto *label : question->findChildren<QLabel *>())
            titled = titled || label->text() == QStringLiteral("Permanently delete \u201CScratch\u201D?");
        EXPECT_TRUE(titled);
        // The button is found by its role, not its wording, so a changed label doesn't break this
        // step.
        for (auto *button : question->findChildren<DialogActionButton *>())
            if (button->role() == ButtonRole::destructive)
                button->trigger();
        // With the service stopped, the row can only go through the program's own change to its
        // list, made before any reply.
        ASSERT_TRUE(waitUntil([&] { return !archiveRow(page, QStringLiteral("Scratch")); }, 20000));
        // The non-empty queue shows that the deletion was kept for later. The sync life, started
        // on the same home folder, has to find it again.
        EXPECT_FALSE(OpHub::shared().queue().empty());
    } else if (step == QLatin1String("sync")) {
        // Nothing is clicked in this life: the program must send what it kept by itself. An empty
        // queue doesn't prove the service took it, so the parent checks the note afterwards.
        ASSERT_TRUE(waitUntil([&] { return OpHub::shared().queue().empty(); }, 30000));
    } else if (step == QLatin1String("after")) {
        showTab("deleted");
        // A missing row means something only once the list has been read; before that every title
        // would be missing.
        ASSERT_TRUE(waitUntil([&] { return !page->model().loading(); }, 20000));
        EXPECT_FALSE(archiveRow(page, QStringLiteral("Scratch")));
    }
    life.quit();
}

// ---- the parent ----

TEST(ArchiveEndToEnd, AnArchivedNoteComesBackAndOneDeletedForGoodOfflineIsGoneOnceTheServiceReturns)
{
    // All four lives share this folder, so what one saves the next one finds. It is declared
    // before the service, whose folder lies inside it, and is therefore destroyed after it.
    TempFolder home{false};
    makeLifeHome(home);
    // Held by pointer because the service is taken down and built again on the same folder halfway
    // through.
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    QString serverURL = service->baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("archive@example.com"), QStringLiteral("archive password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    const QString archived = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
    const QString scratch = QStringLiteral("bbbbbbbb-2222-4222-8222-222222222222");
    // The test picks the ids itself, so later requests can name the notes without reading ids from
    // the replies.
    for (const QString &id : {archived, scratch})
        callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
    callService("PATCH", api(QStringLiteral("/api/notes/") + archived), account.accessToken,
                {{"title", "Old plan"}, {"body_md", "# Old plan\n\nKept for later."}});
    callService("POST", api(QStringLiteral("/api/notes/") + archived + QStringLiteral("/archive")), account.accessToken);
    callService("PATCH", api(QStringLiteral("/api/notes/") + scratch), account.accessToken, {{"title", "Scratch"}, {"body_md", "# Scratch"}});
    callService("DELETE", api(QStringLiteral("/api/notes/") + scratch), account.accessToken);

    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("OSTREL_ARCHIVE_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_ARCHIVE_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_ARCHIVE_PASSWORD"), account.password);
        runLife(env, QStringLiteral("ArchiveLife.Run"), step);
    };
    // A reply that isn't a JSON object becomes an empty one, so a note the service no longer has
    // reads as one with an empty id.
    const auto note = [&](const QString &id) {
        return callService("GET", api(QStringLiteral("/api/notes/") + id), account.accessToken).toObject();
    };
    // The DELETE above only marks the note: it can still be read, with `deleted` true. The last
    // checks rely on this difference between deleted and gone.
    ASSERT_TRUE(note(scratch).value(QStringLiteral("deleted")).toBool());

    life(QStringLiteral("online"));
    EXPECT_FALSE(note(archived).value(QStringLiteral("archived")).toBool());

    // The port is kept from the first start. The lives are all given the same `serverURL`, so the
    // new service must listen where the old one did: if the URL ended in port 4100, it is started
    // on 4100 again.
    const QUrl previous(serverURL);
    service->stop();
    service.reset();
    life(QStringLiteral("offline"));
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(previous.port())});
    ASSERT_TRUE(service->isRunning());
    // Checked before the sync life, so that the note's disappearance below can only come from the
    // deletion sent in that life.
    EXPECT_TRUE(note(scratch).value(QStringLiteral("deleted")).toBool()) << "nothing was sent while the stand-in was stopped";
    life(QStringLiteral("sync"));
    EXPECT_TRUE(note(scratch).value(QStringLiteral("id")).toString().isEmpty()) << "deleted for good on the service";
    // One more start, so the list is built anew and not left over from the life that deleted the
    // note.
    life(QStringLiteral("after"));
}

} // namespace
} // namespace ostrel::test
