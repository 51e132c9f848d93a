/*
 * Runs a meeting capture page and its status block as real Qt widgets and checks what they show,
 * where the keyboard goes and which callbacks they press. CaptureBed plays the services: a test
 * changes its plain fields and calls refresh() on the document, whose lambdas read those fields,
 * while presses and saves come back in the bed's vectors and notes map. Live words take a second
 * path: once a refresh has handed over the transcript state, snapshots and interim texts reach the
 * page through the event loop, so those tests pump events. TallNotes takes the place of the rich
 * notes editor and records its inputs. Several tests need a window that is really exposed or
 * active, not just created.
 */
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Meetings/MeetingCaptureDocument.h"
#include "Ostrel/Meetings/MeetingCaptureStatusBlock.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingProcessingStatusView.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include <QtCore/QTemporaryDir>

#include <QtCore/QCoreApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtCore/QFile>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

using namespace ostrel;

namespace {

// Puts the same text in the title and the label, which the page reads for different places. Tests
// that must tell the two apart overwrite the label afterwards, for instance with "Taking notes".
capture::MeetingSessionStatus sessionStatus(app::MeetingStatusKind kind, const QString &title)
{
    capture::MeetingSessionStatus status;
    status.kind = kind;
    status.title = title;
    status.label = title;
    return status;
}

// The capture document over one job whose notes live in a map; a job id listed in `broken`
// refuses to save.
struct CaptureBed {
    // What the page is told is its job. Both job and currentJob copy it out on each call, so a
    // change made here shows after the next refresh and not before.
    std::optional<app::Job> job;
    std::optional<capture::MeetingSessionStatus> status;
    MeetingCaptureStatusInput session;
    // Presses of the session controls in the order they arrive. One vector for the five actions
    // lets a test compare the whole sequence, so a press that goes to the wrong action or arrives
    // twice fails it.
    std::vector<QString> calls;
    MeetingProcessing::Input processing;
    std::map<QString, QString> notes;
    // While set, saveNotes throws before it touches the map, whatever the id, so the map still
    // holds the last text that was stored.
    bool broken = false;
    // Job ids passed to linkNotes. The callback only records them: it leaves the job's
    // linkedCaptureNotes as it was, so a test that needs notes to count as held by the meeting
    // sets that field itself.
    std::vector<QString> linked;
    std::vector<QString> viewed;
    std::vector<QString> reprocessed;
    std::vector<std::pair<QString, std::int64_t>> jumps;
    // The capture going on, where it differs from the job shown. Left empty, currentJob falls back
    // to `job`, so by default the page shows the current capture.
    std::optional<app::Job> current;
    bool busy = false;
    bool starting = false;
    // Owned here and lent to the page as a raw pointer. It is declared before `document`, so it is
    // destroyed after it and the page's pointer stays good through the page's destructor.
    std::unique_ptr<transcript::LiveTranscriptState> live;
    // Counts the page's reads of its job and so tells a full refresh from an update of the
    // transcript pane alone.
    int jobReads = 0;
    // This and the next two members depend on their order: the archive's path is built from root,
    // and the chat store is built on the archive. Moving one above what it uses would read a
    // member that is not constructed yet.
    QTemporaryDir root;
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [] { return std::optional<QString>(QStringLiteral("s")); }};
    MeetingChatStore chat{archive};
    // Last on purpose of order: members die in reverse, so the page goes first, while the chat
    // store, the live state and the fields its callbacks read still exist.
    std::unique_ptr<MeetingCaptureDocument> document;

    // Starts with one job and its stored notes, but without a status or live transcript, and does
    // not refresh: a test sets its fields first and then refreshes. The callbacks capture `this`,
    // so the bed has to stay where it was built. Without an editor factory the notes are the plain
    // text field that notesEditor() returns.
    explicit CaptureBed(MeetingNotesEditor::Factory editor = {})
    {
        app::Job j;
        j.id = QStringLiteral("20240501-143005-0A1B2C3D");
        j.title = QStringLiteral("Weekly sync");
        j.startedAt = Date(1000);
        job = j;
        notes[j.id] = QStringLiteral("written before");
        MeetingCaptureDocument::Services s;
        s.job = [this](const std::optional<QString> &) {
            // Counted even when the job is empty, since the number of reads is what matters and
            // not their result.
            ++jobReads;
            return job;
        };
        s.currentJob = [this] { return current ? current : job; };
        s.captureBusy = [this] { return busy; };
        s.starting = [this] { return starting; };
        s.status = [this] { return status; };
        s.processing = [this] { return processing; };
        s.session = [this](const std::optional<QString> &) { return session; };
        s.sessionActions.pause = [this] { calls.push_back(QStringLiteral("pause")); };
        s.sessionActions.resume = [this] { calls.push_back(QStringLiteral("resume")); };
        s.sessionActions.stop = [this] { calls.push_back(QStringLiteral("stop")); };
        s.sessionActions.cancelStart = [this] { calls.push_back(QStringLiteral("cancel")); };
        s.sessionActions.audioSettings = [this] { calls.push_back(QStringLiteral("settings")); };
        // operator[] adds an empty entry for an id it does not know. A test that expects the notes
        // map to be empty therefore also proves that nothing was loaded, not just that nothing was
        // saved.
        s.loadNotes = [this](const QString &id) { return notes[id]; };
        s.saveNotes = [this](const QString &id, const QString &text) {
            // The throw comes before the assignment, so a failed save leaves the earlier text
            // whole and a test can compare both sides: the new words in the editor, the old ones
            // in the map.
            if (broken)
                throw std::runtime_error("gone");
            notes[id] = text;
        };
        s.linkNotes = [this](const QString &id) { linked.push_back(id); };
        s.viewMeeting = [this](const QString &id) { viewed.push_back(id); };
        s.reprocess = [this](const QString &id) { reprocessed.push_back(id); };
        // A fixed clock a little after the job's start (1100 against 1000), so nothing the page
        // derives from the current time changes between runs.
        s.now = [] { return Date(1100); };
        s.liveTranscript = [this](const std::optional<QString> &) { return live.get(); };
        s.transcriptJump = [this](const QString &id, std::int64_t turn) { jumps.emplace_back(id, turn); };
        s.chatStore = &chat;
        // Moved into the services before the document is built from them. An empty factory is
        // passed on as it is and selects the plain field.
        s.notesEditor = std::move(editor);
        document = std::make_unique<MeetingCaptureDocument>(s);
    }
    QLabel *label(const char *name) const { return document->findChild<QLabel *>(QString::fromLatin1(name)); }
};

// An inline editor as tall as its text, as the rich one is; it remembers where it keeps its caret.
class TallNotes : public MeetingNotesEditor {
public:
    using MeetingNotesEditor::MeetingNotesEditor;
    // Keeps the last inputs and shows nothing, so a test reads exactly what the page handed over.
    // Text does not flow back by itself either: a test calls commitNotes where a real editor would
    // report typing.
    void setInputs(const Inputs &in) override { inputs = in; }
    void flush() override {}
    void keepCaretIn(QScrollArea *document) override { caretArea = document; }
    QScrollArea *caretArea = nullptr;
    // Empty until the page first calls setInputs, which separates "never given inputs" from "given
    // default ones".
    std::optional<Inputs> inputs;
};

} // namespace

TEST(MeetingCaptureDocument, LongNotesScrollThePageWithTheCaretInViewAndLeaveTheWindowItsSize)
{
    TallNotes *editor = nullptr;
    // The factory hands the page its editor and keeps a plain pointer for the test. The editor is
    // given the parent it was asked for, so the widget tree owns it and the test must not delete
    // it.
    CaptureBed b([&editor](QWidget *parent) { return editor = new TallNotes(parent); });
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.document->resize(900, 640);
    b.document->show();
    b.document->refresh();
    ASSERT_NE(editor, nullptr);
    // Stands for long notes without typing them. The page is 640 high, so at least 5000 - 640 =
    // 4360 must be reached by scrolling, which is why the scroll range is expected to exceed 4000.
    editor->setMinimumHeight(5000);
    // A new minimum height travels up through nested layouts by posted events, so one pass may not
    // settle the geometry that is read next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(b.document->size(), QSize(900, 640)) << "the notes grew the window";
    auto *page = b.document->findChild<QScrollArea *>(QStringLiteral("meetings.review.scroll"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->widget()->isAncestorOf(editor)) << "the notes lie in the page's scrolling document";
    EXPECT_GT(page->verticalScrollBar()->maximum(), 4000);
    // The editor has no scroll bar of its own here, so it must be told which scroll area to move
    // when the caret leaves the view.
    EXPECT_EQ(editor->caretArea, page) << "typing at the foot of long notes leaves the caret below the window";
}

TEST(MeetingCaptureDocument, TypedNotesGoToTheCaptureAndAFailedSaveKeepsThem)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.document->refresh();
    EXPECT_EQ(b.document->notesEditor()->toPlainText(), QStringLiteral("written before"));
    EXPECT_EQ(b.document->header()->content().title, QStringLiteral("Recording"));
    EXPECT_FALSE(b.document->header()->content().date) << "no date while recording";

    // Setting the text alone is not checked against the map: flush() is what makes the save due
    // now, so the test does not wait for a timer.
    b.document->notesEditor()->setPlainText(QStringLiteral("Decision: ship"));
    b.document->flush();
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("Decision: ship"));
    // A successful save also links the notes, once, under the job's id.
    EXPECT_EQ(b.linked, (std::vector<QString>{b.job->id}));

    b.broken = true;
    b.document->notesEditor()->setPlainText(QStringLiteral("Decision: ship Friday"));
    b.document->flush();
    EXPECT_EQ(b.label("meetings.capture.saveError")->text(),
              QStringLiteral("Couldn't save your notes. Keep this meeting open and try again."));
    EXPECT_FALSE(b.label("meetings.capture.saveError")->isHidden());
    // After the failed save the editor keeps the new text while the map keeps the old. If the page
    // reloaded the field from storage here, the typed words would be lost.
    EXPECT_EQ(b.document->notesEditor()->toPlainText(), QStringLiteral("Decision: ship Friday"));
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("Decision: ship"));
}

TEST(MeetingCaptureDocument, TheProcessingStageFollowsTheServiceToReady)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::preparation, QStringLiteral("Weekly sync"));
    // The status stays at preparation for the first two checks, so the change of title comes from
    // the pipeline stage alone.
    b.processing.processingStage = app::PipelineStage::transcribe;
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Preparing the transcript"));
    b.processing.processingStage = app::PipelineStage::enhance;
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Preparing meeting notes"));

    b.status = sessionStatus(app::MeetingStatusKind::ready, QStringLiteral("Weekly sync"));
    // Ready needs more than the status kind here: the outcome and the service's meeting id are set
    // too, and the id is what the view button passes on.
    b.job->outcome = app::CaptureOutcome::complete;
    b.job->serverMeetingID = QStringLiteral("M9");
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Notes are ready"));
    // The date is the job's start, and it shows now that the recording is over; a running capture
    // leaves it out.
    EXPECT_EQ(b.document->header()->content().date, b.job->startedAt);
    // Ready: the panel offers the meeting, the actions row does not offer it twice.
    EXPECT_TRUE(b.document->findChild<QAbstractButton *>(QStringLiteral("meetings.capture.view"))->isHidden());
    auto *view = b.document->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.processing.view"));
    ASSERT_FALSE(view->isHidden());
    view->click();
    // The meeting is opened by the service's id, "M9", and not by the id of the local job.
    EXPECT_EQ(b.viewed, (std::vector<QString>{QStringLiteral("M9")}));
}

TEST(MeetingCaptureStatusView, WhatTheStatusBlockShowsFollowsTheStatusAndThePage)
{
    using Kind = app::MeetingStatusKind;
    using Controls = MeetingCaptureStatusView::Controls;
    // One row per kind of status with what must follow from it. `paused` and `warning` are inputs,
    // and two checks below reuse them as expected values: `resume` must equal `paused`, and a
    // warning must be there exactly when one was given.
    struct Case {
        const char *name;
        Kind kind;
        bool paused;
        bool warning;
        QString symbol;
        bool red;
        Controls controls;
    };
    // Red goes with a running recording only: the paused row has the same kind and controls as the
    // first, yet loses the red. The failed row gets the warning's triangle with no warning text,
    // so symbol and text are decided apart.
    const Case cases[] = {
        {"recording", Kind::capture, false, false, QStringLiteral("waveform"), true, Controls::capture},
        // The warning's icon replaces the waveform but keeps its red.
        {"recording with a warning", Kind::capture, false, true, QStringLiteral("exclamationmark.triangle"), true, Controls::capture},
        {"paused", Kind::capture, true, false, QStringLiteral("pause"), false, Controls::capture},
        {"starting", Kind::starting, false, false, QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90"), false, Controls::cancel},
        {"preparing", Kind::preparation, false, false, QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90"), false, Controls::none},
        {"ready", Kind::ready, false, false, QStringLiteral("checkmark"), false, Controls::none},
        {"discarded", Kind::discarded, false, false, QStringLiteral("info.circle"), false, Controls::none},
        {"failed", Kind::failure, false, false, QStringLiteral("exclamationmark.triangle"), false, Controls::none},
        {"no conversation", Kind::noConversation, false, true, QStringLiteral("exclamationmark.triangle"), false, Controls::none},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since the checks below are the same lines for each
        // of them.
        SCOPED_TRACE(c.name);
        MeetingCaptureStatusInput in;
        in.status = sessionStatus(c.kind, QStringLiteral("Sync"));
        in.status->paused = c.paused;
        if (c.warning)
            in.status->warning = QStringLiteral("The microphone is silent.");
        const auto view = MeetingCaptureStatusView::make(in);
        // An assertion and not an expectation, because the following lines dereference the view.
        ASSERT_TRUE(view);
        EXPECT_EQ(view->symbol, c.symbol);
        EXPECT_EQ(view->redIcon, c.red);
        EXPECT_EQ(view->controls, c.controls);
        EXPECT_EQ(view->resume, c.paused);
        EXPECT_EQ(view->warning.has_value(), c.warning);
    }
    // Input without a status gives no view at all, which is how the block learns that it has
    // nothing to show.
    EXPECT_FALSE(MeetingCaptureStatusView::make({}));

    // The live transcript's line: only for a live capture, in the notes pane, and never while live.
    MeetingCaptureStatusInput in;
    // One input is changed a field at a time from here on, so each check differs from the one
    // before by the field just set. Fields keep their values: the live capture flag set below
    // still holds at the end.
    in.status = sessionStatus(Kind::capture, QStringLiteral("Sync"));
    in.liveTranscript = transcript::LiveTranscriptStatus::reconnecting;
    // Reconnecting is worth a line, but without a live capture there is none.
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->liveLine);
    in.hasLiveCapture = true;
    EXPECT_EQ(MeetingCaptureStatusView::make(in)->liveLine, QStringLiteral("Reconnecting the live transcript…"));
    in.notesPane = false;
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->liveLine);
    // The notes pane is put back before the status changes, so the missing line below is due to
    // the live status and not to the pane.
    in.notesPane = true;
    in.liveTranscript = transcript::LiveTranscriptStatus::live;
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->liveLine);

    // The paused hint needs the notes pane, the paused flag and a recording phase.
    in.isPaused = true;
    // Paused alone is not enough, as the recording phase is still unset.
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->pausedHint);
    in.phaseRecording = true;
    EXPECT_TRUE(MeetingCaptureStatusView::make(in)->pausedHint);
    in.notesPane = false;
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->pausedHint);
    // The banner is checked while the notes pane is off. Arming the automatic stop then brings it,
    // so the banner does not depend on the pane as the live line and the paused hint do.
    EXPECT_FALSE(MeetingCaptureStatusView::make(in)->banner);
    in.autoStopArmed = true;
    EXPECT_TRUE(MeetingCaptureStatusView::make(in)->banner);
}

TEST(MeetingCaptureDocument, TheStatusBlockOffersTheCapturesControlsAndLeavesWithTheCapture)
{
    CaptureBed b;
    // The job needs a live capture id beside the status and the phase: it marks the job as a
    // capture that is live and not just one that is listed.
    b.job->liveCaptureID = Uuid::random();
    auto status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Weekly sync"));
    status.label = QStringLiteral("Taking notes");
    status.elapsed = QStringLiteral("0:42");
    b.status = status;
    b.session.phaseRecording = true;
    b.document->refresh();
    // Looks the button up at each call. The block replaces its buttons when its view changes, so a
    // pointer kept across a refresh could point to a deleted one.
    const auto button = [&](const char *name) { return b.document->findChild<QAbstractButton *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(b.document->sessionBlock()->view());
    EXPECT_EQ(b.label("meetings.capture.session.label")->text(), QStringLiteral("Taking notes"));
    EXPECT_EQ(b.label("meetings.capture.session.elapsed")->text(), QStringLiteral("0:42"));
    ASSERT_TRUE(button("meetings.capture.session.pause") && button("meetings.capture.session.stop"));
    // A running capture offers pause and stop; cancel belongs to the starting phase and must not
    // exist, rather than be hidden.
    EXPECT_FALSE(button("meetings.capture.session.cancel"));
    button("meetings.capture.session.pause")->click();
    button("meetings.capture.session.stop")->click();

    // Paused: the same button resumes, and the hint shows under the row.
    status.paused = true;
    status.label = QStringLiteral("Paused");
    status.warning = QStringLiteral("No sound from the microphone.");
    b.status = status;
    b.session.isPaused = true;
    b.document->refresh();
    // Replaced controls are removed by deferred deletion, which processEvents() does not deliver
    // when no event loop is running. Sending those events by hand clears the old buttons, so that
    // findChild cannot return one of them by its name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b.document->sessionBlock()->view()->symbol, QStringLiteral("exclamationmark.triangle"));
    ASSERT_TRUE(b.label("meetings.capture.session.pausedHint"));
    // Same object name as before the pause, yet this press must arrive as "resume": the control's
    // meaning comes from the paused flag.
    button("meetings.capture.session.pause")->click();
    button("meetings.capture.session.audioSettings")->click();

    b.status = sessionStatus(app::MeetingStatusKind::starting, QStringLiteral("Weekly sync"));
    b.document->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button("meetings.capture.session.pause"));
    button("meetings.capture.session.cancel")->click();
    // The five presses in order: pause and stop while recording, resume and settings while paused,
    // cancel while starting. The pause button pressed twice gives two different entries.
    EXPECT_EQ(b.calls, (std::vector<QString>{QStringLiteral("pause"), QStringLiteral("stop"), QStringLiteral("resume"), QStringLiteral("settings"),
                                             QStringLiteral("cancel")}));

    // Without a status the block takes no space; an earlier capture shows what became of it instead.
    b.status.reset();
    b.document->refresh();
    EXPECT_TRUE(b.document->sessionBlock()->isHidden());
    EXPECT_TRUE(b.document->statusLabel()->isHidden());
}

// The block's controls, made anew at each change, keep its place in the Tab order (they went to the
// window's end, after the notes), and when they go the keyboard moves on to what follows the block
// (it fell to the window's next control, the toolbar).
TEST(MeetingCaptureStatusBlock, ItsControlsKeepTheirTabPlaceAndTheKeyboardMovesOnWhenTheyGo)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    // Empty callbacks, as only focus is checked and no press has to lead anywhere.
    auto *block = new MeetingCaptureStatusBlock({[] {}, [] {}, [] {}, [] {}, [] {}, [] {}}, &window);
    column->addWidget(block);
    auto *after = new QPushButton(QStringLiteral("After"), &window);
    column->addWidget(after);
    window.show();
    // Qt reports a focus widget only in an active window, so without this wait focusWidget() could
    // be null and the key clicks would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MeetingCaptureStatusView view;
    view.label = QStringLiteral("Taking notes");
    view.controls = MeetingCaptureStatusView::Controls::capture;
    // The controls are first made after "After" already exists. Qt puts new widgets at the end of
    // the focus chain, so the block has to move them to its own place between the two outer
    // buttons.
    block->setView(view);
    view.elapsed = QStringLiteral("0:01");
    block->setView(view);   // made again
    QCoreApplication::processEvents();
    const auto named = [&](const char *name) { return block->findChild<QWidget *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(named("meetings.capture.session.pause") && named("meetings.capture.session.stop"));
    before->setFocus(Qt::TabFocusReason);
    QStringList order;
    // Three Tabs from "Before" must pass pause and stop and end on "After". Controls left at the
    // end of the chain would make "After" come first.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The block's controls are told by object name and the outer button by its text, as it has
        // no name, so one string works for both.
        order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + QApplication::focusWidget()->property("text").toString()
                                               : QStringLiteral("none"));
    }
    EXPECT_EQ(order, QStringList({"meetings.capture.session.pause", "meetings.capture.session.stop", "After"}));

    named("meetings.capture.session.stop")->setFocus(Qt::TabFocusReason);
    // The focused button is replaced along with the row. Focus has to follow to the control with
    // the same name, hence the new lookup when the two are compared.
    view.label = QStringLiteral("Paused");
    block->setView(view);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), named("meetings.capture.session.stop")) << "the same control of the new row";
    // With no view the focused control disappears. Left to itself Qt would choose where focus
    // goes; the block has to pass it to the widget after it in the Tab order.
    block->setView(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// The block's parts in their order: the status row, the warning with "Audio settings", the live
// transcript's line, the paused hint, then the controls, 10 apart; "Audio settings" is a real
// control (Tab, Return).
TEST(MeetingCaptureDocument, TheBlockStacksItsLinesAboveTheControls)
{
    CaptureBed b;
    b.job->liveCaptureID = Uuid::random();
    // Recording phase and paused flag together bring the hint, and the status below brings the
    // warning, so every line this test measures is there at once.
    b.session.phaseRecording = true;
    b.session.isPaused = true;
    b.document->resize(720, 800);
    b.document->show();
    auto status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Weekly sync"));
    status.label = QStringLiteral("Paused");
    status.elapsed = QStringLiteral("0:42");
    status.paused = true;
    status.warning = QStringLiteral("Your mic came back silent. Run Test audio in Settings → Meetings.");
    b.status = status;
    b.document->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Layout runs on posted events, so positions are meaningful only after the old controls are
    // gone and these have been handled.
    QCoreApplication::processEvents();
    // The top edge in the document's coordinates, which makes widgets of different parents
    // comparable. A missing or hidden widget gives -1.
    const auto top = [&](const char *name) {
        auto *w = b.document->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(b.document.get()) ? w->mapTo(b.document.get(), QPoint()).y() : -1;
    };
    const int label = top("meetings.capture.session.label");
    const int warning = top("meetings.capture.session.warning");
    const int settings = top("meetings.capture.session.audioSettings");
    const int hint = top("meetings.capture.session.pausedHint");
    const int pause = top("meetings.capture.session.pause");
    const int stop = top("meetings.capture.session.stop");
    // Must come before the comparisons: a missing label would be -1 and still count as lying above
    // the warning.
    ASSERT_TRUE(label >= 0 && warning >= 0 && settings >= 0 && hint >= 0 && pause >= 0 && stop >= 0);
    EXPECT_LT(label, warning);
    EXPECT_LT(warning, settings);
    EXPECT_LT(settings, hint);
    EXPECT_LT(hint, pause) << "the controls come after the capture's lines";
    // Pause and stop share one row, so their tops are equal and not just close.
    EXPECT_EQ(pause, stop);
    auto *block = b.document->sessionBlock();
    ASSERT_TRUE(block);
    // The block's own direct child holds the stacked parts, so the spacing is read from its layout
    // and not from that of a nested row.
    auto *content = block->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(content && content->layout());
    EXPECT_EQ(content->layout()->spacing(), 10);

    auto *audio = b.document->findChild<QAbstractButton *>(QStringLiteral("meetings.capture.session.audioSettings"));
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->focusPolicy() & Qt::TabFocus);
    // Compared as a difference, so the check holds however many calls came before the key press.
    const std::size_t before = b.calls.size();
    QTest::keyClick(audio, Qt::Key_Return);
    ASSERT_EQ(b.calls.size(), before + 1) << "Return does not press Audio settings";
}

TEST(MeetingCaptureDocument, StopAndSummarizeHeldAcrossAClockTickStillStops)
{
    CaptureBed b;
    auto status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Weekly sync"));
    status.label = QStringLiteral("Taking notes");
    status.elapsed = QStringLiteral("0:42");
    b.status = status;
    b.session.phaseRecording = true;
    b.document->resize(900, 700);
    b.document->show();
    // The press and release below are sent to laid-out buttons of a shown window, so the window
    // must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.document.get()));
    b.document->refresh();
    // Found again for the press and for the release, because the refresh between them is free to
    // replace the button.
    const auto stopButton = [&] { return b.document->findChild<QAbstractButton *>(QStringLiteral("meetings.capture.session.stop")); };
    ASSERT_TRUE(stopButton());
    // The clock's next second comes between the press and the release; the release lands on
    // whatever stop button is there by then.
    QTest::mousePress(stopButton(), Qt::LeftButton);
    // Only the elapsed text differs from the view already shown, "0:42" to "0:43", which is what a
    // clock tick looks like to the block.
    status.elapsed = QStringLiteral("0:43");
    b.status = status;
    b.document->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A Qt button clicks when the release reaches the same button that was pressed. If the tick
    // rebuilt the controls, this would reach a new button that was never down and no stop would be
    // recorded.
    QTest::mouseRelease(stopButton(), Qt::LeftButton);
    EXPECT_EQ(b.calls, std::vector<QString>{QStringLiteral("stop")});
    // The other half of the rule: keeping the button must not keep the old time, so the label is
    // updated in place.
    EXPECT_EQ(b.label("meetings.capture.session.elapsed")->text(), QStringLiteral("0:43"));

    // Anything else that changes still rebuilds the block.
    status.paused = true;
    b.status = status;
    b.document->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Pausing changes what the button does, so here the controls must follow, and the accessible
    // name shows that they did.
    EXPECT_EQ(b.document->findChild<QAbstractButton *>(QStringLiteral("meetings.capture.session.pause"))->accessibleName(),
              QStringLiteral("Resume"));
}

namespace {

// A readable fixed id: the number is padded to the twelve digits of the last group, so wordID(2)
// ends in 000000000002. The parse result is dereferenced unchecked, so n must not be negative, nor
// longer than twelve digits.
Uuid wordID(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Turns of alternating speakers, one word each, three seconds apart.
live::LiveSnapshot liveTurns(int turns)
{
    live::LiveSnapshot s;
    s.state = QStringLiteral("live");
    // Callers that send a second snapshot to the same state raise this number and set replacesAll,
    // so that it stands as a newer and complete picture.
    s.revision = 1;
    s.coverage = {{}, {}};
    for (int i = 0; i < turns; ++i)
        s.turns.push_back({wordID(i + 1), wordID(900), 0, std::int64_t(i) * 144000, std::int64_t(i) * 144000 + 16000,
                           i % 2 ? QStringLiteral("Bo") : QStringLiteral("Ann"), QStringLiteral("words"), 1});
    return s;
}

} // namespace

TEST(MeetingCaptureDocument, TheTranscriptTabHidesTheNotesWithoutLosingThemAndGoesWhenTheTranscriptEmpties)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.document->resize(800, 700);
    b.document->show();
    b.document->refresh();
    // No live transcript: no tabs.
    EXPECT_TRUE(b.document->tabs()->isHidden());

    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->setStatus(transcript::LiveTranscriptStatus::live);
    // The refresh hands the new live state to the page. From here on the page hears of its changes
    // itself, which is why the next snapshot needs events and no refresh.
    b.document->refresh();
    EXPECT_TRUE(b.document->tabs()->isHidden()) << "a transcript without words offers no tabs";

    b.live->applySnapshot(liveTurns(3));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.document->tabs()->isHidden());
    // Left unsaved on purpose: switching panes must neither reload the field nor clear it.
    b.document->notesEditor()->setPlainText(QStringLiteral("typed, not yet saved"));
    b.document->tabs()->tab(1)->click();
    EXPECT_EQ(b.document->pane(), MeetingDetailPane::transcript);
    EXPECT_FALSE(b.document->transcriptScroll()->isHidden());
    ASSERT_NE(b.document->transcriptView(), nullptr);
    EXPECT_EQ(b.document->transcriptView()->turns().size(), 3U);
    // isVisible() and not isHidden(): the editor may lie in a hidden parent without being hidden
    // itself.
    EXPECT_FALSE(b.document->notesEditor()->isVisible());
    b.document->tabs()->tab(0)->click();
    EXPECT_EQ(b.document->notesEditor()->toPlainText(), QStringLiteral("typed, not yet saved"));

    // The transcript loses its content while shown: back to the notes, the tabs go.
    b.document->setPane(MeetingDetailPane::transcript);
    // A newer revision that replaces everything with no turns: the state stays the same object,
    // but it has nothing left to show. A page that stayed on the transcript pane would have no tab
    // to leave it by.
    b.live->applySnapshot([] {
        live::LiveSnapshot s = liveTurns(0);
        s.revision = 2;
        s.replacesAll = true;
        return s;
    }());
    QCoreApplication::processEvents();
    b.document->refresh();
    EXPECT_EQ(b.document->pane(), MeetingDetailPane::notes);
    EXPECT_TRUE(b.document->tabs()->isHidden());
    EXPECT_TRUE(b.document->transcriptScroll()->isHidden());
}

// While recording, the transcript follows its newest turn, and that turn ends above the question
// dock lying over the page's foot.
TEST(MeetingCaptureDocument, TheLiveTranscriptsNewestTurnShowsAboveTheDock)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->setStatus(transcript::LiveTranscriptStatus::live);
    b.live->applySnapshot(liveTurns(3));
    b.document->resize(900, 640);
    b.document->show();
    b.document->refresh();
    b.document->transcriptScroll()->setReduceMotion(true);
    b.document->setPane(MeetingDetailPane::transcript);
    QCoreApplication::processEvents();
    // The bottom edge of the last turn in the document's coordinates, so that it compares directly
    // with the dock's top. The turns are read anew each time, since a snapshot may replace their
    // widgets.
    const auto newestBottom = [&] {
        const auto turns = b.document->transcriptView()->turns();
        QWidget *last = turns.back();
        return last->mapTo(b.document.get(), QPoint(0, last->height())).y();
    };
    const auto dockTop = [&] { return b.document->dock()->mapTo(b.document.get(), QPoint(0, 0)).y(); };
    // Few turns fit without scrolling and forty do not, so both the resting and the following
    // position are covered.
    for (int count : {3, 12, 40}) {
        live::LiveSnapshot more = liveTurns(count);
        // The count doubles as the revision: 3, 12 and 40 rise and are above the first snapshot's
        // 1.
        more.revision = count;
        more.replacesAll = true;
        b.live->applySnapshot(more);
        QCoreApplication::processEvents();
        b.document->refresh();
        QTest::qWait(50);
        ASSERT_NE(b.document->transcriptView(), nullptr);
        ASSERT_EQ(b.document->transcriptView()->turns().size(), std::size_t(count));
        // These bounds work together. The dock's top alone would also accept a turn scrolled off
        // above the page, which is why the bottom must be greater than 0 as well.
        EXPECT_LE(newestBottom(), dockTop()) << count << " turns: the newest turn ends under the dock";
        EXPECT_GT(newestBottom(), 0) << count << " turns: the newest turn is scrolled away";
        EXPECT_LE(newestBottom(), b.document->height()) << count << " turns: the newest turn lies below the page";
    }
    EXPECT_FALSE(b.document->transcriptScroll()->verticalScrollBar()->isVisible()) << "the transcript shows no scroll bar";
}

// The live transcript lies on the page's own surface: scrolled anywhere, every pixel of it outside
// its texts is the page's frosted picture at that place, in light and in dark.
TEST(MeetingCaptureDocument, TheLiveTranscriptScrollsOverThePagesOwnSurface)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The monitor is shared by the whole process, so the override set here outlives the bed
        // and is taken back after the loop.
        AppearanceMonitor::shared().setOverride(dark ? Appearance::darkAppearance() : Appearance::light());
        CaptureBed b;
        b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
        b.live = std::make_unique<transcript::LiveTranscriptState>();
        b.live->setStatus(transcript::LiveTranscriptStatus::live);
        b.live->applySnapshot(liveTurns(40));
        b.document->resize(900, 640);
        b.document->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(b.document.get()));
        b.document->refresh();
        b.document->transcriptScroll()->setReduceMotion(true);
        b.document->setPane(MeetingDetailPane::transcript);
        transcript::LiveTranscriptScrollView *scroll = b.document->transcriptScroll();
        QScrollBar *bar = scroll->verticalScrollBar();
        // The wait needs a long enough range and the view resting at its end. With a range over
        // 600 the four positions tried below are far from equal: 700, for example, gives 700, 691,
        // 350 and 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600 && scroll->isAtEnd(); }, 3000));

        auto *layout = b.document->findChild<MeetingReviewLayout *>();
        ASSERT_NE(layout, nullptr);
        // The expected picture, made without the transcript on it. Both images are converted to
        // the same format, so that the comparison is of colours and not of storage.
        const QImage page = AppSurfaces::wholeContentFill(layout).convertToFormat(QImage::Format_RGB32);
        // The picture starts at the layout's corner and the grabbed window at the document's.
        // Subtracting this offset turns a document point into a point of the picture.
        const QPoint pageAt = layout->mapTo(b.document.get(), QPoint(0, 0));
        const QRect area(scroll->viewport()->mapTo(b.document.get(), QPoint(0, 0)), scroll->viewport()->size());
        // On a plain surface a background that scrolled along with the text would still match, so
        // the surface must differ between the top and the bottom of the pane before the comparison
        // means anything.
        ASSERT_NE(page.pixel(area.topLeft() - pageAt), page.pixel(area.bottomLeft() - pageAt))
            << "the page's surface is one colour here: nothing to tell apart";

        for (int value : {bar->maximum(), bar->maximum() - 9, bar->maximum() / 2, 0}) {
            SCOPED_TRACE(value);
            bar->setValue(value);
            QCoreApplication::processEvents();
            QTest::qWait(20);
            // Takes what is on the screen instead of rendering the widget again, so it includes
            // whatever scrolling left in the window's pixels.
            const QImage shown = b.document->screen()->grabWindow(b.document->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // The texts and buttons of the pane, and the question dock over the page's bottom.
            QRegion drawn(QRect(b.document->dock()->mapTo(b.document.get(), QPoint(0, 0)), b.document->dock()->size()).adjusted(-24, -24, 24, 24));
            // Collects what may rightly differ from the page. The margin of 12 around each visible
            // label and button, and of 24 around the dock, leaves room for what is drawn just
            // outside their rectangles.
            for (QWidget *w : scroll->findChildren<QWidget *>())
                if (w->isVisible() && (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                    drawn += QRect(w->mapTo(b.document.get(), QPoint(0, 0)), w->size()).adjusted(-12, -12, 12, 12);
            int checked = 0;
            int wrong = 0;
            QPoint first;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (drawn.contains(QPoint(x, y)))
                        continue;
                    ++checked;
                    const QColor s = shown.pixelColor(x, y);
                    const QColor p = page.pixelColor(QPoint(x, y) - pageAt);
                    // One step per colour channel is allowed for rounding. The count goes up for
                    // each differing pixel, and its value before the increment is 0 just once, so
                    // `first` keeps the earliest one for the message.
                    if ((std::abs(s.red() - p.red()) > 1 || std::abs(s.green() - p.green()) > 1 || std::abs(s.blue() - p.blue()) > 1)
                        && wrong++ == 0)
                        first = QPoint(x, y);
                }
            // Guards against an empty proof: if the excluded region covered nearly the whole pane,
            // no pixel could be wrong. At least a tenth of the area has to be compared.
            ASSERT_GT(checked, area.width() * area.height() / 10) << "too little background left to look at";
            // gtest evaluates the streamed text only when the check fails, so `first` is a real
            // pixel by the time it is read.
            EXPECT_EQ(wrong, 0) << "of " << checked << " background pixels; first at " << first.x() << "," << first.y() << ": shown "
                                << shown.pixelColor(first).name().toStdString() << ", page "
                                << page.pixelColor(first - pageAt).name().toStdString();
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Interim words reach the pane without the page reading its job again; a change the page shows
// (the first words, a new finished turn for the dock's sources) still refreshes it.
TEST(MeetingCaptureDocument, InterimWordsRefreshOnlyThePaneAndNewContentRefreshesThePage)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->setStatus(transcript::LiveTranscriptStatus::live);
    b.document->resize(900, 640);
    b.document->show();
    b.document->refresh();
    ASSERT_TRUE(b.document->tabs()->isHidden());
    b.live->applySnapshot(liveTurns(3));
    // No refresh() here: the page has to react to the first words by itself.
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.document->tabs()->isHidden()) << "the first words bring the tabs";
    b.document->setPane(MeetingDetailPane::transcript);
    QCoreApplication::processEvents();

    // Taken after the pane is open and its events are handled, so reads caused by opening it are
    // not charged to the interim words.
    const int reads = b.jobReads;
    QString text = QStringLiteral("and");
    for (int i = 0; i < 5; ++i) {
        text += QStringLiteral(" more");
        // The text grows as a speaker goes on: "and more", then "and more more". Its start, 3 *
        // 144000, is where a fourth turn would begin, right after the three finished ones.
        b.live->updateInterim(0, text, wordID(900), 3 * 144000);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(b.jobReads, reads) << "an interim word ran the page's whole refresh";
    const auto turns = b.document->transcriptView()->turns();
    ASSERT_FALSE(turns.empty());
    // Without this the unchanged read count would also be met by a page that ignored the interim
    // words.
    EXPECT_TRUE(turns.back()->turn().text.contains(text)) << "the pane shows the interim";

    // The fourth turn starts where the interim did, but it is finished, so the page itself has to
    // read its job again.
    live::LiveSnapshot more = liveTurns(4);
    more.revision = 2;
    more.replacesAll = true;
    b.live->applySnapshot(more);
    QCoreApplication::processEvents();
    EXPECT_GT(b.jobReads, reads) << "a new finished turn changes the dock's sources";
}

namespace {

// Counts the paints a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint and 0 for other events. Returning false passes the
        // event on, so the widget still paints and the count does not disturb what it measures.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// A new interim text paints the pane once: its layout settles before the paint, not a level per
// turn of the event loop with a paint between.
TEST(MeetingCaptureDocument, AnInterimTextPaintsThePaneOnce)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->setStatus(transcript::LiveTranscriptStatus::live);
    b.live->applySnapshot(liveTurns(3));
    b.document->resize(900, 640);
    b.document->show();
    b.document->refresh();
    b.document->setPane(MeetingDetailPane::transcript);
    QString text = QStringLiteral("and");
    // The first interim brings its row and a scroll to it.
    b.live->updateInterim(0, text, wordID(900), 3 * 144000);
    // Long enough for the new row and the scroll to settle, so their paints fall before the filter
    // is installed.
    QTest::qWait(600);
    ASSERT_NE(b.document->transcriptView(), nullptr);
    PaintCount count;
    b.document->transcriptView()->installEventFilter(&count);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Reset before the text changes, so each round counts its own paints. The wait after the
        // update is there to catch a late second paint too; checking at the first one would miss
        // it.
        count.paints = 0;
        text += QStringLiteral(" more");
        b.live->updateInterim(0, text, wordID(900), 3 * 144000);
        QTest::qWait(150);
        EXPECT_EQ(count.paints, 1);
    }
    // The counter is declared after the bed and so is destroyed before the view. The filter is
    // taken off while both are alive.
    b.document->transcriptView()->removeEventFilter(&count);
}

// The question dock floats over the bottom of the capture's page: Tab reaches it after the
// notes, which are made only once a capture shows, after the dock.
TEST(MeetingCaptureDocument, TabReachesTheDockAfterTheNotes)
{
    TallNotes *editor = nullptr;
    CaptureBed b([&editor](QWidget *parent) {
        editor = new TallNotes(parent);
        // Strong focus includes Tab focus, which the walk below asks of a widget before it counts
        // it.
        editor->setFocusPolicy(Qt::StrongFocus);
        return editor;
    });
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    // Words heard so far: something to ask about.
    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->applySnapshot(liveTurns(3));
    b.document->resize(900, 640);
    b.document->show();
    b.document->refresh();
    QCoreApplication::processEvents();
    MeetingQuestionDock *dock = b.document->dock();
    ASSERT_TRUE(editor && dock);
    ASSERT_TRUE(dock->isVisible());
    QWidget *window = b.document->window();
    QStringList order;
    // Positions within `order`; -1 means not met, and the two assertions after the walk rule that
    // out before the positions are compared.
    int notesAt = -1, firstDock = -1;
    // The focus chain is a ring that includes the window itself, so the walk ends on coming back
    // to it.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // Leaves out what the Tab key would pass over: no Tab focus, focus handed to a proxy, not
        // visible, or disabled. The remaining order is the one a person meets.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (w == editor)
            notesAt = int(order.size());
        // Keeps the dock's first stop only, since the dock may hold several.
        if (dock->isAncestorOf(w) && firstDock < 0)
            firstDock = int(order.size());
        // Kept for the failure message: the whole order is printed, with the dock's own widgets
        // marked.
        order << (dock->isAncestorOf(w) ? QStringLiteral("dock:") : QString()) + w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
    }
    ASSERT_GE(notesAt, 0) << order.join(QLatin1Char(' ')).toStdString();
    ASSERT_GE(firstDock, 0) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(notesAt, firstDock) << order.join(QLatin1Char(' ')).toStdString();
}

TEST(MeetingCaptureDocument, TheDockAsksAboutTheCaptureAndALiveSourceOpensTheTranscriptAtIt)
{
    CaptureBed b;
    b.status = sessionStatus(app::MeetingStatusKind::capture, QStringLiteral("Recording"));
    // Refreshes before reading, so each check sees the fields as they were just set. A missing key
    // becomes an empty string, which equals none of the expected ones.
    const auto dockKey = [&] {
        b.document->refresh();
        return b.document->dock()->key().value_or(QString());
    };
    EXPECT_EQ(dockKey(), QStringLiteral("capture:20240501-143005-0A1B2C3D"));
    const auto job = b.job;
    b.job.reset();
    // With neither job nor status there is no id to build a key from, and the page falls back to a
    // fixed key for a capture that is being started.
    b.status.reset();
    EXPECT_EQ(dockKey(), QStringLiteral("capture:starting"));
    b.job = job;
    b.job->serverMeetingID = QStringLiteral("M7");
    // Once the service knows the meeting, its id replaces the local key and carries no "capture:"
    // prefix.
    EXPECT_EQ(dockKey(), QStringLiteral("M7"));

    b.live = std::make_unique<transcript::LiveTranscriptState>();
    b.live->applySnapshot(liveTurns(3));
    b.document->refresh();

    // A live source: the transcript shows with that turn highlighted; asked again, it jumps again.
    for (int round = 0; round < 2; ++round) {
        // Going back to the notes makes the second round a real repeat: the same source is already
        // selected, and the request must still open the transcript.
        b.document->setPane(MeetingDetailPane::notes);
        b.document->jumpToLiveSource(wordID(2));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(b.document->pane(), MeetingDetailPane::transcript) << round;
        EXPECT_EQ(b.document->selectedSource(), wordID(2));
        ASSERT_NE(b.document->transcriptView(), nullptr);
        // Counts the marked turns instead of looking at one, so an old highlight left beside the
        // new one fails as well.
        int highlighted = 0;
        for (auto *turn : b.document->transcriptView()->turns())
            highlighted += turn->turn().highlighted ? 1 : 0;
        EXPECT_EQ(highlighted, 1);
        // Following has to be off, or the next words would scroll the view away from the turn that
        // was asked for.
        EXPECT_FALSE(b.document->transcriptScroll()->follower().following().followsLatest);
    }
    // A source no paragraph carries changes nothing.
    b.document->setPane(MeetingDetailPane::notes);
    // The snapshot carries the ids 1 to 3, so 77 matches no turn and the pane must stay on the
    // notes.
    b.document->jumpToLiveSource(wordID(77));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.document->pane(), MeetingDetailPane::notes);
}

TEST(MeetingCaptureDocument, TheNotesEditorSavesAsANoteAndReachesNoOtherHost)
{
    TallNotes *editor = nullptr;
    CaptureBed b([&editor](QWidget *parent) { return editor = new TallNotes(parent); });
    b.document->refresh();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->inputs.has_value());
    EXPECT_FALSE(editor->inputs->allowsRemoteRequests);
    // This id is also the key for the way back: commitNotes takes the job from what follows
    // "capture:".
    EXPECT_EQ(editor->inputs->documentID, QStringLiteral("capture:") + b.job->id);
    EXPECT_EQ(editor->inputs->markdown, QStringLiteral("written before"));
    EXPECT_EQ(editor->inputs->saveKind, server::SaveKind::note);
    // No handler is set, so the editor cannot call back for a meeting's context from a capture
    // page.
    EXPECT_FALSE(editor->inputs->onMeetingContext);
}

// The notes of the capture that is going on take the keyboard, so that what the person types
// right after starting lands in them; an earlier capture's page leaves the keyboard alone.
TEST(MeetingCaptureDocument, OnlyTheCurrentCapturesNotesTakeTheKeyboard)
{
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current capture" : "earlier capture");
        TallNotes *editor = nullptr;
        CaptureBed b([&editor](QWidget *parent) { return editor = new TallNotes(parent); });
        if (!current) {
            // Another capture is going on; the page shows an earlier one.
            b.current = *b.job;
            b.job->id = QStringLiteral("20240430-090000-FFFFFFFF");
        }
        b.document->refresh();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->inputs.has_value());
        EXPECT_EQ(editor->inputs->autofocus, current);
    }
}

// A capture being started has no job for its first seconds (its meeting and preparation are being
// read): notes typed then are kept and, once the job comes, go into its notes after what it starts
// with; nothing on the page is replaced (the line typed used to vanish under the job's notes).
TEST(MeetingCaptureDocument, NotesTypedWhileTheCaptureStartsStayAndGoToItsJob)
{
    for (const bool rich : {false, true}) {
        SCOPED_TRACE(rich ? "rich editor" : "plain field");
        TallNotes *editor = nullptr;
        CaptureBed b(rich ? MeetingNotesEditor::Factory([&editor](QWidget *parent) { return editor = new TallNotes(parent); })
                          : MeetingNotesEditor::Factory());
        // Put aside so that the very same job can appear later, as it does when a start completes.
        const app::Job started = *b.job;
        // Removes the bed's default text, so that whatever turns up in the map comes from this
        // test.
        b.notes.clear();
        b.job.reset();
        b.starting = true;
        b.document->refresh();
        QString startingDoc;
        if (rich) {
            ASSERT_TRUE(editor && editor->inputs);
            // Remembered so that the checks can show the document keeps this id after the job has
            // arrived.
            startingDoc = editor->inputs->documentID;
            EXPECT_TRUE(editor->inputs->autofocus);
            // The preparation that comes in stays whole above what is typed.
            EXPECT_TRUE(editor->inputs->autofocusBelowText);
            // As the page hands back what is typed.
            b.document->commitNotes(startingDoc, QStringLiteral("Action: call Ann"));
        } else {
            // Typed through key events and not set as text, so the caret ends after the words as
            // it would for a person.
            b.document->notesEditor()->setFocus();
            QTest::keyClicks(b.document->notesEditor(), QStringLiteral("Action: call Ann"));
        }
        EXPECT_TRUE(b.notes.empty()) << "no job to write to yet";

        // The job is made, starting with the meeting's preparation.
        b.notes[started.id] = QStringLiteral("Agenda: budget");
        b.job = started;
        // The job arrives while the capture still counts as starting, and the flag falls one
        // refresh later. Two refreshes also show that the join happens once: a second one would
        // put a text in twice.
        b.document->refresh();
        b.starting = false;
        b.document->refresh();
        // The job's own text comes first, then a blank line, then what was typed.
        const QString both = QStringLiteral("Agenda: budget\n\nAction: call Ann");
        EXPECT_EQ(b.notes[started.id], both);
        if (rich) {
            ASSERT_TRUE(editor->inputs);
            EXPECT_EQ(editor->inputs->documentID, startingDoc) << "the page's document is not swapped for another";
            EXPECT_EQ(editor->inputs->markdown, QStringLiteral("Action: call Ann")) << "nothing shown is replaced";
            // The rich editor is not given the joined text. It keeps what is typed and gets a
            // command to put the agenda above it, so the caret and the text under it stay.
            EXPECT_EQ(editor->inputs->commandName, QStringLiteral("prependMarkdown"));
            EXPECT_EQ(editor->inputs->commandArgument, QStringLiteral("Agenda: budget"));
            // Later keys of that document are the job's.
            b.document->commitNotes(startingDoc, both + QStringLiteral(" and Bo"));
            // The document still has the id from before the job existed, yet its commits must now
            // reach the job's notes.
            EXPECT_EQ(b.notes[started.id], both + QStringLiteral(" and Bo"));
        } else {
            EXPECT_EQ(b.document->notesEditor()->toPlainText(), both);
            // No focus call before these keys: the result matches only if the caret stood at the
            // end after the agenda was put above the typed line.
            QTest::keyClicks(b.document->notesEditor(), QStringLiteral(" and Bo"));
            b.document->flush();
            EXPECT_EQ(b.notes[started.id], both + QStringLiteral(" and Bo"));
        }
    }
}

TEST(MeetingCaptureDocument, EditorCommitsWriteOnlyCaptureDocuments)
{
    CaptureBed b;
    b.document->refresh();
    // Another kind of document, then the right prefix with no job behind it. Both must leave the
    // notes alone and link nothing.
    b.document->commitNotes(QStringLiteral("meeting:M1"), QStringLiteral("elsewhere"));
    b.document->commitNotes(QStringLiteral("capture:"), QStringLiteral("nobody"));
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("written before"));
    EXPECT_TRUE(b.linked.empty());
    b.document->commitNotes(QStringLiteral("capture:") + b.job->id, QStringLiteral("# Agenda"));
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("# Agenda"));
    EXPECT_EQ(b.linked, (std::vector<QString>{b.job->id}));
    b.broken = true;
    // The direct way from the editor fails just as flush() does: the message shows and the stored
    // text stays.
    b.document->commitNotes(QStringLiteral("capture:") + b.job->id, QStringLiteral("# Agenda 2"));
    EXPECT_FALSE(b.label("meetings.capture.saveError")->isHidden());
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("# Agenda"));
}

TEST(MeetingCaptureDocument, TryAgainPlacesNotesTheMeetingDoesNotHoldYetAndABusyCaptureElsewhereIsNamed)
{
    CaptureBed b;
    b.job->outcome = app::CaptureOutcome::complete;
    b.job->serverMeetingID = QStringLiteral("M3");
    // Equal to the stored notes, so there is nothing left to place and the button stays hidden.
    // The page decides by comparing the two texts.
    b.job->linkedCaptureNotes = QStringLiteral("written before");
    b.document->refresh();
    auto *relink = b.document->findChild<StyledButton *>(QStringLiteral("meetings.capture.relink"));
    ASSERT_TRUE(relink);
    EXPECT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(relink->look()));
    EXPECT_TRUE(relink->isHidden()) << "the meeting holds these notes";
    b.document->notesEditor()->setPlainText(QStringLiteral("written before, and more"));
    b.document->flush();
    // The flush above links the notes by itself. Clearing the record leaves the click as the only
    // source of the id checked below.
    b.linked.clear();
    b.document->refresh();
    // The notes have moved on while linkedCaptureNotes still holds the shorter text, as the bed's
    // callback does not update it.
    ASSERT_FALSE(relink->isHidden());
    relink->click();
    EXPECT_EQ(b.linked, (std::vector<QString>{b.job->id}));

    // Another capture records: this earlier one names it instead of offering its audio again.
    b.job->outcome.reset();
    b.job->serverMeetingID.reset();
    b.job->liveCaptureID = Uuid::random();
    auto *hint = b.label("meetings.capture.busyHint");
    b.document->setJobID(b.job->id);
    // Nothing else is recording yet, as `current` is empty and falls back to this same job.
    EXPECT_TRUE(hint->isHidden());
    app::Job other;
    other.id = QStringLiteral("20240502-090000-FFFFFFFF");
    b.current = other;
    // Both are needed for the hint: a busy recorder, and a current capture that is not the one
    // shown.
    b.busy = true;
    b.document->refresh();
    EXPECT_FALSE(hint->isHidden());
    // Kept as notes only: what became of it, the notes icon beside its words.
    b.job->outcome = app::CaptureOutcome::notesOnly;
    b.document->refresh();
    EXPECT_EQ(b.document->statusLabel()->text(), QStringLiteral("Transcription interrupted"));
    EXPECT_FALSE(b.document->statusLabel()->isHidden());
    EXPECT_EQ(b.document->statusIcon()->property("iconName").toString(), QStringLiteral("note.text"));
    // The name alone would pass with no picture behind it, so the resource and the loaded pixmap
    // are checked too.
    EXPECT_TRUE(QFile::exists(Icons::resourcePath(QStringLiteral("note.text"))));
    EXPECT_FALSE(b.document->statusIcon()->pixmap().isNull());

    // The page's parts 24 apart, the buttons 10; the hint in the caption type and muted ink.
    auto *document = b.document->findChild<QWidget *>(QStringLiteral("meetings.capture.document"));
    ASSERT_TRUE(document && document->layout());
    EXPECT_EQ(document->layout()->spacing(), 24);
    // Set when the row is found. Without it a changed layout would skip the spacing check and the
    // test would still pass.
    bool found = false;
    for (QHBoxLayout *actions : relink->parentWidget()->findChildren<QHBoxLayout *>())
        if (actions->indexOf(relink) >= 0) {
            EXPECT_EQ(actions->spacing(), 10);
            found = true;
        }
    EXPECT_TRUE(found) << "the actions row";
    EXPECT_EQ(hint->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(Environment::appearance(b.document.get())));
}

TEST(MeetingCaptureDocument, TheProcessingPanelOpensTheTranscriptAndRetriesOnlyWhatCanBeRetried)
{
    CaptureBed b;
    b.document->resize(800, 700);
    b.document->show();
    // Between the job's start (1000) and the bed's fixed now (1100), so this is a capture that has
    // ended and is being prepared.
    b.job->endedAt = Date(1050);
    b.job->liveCaptureID = Uuid::random();
    b.status = sessionStatus(app::MeetingStatusKind::preparation, QStringLiteral("Weekly sync"));
    b.processing.processingQueued = true;
    b.live = std::make_unique<transcript::LiveTranscriptState>();
    // A complete transcript that still has no words: the button goes by the content and not by the
    // status.
    b.live->setStatus(transcript::LiveTranscriptStatus::complete);
    b.document->refresh();
    auto *read = b.document->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.processing.read-transcript"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isHidden()) << "a transcript without words cannot be read yet";
    b.live->applySnapshot(liveTurns(2));
    QCoreApplication::processEvents();
    b.document->refresh();
    EXPECT_EQ(b.document->processingView()->spec().detail, QStringLiteral("Your transcript is ready. Read it now, or add your own notes below."));
    ASSERT_FALSE(read->isHidden());
    read->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.document->pane(), MeetingDetailPane::transcript);
    // Back to the notes, so the checks on the failed state start from the pane a person would
    // normally see.
    b.document->setPane(MeetingDetailPane::notes);

    // A failed preparation with a service meeting retries its audio, with the capture's own warning.
    b.status = sessionStatus(app::MeetingStatusKind::failure, QStringLiteral("Weekly sync"));
    b.status->warning = QStringLiteral("The recording stopped early.");
    // The status has changed but the job still lacks a service id, which separates the two
    // conditions for a retry.
    b.document->refresh();
    auto *retry = b.document->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.processing.retry"));
    EXPECT_TRUE(retry->isHidden()) << "no service meeting to prepare again";
    EXPECT_EQ(b.document->processingView()->detailLabel()->text(), QStringLiteral("The recording stopped early."));
    b.job->serverMeetingID = QStringLiteral("M4");
    b.document->refresh();
    ASSERT_FALSE(retry->isHidden());
    retry->click();
    // The retry passes on the local job's id although "M4" is what made it possible.
    EXPECT_EQ(b.reprocessed, (std::vector<QString>{b.job->id}));
    b.busy = true;
    b.document->refresh();
    EXPECT_TRUE(retry->isHidden()) << "a busy capture offers no retry";
}

TEST(MeetingCaptureDocument, TheStartBlockRemindsOfConsentBesideTakeNotes)
{
    CaptureBed b;
    // No job and no status: the page has nothing to show yet and offers to start a capture.
    b.job.reset();
    b.document->refresh();
    auto *start = b.document->findChild<QWidget *>(QStringLiteral("meetings.capture.start"));
    auto *reminder = b.document->findChild<QWidget *>(QStringLiteral("meetings.capture.consentReminder"));
    ASSERT_NE(reminder, nullptr);
    EXPECT_FALSE(start->isHidden());
    // Being a child of the start block ties the two together: when the block hides, the reminder
    // goes with it.
    EXPECT_EQ(reminder->parentWidget(), start);
    EXPECT_FALSE(reminder->isHidden());
    b.status = sessionStatus(app::MeetingStatusKind::starting, QStringLiteral("Starting…"));
    b.document->refresh();
    EXPECT_TRUE(start->isHidden()) << "a starting capture shows its own status instead";
}
