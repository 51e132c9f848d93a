// A person's notes across an offline stretch and restarts: each life is this program started
// again as the application (its real window, offscreen), typed into with key and mouse events.
// The parent starts and stops the stand-in between lives and reads the service at the end.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/AppWeb/WebSectionPages.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

// Types into the editor page as a person does: the keys go to the web view's input widget.
void typeInEditor(VeskEditor *editor, const QString &text)
{
    // The keys go to the focus proxy, not to the web view. A failed ASSERT leaves only this
    // helper: the calling test runs on unless it checks for the failure itself.
    QWidget *input = editor->webView()->focusProxy();
    ASSERT_NE(input, nullptr);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Return is pressed between lines, not after the last one. "\nwritten offline" splits into an
    // empty line and "written offline", so it begins with a Return and opens a new line below the
    // caret. An empty text splits into one empty line and presses nothing.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(input, Qt::Key_Return);
        // The 15 is a delay in milliseconds. The event loop runs during it, so the page can take
        // in each key before the next one comes.
        QTest::keyClicks(input, lines[i], Qt::NoModifier, 15);
    }
}

// The body of a child process: it starts the application once, opens the notes section and runs
// the one branch that OSTREL_NOTES_LIFE names. Orders come in through environment variables and
// answers go back as printed lines, which the parent searches for. A new step needs a branch here,
// and a name without one merely starts the program, waits for the queues and quits.
TEST(NotesLife, Run)
{
    // The variable is empty when the whole program is run without a parent; the test then skips,
    // since it has no account and no server to work with.
    const QString step = lifeValue("OSTREL_NOTES_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by NotesEndToEnd only";
    ProgramLife life;
    // A fatal failure inside start() returns only from start(), so it is checked here; without
    // that the next lines would use a window that may not exist.
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_NOTES_EMAIL"), lifeValue("OSTREL_NOTES_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    // The lookup is repeated until the page exists and is shown, and the last result stays in
    // `page`. Visibility matters because the steps below send mouse clicks to its widgets.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));
    NotesListColumn *list = page->listColumn();

    // Opens a note the way a person does, by a click on its row, and returns once the model and
    // the editor have both moved on to it. The branches that type or run a writing action begin
    // with it, because they read body() without checking it first.
    const auto openNote = [&](const QString &id) {
        ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(id); }, 20000))
            << id.toStdString() << " rows " << list->rowIDs().join(',').toStdString() << " loaded "
            << page->model().notes().size() << " error " << page->model().loadError().value_or(QString()).toStdString();
        QListWidget *rows = list->list();
        // visualItemRect gives viewport coordinates, so the click below goes to the viewport and
        // not to the list widget. The row must exist by now, hence the wait above.
        const QRect rect = rows->visualItemRect(list->rowItem(id));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        // The selection can name the note before its text has come. Waiting for the body as well
        // is what allows `*page->model().body()` afterwards.
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == id && page->model().body().has_value(); }, 20000));
        ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->generation() >= 1; }, 20000));
        // The caret at the end of the text, as after a click below it.
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        // A short run of the event loop between moving the caret and the first key, so that the
        // keys do not overtake the focus change.
        QTest::qWait(200);
    };

    if (step == QLatin1String("create")) {
        QTest::mouseClick(list->newNoteButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000));
        // The id is not known to the parent beforehand, so it is read from the model here and
        // printed at the end of the step.
        const QString id = *page->model().selection();
        ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->generation() >= 1; }, 20000));
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        QTest::qWait(200);
        // Runs a script in the page and waits for its value. Each call asks the page afresh, which
        // is what lets the waits below poll it.
        const auto pageValue = [&](const char *script) {
            return runTask(editor->webView()->pageView()->evaluateAwaited(QString::fromLatin1(script)));
        };
        // No standing row of commands: "/" offers them by their titles, and goes with its menu.
        EXPECT_FALSE(pageValue("document.body.innerText.includes('bulletList')").toBool());
        QTest::keyClicks(editor->webView()->focusProxy(), QStringLiteral("/"));
        ASSERT_TRUE(waitUntil([&] { return pageValue("window.vesk.state.menu.length").toInt() > 0; }, 10000));
        const QStringList offered = pageValue("window.vesk.state.menu").toStringList();
        // The menu must show titles for people, such as "Bullet list"; the command's own name,
        // "bulletList", must not appear.
        EXPECT_TRUE(offered.contains(QStringLiteral("Bullet list")) && offered.contains(QStringLiteral("Generate a template\u2026")))
            << offered.join(',').toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("bulletList")));
        // Takes the slash out again. Left in, it would become part of the note's first line and
        // upset both the empty word count and the title checked later by the parent.
        QTest::keyClick(editor->webView()->focusProxy(), Qt::Key_Backspace);
        ASSERT_TRUE(waitUntil([&] { return pageValue("window.vesk.state.menu.length").toInt() == 0; }, 10000));
        auto *words = page->findChild<QLabel *>(QStringLiteral("ostrel.notes.wordCount"));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->text(), QString()) << "an empty note shows no count";
        // Six words by the count below: "Groceries" is one, "Buy for the weekend" four and "milk"
        // one. The first line becomes the note's title, and "[ ] " typed at the start of a line is
        // stored as the checklist item "- [ ] milk", both of which the parent checks on the
        // service.
        typeInEditor(editor, QStringLiteral("Groceries\nBuy for the weekend\n[ ] milk"));
        // "milk" is the last word typed, so once it is in the model the lines before it are there
        // too.
        ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("milk")); }, 20000));
        // The count follows the typing (the checklist box is no word).
        EXPECT_TRUE(waitUntil([&] { return words->text() == QStringLiteral("6 words"); }, 5000)) << words->text().toStdString();
        // The toolbar's writing menu: "Continue writing" from the service, reviewed, then appended.
        NoteToolbar *toolbar = page->toolbar();
        ASSERT_TRUE(toolbar->isVisible());
        WritingToolsMenu *writing = toolbar->aiButton()->menu();
        // Runs the whole path once: open the menu, choose the action, wait for the review sheet,
        // confirm, wait for the new heading. It recognises success by "## Next steps" being in the
        // body, so the heading must be absent when it is called; the second call relies on the
        // undo before it.
        const auto continueWriting = [&] {
            ASSERT_TRUE(waitUntil([&] { return writing->isVisible() && writing->isEnabled(); }, 20000));
            QTest::mouseClick(writing, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return writing->openMenu() != nullptr; }, 5000));
            QAction *next = nullptr;
            // Matched by the start of the text, so anything after the words does not matter. With
            // no match `next` stays null and the assertion below stops the step.
            for (QAction *action : writing->openMenu()->actions())
                if (action->text().startsWith(QStringLiteral("Continue writing")))
                    next = action;
            ASSERT_NE(next, nullptr);
            next->trigger();
            // trigger() runs the action without closing the popup, as a real click would, so the
            // menu is closed by hand.
            writing->openMenu()->close();
            // The sheet appears after the service has answered, hence the long wait. The body is
            // expected to change on the confirm click that follows.
            ASSERT_TRUE(waitUntil([&] { return toolbar->aiButton()->sheet() != nullptr; }, 20000));
            QTest::mouseClick(toolbar->aiButton()->sheet()->confirmButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("## Next steps")); }, 20000))
                << page->model().body()->toStdString();
        };
        // Copied before the first run, to be compared character for character after the undo.
        const QString written = *page->model().body();
        continueWriting();
        // The window's card offers Undo, which gives the body back exactly; then once more.
        ActionFeedbackStore &feedback = window->feedback();
        // The list is tested for entries before back() is used, and the newest entry must already
        // carry an action label, since the undo is that entry's action.
        ASSERT_TRUE(waitUntil([&] { return !feedback.entries().empty() && feedback.entries().back().content.primaryLabel; }, 20000));
        EXPECT_EQ(feedback.entries().back().content.headline, QStringLiteral("Continue writing applied."));
        runTask(feedback.runAction(feedback.entries().back().id));
        ASSERT_TRUE(waitUntil([&] { return page->model().body() == written; }, 20000)) << page->model().body()->toStdString();
        // Running the action also has to take the card away, not just restore the text.
        EXPECT_TRUE(feedback.entries().empty());
        continueWriting();
        // The editor shows what the page wrote.
        ASSERT_TRUE(waitUntil([&] {
            // Asks the page itself, since the model could hold the new section while the editor
            // still shows the old text. The text is searched without "##", as getText() gives the
            // words and not the Markdown.
            return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.getText()")))
                .toString()
                .contains(QStringLiteral("Next steps"));
        }, 20000));
        // The parent looks for exactly "note-id: " and reads to the end of the line, so the
        // wording and the line break are part of the agreement between the two processes.
        std::cout << "note-id: " << id.toStdString() << std::endl;
    } else if (step == QLatin1String("browse")) {
        // openNote is not used for this note: it waits for a body in the editor, while a locked
        // note is expected to show the placeholder. That is also why the wait below asks for the
        // current note and not for its text.
        const QString id = lifeValue("OSTREL_NOTES_ID");
        ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(id); }, 20000));
        QListWidget *rows = list->list();
        const QRect rect = rows->visualItemRect(list->rowItem(id));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        ASSERT_TRUE(waitUntil([&] { return page->model().currentNote() && page->model().currentNote()->id == id; }, 20000));
        // Locked and not unlocked on this machine: the placeholder, not the editor.
        EXPECT_NE(page->detailStateWidget(), editor->parentWidget());
        EXPECT_FALSE(page->model().locks().isReadable(id));
        // The window's back and forward history holds the open note.
        const QString other = lifeValue("OSTREL_NOTES_OTHER");
        ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(other); }, 20000));
        const QRect otherRect = rows->visualItemRect(list->rowItem(other));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, otherRect.center());
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == other; }, 20000));
        // The two clicks leave the locked note and then the other one in the history, so back must
        // reach the first and forward the second. Each move is waited for before the next one is
        // asked for.
        window->shell()->state().goBack();
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == id; }, 20000));
        window->shell()->state().goForward();
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == other; }, 20000));
    } else if (step == QLatin1String("shorten")) {
        // The writing menu's Shorten, reviewed and applied; Undo gives the body back exactly.
        openNote(lifeValue("OSTREL_NOTES_ID"));
        // Serves twice: as the text that Undo must restore exactly, and as the mark against which
        // "the body has changed" is judged.
        const QString original = *page->model().body();
        NoteToolbar *toolbar = page->toolbar();
        WritingToolsMenu *writing = toolbar->aiButton()->menu();
        // Chooses one action by the start of its title and stops there. What follows differs, so
        // it is left to the caller: Shorten opens a review sheet, a retitle does not.
        const auto runAction = [&](const QString &title) {
            ASSERT_TRUE(waitUntil([&] { return writing->isVisible() && writing->isEnabled(); }, 20000));
            QTest::mouseClick(writing, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return writing->openMenu() != nullptr; }, 5000));
            QAction *chosen = nullptr;
            for (QAction *action : writing->openMenu()->actions())
                if (action->text().startsWith(title))
                    chosen = action;
            ASSERT_NE(chosen, nullptr) << title.toStdString();
            chosen->trigger();
            writing->openMenu()->close();
        };
        ASSERT_NO_FATAL_FAILURE(runAction(Strings::Notes::shorten()));
        ASSERT_TRUE(waitUntil([&] { return toolbar->aiButton()->sheet() != nullptr; }, 20000));
        QTest::mouseClick(toolbar->aiButton()->sheet()->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->model().body() != original; }, 20000));
        const QString shortened = *page->model().body();
        // The note was stored with runs of two and three spaces, so a body without any double
        // space shows that the shortened text was really applied.
        EXPECT_FALSE(shortened.contains(QStringLiteral("  "))) << shortened.toStdString();
        // The note's title ("Quarter", set on the service) heads the body the editor shows, above
        // the hashtag line, which stays a line of its own.
        EXPECT_TRUE(shortened.startsWith(QStringLiteral("# Quarter\n\n#work #q3\n"))) << shortened.toStdString();
        ActionFeedbackStore &feedback = window->feedback();
        ASSERT_TRUE(waitUntil([&] { return !feedback.entries().empty() && feedback.entries().back().content.primaryLabel; }, 20000));
        runTask(feedback.runAction(feedback.entries().back().id));
        // This must be reached before the retitle: the wait after it is for a body that differs
        // from `original`, and a body still shortened would satisfy it at once.
        ASSERT_TRUE(waitUntil([&] { return page->model().body() == original; }, 20000)) << page->model().body()->toStdString();
        // Retitled: the hashtag line on top is no heading and stays.
        // (A title is applied at once, with no review.)
        ASSERT_NO_FATAL_FAILURE(runAction(Strings::Notes::retitle()));
        ASSERT_TRUE(waitUntil([&] { return page->model().body() != original; }, 20000));
        const QStringList lines = page->model().body()->split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("# "))) << page->model().body()->toStdString();
        // Compared as whole lines: the old title must be gone, which tells a replaced title from a
        // second one put above it.
        EXPECT_FALSE(lines.contains(QStringLiteral("# Quarter"))) << "the title line was not replaced: " << page->model().body()->toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("#work #q3"))) << page->model().body()->toStdString();
        // The uneven spaces are back and untouched, so the undo held and the retitle changed no
        // more than the title in this paragraph's surroundings.
        EXPECT_TRUE(page->model().body()->contains(QStringLiteral("The  plan   for the   quarter."))) << page->model().body()->toStdString();
        std::cout << "retitled: " << page->model().body()->toStdString() << std::endl;
    } else if (step == QLatin1String("shortenInterrupted")) {
        // Typing while the service works on a Shorten: the late result is dropped, the typing stays.
        openNote(lifeValue("OSTREL_NOTES_ID"));
        // The order is the test: start Shorten, see it running, type, then outwait the answer. The
        // parent has told the service to hold that answer back, which leaves time for the typing.
        NoteToolbar *toolbar = page->toolbar();
        AIActionsButton *ai = toolbar->aiButton();
        WritingToolsMenu *writing = ai->menu();
        ASSERT_TRUE(waitUntil([&] { return writing->isVisible() && writing->isEnabled(); }, 20000));
        QTest::mouseClick(writing, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return writing->openMenu() != nullptr; }, 5000));
        QAction *shorten = nullptr;
        for (QAction *action : writing->openMenu()->actions())
            if (action->text().startsWith(Strings::Notes::shorten()))
                shorten = action;
        ASSERT_NE(shorten, nullptr);
        shorten->trigger();
        writing->openMenu()->close();
        // The busy button shows that the request is under way. Typing before this point would not
        // interrupt anything.
        ASSERT_TRUE(waitUntil([&] { return ai->busyButton()->isVisible(); }, 5000));
        // Using the menu may have moved the focus, so the caret is put back at the end, where the
        // expected text has the new words.
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        typeInEditor(editor, QStringLiteral(" typed meanwhile"));
        ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("typed meanwhile")); }, 20000));
        // The menu is back at once; the answer comes later and changes nothing.
        EXPECT_TRUE(waitUntil([&] { return writing->isVisible() && !ai->model().running(); }, 2000));
        // The parent passes 8000 ms here, against a delay of 6000 ms in the service. The checks
        // below are for things that must not appear, so they mean something only after the late
        // answer has had time to arrive.
        QTest::qWait(lifeValue("OSTREL_NOTES_WAIT").toInt());
        // A late result could show itself as a review sheet, a stored preview or a feedback card;
        // each is checked.
        EXPECT_EQ(ai->sheet(), nullptr);
        EXPECT_FALSE(ai->model().preview());
        EXPECT_TRUE(window->feedback().entries().empty());
        EXPECT_TRUE(page->model().body()->contains(QStringLiteral("The  plan   for the   quarter. typed meanwhile")))
            << page->model().body()->toStdString();
    } else if (step == QLatin1String("edit")) {
        openNote(lifeValue("OSTREL_NOTES_ID"));
        // The text may be empty. The life then adds no words and serves just to start the program
        // and let it send what an earlier life left waiting.
        typeInEditor(editor, lifeValue("OSTREL_NOTES_TYPE"));
    }
    // Every life ends with what it typed committed and, when the service is there, sent.
    QTest::qWait(500);
    // An offline edit skips the wait, because its queue cannot empty while nobody answers; what it
    // typed stays on disk for the next life. The other steps run with the service up and must
    // wait, or the parent could read the service before the changes arrive.
    if (step != QLatin1String("edit") || lifeValue("OSTREL_NOTES_ONLINE") == QLatin1String("1")) {
        // All three must hold together: no operation queued, no save running and no note still
        // waiting to be saved.
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving()
                                                && SaveHub::shared().pendingIDs(SaveHub::Kind::note).isEmpty(); }, 30000));
    }
    life.quit();
}

// ---- the parent ----

class NotesEndToEnd : public ::testing::Test {
protected:
    // Gives each test its own home folder, service and account. It leaves serverURL empty, so a
    // test must set it before its first life.
    void SetUp() override
    {
        makeLifeHome(home);
        // The service keeps its data in a folder under the home, which startService() opens again
        // after a stop.
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
        ASSERT_TRUE(service->isRunning());
        account = StandInAccount::signUp(*service, QStringLiteral("notes@example.com"), QStringLiteral("notes password 1"));
        ASSERT_FALSE(account.accessToken.isEmpty());
    }

    // Runs one life; its output is returned. The service address is the current stand-in's,
    // or a closed port while it is stopped.
    QString life(const QString &step, const QMap<QString, QString> &extra = {})
    {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("OSTREL_NOTES_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_NOTES_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_NOTES_PASSWORD"), account.password);
        // Added last, so a value given by the caller replaces one of the same name set above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        // Names the one test that the child is to run; the step goes along as a label for this
        // life.
        return runLife(env, QStringLiteral("NotesLife.Run"), step);
    }

    // Needs a running service: between stopService() and startService() the pointer is null, so
    // this and the two readers below must not be called then.
    QUrl api(const QString &path) const { return QUrl(service->baseUrl().toString() + path); }

    // An answer that is not an object becomes an empty one, and its fields read as empty strings,
    // so a failed read shows up in the checks that follow.
    QJsonObject note(const QString &id) { return callService("GET", api(QStringLiteral("/api/notes/") + id), account.accessToken).toObject(); }
    QJsonArray notes()
    {
        return callService("GET", api(QStringLiteral("/api/notes")), account.accessToken).toArray();
    }

    // The same address as before: the saved session belongs to that server.
    void startService()
    {
        // serverURL still holds the address of the stopped service. Its port is asked for again,
        // and the same data folder is used, so the notes are there as before.
        const QUrl previous(serverURL);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                                   QStringList{QStringLiteral("--listen"),
                                                               QStringLiteral("127.0.0.1:%1").arg(previous.port())});
        ASSERT_TRUE(service->isRunning());
        // Checked because another port would look like another server to the program, and the
        // saved session would not be used.
        ASSERT_EQ(service->baseUrl().port(), previous.port());
        serverURL = service->baseUrl().toString();
    }
    void stopService()
    {
        // Read before reset(), which leaves nothing to ask.
        const QString url = service->baseUrl().toString();
        service->stop();
        service.reset();
        serverURL = url;   // nobody listens there now
    }

    // Declared before the service, so it is destroyed after it and the folder outlasts the process
    // that writes into it.
    TempFolder home{false};
    std::unique_ptr<StandInService> service;
    StandInAccount account;
    // Kept apart from the service so that an offline life can still be given the address, and
    // startService() the port.
    QString serverURL;
};

// Six lives of the program share one home folder and one account; whatever passes from one to the
// next does so through files or the service. The service is stopped around two of them.
TEST_F(NotesEndToEnd, WrittenOfflineAcrossRestartsEverythingReachesTheServiceAndAConflictKeepsACopy)
{
    serverURL = service->baseUrl().toString();

    // Online: a new note with a title, a body and a checklist.
    const QString created = life(QStringLiteral("create"));
    const qsizetype at = created.indexOf(QStringLiteral("note-id: "));
    ASSERT_GE(at, 0) << created.toStdString();
    // The marker is 9 characters long: from "note-id: abc\nmore", mid() leaves "abc\nmore",
    // section() keeps "abc" and trimmed() drops stray white space.
    const QString id = created.mid(at + 9).section(QLatin1Char('\n'), 0, 0).trimmed();
    QJsonObject stored = note(id);
    EXPECT_EQ(stored.value(QStringLiteral("title")).toString(), QStringLiteral("Groceries"));
    QString body = stored.value(QStringLiteral("body_md")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Buy for the weekend"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("- [ ] milk"))) << body.toStdString();
    // The stand-in's next section, appended through the toolbar's writing menu.
    EXPECT_TRUE(body.contains(QStringLiteral("## Next steps"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Follow up on groceries"))) << body.toStdString();

    // Offline: the stand-in is gone while the user goes on writing, then quits.
    stopService();
    // Without OSTREL_NOTES_ONLINE the life quits with its edit unsent, which is the state the next
    // start has to recover from.
    life(QStringLiteral("edit"), {{QStringLiteral("OSTREL_NOTES_ID"), id}, {QStringLiteral("OSTREL_NOTES_TYPE"), QStringLiteral("\nwritten offline")}});

    // The service comes back; the next start sends what waited.
    startService();
    life(QStringLiteral("edit"), {{QStringLiteral("OSTREL_NOTES_ID"), id},
                                  {QStringLiteral("OSTREL_NOTES_TYPE"), QStringLiteral("\nand online again")},
                                  {QStringLiteral("OSTREL_NOTES_ONLINE"), QStringLiteral("1")}});
    stored = note(id);
    body = stored.value(QStringLiteral("body_md")).toString();
    // One phrase from each stretch of writing, so a lost life shows by the words that are missing.
    for (const char *words : {"Groceries", "Buy for the weekend", "- [ ] milk", "written offline", "and online again"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(words))) << words << "\n" << body.toStdString();

    // Another device changes the note while this one writes offline against the older version.
    const QJsonObject changed = callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken,
                                          {{"body_md", "# Groceries\n\nchanged on the phone"},
                                           {"base_updated_at", stored.value(QStringLiteral("updated_at"))}})
                                  .toObject();
    ASSERT_EQ(changed.value(QStringLiteral("body_md")).toString(), QStringLiteral("# Groceries\n\nchanged on the phone"))
        << QJsonDocument(changed).toJson().constData();
    // Stopped before the program starts, or the laptop would fetch the phone's version first and
    // there would be no conflict.
    stopService();
    life(QStringLiteral("edit"), {{QStringLiteral("OSTREL_NOTES_ID"), id}, {QStringLiteral("OSTREL_NOTES_TYPE"), QStringLiteral("\nmine from the laptop")}});
    startService();
    // Types nothing: this life goes online with the old edit waiting, and ends once its queues are
    // empty, so the conflict has been dealt with when the checks below run.
    life(QStringLiteral("edit"), {{QStringLiteral("OSTREL_NOTES_ID"), id},
                                  {QStringLiteral("OSTREL_NOTES_TYPE"), QString()},
                                  {QStringLiteral("OSTREL_NOTES_ONLINE"), QStringLiteral("1")}});

    // The service keeps the phone's version; the laptop's words are in a conflicted copy.
    EXPECT_TRUE(note(id).value(QStringLiteral("body_md")).toString().contains(QStringLiteral("changed on the phone")));
    bool copyFound = false;
    for (const QJsonValue &v : notes()) {
        const QJsonObject n = v.toObject();
        if (n.value(QStringLiteral("id")).toString() == id)
            continue;
        // Each other note is fetched by its id to get its full body.
        const QString copyBody = note(n.value(QStringLiteral("id")).toString()).value(QStringLiteral("body_md")).toString();
        // Both phrases are required: the last line alone would not show that the copy holds the
        // laptop's whole text.
        if (copyBody.contains(QStringLiteral("mine from the laptop")) && copyBody.contains(QStringLiteral("written offline")))
            copyFound = true;
    }
    EXPECT_TRUE(copyFound);

    // A locked note, listed and opened: its text reaches no file the program writes.
    const QJsonObject secret = callService("POST", api(QStringLiteral("/api/notes")), account.accessToken).toObject();
    const QString secretID = secret.value(QStringLiteral("id")).toString();
    ASSERT_FALSE(secretID.isEmpty());
    // The text goes in first and the lock second. No life has run since the note was made, so if
    // its words turn up on disk, the browse life below wrote them.
    callService("PATCH", api(QStringLiteral("/api/notes/") + secretID), account.accessToken,
              {{"title", "Diary"}, {"body_md", "# Diary\n\nsafe combination 4417-secret-words"}});
    const QJsonObject locked = callService("PATCH", api(QStringLiteral("/api/notes/") + secretID), account.accessToken, {{"locked", true}}).toObject();
    ASSERT_TRUE(locked.value(QStringLiteral("locked")).toBool());
    life(QStringLiteral("browse"), {{QStringLiteral("OSTREL_NOTES_ID"), secretID}, {QStringLiteral("OSTREL_NOTES_OTHER"), id}});
    int files = 0;
    // These are the program's own folders in the life's home, hidden files and subfolders
    // included. The service's folder is left out, as the note is meant to be there.
    for (const char *folder : {"data", "config", "cache", "state"}) {
        QDirIterator it(home.file(QString::fromLatin1(folder)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            EXPECT_FALSE(file.readAll().contains("4417-secret-words")) << it.filePath().toStdString();
        }
    }
    // With no file opened the loop would check nothing and still pass.
    EXPECT_GT(files, 0);
}

TEST_F(NotesEndToEnd, ShortenAppliedAndUndoneGivesTheBodyBackAndARetitleKeepsTheHashtagLine)
{
    serverURL = service->baseUrl().toString();
    // A fixed id, sent with the POST, so the parent need not learn it from the child's output.
    const QString id = QStringLiteral("55555555-5555-4555-8555-555555555555");
    // Starts with a hashtag line and no heading, and has uneven spaces. The first tests where a
    // title goes, the second makes a shortened text easy to tell from the original.
    const QString body = QStringLiteral("#work #q3\n\nThe  plan   for the   quarter.\n\nShip the  report  first.");
    callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
    callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken, {{"title", "Quarter"}, {"body_md", body}});
    const QString out = life(QStringLiteral("shorten"), {{QStringLiteral("OSTREL_NOTES_ID"), id}});
    // The line is printed after the last check of the step, so finding it shows that the child
    // came all the way through.
    EXPECT_TRUE(out.contains(QStringLiteral("retitled:"))) << out.toStdString();
    // On the service: the retitled body, the hashtag line still one of its lines.
    const QString stored = note(id).value(QStringLiteral("body_md")).toString();
    EXPECT_TRUE(stored.split(QLatin1Char('\n')).contains(QStringLiteral("#work #q3"))) << stored.toStdString();
}

TEST_F(NotesEndToEnd, AnEditWhileAShortenRunsKeepsTheEditAndDropsTheLateResult)
{
    serverURL = service->baseUrl().toString();
    const QString id = QStringLiteral("56565656-5656-4565-8565-565656565656");
    callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
    // The body already begins with its title, so the text stored at the end can be compared as a
    // whole.
    callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken,
                {{"title", "Quarter"}, {"body_md", "# Quarter\n\nThe  plan   for the   quarter."}});
    // The service answers the transform only after the typing is in.
    constexpr int kLate = 6000;
    // Set before the life starts, so the first transform request already meets the delay.
    service->injectFault("POST", QStringLiteral("/api/ai/transform"), QJsonObject{{QStringLiteral("delay_ms"), kLate}});
    // Waits 6000 + 2000 = 8000 ms in the child, two seconds more than the answer is held back.
    // Raising the delay lengthens the wait with it.
    life(QStringLiteral("shortenInterrupted"), {{QStringLiteral("OSTREL_NOTES_ID"), id}, {QStringLiteral("OSTREL_NOTES_WAIT"), QString::number(kLate + 2000)}});
    // The service asked for the transform, and keeps the typing, not a shortened text.
    bool asked = false;
    // Without this the test would also pass if Shorten had sent no request at all and there had
    // been no late answer to drop.
    for (const QJsonValue &r : service->receivedRequests())
        asked = asked || r.toObject().value(QStringLiteral("target")).toString().startsWith(QStringLiteral("/api/ai/transform"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(note(id).value(QStringLiteral("body_md")).toString(), QStringLiteral("# Quarter\n\nThe  plan   for the   quarter. typed meanwhile"));
}

} // namespace
} // namespace ostrel::test
