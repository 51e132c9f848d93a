// Switching the open note every way a person does, with a search typed in the list and words
// still on their way to the service: a click in the filtered list, quick open, the window's back
// button, a new note, a link from outside and a shared text. After every step the editor holds the shown note's text and, once the
// saves have gone out, every note on the service holds exactly what was typed into it.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

// What a person typed into each note, held against the service: after every step each note's
// body there is exactly its text here.
class TypedNotes {
public:
    TypedNotes(QString serverURL, QString token) : m_serverURL(std::move(serverURL)), m_token(std::move(token)) {}

    void set(const QString &id, const QString &body) { m_bodies[id] = body; }
    QString body(const QString &id) const
    {
        const auto it = m_bodies.find(id);
        return it == m_bodies.end() ? QString() : it->second;
    }

    // Waits until the service holds every note's text; names the notes that differ when it does not.
    void holds(const std::string &step) const
    {
        std::string differing;
        const bool same = waitUntil([&] {
            differing.clear();
            for (const auto &[id, body] : m_bodies) {
                const QJsonObject note = callService("GET", QUrl(m_serverURL + QStringLiteral("/api/notes/") + id), m_token).toObject();
                const QString held = note.value(QStringLiteral("body_md")).toString();
                if (held != body)
                    differing += "\n  " + id.toStdString() + ": service " + held.toStdString() + " | typed " + body.toStdString();
            }
            return differing.empty();
        }, 20000);
        EXPECT_TRUE(same) << "after " << step << differing;
    }

private:
    QString m_serverURL;
    QString m_token;
    std::map<QString, QString> m_bodies;
};

TEST(NoteSwitchLife, Run)
{
    if (lifeValue("OSTREL_SWITCH_LIFE").isEmpty())
        GTEST_SKIP() << "started by NoteSwitchEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SWITCH_EMAIL"), lifeValue("OSTREL_SWITCH_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    WindowState &state = window->shell()->state();
    state.switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    VeskEditor *editor = page->editor();
    VeskEditorCoordinator *coordinator = editor->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready(); }, 60000));
    NotesListColumn *list = page->listColumn();
    const QString pesto = lifeValue("OSTREL_SWITCH_PESTO");
    const QString lentil = lifeValue("OSTREL_SWITCH_LENTIL");
    const QString meeting = lifeValue("OSTREL_SWITCH_MEETING");
    TypedNotes typed(lifeValue("OSTREL_SWITCH_SERVER"), lifeValue("OSTREL_SWITCH_TOKEN"));
    // The notices the program tells, by title (instead of the desktop's notification server).
    QStringList notices;
    OpHub::setNoticeHandler([&notices](const QString &title, const QString &) { notices << title; });

    const auto pageText = [&] {
        return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString();
    };
    // The note shown: the editor holds that note and its text, once the page has settled.
    const auto shows = [&](const QString &id, const std::string &step) {
        ASSERT_TRUE(waitUntil([&] {
            return page->model().selection() == id && coordinator->contentDocID() == id && !coordinator->swapInFlight()
                   && page->model().currentNote() && page->model().currentNote()->id == id && pageText() == page->model().body();
        }, 20000)) << step << ": selection " << page->model().selection().value_or(QString()).toStdString() << " editor "
                   << coordinator->contentDocID().toStdString() << " page " << pageText().toStdString();
        const QString text = pageText();
        for (const QString &other : {pesto, lentil, meeting}) {
            const QString lastLine = typed.body(other).section(QLatin1Char('\n'), -1);
            if (other != id && !lastLine.isEmpty() && text.contains(lastLine))
                ADD_FAILURE() << step << ": the editor holds words of another note: " << text.toStdString();
        }
    };
    // Types at the end of the shown note, as after a click below its text; returns at once, with
    // the words not yet saved.
    const auto typeAtEnd = [&](const QString &id, const QString &words) {
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        QTest::qWait(100);
        const QString before = pageText();
        QTest::keyClicks(editor->webView()->focusProxy(), words, Qt::NoModifier, 10);
        // A new note's first line becomes its title's heading: the words end the text either way.
        ASSERT_TRUE(waitUntil([&] {
            const QString now = pageText();
            return now.endsWith(words) && (before.isEmpty() || now == before + words);
        }, 10000)) << pageText().toStdString();
        typed.set(id, pageText());
    };
    const auto clickRow = [&](const QString &id) {
        ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(id); }, 20000)) << list->rowIDs().join(',').toStdString();
        QListWidget *rows = list->list();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(list->rowItem(id)).center());
    };
    const auto search = [&](const QString &text, const QString &only) {
        QLineEdit *field = list->searchField();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(field, text);
        ASSERT_TRUE(waitUntil([&] { return only.isEmpty() ? list->rowIDs().size() >= 3 : list->rowIDs() == QStringList{only}; }, 20000))
            << text.toStdString() << ": " << list->rowIDs().join(',').toStdString();
    };
    // The service's bodies as the editor first shows them.
    for (const QString &id : {pesto, lentil, meeting}) {
        clickRow(id);
        ASSERT_NO_FATAL_FAILURE(shows(id, "first look"));
        typed.set(id, pageText());
    }
    ASSERT_NO_FATAL_FAILURE(typed.holds("first look"));

    // 1. Words into the pesto note, a search typed, the lentil note clicked in the filtered list.
    clickRow(pesto);
    ASSERT_NO_FATAL_FAILURE(shows(pesto, "pesto opened"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(pesto, QStringLiteral(" with basil")));
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Lentil"), lentil));
    clickRow(lentil);
    ASSERT_NO_FATAL_FAILURE(shows(lentil, "lentil clicked under a search"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(lentil, QStringLiteral(" and cumin")));
    ASSERT_NO_FATAL_FAILURE(typed.holds("a click in the filtered list"));

    // 2. Words into the lentil note, then straight to the meeting note through quick open.
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(lentil, QStringLiteral(", simmered")));
    QuickOpenPaletteView *palette = window->findChild<QuickOpenPaletteView *>();
    ASSERT_NE(palette, nullptr);
    QTest::mouseClick(palette->field(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.showQuickOpen(); }, 5000));
    QTest::keyClicks(palette->field(), QStringLiteral("Design review"));
    QuickOpenPalette *quick = window->findChild<QuickOpenPalette *>();
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &item : quick->items())
            if (item.id == meeting)
                return true;
        return false;
    }, 20000));
    for (int i = 0; i < 30 && !(quick->selectedItem() && quick->selectedItem()->id == meeting); ++i)
        QTest::keyClick(palette->field(), Qt::Key_Down);
    ASSERT_TRUE(quick->selectedItem() && quick->selectedItem()->id == meeting);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(shows(meeting, "quick open"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(meeting, QStringLiteral(" Decided: ship")));
    ASSERT_NO_FATAL_FAILURE(typed.holds("quick open"));

    // 3. Words into the meeting note, then the window's back button to the note before it.
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(meeting, QStringLiteral(" on Friday")));
    state.goBack();
    ASSERT_NO_FATAL_FAILURE(shows(lentil, "back"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(lentil, QStringLiteral(" for an hour")));
    ASSERT_NO_FATAL_FAILURE(typed.holds("the window's back button"));

    // 4. With a search typed, a new note: it opens empty and takes only its own words.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Pesto"), pesto));
    clickRow(pesto);
    ASSERT_NO_FATAL_FAILURE(shows(pesto, "pesto under a search"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(pesto, QStringLiteral(", garlic")));
    QTest::mouseClick(list->newNoteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->model().selection() && *page->model().selection() != pesto; }, 20000));
    const QString fresh = *page->model().selection();
    ASSERT_NO_FATAL_FAILURE(shows(fresh, "new note"));
    typed.set(fresh, pageText());
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(fresh, QStringLiteral("Shopping list")));
    ASSERT_NO_FATAL_FAILURE(search(QString(), QString()));
    clickRow(meeting);
    ASSERT_NO_FATAL_FAILURE(shows(meeting, "meeting after the new note"));
    ASSERT_NO_FATAL_FAILURE(typed.holds("a new note"));

    // 5. Words into the meeting note, then a link to the pesto note from outside the program.
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(meeting, QStringLiteral(" (notes sent)")));
    life.program().routeIncomingURL(QStringLiteral("ostrel://note/") + pesto);
    ASSERT_NO_FATAL_FAILURE(shows(pesto, "a link"));
    ASSERT_NO_FATAL_FAILURE(typed.holds("a link"));

    // 6. With a search typed and words on their way, a shared text opens its new note.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Lentil"), lentil));
    clickRow(lentil);
    ASSERT_NO_FATAL_FAILURE(shows(lentil, "lentil before the share"));
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(lentil, QStringLiteral(", salted")));
    QStringList asked;
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<AppDialogPresentation *>(w); dialog && dialog->isVisible())
                for (auto *button : dialog->findChildren<DialogActionButton *>())
                    if (button->text() == QLatin1String("Save")) {
                        QStringList texts;
                        for (const QLabel *label : dialog->findChildren<QLabel *>())
                            texts << label->text();
                        asked << texts.join(QLatin1Char('\n'));
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
    });
    answer.start();
    const QSet<QString> known{pesto, lentil, meeting, fresh};
    life.program().routeIncomingURL(QStringLiteral("ostrel://capture?text=Shared%20recipe%0A%0AFrom%20a%20friend"));
    ASSERT_TRUE(waitUntil([&] { return page->model().selection() && !known.contains(*page->model().selection()); }, 20000))
        << "asked " << asked.join('|').toStdString();
    answer.stop();
    const QString shared = *page->model().selection();
    ASSERT_NO_FATAL_FAILURE(shows(shared, "a share"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("From a friend"))) << pageText().toStdString();
    typed.set(shared, pageText());
    ASSERT_NO_FATAL_FAILURE(typeAtEnd(shared, QStringLiteral(" via chat")));
    ASSERT_NO_FATAL_FAILURE(typed.holds("a share"));

    // The service stayed up all along: nothing was ever offline.
    EXPECT_FALSE(notices.contains(QStringLiteral("Back online"))) << notices.join('|').toStdString();
    OpHub::setNoticeHandler({});
    std::cout << "switched: done" << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(NoteSwitchEndToEnd, EveryWayOfSwitchingNotesKeepsEachNotesOwnWords)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const QString serverURL = service.baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("switch@example.com"), QStringLiteral("switch password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const auto makeNote = [&](const QString &id, const QString &title, const QString &body) {
        callService("POST", QUrl(serverURL + QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
        callService("PATCH", QUrl(serverURL + QStringLiteral("/api/notes/") + id), account.accessToken, {{"title", title}, {"body_md", body}});
    };
    const QString pesto = QStringLiteral("51000000-0000-4000-8000-000000000001");
    const QString lentil = QStringLiteral("51000000-0000-4000-8000-000000000002");
    const QString meeting = QStringLiteral("51000000-0000-4000-8000-000000000003");
    makeNote(pesto, QStringLiteral("Pesto pasta"), QStringLiteral("# Pesto pasta\n\nPine nuts and parmesan"));
    makeNote(lentil, QStringLiteral("Lentil soup"), QStringLiteral("# Lentil soup\n\nRed lentils and carrots"));
    makeNote(meeting, QStringLiteral("Design review"), QStringLiteral("# Design review\n\nAgenda: the new toolbar"));

    QProcessEnvironment env = lifeEnvironment(home, serverURL);
    env.insert(QStringLiteral("OSTREL_SWITCH_LIFE"), QStringLiteral("run"));
    env.insert(QStringLiteral("OSTREL_SWITCH_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_SWITCH_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_SWITCH_SERVER"), serverURL);
    env.insert(QStringLiteral("OSTREL_SWITCH_TOKEN"), account.accessToken);
    env.insert(QStringLiteral("OSTREL_SWITCH_PESTO"), pesto);
    env.insert(QStringLiteral("OSTREL_SWITCH_LENTIL"), lentil);
    env.insert(QStringLiteral("OSTREL_SWITCH_MEETING"), meeting);
    EXPECT_TRUE(runLife(env, QStringLiteral("NoteSwitchLife.Run"), QStringLiteral("run")).contains(QStringLiteral("switched: done")));
}

} // namespace
} // namespace ostrel::test
