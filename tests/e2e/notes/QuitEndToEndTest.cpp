// Quitting loses no text: a person writes offline and quits at once, once with Ctrl+Q and once
// with SIGTERM (as a desktop's log-out sends it). Each time what was typed is in the save outbox
// on disk when the program ends; a start still offline shows the waiting note in the window's
// rail, and the next start with the service back sends all of it and the rail has nothing left.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Shell/SyncStatusViews.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace ostrel::test {
namespace {

// The text of the note waiting in the save outbox below `dataHome`.
QString outboxText(const QString &dataHome, const QString &noteID)
{
    QDirIterator it(dataHome, {QStringLiteral("pending-saves.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
            if (v.toObject().value(QStringLiteral("id")).toString() == noteID)
                return v.toObject().value(QStringLiteral("content")).toString();
    }
    return {};
}

// The flush pass ends at 0.8 seconds at worst; the rest is room for a loaded machine.
constexpr qint64 kPromptQuit = 5000;

TEST(QuitLife, Run)
{
    const QString step = lifeValue("OSTREL_QUIT_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by QuitEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_QUIT_EMAIL"), lifeValue("OSTREL_QUIT_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 30000));
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));
    NotesListColumn *list = page->listColumn();
    const auto focusEnd = [&] {
        ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->generation() >= 1; }, 30000));
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        QTest::qWait(200);
    };
    const auto sent = [] {
        return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving() && SaveHub::shared().pendingIDs(SaveHub::Kind::note).isEmpty();
    };

    const auto rail = [&] { return window->findChild<SyncStatusRailItem *>(); };
    if (step == QLatin1String("rail")) {
        // Offline with a note waiting: the rail shows it, and its popover names what waits.
        ASSERT_TRUE(waitUntil([&] { return SyncPendingSummary::current().notes >= 1; }, 30000));
        ASSERT_TRUE(waitUntil([&] { return rail() && rail()->isVisible(); }, 60000)) << "no sync item in the rail while offline";
        const auto state = [&] { return rail()->button()->presentation().state; };
        ASSERT_TRUE(waitUntil([&] { return state() == SyncStatusPresentation::State::unreachable; }, 60000)) << int(state());
        QTest::mouseClick(rail()->button(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return SyncStatusRailItem::popover() && SyncStatusRailItem::popover()->isVisible(); }, 10000));
        auto *content = SyncStatusRailItem::popover()->findChild<SyncStatusPopoverContent *>();
        ASSERT_NE(content, nullptr);
        const QStringList texts = content->texts();
        const auto rows = SyncStatusTexts::pendingRows(SyncPendingSummary::current());
        ASSERT_FALSE(rows.empty());
        for (const auto &row : rows)
            EXPECT_TRUE(texts.contains(row.text)) << row.text.toStdString() << " not in " << texts.join(" | ").toStdString();
        SyncStatusRailItem::closePopover();
        life.quit();
        return;
    }
    if (step == QLatin1String("create") || step == QLatin1String("online")) {
        if (step == QLatin1String("create")) {
            QTest::mouseClick(list->newNoteButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 30000));
            ASSERT_NO_FATAL_FAILURE(focusEnd());
            QTest::keyClicks(editor->webView()->focusProxy(), QStringLiteral("Quit check"), Qt::NoModifier, 15);
            ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("Quit check")); }, 30000));
            std::cout << "note-id: " << page->model().selection()->toStdString() << std::endl;
        }
        // What waited reaches the service before this life ends.
        QTest::qWait(500);
        ASSERT_TRUE(waitUntil(sent, 60000));
        // Synced: the rail keeps no sync item in view.
        EXPECT_TRUE(waitUntil([&] { return !rail() || !rail()->isVisible(); }, 60000))
            << int(rail()->button()->presentation().state);
        // Signed in and online with the note open in the editor: the quit ends promptly too.
        QElapsedTimer clock;
        clock.start();
        life.quit();
        EXPECT_LT(clock.elapsed(), kPromptQuit) << "the quit lingered before the program ended";
        return;
    }

    // Offline: open the note, type, and quit at once, before any pause could save the keys.
    const QString id = lifeValue("OSTREL_QUIT_ID");
    ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(id); }, 30000)) << list->rowIDs().join(',').toStdString();
    QListWidget *rows = list->list();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(list->rowItem(id)).center());
    ASSERT_TRUE(waitUntil([&] { return page->model().selection() == id && page->model().body().has_value(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(focusEnd());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget *input = editor->webView()->focusProxy();
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, lifeValue("OSTREL_QUIT_TYPE"), Qt::NoModifier, 15);
    if (step == QLatin1String("keys")) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(input, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return life.ended(); }, 30000)) << "Ctrl+Q did not end the program";
        EXPECT_LT(clock.elapsed(), kPromptQuit) << "Ctrl+Q lingered before the program ended";
        return;
    }
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // The orderly quit ends here; the signal's failsafe may end the process before this test
    // reports, so the line below is what the parent looks for.
    ASSERT_TRUE(waitUntil([&] { return life.ended(); }, 30000)) << "SIGTERM did not end the program";
    std::cout << "ended-by-signal" << std::endl;
}

// ---- the parent ----

TEST(QuitEndToEnd, TextTypedOfflineSurvivesCtrlQAndSigterm)
{
    TempFolder home{false};
    makeLifeHome(home);
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("quit@example.com"), QStringLiteral("quit password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    QString serverURL = service->baseUrl().toString();
    const auto environment = [&](const QString &step, const QString &id = {}, const QString &typed = {}) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("OSTREL_QUIT_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_QUIT_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_QUIT_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_QUIT_ID"), id);
        env.insert(QStringLiteral("OSTREL_QUIT_TYPE"), typed);
        return env;
    };

    const QString created = runLife(environment(QStringLiteral("create")), QStringLiteral("QuitLife.Run"), QStringLiteral("create"));
    const qsizetype at = created.indexOf(QStringLiteral("note-id: "));
    ASSERT_GE(at, 0) << created.toStdString();
    const QString id = created.mid(at + 9).section(QLatin1Char('\n'), 0, 0).trimmed();

    // The stand-in goes away; nobody answers at its address.
    service->stop();
    service.reset();
    const QString data = home.file(QStringLiteral("data"));
    runLife(environment(QStringLiteral("keys"), id, QStringLiteral("typed just before Ctrl Q")), QStringLiteral("QuitLife.Run"),
            QStringLiteral("keys"));
    EXPECT_TRUE(outboxText(data, id).contains(QStringLiteral("typed just before Ctrl Q"))) << outboxText(data, id).toStdString();

    {
        QProcess child;
        child.setProcessEnvironment(environment(QStringLiteral("signal"), id, QStringLiteral("and just before the signal")));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuitLife.Run")});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << QString::fromUtf8(child.readAllStandardError()).right(6000).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("ended-by-signal"))) << out.toStdString();
    }
    const QString kept = outboxText(data, id);
    EXPECT_TRUE(kept.contains(QStringLiteral("typed just before Ctrl Q")) && kept.contains(QStringLiteral("and just before the signal")))
        << kept.toStdString();
    runLife(environment(QStringLiteral("rail")), QStringLiteral("QuitLife.Run"), QStringLiteral("rail"));

    // Back online at the same address: the next start sends everything that waited.
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"),
                                                           QStringLiteral("127.0.0.1:%1").arg(QUrl(serverURL).port())});
    ASSERT_TRUE(service->isRunning());
    runLife(environment(QStringLiteral("online")), QStringLiteral("QuitLife.Run"), QStringLiteral("online"));
    const QString body = callService("GET", QUrl(serverURL + QStringLiteral("/api/notes/") + id), account.accessToken)
                             .toObject()
                             .value(QStringLiteral("body_md"))
                             .toString();
    for (const char *words : {"Quit check", "typed just before Ctrl Q", "and just before the signal"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(words))) << words << "\n" << body.toStdString();
}

} // namespace
} // namespace ostrel::test
