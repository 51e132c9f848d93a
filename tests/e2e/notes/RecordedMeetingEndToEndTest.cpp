// A meeting recorded with real sound on a private X server, used afterwards as a person does: two
// voices (the microphone and the call's sound) spoken into a private sound server through the
// program's capture worker and the stand-in's relay; notes typed after a click below the capture
// page's text; the recording stopped; then, on the meeting's page, the transcript's turns with
// their speakers ("You" for the microphone), one turn corrected after a double click, another
// given to a new speaker, and the meeting exported to a file from the list's menu. The file and
// the service hold what the window showed.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingTranscriptPane.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"
#include "ScreenPointer.h"

#include "SoundServer.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace ostrel::test {
namespace {

// Both tests share this text: the child types it into the capture page and seeks it in the job
// store, and the parent later seeks it in the exported file.
const QString kNotes = QStringLiteral("Ship the beta on Friday");
// Replaces the words of the first "You" row. It has to differ from every sentence the parent has
// spoken, or finding it later would not prove that the correction was kept.
const QString kCorrected = QStringLiteral("We review the design today.");

// Something that a modal loop (a menu, a dialog) holds up: looked for on a timer, which runs in
// that loop too, and answered once.
class Answer {
public:
    // The step returns false to be asked again at the next tick and true once it has done its
    // work, after which it is not called again. It has to test for its target without waiting for
    // it, since it runs inside the timer's slot.
    explicit Answer(std::function<bool()> step)
    {
        m_watch.setInterval(150);
        // The slot captures this, which is sound because the sender is a member: the connection
        // ends with the timer, and so with the object. The same member makes the class impossible
        // to copy, so the captured pointer cannot end up naming another instance.
        QObject::connect(&m_watch, &QTimer::timeout, [this, step = std::move(step)] {
            if (m_done)
                return;
            if (step()) {
                m_done = true;
                m_watch.stop();
            }
        });
        // The first look comes 150 ms after construction, so an Answer can be made before the
        // click that opens what it waits for.
        m_watch.start();
    }
    bool finished() const { return m_done; }

private:
    QTimer m_watch;
    bool m_done = false;
};

QStringList rowTexts(QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Gives the topmost match, or null when there is none. The list owns the item, so callers look it
// up again at each use instead of holding a pointer that a refill of the list would leave
// dangling.
QListWidgetItem *rowStarting(QListWidget *list, const QString &start)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(start))
            return list->item(i);
    return nullptr;
}

// Searches all descendants, but not the widget itself, for the exact object name. A hidden widget
// of that name is passed over, so null can mean either absent or not on screen, and the callers
// poll until it changes.
QWidget *shown(QWidget *under, const char *name)
{
    for (QWidget *w : under->findChildren<QWidget *>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Plays a file into a sink of the sound server PULSE_SERVER names, until it has played.
void play(const QString &file, const char *sink)
{
    // The player inherits this process's environment, PULSE_SERVER included. Its end is awaited
    // with waitUntil because QProcess::waitForFinished would block this thread, on which the
    // recording program's own timers and events run.
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + QString::fromLatin1(sink), file});
    ASSERT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
}

// The child's half of the test: it runs the program itself and takes its settings from the
// OSTREL_RECORDED_ variables. It reports back through two lines on standard output, "MEETING " and
// "EXPORTED ", which the parent reads.
TEST(RecordedMeetingLife, Run)
{
    // An ordinary run of all tests reaches this one too, without an account or speech files, so it
    // skips unless the parent has set the variable.
    if (lifeValue("OSTREL_RECORDED_LIFE").isEmpty())
        GTEST_SKIP() << "started by RecordedMeetingEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_RECORDED_EMAIL"), lifeValue("OSTREL_RECORDED_PASSWORD"), QSize(1300, 900)));
    app::MainWindow *window = life.window();
    // Keys sent by xdotool without a target window go to whatever holds the keyboard focus, so the
    // window has to be active before anything is typed.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    window->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    QWidget *takeNotes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (takeNotes = shown(window, "meetings.takeNotes")) != nullptr; }, 30000));
    ASSERT_NO_FATAL_FAILURE(life.startRecording(takeNotes));
    app::AppState &state = life.program().state();
    ASSERT_TRUE(state.activeJob().has_value());
    // Copied while the job is active: the notes, and after the recording stops the meeting's ID,
    // are looked up in the job store under it.
    const QString jobID = state.activeJob()->id;

    // The capture page's notes: a click in the empty space below the text, then typing.
    QWidget *notes = nullptr;
    VeskEditor *editor = nullptr;
    // Both pointers are fetched anew at each pass, so a page still being built is picked up when
    // it appears. The height matters as well as readiness: the click below lands 40 pixels above
    // the bottom edge, so at the smallest accepted height, 121, it falls at y = 81, well clear of
    // the top where the text begins.
    ASSERT_TRUE(waitUntil([&] {
        notes = shown(window, "meetings.capture.richNotes");
        editor = notes ? notes->findChild<VeskEditor *>() : nullptr;
        return editor && editor->coordinator() && editor->coordinator()->ready() && notes->height() > 120;
    }, 60000)) << "the capture page's notes editor never loaded: " << (notes ? "shown" : "not shown") << ", height "
                << (notes ? notes->height() : 0) << (editor && editor->coordinator() && editor->coordinator()->ready() ? ", ready" : ", not ready");
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(notes->mapToGlobal(QPoint(notes->width() / 2, notes->height() - 40))));
    // The "--" ends xdotool's options, so the text is typed as it stands even if it is changed to
    // begin with a dash.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), kNotes}));
    capture::JobStore jobs;
    // Read back from the store by job ID, so it proves that the notes were kept and not merely
    // drawn. It looks for the text within the notes instead of comparing the whole, and a failure
    // here lets the rest of the run go on.
    EXPECT_TRUE(waitUntil([&] { return jobs.loadCaptureNotes(jobID).contains(kNotes); }, 15000))
        << "what was typed after the click was lost: " << jobs.loadCaptureNotes(jobID).toStdString();

    // Two voices taking turns: the person at the microphone and the call's far side.
    const QString folder = lifeValue("OSTREL_RECORDED_SPEECH");
    // The sink decides whose voice it is: "micsink" feeds the microphone and "speakers" the call's
    // sound. Played in the order near, far, near, the files put the other speaker between two
    // turns of the person.
    for (const auto &[file, sink] : {std::pair{"near-1.wav", "micsink"}, std::pair{"far.wav", "speakers"}, std::pair{"near-2.wav", "micsink"}}) {
        ASSERT_NO_FATAL_FAILURE(play(folder + QLatin1Char('/') + QString::fromLatin1(file), sink));
        QTest::qWait(2500);   // a pause between turns, as people leave one
    }
    // Asked for again at each use. The cast gives null when there is no live transcript or it is
    // of another type, and heardOn then answers false, so the wait simply goes on.
    const auto live = [&] { return dynamic_cast<transcript::LiveTranscriptState *>(state.liveTranscriptState().get()); };
    const auto heardOn = [&](std::int64_t channel) {
        return live() && std::any_of(live()->words().begin(), live()->words().end(), [&](const auto &w) { return w.channel == channel; });
    };
    // Channel 0 is the microphone and channel 1 the call. Waiting for both also gives the loop
    // below something to check: with no words on channel 0 it would pass without having tested a
    // single speaker.
    ASSERT_TRUE(waitUntil([&] { return heardOn(0) && heardOn(1); }, 60000)) << "the relay did not hear both voices";
    // While it records, the microphone's words are the person's own.
    for (const auto &word : live()->words()) {
        if (word.channel == 0) {
            EXPECT_EQ(word.speaker, QStringLiteral("You")) << word.text.toStdString();
        }
    }
    ASSERT_NO_FATAL_FAILURE(life.stopRecording());

    // The meeting's page once the service has processed it.
    std::optional<QString> meetingID;
    // The job is loaded afresh at each pass, because the server's ID is added to the stored record
    // some time after the stop. A job that cannot be loaded leaves the ID as it was.
    ASSERT_TRUE(waitUntil([&] {
        if (const auto job = jobs.load(jobID))
            meetingID = job->serverMeetingID;
        return meetingID.has_value();
    }, 60000)) << "the stopped recording never became a meeting";
    // Printed as soon as it is known, and flushed by std::endl, so the parent can still ask the
    // service about the meeting when a later step fails.
    std::cout << "MEETING " << meetingID->toStdString() << std::endl;
    // Opened once; the section's own timed reads bring its finished state and transcript.
    MeetingsSection &section = window->shell()->meetings();
    section.showMeeting(*meetingID);
    // The ID is compared so that content left from another meeting does not count. The tests run
    // from left to right and stop at the first false one, so neither missing content nor a missing
    // model is dereferenced.
    ASSERT_TRUE(waitUntil([&] {
        return page->detail().content() && page->detail().content()->id == *meetingID && page->transcriptPane()->model()
               && !page->transcriptPane()->model()->turns().empty();
    }, 90000)) << "the meeting's transcript never showed: content "
                << (page->detail().content() ? page->detail().content()->id.toStdString() + " transcript "
                                                   + page->detail().content()->transcript.value_or(QStringLiteral("(none)")).toStdString()
                                             : std::string("(none)"))
                << " model " << (page->transcriptPane()->model() ? page->transcriptPane()->model()->markdown().toStdString() : std::string("(none)"))
                << " status " << [&] {
                       for (const MeetingOut &m : section.meetings())
                           if (m.id == *meetingID)
                               return m.status.rawValue().toStdString();
                       return std::string("(not listed)");
                   }();
    // Searches the section's current list at each call. A meeting that is not listed yields a text
    // of its own, which is never "complete", so the wait below covers both a late listing and a
    // late status.
    const auto listedStatus = [&] {
        for (const MeetingOut &m : section.meetings())
            if (m.id == *meetingID)
                return m.status.rawValue();
        return QStringLiteral("(not listed)");
    };
    EXPECT_TRUE(waitUntil([&] { return listedStatus() == QLatin1String("complete"); }, 40000))
        << "the list still reads " << listedStatus().toStdString();
    QAbstractButton *transcriptTab = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (transcriptTab = qobject_cast<QAbstractButton *>(shown(page, "meetings.detail.transcriptTab"))); }, 10000));
    QTest::mouseClick(transcriptTab, Qt::LeftButton);
    auto *turns = page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns);
    // Two voices need at least two rows. A transcript that was not split into turns would give a
    // single row and fail here, before any row is clicked.
    ASSERT_TRUE(waitUntil([&] { return turns->isVisible() && turns->count() >= 2; }, 10000))
        << "the transcript shows as one block: " << rowTexts(turns).join(QStringLiteral(" | ")).toStdString();
    // A set drops repeats, so You, Speaker 1, You becomes two names however many turns there are.
    // The comparison is exact: a third speaker fails it just as a missing one does.
    std::set<QString> speakers;
    for (const TranscriptTurn &t : page->transcriptPane()->model()->turns())
        speakers.insert(t.speaker);
    EXPECT_EQ(speakers, (std::set<QString>{QStringLiteral("You"), QStringLiteral("Speaker 1")}))
        << page->transcriptPane()->model()->markdown().toStdString();
    // The model's speakers were checked above; this checks the rows, whose texts begin with the
    // speaker's name. The clicks that follow take their positions from these rows, so both have to
    // exist first.
    ASSERT_NE(rowStarting(turns, QStringLiteral("You")), nullptr) << rowTexts(turns).join(QStringLiteral(" | ")).toStdString();
    ASSERT_NE(rowStarting(turns, QStringLiteral("Speaker 1")), nullptr) << rowTexts(turns).join(QStringLiteral(" | ")).toStdString();

    // A double click on the person's turn opens it for correcting.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowCentre(turns, rowStarting(turns, QStringLiteral("You"))).x()),
                                     QString::number(rowCentre(turns, rowStarting(turns, QStringLiteral("You"))).y()), QStringLiteral("sleep"),
                                     QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                     QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    QPlainTextEdit *text = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (text = qobject_cast<QPlainTextEdit *>(shown(turns, "meetings.transcript.editor.text"))); }, 10000))
        << "a double click did not open the turn";
    // Selects the turn's old words so that the typing replaces them. Without it the new sentence
    // would be inserted among them.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), kCorrected}));
    // Looked up only after the typing, and required to be enabled, since a click on a disabled
    // button would do nothing and the wait below would fail with a less telling message.
    QWidget *save = shown(turns, "meetings.transcript.editor.save");
    ASSERT_TRUE(save && save->isEnabled());
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(save->mapToGlobal(save->rect().center())));
    // Both halves are needed: the new words have to show, and a row still has to begin with "You",
    // so the correction has not cost the turn its speaker.
    ASSERT_TRUE(waitUntil([&] { return rowStarting(turns, QStringLiteral("You")) && rowTexts(turns).join('\n').contains(kCorrected); }, 10000))
        << rowTexts(turns).join(QStringLiteral(" | ")).toStdString();

    // The far side's turn given to a new name from the turn's menu.
    {
        // Both helpers have to exist before the click, because the menu and the dialog may each
        // hold the thread in a loop of their own, where only timers still get a turn. They stop
        // watching when the block ends, so the wait for both stays inside it.
        MenuClick menu(QStringLiteral("New name…"));
        Answer dialog([&] {
            // findChildren reaches a dialog only if it descends from the window; one without that
            // parent is found among the application's top-level widgets instead.
            auto *named = qobject_cast<QDialog *>(shown(window, "meetings.transcript.reassign"));
            for (QWidget *top : QApplication::topLevelWidgets())
                if (!named && top->isVisible() && top->objectName() == QLatin1String("meetings.transcript.reassign"))
                    named = qobject_cast<QDialog *>(top);
            if (!named)
                return false;
            auto *name = named->findChild<QLineEdit *>(QStringLiteral("meetings.transcript.reassign.name"));
            auto *commit = named->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.reassign.commit"));
            if (!name || !commit)
                return false;
            // Reached only when both the field and the button exist, so a half-built dialog is
            // left untouched until the next tick. QTest delivers these events straight to the
            // widgets and, unlike xdotool, does not depend on which window has the focus.
            QTest::keyClicks(name, QStringLiteral("Maria Silva"));
            QTest::mouseClick(commit, Qt::LeftButton);
            return true;
        });
        // Button 3 is the right button in X, which opens the row's menu.
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(rowCentre(turns, rowStarting(turns, QStringLiteral("Speaker 1"))), 3));
        ASSERT_TRUE(waitUntil([&] { return menu.finished() && dialog.finished(); }, 20000)) << "no new name could be given";
    }
    ASSERT_TRUE(waitUntil([&] { return rowStarting(turns, QStringLiteral("Maria Silva")) != nullptr; }, 10000))
        << "the new speaker does not show: " << rowTexts(turns).join(QStringLiteral(" | ")).toStdString();
    // The rows change before the service has answered, so the queued operations and running saves
    // have to drain before the kept copy is read.
    ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving(); }, 30000));
    // The transcript's saves answered: the kept copy is written from the service's answer.
    ASSERT_TRUE(waitUntil([&] {
        // The pattern is the head of a turn in the transcript's Markdown: the speaker in bold,
        // then a bracketed time. Asking for the bracket as well ties the name to a turn and not to
        // a mention in somebody's words. Both edits have to be in the same copy, so a later save
        // that undid the earlier one would fail.
        const auto content = ReadCache::shared().read<MeetingContent>(ReadCache::Kind::meetingContent, *meetingID);
        return content && content->transcript && content->transcript->contains(QStringLiteral("**Maria Silva** [")) && content->transcript->contains(kCorrected);
    }, 30000)) << "the corrected and reassigned transcript was not saved";

    // Exported from the list's menu: the save dialog opens in the documents folder.
    auto *list = page->findChild<QListWidget *>(QStringLiteral("meetings.list"));
    ASSERT_TRUE(list);
    QListWidgetItem *row = nullptr;
    // Takes the selected row, or the only row when nothing is selected. With three rows and the
    // second selected it takes the second; with several rows and no selection it waits.
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < list->count() && !row; ++i)
            if (list->item(i)->isSelected() || list->count() == 1)
                row = list->item(i);
        return row != nullptr;
    }, 10000)) << rowTexts(list).join(QStringLiteral(" | ")).toStdString();
    // Declared outside the block because the dialog's step fills it in while the menu's loop runs,
    // and the checks after the block need it.
    QString proposed;
    {
        MenuClick menu(QStringLiteral("Export note…"));
        Answer dialog([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *files = qobject_cast<QFileDialog *>(top);
                if (!files || !files->isVisible())
                    continue;
                // Read before Return is pressed, since that closes the dialog. value(0) gives an
                // empty string when nothing is selected, where indexing an empty list would be an
                // error.
                proposed = files->selectedFiles().value(0);
                // A person presses Return on the proposed name.
                QTest::keyClick(files->focusWidget() ? files->focusWidget() : files, Qt::Key_Return);
                return true;
            }
            return false;
        });
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(rowCentre(list, row), 3));
        ASSERT_TRUE(waitUntil([&] { return menu.finished() && dialog.finished(); }, 30000)) << "no save dialog for the export";
    }
    const QString documents = lifeValue("OSTREL_RECORDED_DOCUMENTS");
    // Compares the whole path, folder and name. A mismatch is reported, but the run goes on and
    // looks for the file wherever the dialog proposed it.
    EXPECT_EQ(proposed, documents + QStringLiteral("/Meetings.md"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(proposed); }, 10000)) << proposed.toStdString();
    // Printed only once the file exists, so the parent can take a missing line to mean that the
    // export was not reached.
    std::cout << "EXPORTED " << proposed.toStdString() << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(RecordedMeetingEndToEnd, TwoVoicesBecomeTurnsThatAreCorrectedReassignedAndExported)
{
    // Speech in real time keeps up only without other lives beside it: a CTest entry of its own.
    if (qEnvironmentVariableIsEmpty("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to record through a private sound server";
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    // Declared first and so destroyed last: its folder holds the speech files and its address
    // serves the child, and both are needed until runLife returns.
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    // Slow, plain speech: what the stand-in's recogniser follows best.
    for (const auto &[file, words] : {std::pair{"near-1.wav", "Shall we start the design review now"},
                                      std::pair{"far.wav", "Yes the beta ships on Friday afternoon"},
                                      std::pair{"near-2.wav", "Good I will write the release notes"}}) {
        // The -w option writes the speech to a file instead of playing it, and -s sets the pace in
        // words per minute. Making the files here keeps synthesis out of the time in which the
        // child records.
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                                                   QStringLiteral("-w"), QString::fromStdString(sound.folder()) + QLatin1Char('/') + QString::fromLatin1(file),
                                                   QString::fromLatin1(words)});
        ASSERT_TRUE(espeak.waitForFinished(30000) && espeak.exitCode() == 0) << "espeak-ng is not available";
    }
    TempFolder home{false};
    makeLifeHome(home);
    // Created in advance and passed to the child, which expects the save dialog to propose a path
    // in exactly this folder.
    const QString documents = home.file(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    // Made before the service, which takes the relay's arguments from it at its start. The child
    // is given the matching authority file further down, so both ends of the relay's connection
    // use the same set.
    const TestCertificates certificates = TestCertificates::make(home.path());
    StandInService service(home.file(QStringLiteral("service")), certificates.relayArguments());
    ASSERT_TRUE(service.isRunning());
    // Has to be set before the child stops its recording, as it governs how long a meeting is
    // processed. Half a second leaves the child's waits of 40 seconds and more ample room.
    ASSERT_EQ(service.request("PUT", QStringLiteral("/__test__/meetings/processing"), R"({"processing_delay_ms":500})").status, 204);
    // The child gets the e-mail and password and signs in by itself; the access token stays here,
    // for the parent's own request to the service at the end.
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("recorded@example.com"), QStringLiteral("recorded password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    const QString serverURL = service.baseUrl().toString();
    // The shared environment comes first, and the entries below are added to it or replace what it
    // holds.
    QProcessEnvironment env = lifeEnvironment(home, serverURL);
    // The child needs a real X window for xdotool's pointer and keys to reach, so it runs on the
    // xcb platform and on the private display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // Used twice over: by the program that records in the child, and by the players the child
    // starts, which inherit it. Both therefore meet on the same private server.
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(sound.address()));
    env.insert(QStringLiteral("OSTREL_INFO_OSTREL_LIVE_RELAY_AUTHORITY"), certificates.authorityFile);
    env.insert(QStringLiteral("OSTREL_RECORDED_LIFE"), QStringLiteral("record"));
    env.insert(QStringLiteral("OSTREL_RECORDED_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_RECORDED_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_RECORDED_SPEECH"), QString::fromStdString(sound.folder()));
    env.insert(QStringLiteral("OSTREL_RECORDED_DOCUMENTS"), documents);
    const QString out = runLife(env, QStringLiteral("RecordedMeetingLife.Run"), QStringLiteral("record"));
    const QString exported = printed(out, QStringLiteral("EXPORTED "));
    const QString meetingID = printed(out, QStringLiteral("MEETING "));
    // The service holds the corrected and reassigned transcript.
    const QJsonObject content = callService("GET", QUrl(serverURL + QStringLiteral("/api/meetings/") + meetingID + QStringLiteral("/content")),
                                            account.accessToken).toObject();
    // An empty path means that the child ended before its export. The service's content goes into
    // the message because it shows how far the edits had come.
    ASSERT_FALSE(exported.isEmpty()) << "the service holds " << QJsonDocument(content).toJson().toStdString();
    const QString transcript = content.value("transcript").toString();
    // A missing transcript reads as an empty string and fails here with nothing after the message.
    // This asks the service itself, where the child could only look at its own kept copy.
    EXPECT_TRUE(transcript.contains(QStringLiteral("**You** [0:")) && transcript.contains(kCorrected)) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(QStringLiteral("**Maria Silva** [0:"))) << transcript.toStdString();

    // The file holds the whole meeting.
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(file.readAll());
    // Recorded without a calendar event, it is named as the page names it.
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("# Untitled meeting\n\n"))) << markdown.toStdString();
    // Each part is checked on its own and its place in the file is not. The line breaks in the
    // patterns carry meaning: "Date: " has to begin a line, and a speaker in bold has to follow
    // the transcript's heading directly.
    for (const QString &part : {QStringLiteral("\nDate: "), QStringLiteral("## Notes\n\n"), kNotes,
                                QStringLiteral("## Transcript\n\n**"), QStringLiteral("**Maria Silva** [0:"), kCorrected})
        EXPECT_TRUE(markdown.contains(part)) << "no \"" << part.toStdString() << "\" in\n" << markdown.toStdString();
    // Compares the file with the service's copy instead of a fixed number, since the recogniser
    // may split the speech differently from run to run. If the service holds two turns by "You",
    // the file has to hold two as well, neither dropping nor repeating one.
    EXPECT_EQ(markdown.count(QStringLiteral("**You** [")), transcript.count(QStringLiteral("**You** [")));
}

} // namespace
} // namespace ostrel::test
