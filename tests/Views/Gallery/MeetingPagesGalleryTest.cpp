// The capture page in each moment of a capture and the meeting detail with a long title, many
// attendees and both panes, in every appearance.
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Meetings/MeetingCaptureDocument.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingTranscriptPane.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/MeetingsPageWiring.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// A value in the environment at run time wins over the path compiled in as the macro. qgetenv
// gives an empty array both for an unset variable and for an empty one, so setting it to nothing
// also falls back to the macro.
QString meetingPagesGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// One row of the table the test walks through. The name becomes part of the PNG's file name, so
// two rows with the same name would overwrite each other's picture. The pointers refer to string
// literals, so the copies that the service closures hold stay valid.
struct CaptureMoment {
    const char *name;
    app::MeetingStatusKind kind;
    const char *label;
    bool paused = false;
    const char *warning = nullptr;
    // Passed to the page as autoStopArmed. It is the one thing that tells the "ending" row from
    // "recording", which share their kind and label.
    bool autoStop = false;
};

} // namespace

TEST(Gallery, RendersTheCapturePageInEachMomentAndTheMeetingDetailInEveryAppearance)
{
    QDir dir(meetingPagesGalleryDir());
    // mkpath with "." creates the folder itself along with any missing parents. It is asserted
    // because every save below would fail without it.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const CaptureMoment moments[] = {
        {"starting", app::MeetingStatusKind::starting, "Starting…"},
        {"recording", app::MeetingStatusKind::capture, "Taking notes"},
        {"paused-warning", app::MeetingStatusKind::capture, "Paused", true, "No sound is reaching the microphone."},
        {"ending", app::MeetingStatusKind::capture, "Taking notes", false, nullptr, true},
        {"ready", app::MeetingStatusKind::ready, "Notes are ready"},
        // After the recording: the service preparing it (the transcript readable), and failing.
        {"processing", app::MeetingStatusKind::preparation, "Preparing"},
        {"failed", app::MeetingStatusKind::failure, "Couldn't prepare the notes", false, "The recording stopped early."},
    };
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        // The override and the application palette are set together and before a page is built, so
        // a page is constructed, laid out and painted under one appearance.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const CaptureMoment &moment : moments) {
            app::Job job;
            job.id = QStringLiteral("20240501-143005-0A1B2C3D");
            job.title = QStringLiteral("Quarterly planning with the design and research teams");
            job.liveCaptureID = Uuid::random();
            // A finished capture has an outcome and a server meeting id. The other rows leave the
            // outcome unset, and of those only the two after the recording get the id.
            if (moment.kind == app::MeetingStatusKind::ready) {
                job.outcome = app::CaptureOutcome::complete;
                job.serverMeetingID = QStringLiteral("M1");
            }
            // True for "processing" and "failed" but not for "ready". It also decides below
            // whether the page gets a finished transcript, so "ready" has no transcript picture.
            const bool afterRecording = moment.kind == app::MeetingStatusKind::preparation || moment.kind == app::MeetingStatusKind::failure;
            if (afterRecording) {
                job.serverMeetingID = QStringLiteral("M1");
                // Both times are counted back from the fixed clock in s.now. The recording starts
                // 2730 seconds before it and ends 30 seconds before it, which makes 2700 seconds,
                // or 45 minutes.
                job.startedAt = Date(800000000 - 2730);
                job.endedAt = Date(800000000 - 30);
            }
            capture::MeetingSessionStatus status;
            status.kind = moment.kind;
            // The title is an optional, and it can be dereferenced here because it was filled in a
            // few lines above for every moment.
            status.title = *job.title;
            status.label = QString::fromUtf8(moment.label);
            // The elapsed time is fixed text, not a running count, so the picture does not change
            // from run to run. Moments that are not capturing keep the field's default.
            if (moment.kind == app::MeetingStatusKind::capture)
                status.elapsed = QStringLiteral("12:42");
            status.paused = moment.paused;
            // Assigned only when the row has a warning, so a null pointer leaves the field at its
            // default instead of becoming an empty text.
            if (moment.warning)
                status.warning = QString::fromUtf8(moment.warning);
            // The closures hold copies of the job, the status and the moment, and they ignore the
            // id they are asked about. The page therefore gets the same answers however often and
            // in whatever order it asks.
            MeetingCaptureDocument::Services s;
            s.job = [job](const std::optional<QString> &) { return std::optional(job); };
            s.currentJob = [job] { return std::optional(job); };
            s.status = [status] { return std::optional(status); };
            // phaseRecording is true for the paused row as well, since its kind is still capture;
            // the pause is carried by isPaused alone.
            s.session = [moment](const std::optional<QString> &) {
                MeetingCaptureStatusInput in;
                in.isPaused = moment.paused;
                in.phaseRecording = moment.kind == app::MeetingStatusKind::capture;
                in.autoStopArmed = moment.autoStop;
                in.liveTranscript = transcript::LiveTranscriptStatus::reconnecting;
                return in;
            };
            s.loadNotes = [](const QString &) { return QStringLiteral("- Budget is approved\n- Hiring plan by Friday"); };
            // A fixed clock keeps anything the page works out from the current time the same in
            // each run, and it is the point the job's times are counted from.
            s.now = [] { return Date(800000000); };
            // Only the preparation moment names a stage. The failed one returns the default input,
            // so its failure comes from the status and not from here.
            s.processing = [moment] {
                MeetingProcessing::Input in;
                if (moment.kind == app::MeetingStatusKind::preparation)
                    in.processingStage = app::PipelineStage::transcribe;
                return in;
            };
            s.viewMeeting = [](const QString &) {};
            s.captureBusy = [moment] { return moment.kind == app::MeetingStatusKind::capture || moment.kind == app::MeetingStatusKind::starting; };
            s.reprocess = [](const QString &) {};
            // The page reaches the chat store through a plain pointer. The archive and the store
            // are declared before the page, so they are destroyed after it.
            MeetingChatArchive captureChats{QString(), [] { return std::optional<QString>(); }};
            MeetingChatStore captureChat{captureChats};
            s.chatStore = &captureChat;
            // While recording, a live transcript with speech: the tabs, and the transcript pane.
            transcript::LiveTranscriptState live;
            // Holds for "recording", "ending", "processing" and "failed". The paused row is a
            // capture too but is left out, so it shows the page without a live transcript.
            if ((moment.kind == app::MeetingStatusKind::capture && !moment.paused) || afterRecording) {
                live::LiveSnapshot snapshot;
                snapshot.state = QStringLiteral("live");
                snapshot.revision = 1;
                snapshot.coverage = {{}, {}};
                const char *lines[] = {"Let's start with the budget.", "It was approved on Monday, with the travel line cut.",
                                       "Then hiring: two designers by the end of the quarter."};
                // Turns start 480000 apart and last 96000, so the third runs from 960000 to
                // 1056000. The index is widened to 64 bits before it is multiplied. Odd turns are
                // Priya's and even ones Jonas's, which gives Jonas, Priya, Jonas.
                for (int i = 0; i < 3; ++i)
                    snapshot.turns.push_back({Uuid::random(), Uuid::random(), 0, std::int64_t(i) * 480000, std::int64_t(i) * 480000 + 96000,
                                              i % 2 ? QStringLiteral("Priya") : QStringLiteral("Jonas"), QString::fromUtf8(lines[i]), 1});
                // The same three turns serve both cases: complete once the recording is over, live
                // while it still runs.
                live.setStatus(afterRecording ? transcript::LiveTranscriptStatus::complete : transcript::LiveTranscriptStatus::live);
                live.applySnapshot(snapshot);
                s.liveTranscript = [&live](const std::optional<QString> &) { return &live; };
            }
            // The services are passed without a move because s.liveTranscript is tested again
            // after the page exists.
            MeetingCaptureDocument page(s);
            page.setAutoFillBackground(true);
            page.resize(760, 620);
            page.show();
            // Runs the event loop for a moment so that posted layout and paint events are handled
            // before the grab.
            QTest::qWait(20);
            ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-capture-%1-%2.png").arg(QString::fromLatin1(moment.name), appearance.name()))));
            // An empty function means this moment has no transcript. The others get a second
            // picture of the same page after switching panes, for example
            // meetings-capture-ending-transcript with the appearance's name.
            if (s.liveTranscript) {
                page.setPane(MeetingDetailPane::transcript);
                QTest::qWait(20);
                ASSERT_TRUE(page.grab().save(
                    dir.filePath(QStringLiteral("meetings-capture-%1-transcript-%2.png").arg(QString::fromLatin1(moment.name), appearance.name()))));
            }
        }
        {
            // No capture yet: "Take notes" with the consent reminder.
            MeetingCaptureDocument::Services s;
            // Both lookups answer with no job, which is what puts the page in its starting state.
            // Apart from the chat store, the other services stay unset.
            s.job = [](const std::optional<QString> &) { return std::optional<app::Job>(); };
            s.currentJob = [] { return std::optional<app::Job>(); };
            MeetingChatArchive startChats{QString(), [] { return std::optional<QString>(); }};
            MeetingChatStore startChat{startChats};
            s.chatStore = &startChat;
            MeetingCaptureDocument page(s);
            page.setAutoFillBackground(true);
            page.resize(760, 620);
            page.show();
            QTest::qWait(20);
            ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-capture-start-%1.png").arg(appearance.name()))));
        }

        test::TempFolder folder;
        // The defaults file lives in a temporary folder made anew for each appearance, so no
        // setting carries over from the previous round. The folder is declared first and so
        // outlives the defaults that use it.
        UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
        NotificationCenter center;
        MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        WindowState state(env);
        state.contentShown();
        // Declaration order matters from here on: the section is built on the state and the
        // center, and the page on the section, so each is destroyed before what it depends on.
        MeetingsSection section(state, center);
        MeetingsSection::Services ss;
        ss.signedIn = [] { return true; };
        section.setServices(ss);
        // Replies the page is waiting for. Keeping them lets the test decide when content arrives
        // and what it holds. The closure below refers to this vector, so it is declared before the
        // page.
        std::vector<std::function<void(std::optional<MeetingContent>, std::exception_ptr)>> replies;
        MeetingsPage::Services p;
        // Nothing is answered here; the callback is only stored. The meeting's content stays
        // pending until the test calls the reply itself.
        p.detail.fetchContent = [&replies](const QString &, auto reply) { replies.push_back(std::move(reply)); };
        p.now = [] { return Date(800000000); };
        p.chatArchive = &chats;
        p.defaults = &defaults;
        // Action items under two topics: a subtask, a due date, a priority and a finished one.
        p.detail.cachedTasks = [](const QString &) {
            // A null topic leaves meetingTopic unset. "Book the offsite" is made that way, so one
            // item stands outside both topics.
            const auto item = [](const char *id, const char *title, const char *topic) {
                TaskOut t;
                t.id = QString::fromLatin1(id);
                t.title = QString::fromLatin1(title);
                if (topic)
                    t.meetingTopic = QString::fromLatin1(topic);
                return t;
            };
            // The lines below address these items by position, so adding or reordering one means
            // changing the indexes too.
            std::vector<TaskOut> tasks{item("a", "Write the June launch plan", "Decisions"), item("b", "List the planning view's open questions", "Decisions"),
                                       item("c", "Post the researcher roles", "Hiring"), item("d", "Book the offsite", nullptr)};
            // 86400 seconds after the fixed clock, so the item is due one day ahead.
            tasks[0].dueAt = Date(800000000 + 86400);
            tasks[0].priority = 3;
            // Must equal the first item's id, since that is what makes the second item its
            // subtask.
            tasks[1].parentID = QStringLiteral("a");
            tasks[3].done = true;
            return tasks;
        };
        MeetingsPage page(section, p);
        page.resize(1300, 820);
        page.show();
        MeetingOut listed;
        listed.id = QStringLiteral("M1");
        listed.title = QStringLiteral("Quarterly cross-team planning, roadmap alignment and hiring review with design, research and engineering");
        listed.status = MeetingStatus(QStringLiteral("complete"));
        listed.startedAt = Date(800000000 - 3600);
        // The list is filled before the selection is made, so that the selected id names a meeting
        // the section already has.
        section.setMeetings({listed});
        state.setMeetingSelection(QStringLiteral("M1"));
        QCoreApplication::processEvents();
        // Selecting the meeting should have made the page ask for its content once events were
        // processed. The check also guards replies.back(), which is undefined on an empty vector.
        ASSERT_FALSE(replies.empty());
        MeetingContent content;
        content.id = listed.id;
        content.title = listed.title;
        // Forty names, "Attendee 1" to "Attendee 40", give the header far more than fits on one
        // line.
        for (int i = 0; i < 40; ++i)
            content.attendees.push_back(QStringLiteral("Attendee %1").arg(i + 1));
        content.notes = QStringLiteral("## Decisions\n\n- Ship the planning view in June\n- Hire two researchers");
        content.personalNotes = QStringLiteral("Ask Ann about the budget");
        // Answers the newest request. The null exception pointer says that the fetch did not fail.
        replies.back()(content, nullptr);
        // The page owns the card, so the pointer holds only as long as the page does. It is looked
        // up after the content has been delivered.
        auto *card = page.findChild<MeetingTasksCard *>();
        ASSERT_TRUE(card);
        // "a" is the first item, the one with a due date and a priority, so the pictures show
        // those while the item is being edited.
        card->setEditingID(QStringLiteral("a"));
        QTest::qWait(50);
        ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-detail-notes-%1.png").arg(appearance.name()))));
        // Grabbing the card by itself draws it whole, even where the page would clip it.
        ASSERT_TRUE(card->grab().save(dir.filePath(QStringLiteral("meetings-detail-action-items-%1.png").arg(appearance.name()))));
        // The content delivered so far has no transcript, so this pane shows its empty state.
        page.detail().setPane(MeetingDetailModel::Pane::transcript);
        QTest::qWait(50);
        ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-detail-transcript-empty-%1.png").arg(appearance.name()))));
        // A transcript of turns, the second being corrected.
        content.transcript = QStringLiteral(
            "**Ann** [0:05]: Let's start with the roadmap. The planning view is the one thing we promised for June, and "
            "everything else can move.\n\n**Ben** [1:10]: Agreed. Research needs two more people before then.\n\n"
            "**Ann** [2:02]: Then hiring comes next.");
        // The content now has a transcript, but the page sees it only through another reply. The
        // vector is never cleared, so back() is the latest request recorded by then.
        page.detail().reload();
        if (!replies.empty())
            replies.back()(content, nullptr);
        QTest::qWait(50);
        ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-detail-transcript-%1.png").arg(appearance.name()))));
        // Without a model there are no turns to edit, and this picture is skipped rather than
        // failing the test.
        if (page.transcriptPane()->model()) {
            // Turns count from zero, so 1 is Ben's, between Ann's two.
            page.transcriptPane()->model()->beginEditing(1);
            QTest::qWait(50);
            ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("meetings-detail-transcript-editing-%1.png").arg(appearance.name()))));
            // Leaves the edit before the page is destroyed, so no half-made correction is pending
            // at that point.
            page.transcriptPane()->model()->cancelEditing();
        }
    }
    // The monitor is shared by the whole process. Clearing the override keeps later tests from
    // inheriting the last appearance.
    monitor.setOverride(std::nullopt);
}

// The meeting's header where its title can be changed (a field, not a label): made in each
// appearance, and made in light and then switched, as a person switching the desktop's does.
TEST(Gallery, RendersTheRetitlableMeetingHeaderInEveryAppearance)
{
    const QDir dir(meetingPagesGalleryDir());
    ASSERT_TRUE(dir.exists() || QDir().mkpath(dir.path()));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Builds new content on each call, so the fresh header and the switched one start from equal
    // but separate values.
    const auto content = [] {
        MeetingDocumentHeader::Content c;
        c.title = QStringLiteral("Quarterly planning with the design and research teams");
        c.attendees = {QStringLiteral("Ann Lee"), QStringLiteral("Bo Chan")};
        c.retitleID = QStringLiteral("M1");
        c.onRetitle = [](const QString &) {};
        return c;
    };
    const auto apply = [&](const Appearance &appearance) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
    };
    // Headers from earlier rounds stay alive and shown, so they go through the later switches as
    // well. The vector holds pointers because widgets can be neither copied nor moved when it
    // grows.
    std::vector<std::unique_ptr<MeetingDocumentHeader>> switched;
    for (const Appearance &appearance : Appearance::all()) {
        // Each round goes back to the first appearance before making the header that will be
        // switched. In the first round the switch below therefore changes nothing.
        apply(Appearance::all()[0]);
        switched.push_back(std::make_unique<MeetingDocumentHeader>());
        switched.back()->setContent(content());
        switched.back()->resize(640, 140);
        switched.back()->show();
        // Lets the header take on the first appearance while shown. Without this, it might first
        // be painted after the switch and would look like a newly made one.
        QCoreApplication::processEvents();
        apply(appearance);
        MeetingDocumentHeader fresh;
        fresh.setAutoFillBackground(true);
        fresh.setContent(content());
        fresh.resize(640, 140);
        fresh.show();
        // This wait serves both headers: the fresh one is laid out and the switched one can react
        // to the change before either is saved.
        QTest::qWait(20);
        ASSERT_TRUE(fresh.grab().save(dir.filePath(QStringLiteral("meetings-header-retitle-%1.png").arg(appearance.name()))));
        switched.back()->setAutoFillBackground(true);
        ASSERT_TRUE(switched.back()->grab().save(dir.filePath(QStringLiteral("meetings-header-retitle-switched-%1.png").arg(appearance.name()))));
    }
    monitor.setOverride(std::nullopt);
}


// The meetings list's delete confirmation, for one meeting and for several.
TEST(Gallery, RendersTheMeetingDeleteConfirmationInEveryAppearance)
{
    QDir dir(meetingPagesGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const int count : {1, 3}) {
            QWidget parent;
            parent.resize(700, 500);
            parent.show();
            // confirmDelete blocks until its dialog is answered, so the timer is started first and
            // fires inside the dialog's own event loop. Having the parent as context cancels the
            // timer if the parent is destroyed before it fires.
            QTimer::singleShot(100, &parent, [&] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    // EXPECT and not ASSERT, because an ASSERT that failed would return from the
                    // closure before the close, and the dialog would keep the test waiting.
                    EXPECT_TRUE(dialog->grab().save(dir.filePath(
                        QStringLiteral("meetings-delete-%1-%2.png").arg(count == 1 ? QStringLiteral("one") : QStringLiteral("several"), appearance.name()))));
                    dialog->close();
                }
            });
            // Closing the dialog without choosing counts as a refusal, hence false.
            EXPECT_FALSE(app::meetingsPageServices(nullptr, nullptr).confirmDelete(&parent, count));
        }
    }
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
