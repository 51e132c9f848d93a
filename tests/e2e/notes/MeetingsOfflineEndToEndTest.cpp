// Meetings edited with the service away, in the program's window on a private X server: both notes of a meeting typed into, an action item
// added and two meetings archived while the stand-in is stopped; the program restarts still
// offline, the stand-in comes back and the next start sends all of it. A summary also changed on
// the service meanwhile keeps the person's text as a conflicted copy.

#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The two meetings play different parts: the first gets a summary, personal notes and an action
// item, while the second gets the summary that the service also changes.
const QString kFirst = QStringLiteral("c1d2e3f4-0000-4000-8000-000000000001");
const QString kSecond = QStringLiteral("c1d2e3f4-0000-4000-8000-000000000002");

// One body serves all four child processes, chosen by the step's name. "load" and "online" share
// the branch that needs the service, "restart" only looks at what is waiting, and any other
// non-empty step, in practice "offline", falls through to the edits. Nothing is held in memory
// between steps; they share only what the program keeps in its home folder and what the service
// holds.
TEST(MeetingsOfflineLife, Run)
{
    const QString step = lifeValue("OSTREL_MEETINGS_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by MeetingsOfflineEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_MEETINGS_EMAIL"), lifeValue("OSTREL_MEETINGS_PASSWORD"), QSize(1300, 860)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    MeetingsSection &section = window->shell()->meetings();
    // An empty outbox alone doesn't prove that everything was sent, since typed text can still be
    // in the save hub on its way there. So no save may be running, and no summary or personal
    // notes may be pending either.
    const auto sent = [] {
        return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving() && SaveHub::shared().pendingIDs(SaveHub::Kind::meetingNotes).isEmpty()
               && SaveHub::shared().pendingIDs(SaveHub::Kind::meetingPersonalNotes).isEmpty();
    };
    // The assertion returns from this lambda only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    // It also waits for the summary editor, which the callers that type use straight afterwards.
    const auto open = [&](const QString &id) {
        section.showMeeting(id);
        ASSERT_TRUE(waitUntil([&] { return page->detail().content() && page->detail().content()->id == id && page->notesPane()->summaryEditor(); }, 30000))
            << "meeting " << id.toStdString() << " did not show";
    };
    // Types at the end of one of the detail's rich editors, with real keys.
    const auto typeInto = [&](MeetingNotesEditor *notes, const QString &text) {
        // The cast gives null for any other kind of editor, and the next line stops before it is
        // used.
        auto *rich = qobject_cast<MeetingNotesWebEditor *>(notes);
        ASSERT_NE(rich, nullptr);
        VeskEditor *editor = rich->editor();
        // The web editor gets ready on its own time, so no key is sent until the coordinator
        // reports ready with a generation of at least 1.
        ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready() && editor->coordinator()->generation() >= 1; }, 60000));
        // The caret goes to the end first, so the new text follows the seeded summary and doesn't
        // split it.
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        QTest::qWait(200);
        // A web view takes its keyboard input through its focus proxy, so the keys are sent to
        // that widget and not to the view.
        QWidget *input = editor->webView()->focusProxy();
        // Return starts a new paragraph: "Planning summary" stays above and "Summary typed
        // offline" goes below it, which is why the parent later checks with contains.
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClicks(input, text, Qt::NoModifier, 15);
        QTest::qWait(300);
        // Flushed after the pause, so the last keys have had time to pass through the page before
        // the text is handed on.
        notes->flush();
    };

    if (step == QLatin1String("load") || step == QLatin1String("online")) {
        // Both meetings read while the service answers, so the offline start has them cached: in
        // the list, or as the meeting opened from outside it, which is kept once the service's
        // copy has come.
        for (const QString &id : {kFirst, kSecond}) {
            ASSERT_NO_FATAL_FAILURE(open(id));
            ASSERT_TRUE(waitUntil([&] {
                const auto &listed = section.meetings();
                return std::any_of(listed.begin(), listed.end(), [&](const MeetingOut &m) { return m.id == id; })
                       || (section.sourceMeeting() && section.sourceMeeting()->id == id);
            }, 30000)) << "meeting " << id.toStdString() << " was not kept";
        }
        // Only the first run insists on the list. By the online step both meetings have been
        // archived, so the list may no longer hold them.
        if (step == QLatin1String("load")) {
            const auto listed = [&] {
                QStringList ids;
                for (const MeetingOut &m : section.meetings())
                    ids << m.id;
                return ids;
            };
            ASSERT_TRUE(waitUntil([&] { return listed().contains(kFirst) && listed().contains(kSecond); }, 30000))
                << "listed: " << listed().join(',').toStdString();
        }
        // An empty queue also counts as sent, so the pause gives work started by opening the
        // meetings time to appear before the check.
        QTest::qWait(500);
        ASSERT_TRUE(waitUntil(sent, 60000)) << "the waiting changes did not reach the service";
        life.quit();
        return;
    }
    if (step == QLatin1String("restart")) {
        // Still offline: what waits is still there after a restart.
        QTest::qWait(1500);
        // The wait before this gives the new process time to try the absent service. One item
        // still queued, saving or pending is enough to make sent() false.
        EXPECT_FALSE(sent());
        life.quit();
        return;
    }

    // Offline.
    ASSERT_NO_FATAL_FAILURE(open(kFirst));
    // Nobody else touches this summary or these personal notes, so both should arrive without a
    // conflict.
    ASSERT_NO_FATAL_FAILURE(typeInto(page->notesPane()->summaryEditor(), QStringLiteral("Summary typed offline")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->notesPane()->personalNotesEditor(), QStringLiteral("Own notes typed offline")));
    // The field is found by its object name and filled with a real click and real keys, so the
    // item goes through the same path as a person's.
    auto *newTask = page->findChild<QuickAddField *>(QStringLiteral("meetings.detail.newTask"));
    ASSERT_NE(newTask, nullptr);
    QTest::mouseClick(newTask, Qt::LeftButton);
    QTest::keyClicks(newTask, QStringLiteral("Send the offline minutes"));
    QTest::keyClick(newTask, Qt::Key_Return);
    // The item must show in the detail while the service is down, so it can't depend on an answer.
    // On failure the message gives the action's error and the number of tasks.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const TaskOut &t : page->detail().meetingTasks())
                if (t.title == QLatin1String("Send the offline minutes"))
                    return true;
            return false;
        },
        20000))
        << "no added action item; error: " << page->detail().actionError().value_or(QString()).toStdString() << "; tasks "
        << page->detail().meetingTasks().size();
    ASSERT_NO_FATAL_FAILURE(open(kSecond));
    // This edit starts from "Retro summary", which the parent replaces on the service before the
    // online step; that makes it the stale one.
    ASSERT_NO_FATAL_FAILURE(typeInto(page->notesPane()->summaryEditor(), QStringLiteral("Second summary typed offline")));
    // One after the other, as a person would: each meeting opened and archived from its detail
    // (the page knows the listed meetings and the one it shows), each change waiting in the outbox.
    for (const QString &id : {kFirst, kSecond}) {
        // The section takes no new change while one is in flight; a person waits for it too.
        ASSERT_TRUE(waitUntil([&] { return !section.actions().selectionBusy(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(open(id));
        // Taken before the toggle, so the search below looks only at entries added from here on.
        const std::size_t before = OpHub::shared().queue().size();
        page->toggleArchived(id);
        // A refusal shows here at once; that the change really reached the outbox is checked by
        // the wait further down.
        EXPECT_FALSE(section.actions().selectionActionError()) << id.toStdString() << " was refused";
        // The typed summaries' saves may land in the outbox meanwhile: look for this meeting's archiving.
        const auto queued = [&] {
            const std::vector<SyncOp> &queue = OpHub::shared().queue();
            // The start is capped at the current length in case the queue has shrunk: with 3
            // entries before and 2 now, it starts at 2 and finds nothing. An entry of another kind
            // gives a null change and is passed over.
            for (std::size_t i = std::min(before, queue.size()); i < queue.size(); ++i)
                if (const auto *change = queue[i].as<SyncOp::MeetingChange>(); change && change->id == id && change->fields.contains("archive"))
                    return true;
            return false;
        };
        // Waiting for the busy flag to clear as well means the last archiving has also finished
        // before the program quits.
        ASSERT_TRUE(waitUntil([&] { return queued() && !section.actions().selectionBusy(); }, 20000))
            << id.toStdString() << " was not archived; busy " << section.actions().selectionBusy();
    }
    // Time for the remaining saves to settle, since the next process starts with only what was
    // kept on disk.
    QTest::qWait(1000);
    life.quit();
}

// A body put as it is, with the account's token (the service's notes route takes plain text).
int putText(const QUrl &url, const QString &token, const QString &text)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/markdown"));
    QNetworkReply *reply = manager.put(request, text.toUtf8());
    // A local event loop makes the request synchronous. The reply can't finish before the loop
    // runs, so connecting after the request was started misses nothing.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without any HTTP answer the attribute is empty and converts to 0, so the caller's comparison
    // with 200 fails as it should.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Runs the child four times on one home folder: "load" with the service up, "offline" and
// "restart" with it stopped, "online" once it is back. The order carries the test, as each step
// needs what the one before left on disk. The results are then read straight from the service, not
// from the window.
TEST(MeetingsOfflineEndToEnd, EditsMadeOfflineReachTheServiceAfterARestartAndAStaleSummaryBecomesAConflictedCopy)
{
    if (!XvfbDisplay::available())
        GTEST_SKIP() << "needs Xvfb";
    TempFolder home{false};
    makeLifeHome(home);
    // Held by pointer because the service is destroyed and built anew in the middle of the test.
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    // Lives for the whole test, so all four child processes open their windows on the same
    // display.
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("offline-meetings@example.com"), QStringLiteral("offline password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // Kept as a string because it outlives the first service object: the offline steps are still
    // given this address, and the second service must answer at it.
    const QString serverURL = service->baseUrl().toString();
    const auto meeting = [](const QString &id, const char *title, const char *notes) {
        return QJsonObject{{"id", id},
                           {"title", QString::fromUtf8(title)},
                           {"started_at", QStringLiteral("2026-12-01T09:00:00.000000Z")},
                           {"status", QStringLiteral("complete")},
                           {"notes", QString::fromUtf8(notes)},
                           {"notes_updated_at", QStringLiteral("2026-12-01T10:00:00.000000Z")},
                           {"personal_notes", QString()},
                           {"transcript", QStringLiteral("**Ann** (0:00): We ship on Friday.\n")}};
    };
    service->seed(QStringLiteral("meetings"),
                  QJsonArray{meeting(kFirst, "Planning", "Planning summary"), meeting(kSecond, "Retro", "Retro summary")}, account.userID);
    // Only the step differs between runs. The same home, address and account make each process a
    // later start of the same program.
    const auto environment = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        // A real window on a private X server.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("OSTREL_MEETINGS_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_MEETINGS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_MEETINGS_PASSWORD"), account.password);
        return env;
    };
    // Must come first, while the service answers: the offline step can open only meetings that
    // were read here.
    runLife(environment(QStringLiteral("load")), QStringLiteral("MeetingsOfflineLife.Run"), QStringLiteral("load"));

    // Stopped and destroyed before the offline step, which also frees the folder and the port for
    // the second instance.
    service->stop();
    service.reset();
    runLife(environment(QStringLiteral("offline")), QStringLiteral("MeetingsOfflineLife.Run"), QStringLiteral("offline"));
    runLife(environment(QStringLiteral("restart")), QStringLiteral("MeetingsOfflineLife.Run"), QStringLiteral("restart"));

    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(QUrl(serverURL).port())});
    ASSERT_TRUE(service->isRunning());
    // Another device changed the second summary meanwhile.
    ASSERT_EQ(putText(QUrl(serverURL + QStringLiteral("/api/meetings/") + kSecond + QStringLiteral("/notes")), account.accessToken,
                      QStringLiteral("Retro summary, edited elsewhere")),
              200);
    // Has to follow the change above. Sent first, the offline summary would have met an unchanged
    // "Retro summary" and there would be no conflict to test.
    runLife(environment(QStringLiteral("online")), QStringLiteral("MeetingsOfflineLife.Run"), QStringLiteral("online"));

    const auto content = [&](const QString &id) {
        return callService("GET", QUrl(serverURL + QStringLiteral("/api/meetings/") + id + QStringLiteral("/content")), account.accessToken).toObject();
    };
    const QJsonObject first = content(kFirst);
    // Contains, not equality, since the typed line was added below the seeded summary.
    EXPECT_TRUE(first.value("notes").toString().contains(QStringLiteral("Summary typed offline"))) << first.value("notes").toString().toStdString();
    EXPECT_TRUE(first.value("personal_notes").toString().contains(QStringLiteral("Own notes typed offline")))
        << first.value("personal_notes").toString().toStdString();
    // Equality here: the other device's text must stand exactly, with nothing of the offline text
    // merged in.
    EXPECT_EQ(content(kSecond).value("notes").toString(), QStringLiteral("Retro summary, edited elsewhere"));

    const QJsonArray archived = callService("GET", QUrl(serverURL + QStringLiteral("/api/meetings?archived=true")), account.accessToken).toArray();
    QStringList archivedIDs;
    for (const QJsonValue &m : archived)
        archivedIDs << m.toObject().value("id").toString();
    EXPECT_TRUE(archivedIDs.contains(kFirst) && archivedIDs.contains(kSecond)) << archivedIDs.join(',').toStdString();

    const QJsonArray tasks = callService("GET", QUrl(serverURL + QStringLiteral("/api/tasks")), account.accessToken).toArray();
    // Counted, not just looked for: 0 would mean the item was lost, 2 that it was sent twice, for
    // example once more after a restart.
    int minutes = 0;
    for (const QJsonValue &t : tasks)
        minutes += t.toObject().value("title").toString() == QLatin1String("Send the offline minutes") ? 1 : 0;
    EXPECT_EQ(minutes, 1) << QJsonDocument(tasks).toJson().toStdString();

    // The stale summary lives on as a note of its own, not over the other device's text.
    const QJsonArray notes = callService("GET", QUrl(serverURL + QStringLiteral("/api/notes")), account.accessToken).toArray();
    QString copy;
    // The title is matched by its ending only, so whatever stands before it doesn't matter; if
    // several notes matched, the last one would be taken.
    for (const QJsonValue &n : notes)
        if (n.toObject().value("title").toString().endsWith(QLatin1String("notes (conflicted copy)")))
            copy = n.toObject().value("id").toString();
    // Stops here when no copy was found, as an empty id would turn the next request into one for
    // no particular note.
    ASSERT_FALSE(copy.isEmpty()) << QJsonDocument(notes).toJson().left(4000).toStdString();
    // The list supplies only the id; the text is read from the note's own route.
    const QString body = callService("GET", QUrl(serverURL + QStringLiteral("/api/notes/") + copy), account.accessToken).toObject().value("body_md").toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Second summary typed offline"))) << body.toStdString();
}

} // namespace
} // namespace ostrel::test
