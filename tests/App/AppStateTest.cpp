// Scripted life cycles of a meeting recording against fakes of the capture worker, the live
// session, the job store and the service.

#include "CaptureFakes.h"

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/Notifications/NotificationActions.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenPalette.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/App/WindowToolbarScrim.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Capture/MeetingSessionControl.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QSet>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

namespace S = ostrel::Strings;

// Builds one canned service answer. Only the status is required; a field no parameter covers, such
// as hasNotes, keeps the default of ServiceMeeting, so a test that needs another value sets it on
// the returned object. Several answers in a row on the fake meetings play the service's progress
// from poll to poll.
ServiceMeeting meetingWith(const QString &status, std::vector<ServiceMeeting::Stage> stages = {}, QString title = {},
                           std::optional<QString> error = {})
{
    ServiceMeeting m;
    m.status = status;
    m.stages = std::move(stages);
    m.title = std::move(title);
    m.error = std::move(error);
    return m;
}

// Holds one AppState wired to fakes, with every outward effect written as a short token into
// events, so a test can check both that something happened and in what order. Time is the clock
// member: it moves through advance and through the sleeps the state asks for, not with real time.
// Settings read in make(), such as adjust and meetingSources, need a new make() to take effect;
// configure and the bool flags are read at each call.
class Capture : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // Rebuilds the state and its fakes in the middle of a test. It does not touch nudges,
    // noticeBodies, consentJoining, the clock, the flags or requests, so a test that compares one
    // of those exactly after a second make() has to clear it or count from a known value.
    void make()
    {
        sessions.clear();
        events.clear();
        // The old state must go before the new one is built. A plain assignment to the pointer
        // further down would construct the new state first, and for that moment two states would
        // both listen to the process-wide notification center.
        state.reset();
        jobs = std::make_shared<FakeJobs>();
        meetings = std::make_shared<FakeMeetings>();
        saves = std::make_shared<FakeSaves>();
        CaptureBackend backend;
        backend.jobs = jobs;
        backend.makeLiveTranscript = [] { return std::make_shared<FakeTranscript>(); };
        // Runs once for each capture start that gets as far as a session, also for starts that
        // fail afterwards. Because configure is looked up here, a test can change the behaviour of
        // the next session without calling make() again.
        backend.makeSession = [this](const Job &job, std::shared_ptr<LiveTranscriptState>) {
            auto s = std::make_shared<FakeSession>();
            s->job = job;
            // The default service meeting is set before configure runs, so a test can take it away
            // again; resetting it there plays a recording the service never registered.
            s->meetingIDOnStart = QStringLiteral("M1");
            if (configure)
                configure(*s);
            // Kept in the order of creation: front() is the first start since make() and back()
            // the latest. The shared pointer also keeps an ended session alive, so that its
            // callbacks can still be fired after the state has let go of it.
            sessions.push_back(s);
            return s;
        };
        CaptureNeighbours n;
        // Consent is given on the spot: start runs before this function returns. That is why a
        // test can look at consentJoining directly after requestCaptureStart, without letting the
        // event loop turn first.
        n.requestConsent = [this](bool joining, std::function<void()> start) {
            consentJoining.push_back(joining);
            start();
            return false;
        };
        n.resetConsent = [this] { events << QStringLiteral("resetConsent"); };
        // The request itself is granted at once. A refused microphone is played by setting mic to
        // false, which microphoneGranted reads afresh at each call.
        n.requestMicrophone = []() -> QCoro::Task<bool> { co_return true; };
        n.microphoneGranted = [this] { return mic; };
        n.systemAudioDenied = [] { return false; };
        n.systemAudioCaptured = [this] { events << QStringLiteral("systemAudioCaptured"); };
        n.openMeetingLink = [this](const QUrl &link) { events << QStringLiteral("open:") + link.toString(); };
        n.dismissRecordNudge = [this] { events << QStringLiteral("dismissNudge"); };
        // Nothing is drawn. The button actions are moved into nudges, so a test can press them
        // later, possibly after the sign-in or the recording has changed since the nudge was
        // offered.
        n.showRecordNudge = [this](const NotificationCardContent &notice, std::function<void()> primary,
                                   std::function<void()> secondary, std::function<void(bool)> hold, std::optional<int> countdown) {
            nudges.push_back({notice, std::move(primary), std::move(secondary), std::move(hold), countdown});
        };
        n.holdAutoStopVeto = [this](bool held, Date) { events << QStringLiteral("hold:%1").arg(held); };
        n.keepRecordingAfterMicPrompt = [this] { events << QStringLiteral("micKeep"); };
        n.confirmMicOnlyStop = [this] { events << QStringLiteral("micStop"); };
        n.bringWindowForward = [this] { events << QStringLiteral("forward"); };
        n.refreshTaskReminders = [this] { events << QStringLiteral("reminders"); };
        // The token is written before the failure is thrown, so a failed completion still shows up
        // in events as "done:T4". The id is taken by value because a coroutine may outlive the
        // argument its caller passed.
        n.completeTask = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            events << QStringLiteral("done:") + id;
            if (taskCallsFail)
                throw std::runtime_error("offline");
            // "R…" tasks repeat: completing one spawns its next occurrence.
            co_return id.startsWith(QLatin1Char('R')) ? std::optional<QString>(id + QStringLiteral("-next")) : std::nullopt;
        };
        n.moveReminder = [this](const QString &from, const QString &to) { events << QStringLiteral("move:%1:%2").arg(from, to); };
        n.rescheduleTask = [this](QString id, Date due) -> QCoro::Task<std::optional<std::int64_t>> {
            // The due date is written as seconds from the fake clock at the moment of the call, so
            // a task moved to one day from now reads "due:T2:86400" whatever the clock's start
            // value is.
            events << QStringLiteral("due:%1:%2").arg(id).arg(due.secondsSince(clock));
            if (taskCallsFail)
                throw std::runtime_error("offline");
            // The list returned here differs from the 3 that taskListOf answers, so a test can
            // tell from the revealed task which of the two calls its list came from.
            co_return std::optional<std::int64_t>(7);
        };
        n.taskListOf = [this](QString id) -> QCoro::Task<std::optional<std::int64_t>> {
            // Unlike completeTask and rescheduleTask, a failing lookup does not throw but answers
            // with no list. The id "gone" plays a task deleted in the meantime while the other
            // calls still work.
            if (taskCallsFail || id == QStringLiteral("gone"))
                co_return std::nullopt;
            co_return std::optional<std::int64_t>(3);
        };
        n.removeNotifications = [this](const QString &id) { events << QStringLiteral("remove:") + id; };
        // Title and body are kept apart: the title goes into events, where its order among the
        // other effects can be checked, and the body into noticeBodies, which make() does not
        // clear.
        n.postNotice = [this](const QString &title, const QString &body) {
            events << QStringLiteral("notice:") + title;
            noticeBodies << body;
        };
        n.postCaptureProblem = [this](const QString &body) { events << QStringLiteral("problem:") + body; };
        n.meetingReady = [this](const QString &title, const QString &id) { events << QStringLiteral("ready:%1:%2").arg(title, id); };
        n.stopCallDetection = [this] { events << QStringLiteral("stopCallDetection"); };
        // The purge is noted before it can fail, so events tells that it was attempted, not that
        // it succeeded.
        n.purgeLocalAccountData = [this]() -> QCoro::Task<> {
            events << QStringLiteral("purge");
            if (purgeFails)
                throw std::runtime_error("purge failed");
            // This statement is what makes the lambda a coroutine. Without it the body would hold
            // no coroutine keyword, and falling off its end would return no task at all.
            co_return;
        };
        n.isSignedIn = [this] { return signedIn; };
        n.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
        // The mixed case is deliberate input: the first test expects the stored job to carry this
        // address in lower case, so account comparisons do not depend on how the address was
        // typed.
        n.accountEmail = [] { return std::optional<QString>(QStringLiteral("Ada@Example.com")); };
        n.serverURL = [] { return QStringLiteral("https://api.example.test"); };
        n.webURL = [] { return QStringLiteral("https://web.example.test"); };
        n.captureAllowed = [] { return true; };
        n.editingAllowed = [] { return true; };
        n.track = [this](const QString &e) { events << QStringLiteral("track:") + e; };
        n.now = [this] { return clock; };
        // Stands in for real waiting. The clock jumps by the requested time first, and the zero
        // timer then hands control back to the event loop for a turn. A deadline of many minutes
        // therefore passes in a few rounds of settle, and code that resumes after the sleep sees
        // the later time.
        n.sleep = [this](double seconds) -> QCoro::Task<> {
            clock = clock.addingSeconds(seconds);
            QTimer t;
            t.setSingleShot(true);
            t.start(0);
            co_await t;
        };
        // Copied at this point, so a test fills meetingSources first and calls make() afterwards.
        // Values the sources capture by reference can still be changed between starts.
        n.meetings = meetingSources;
        // Runs after the defaults are filled in, so a test can replace a single neighbour and keep
        // the rest. It runs before the neighbours are handed to the state, the window requests and
        // the notification actions, so all three get the replacement.
        if (adjust)
            adjust(n);
        // Gives the window requests the same callback as the state, so a request that raises the
        // window leaves a "forward" token in events too.
        requests.setBringWindowForward(n.bringWindowForward);
        state = std::make_unique<AppState>(backend, n, meetings, saves, requests);
        actions = std::make_unique<NotificationActions>(NotificationActions::Ports::of(n), requests);
    }

    // The quickest way to a running capture. The assertion inside ends this helper, not the test
    // that called it, so after a failed start the test goes on and its later checks may fail as
    // well; look at the first failure.
    void startRecording()
    {
        state->requestCaptureStart(std::nullopt, true, std::nullopt);
        settle();
        ASSERT_EQ(state->phase().kind, AppPhase::Case::recording);
    }

    // Moves time without running any pending work. A change that has to be noticed by the state
    // needs a settle afterwards, and two calls in a row act like one jump.
    void advance(double seconds) { clock = clock.addingSeconds(seconds); }

    // Runs until the phase leaves "processing" or the fake clock passes the deadline.
    void runProcessing()
    {
        // The bound keeps a phase that never leaves processing from hanging the run. When it is
        // reached the loop simply returns, and the phase check of the calling test reports the
        // failure.
        for (int i = 0; i < 2000 && state->phase().kind == AppPhase::Case::processing; ++i)
            settle(2);
    }

    std::shared_ptr<FakeJobs> jobs;
    std::shared_ptr<FakeMeetings> meetings;
    std::shared_ptr<FakeSaves> saves;
    std::vector<std::shared_ptr<FakeSession>> sessions;
    // Applied to each new session just after its defaults are set. It stays in force for later
    // sessions, also across make(), until a test sets it to something else or to nullptr.
    std::function<void(FakeSession &)> configure;
    std::function<void(CaptureNeighbours &)> adjust;
    // Shared by the state and the notification actions, and declared ahead of both so that it is
    // destroyed after them. It survives make(), so a request left by an earlier round is still set
    // in the next one.
    WindowRequests requests;
    std::unique_ptr<AppState> state;
    std::unique_ptr<NotificationActions> actions;
    QStringList events;
    QStringList noticeBodies;
    std::vector<bool> consentJoining;
    MeetingSources meetingSources;
    // A fixed start makes elapsed times exact: spans, offsets and durations can be compared with
    // literal numbers. make() leaves it alone, so the time keeps growing through a test with
    // several rounds.
    Date clock{800000000};
    bool mic = true;
    bool purgeFails = false;
    bool signedIn = true;
    bool taskCallsFail = false;
    // One offered nudge with its buttons as plain functions. An absent countdown means the nudge
    // was offered without one, which is not the same as a countdown of 0.
    struct Nudge {
        NotificationCardContent notice;
        std::function<void()> primary;
        std::function<void()> secondary;
        std::function<void(bool)> hold;
        std::optional<int> countdown;
    };
    std::vector<Nudge> nudges;
};

TEST_F(Capture, StartPauseResumeStopAndProcessToTheFinishedNote)
{
    startRecording();
    ASSERT_EQ(sessions.size(), 1u);
    const QString jobID = state->activeJob()->id;
    // Read back from the job store and not from the state, so the checks below prove that the
    // identities were written down at the start, where a later launch would find them.
    const Job stored = *jobs->load(jobID);
    EXPECT_TRUE(stored.liveCaptureID.has_value());
    EXPECT_EQ(stored.audioAccountIdentity, QStringLiteral("ada@example.com"));
    EXPECT_EQ(stored.audioServerIdentity, QStringLiteral("https://api.example.test"));
    EXPECT_FALSE(state->isStarting());
    EXPECT_TRUE(state->isCaptureBusy());
    EXPECT_EQ(state->activeMeetingTitle(), S::Meeting::untitledMeeting());
    EXPECT_EQ(state->menuBarStatus(), QStringLiteral("waveform.circle.fill"));

    advance(30);
    state->pauseCapture();
    settle();
    EXPECT_TRUE(state->isPaused());
    // A pause opens a span at once in the capture clock and in the stored job. The span has no end
    // yet; the resume fills in resumedAt, which the checks on the finished job look at.
    ASSERT_EQ(state->captureClock()->spans.size(), 1u);
    EXPECT_EQ(jobs->load(jobID)->pauseSpans.size(), 1u);
    state->pauseCapture(); // already paused: nothing
    settle();
    EXPECT_EQ(sessions[0]->calls.count(QStringLiteral("pause")), 1);
    advance(20);
    state->resumeCapture();
    settle();
    EXPECT_FALSE(state->isPaused());
    settle();
    // 50 seconds since the start (plus the 2 the check after a resume waited), 20 of them paused.
    EXPECT_DOUBLE_EQ(state->recordedDuration(state->captureClock()->startedAt, clock),
                     clock.secondsSince(state->captureClock()->startedAt) - 20);

    // The service's answers to the polls that follow the stop: queued, at work, then complete. The
    // last title has spaces and a line break around it, to show that the job and the ready notice
    // get the trimmed "Weekly sync".
    meetings->answers = {meetingWith(QStringLiteral("queued")),
                         meetingWith(QStringLiteral("processing"), {{QStringLiteral("enhance"), QStringLiteral("running"), {}, 1}}),
                         meetingWith(QStringLiteral("complete"), {}, QStringLiteral("  Weekly sync \n"))};
    advance(60);
    state->stopCapture();
    settle(3);
    // The recorder has to stop before the live session is finished, and the second pauseCapture
    // above must have left no extra "pause" in this list.
    EXPECT_EQ(sessions[0]->calls, (QStringList{"start", "pause", "resume", "stopRecorder", "finishLive"}));
    runProcessing();
    EXPECT_EQ(state->phase(), AppPhase::done(QUrl(QStringLiteral("https://web.example.test/meetings/M1"))));
    EXPECT_EQ(state->doneMeetingID(), QStringLiteral("M1"));
    const Job finished = *jobs->load(jobID);
    EXPECT_EQ(finished.outcome, CaptureOutcome::complete);
    EXPECT_EQ(finished.title, QStringLiteral("Weekly sync"));
    ASSERT_TRUE(finished.endedAt.has_value());
    ASSERT_EQ(finished.pauseSpans.size(), 1u);
    EXPECT_TRUE(finished.pauseSpans[0].resumedAt.has_value());
    EXPECT_TRUE(events.contains(QStringLiteral("ready:Weekly sync:M1")));
    EXPECT_TRUE(events.contains(QStringLiteral("track:capture_started")));
    EXPECT_TRUE(events.contains(QStringLiteral("track:capture_stopped")));
    EXPECT_FALSE(state->isCaptureBusy());
    EXPECT_FALSE(state->session());
    EXPECT_FALSE(state->finishingCapture());
}

// Start-up refreshes the task reminders at once and every 15 minutes, and tells the service the
// system's time zone at start and after each sign-in change or zone change, only while signed in.
TEST_F(Capture, StartUpKeepsTheRemindersAndTheServicesTimeZoneUpToDate)
{
    // Read through a reference by the neighbour below, so assigning another zone here acts like
    // the system's zone changing under the running state.
    QString zone = QStringLiteral("Europe/Oslo");
    QStringList saved;
    bool saveFails = false;
    adjust = [&](CaptureNeighbours &n) {
        n.currentTimeZone = [&] { return zone; };
        // Notes the zone before failing, so saved counts attempts and not successes. This is how
        // the test sees that a failed save is tried again later.
        n.saveTimeZone = [&](QString identifier) -> QCoro::Task<> {
            saved << identifier;
            if (saveFails)
                throw std::runtime_error("offline");
            co_return;
        };
    };
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const QString authChanged = AuthClient::kAuthChanged;
    const QString zoneChanged = QStringLiteral("ostrel.timeZoneChanged");
    // Looks the timers up by object name in whatever state is current, so a second loop started by
    // mistake would show as a second entry.
    const auto reminderTimers = [&] { return state->findChildren<QTimer *>(QStringLiteral("ostrel.reminderRefresh")); };

    signedIn = false;
    // SetUp has already built a state without the two zone neighbours. This second make() builds
    // one that has them and that starts out signed out.
    make();
    EXPECT_TRUE(reminderTimers().isEmpty());
    state->bootstrap();
    state->bootstrap();
    settle();
    EXPECT_EQ(events.count(QStringLiteral("reminders")), 1);
    ASSERT_EQ(reminderTimers().size(), 1) << "a second start-up starts no second loop";
    QTimer *timer = reminderTimers().front();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 900 * 1000);
    EXPECT_FALSE(timer->isSingleShot());
    // Fires the timer's signal by name, which plays one round without waiting out its real
    // interval. The fake clock would not help here, since a QTimer runs on real time.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(events.count(QStringLiteral("reminders")), 2) << "one forced refresh per round";

    center.post(authChanged);
    center.post(zoneChanged);
    settle();
    EXPECT_TRUE(saved.isEmpty()) << "signed out, nothing is sent";

    signedIn = true;
    center.post(authChanged);
    // The zone changes before the event loop has run. The list checked below still begins with
    // Europe/Oslo, so the first save must have read the zone when the sign-in change was posted,
    // not at some later turn.
    zone = QStringLiteral("America/Denver");
    saveFails = true;
    center.post(zoneChanged);
    settle();
    EXPECT_EQ(saved, (QStringList{"Europe/Oslo", "America/Denver"}));
    // The failed save is not repeated on its own. The count goes from 2 to 3 because of this one
    // change, and stays there when the state is destroyed and the same change is posted once more.
    center.post(authChanged);
    settle();
    EXPECT_EQ(saved.size(), 3) << "a failed save is sent again at the next change, once";

    state.reset();
    center.post(authChanged);
    settle();
    EXPECT_EQ(saved.size(), 3) << "nothing is sent once the state is gone";

    // Signed in at start-up: the zone goes at once.
    make();
    state->bootstrap();
    settle();
    EXPECT_EQ(saved.size(), 4);
    EXPECT_EQ(saved.last(), QStringLiteral("America/Denver"));
}

// The toolbar strip darkens with an attachment's preview over the window, and its close button
// there ends the preview.
TEST_F(Capture, TheToolbarStripDarkensWhileAnAttachmentPreviewShows)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    MainWindow window(*state, requests, delegate, std::move(commands));
    window.resize(1000, 700);
    window.show();
    settle();
    auto *scrim = window.findChild<WindowToolbarScrim *>(QStringLiteral("ostrel.window.modal-scrim"));
    ASSERT_NE(scrim, nullptr);
    EXPECT_FALSE(scrim->covering());

    // The preview model is shared by the whole process, so a preview left open here would still be
    // presented in a later test. Pressing the close button below is also what tidies up.
    MediaPreviewModel &preview = MediaPreviewModel::shared();
    preview.open(QStringLiteral("nowhere:photo.png"), QStringLiteral("photo.png"));
    settle();
    ASSERT_TRUE(preview.isPresented());
    EXPECT_TRUE(scrim->covering());
    // An alpha of 158 out of 255 is about 62 percent opaque: the toolbar stays visible behind the
    // strip but is clearly darkened.
    EXPECT_EQ(scrim->color().alpha(), 158);
    ASSERT_TRUE(scrim->closeButton()->isVisible());
    // Sent as a real click to the button on the strip, so the test also shows that the button is
    // wired to the shared model and not just drawn there.
    QTest::mouseClick(scrim->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(preview.isPresented());
    EXPECT_FALSE(scrim->covering());
}

// The top bar's quick open prefers the kind of the section shown, and no kind while help
// covers the section.
TEST_F(Capture, QuickOpenPrefersTheShownSectionsKindAndNoneUnderHelp)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    MainWindow window(*state, requests, delegate, std::move(commands));
    // Quick open reads the process-wide read cache: it stays in the run's folder, not this one.
    ostrel::test::TempFolder folder{false};
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    // The content has to be in the window before quick open is installed, because the call below
    // takes the window's shell by reference.
    window.setShell(new WindowContent(options));
    app::installQuickOpen(window, *window.shell(), {});
    window.show();
    settle();
    auto *palette = window.findChild<QuickOpenPalette *>();
    ASSERT_NE(palette, nullptr);
    WindowState &shell = window.shell()->state();
    shell.switchSection(AppSection::notes);
    settle();
    EXPECT_EQ(palette->preferredType(), QuickOpenScope::note);
    shell.openHelp();
    settle();
    ASSERT_TRUE(shell.showHelp());
    EXPECT_EQ(palette->preferredType(), QuickOpenScope::all) << "help shown over the notes";
    // Help is still open at this point and the test does not close it. Switching the section must
    // be enough to give quick open a preferred kind again.
    shell.switchSection(AppSection::tasks);
    settle();
    EXPECT_EQ(palette->preferredType(), QuickOpenScope::task);
}

// The toolbar's meeting status follows the capture, and the buttons of its popover drive it.
TEST_F(Capture, TheToolbarMeetingStatusFollowsTheCaptureAndItsButtonsDriveIt)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    int opened = 0;
    MainWindow::Commands commands;
    commands.signedIn = [] { return true; };   // the toolbar shows only beside the sections
    commands.openCapture = [&] { ++opened; };
    MainWindow window(*state, requests, delegate, std::move(commands));
    window.show();
    auto *control = window.findChild<capture::MeetingSessionControl *>(QStringLiteral("ostrel.meeting.status"));
    ASSERT_NE(control, nullptr);
    // Derives the titles from the status the control holds, not from the buttons on screen, so the
    // offer can be checked with the popover closed. Without a status the list is empty.
    const auto offered = [&] {
        QStringList titles;
        if (control->status())
            for (const capture::SessionPopoverAction &action : capture::sessionPopoverActions(*control->status()))
                titles << action.title;
        return titles;
    };
    // The toolbar lays out (and shows) its widgets on its next turn.
    const auto shown = [&](bool visible) { return QTest::qWaitFor([&] { return control->isVisible() == visible; }, 2000); };
    // Opens the popover if it is not already showing, then presses the button with the given
    // object name. A button that the current state does not offer is not found, and the assertion
    // names it. That assertion leaves only this lambda, so the checks after a failed press still
    // run.
    const auto press = [&](const char *name) {
        if (!control->presented())
            control->click();
        auto *button = control->popover() ? control->popover()->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    };
    EXPECT_FALSE(capture::MeetingSessionStatus::make(*state, clock));
    EXPECT_TRUE(shown(false));

    // Sets the flag directly instead of starting a capture. That holds the state in "starting" for
    // as long as the test needs, with no session behind it.
    state->setIsStarting(true);
    ASSERT_TRUE(shown(true));
    EXPECT_EQ(control->status()->kind, MeetingStatusKind::starting);
    EXPECT_EQ(offered(), QStringList{S::App::cancel()});
    // Cancelling a start that never reached recording withdraws the consent request.
    press("ostrel.meeting.status.cancel");
    EXPECT_FALSE(state->isStarting());
    EXPECT_TRUE(events.contains(QStringLiteral("resetConsent")));

    startRecording();
    // One second short of a minute, so the label must show "00:59". The paused stretch later adds
    // 30 seconds to the clock and must leave that text unchanged.
    advance(59);
    auto status = capture::MeetingSessionStatus::make(*state, clock);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, MeetingStatusKind::capture);
    EXPECT_EQ(status->label, S::App::takingNotes());
    EXPECT_EQ(status->title, S::Meeting::untitledMeeting());
    EXPECT_EQ(status->elapsed, QStringLiteral("00:59"));
    ASSERT_TRUE(shown(true));
    press("ostrel.meeting.status.pause");
    EXPECT_TRUE(state->isPaused());
    advance(30);   // paused time does not count
    status = capture::MeetingSessionStatus::make(*state, clock);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->paused);
    EXPECT_EQ(status->label, S::App::paused());
    EXPECT_EQ(status->elapsed, QStringLiteral("00:59"));
    EXPECT_TRUE(control->status()->paused);
    // While paused the popover offers resume, stop and discard, in this order. The resume title
    // belongs to the same button that paused the recording: the next press finds it under the name
    // ending in "pause".
    EXPECT_EQ(offered(), (QStringList{S::App::resume(), S::Meeting::stopAndSummarize(), S::App::discardMeeting()}));
    press("ostrel.meeting.status.pause");
    EXPECT_FALSE(state->isPaused());
    press("ostrel.meeting.status.open");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(control->presented());   // the popover closes before navigating

    // The answer must be in place before the stop, since the polling begins as soon as the
    // recording has been handed over for processing.
    meetings->answers = {meetingWith(QStringLiteral("complete"), {}, QStringLiteral("Weekly sync"))};
    advance(60);
    press("ostrel.meeting.status.stop");
    settle(3);
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("stopRecorder")));
    runProcessing();
    ASSERT_EQ(state->phase().kind, AppPhase::Case::done);
    // A finished capture leaves nothing to show.
    EXPECT_FALSE(capture::MeetingSessionStatus::make(*state, clock));
    EXPECT_TRUE(shown(false));
}

// Outside the signed-in sections (signed out, or the first-run setup) the toolbar goes, but not
// while a meeting starts or records: its status stays, alone, so that Stop can be reached.
TEST_F(Capture, TheMeetingStatusStaysReachableOutsideTheSignedInSections)
{
    UpdateReadiness readiness;
    AppDelegate delegate(readiness, [] { return false; });
    MainWindow::Commands commands;
    // Only the window believes nobody is signed in. The fixture's own signedIn stays true, so the
    // state still accepts a recording and the test can look at the toolbar with a capture running.
    commands.signedIn = [] { return false; };
    MainWindow window(*state, requests, delegate, std::move(commands));
    auto *search = new QLineEdit;
    window.setSearch(search);
    window.show();
    auto *toolbar = window.findChild<QToolBar *>(QStringLiteral("ostrel.toolbar"));
    auto *control = window.findChild<capture::MeetingSessionControl *>(QStringLiteral("ostrel.meeting.status"));
    auto *back = window.findChild<QWidget *>(QStringLiteral("ostrel.navigation.back"));
    auto *help = window.findChild<QWidget *>(QStringLiteral("ostrel.help.toggle"));
    ASSERT_TRUE(toolbar && control && back && help);
    // Waits up to two seconds of real time for the toolbar and the status control to agree, both
    // shown or both hidden. A toolbar that stays without its status, or the reverse, counts as a
    // failure.
    const auto settled = [&](bool recording) {
        return QTest::qWaitFor([&] { return toolbar->isVisible() == recording && control->isVisible() == recording; }, 2000);
    };
    EXPECT_TRUE(settled(false));

    state->setIsStarting(true);
    EXPECT_TRUE(settled(true));
    state->setIsStarting(false);
    EXPECT_TRUE(settled(false));

    startRecording();
    ASSERT_TRUE(settled(true));
    // The toolbar is back for the sake of the status alone. Its other parts lead into sections
    // that are not available here, so each must stay hidden although the bar around them is
    // visible.
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(search->isVisible());
    control->click();
    auto *stop = control->popover() ? control->popover()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.status.stop")) : nullptr;
    ASSERT_NE(stop, nullptr);
    advance(60);
    stop->click();
    settle(3);
    EXPECT_NE(state->phase().kind, AppPhase::Case::recording);
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("stopRecorder")));
}

TEST_F(Capture, OnlyAVideoMeetingLinkAsksConsentForJoining)
{
    // Pairs a link with whether consent should be asked for joining a call. A web page and a mail
    // address are valid links but not video meetings, so they start a recording and open nothing.
    const std::pair<const char *, bool> cases[] = {
        {"", false}, {"https://zoom.us/j/123456789", true}, {"https://meet.google.com/abc-defg-hij", true},
        {"https://example.com/agenda", false}, {"mailto:ada@example.com", false}};
    for (const auto &[url, joining] : cases) {
        make();
        // make() does not clear this list. Without this line the second round would hold two
        // entries and the size check below would fail.
        consentJoining.clear();
        const QString text = QString::fromLatin1(url);
        // An empty text stands for no link at all and is passed as an absent value, not as an
        // empty URL.
        state->requestCaptureStart(std::nullopt, false, text.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(text)));
        ASSERT_EQ(consentJoining.size(), 1u) << url;
        EXPECT_EQ(consentJoining[0], joining) << url;
        settle();
        // Consent given (the fixture's gate starts at once): a call is joined, nothing else is opened.
        EXPECT_EQ(events.filter(QStringLiteral("open:")), joining ? QStringList{QStringLiteral("open:") + text} : QStringList{}) << url;
        EXPECT_EQ(state->phase().kind, AppPhase::Case::recording) << url;
    }
    // A request while that capture runs is refused and opens no link.
    events.clear();
    // The last round of the loop left a recording running. The refusal has to come before the link
    // is opened, or the person would join a call that is not being recorded.
    state->requestCaptureStart(std::nullopt, false, QUrl(QStringLiteral("https://zoom.us/j/987654321")));
    settle();
    EXPECT_TRUE(events.filter(QStringLiteral("open:")).isEmpty());
}

// Which meeting a new capture belongs to: by service reference, by a given event (read again
// from the local calendars), or chosen among the meetings happening now.
// How the meeting is found is the resolver's; here, what the start does with what it finds.
TEST_F(Capture, TheResolvedMeetingStartsTheCaptureOrSaysWhyNot)
{
    // Builds an event from offsets in seconds around the fake clock. The review runs from ten
    // minutes ago to half an hour ahead, so it is under way; the standup begins in five minutes.
    const auto event = [&](const char *id, double startOffset, double endOffset) {
        UpcomingEvent e;
        e.uid = QString::fromLatin1(id);
        e.title = QStringLiteral("Meeting ") + e.uid;
        e.startsAt = clock.addingSeconds(startOffset);
        e.endsAt = clock.addingSeconds(endOffset);
        return e;
    };
    UpcomingEvent review = event("review", -600, 1800);
    review.occurrenceID = QUuid(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"));
    UpcomingEvent local = event("standup", 300, 1200);
    local.localEventID = QStringLiteral("EK-1");
    MeetingChoice answer;
    meetingSources.remoteEvents = [&] { return std::vector<UpcomingEvent>{review}; };
    meetingSources.canReadLocalCalendars = [] { return true; };
    meetingSources.localEvents = [&](Date, Date) { return std::vector<UpcomingEvent>{local}; };
    meetingSources.localNotes = [](UpcomingEvent e, QString account) -> QCoro::Task<QString> {
        co_return QStringLiteral("Draft for %1 by %2").arg(e.uid, account);
    };
    // Returns the variable by reference to the test, so assigning another answer between two
    // starts changes what the person "chooses" without setting up the sources again.
    meetingSources.chooseMeeting = [&](const std::vector<UpcomingEvent> &) { return answer; };
    // Each start gets a new state and a new job store. That is what makes the checks on
    // stored.first() and on created speak about this one start.
    const auto startWith = [&](std::optional<QString> reference, std::optional<UpcomingEvent> given) {
        make();
        state->requestCaptureStart(reference, false, std::nullopt, given);
        settle();
    };

    // Found: the job records the meeting and starts with its draft.
    startWith(QStringLiteral("server:") + review.id(), std::nullopt);
    ASSERT_EQ(state->phase().kind, AppPhase::Case::recording);
    // The reference is stored with its "server:" prefix, while the local event further down is
    // stored under its own calendar identifier, "EK-1".
    EXPECT_EQ(jobs->stored.first().captureSelection->calendarEventID, QStringLiteral("server:") + review.id());
    startWith(std::nullopt, local);
    ASSERT_EQ(state->phase().kind, AppPhase::Case::recording);
    EXPECT_EQ(jobs->stored.first().captureSelection->calendarEventID, QStringLiteral("EK-1"));
    // The draft comes from localNotes, called with the event read from the calendars and the
    // account's user id, here "standup" and "user-1".
    EXPECT_EQ(jobs->notes.first(), QStringLiteral("Draft for standup by user-1"));

    // Not found: the start fails with its own message and leaves no job.
    startWith(QStringLiteral("server:gone"), std::nullopt);
    EXPECT_EQ(state->phase(), AppPhase::error(PipelineStage::transcribe, S::CaptureSelection::thisMeetingIsNoLonger()));
    // No job was created even for a moment. A check on the stored jobs alone would also pass if
    // one had been made and removed again.
    EXPECT_EQ(jobs->created, 0);
    EXPECT_FALSE(state->isStarting());

    // The choice cancelled starts nothing; "without a meeting" records unlinked.
    answer = {MeetingChoice::Kind::cancelled, std::nullopt};
    startWith(std::nullopt, std::nullopt);
    EXPECT_EQ(state->phase().kind, AppPhase::Case::idle);
    EXPECT_FALSE(state->isStarting());
    EXPECT_EQ(jobs->created, 0);
    answer = {MeetingChoice::Kind::noMeeting, std::nullopt};
    startWith(std::nullopt, std::nullopt);
    ASSERT_EQ(state->phase().kind, AppPhase::Case::recording);
    // Recording without a meeting still stores a selection, marked "manual" and with no event. So
    // a deliberate choice of no meeting can be told from a job on which nothing was ever recorded.
    ASSERT_TRUE(jobs->stored.first().captureSelection);
    EXPECT_EQ(jobs->stored.first().captureSelection->selection, QStringLiteral("manual"));
    EXPECT_FALSE(jobs->stored.first().captureSelection->calendarEventID);
}

TEST_F(Capture, ShortCapturesAreDiscardedEverywhere)
{
    MeetingHistoryStore history(MeetingHistoryStore::Environment{});
    history.show(QStringLiteral("user-1"), QStringLiteral("S1"), std::nullopt);
    // The state gets a plain pointer to a local object, and the state belongs to the fixture,
    // which outlives this test body. The pointer is therefore set back to null at the end.
    state->meetingStores().setMeetingHistory(&history);
    // 40 seconds recorded, 30 of them paused: 10 active seconds.
    startRecording();
    const QString jobID = state->activeJob()->id;
    advance(5);
    state->pauseCapture();
    settle();
    advance(30);
    state->resumeCapture();
    settle();
    advance(5);
    // The length that counts leaves the pause out; by the clock alone this capture would be long
    // enough. Other tests here keep recordings of 26 and 30 active seconds.
    state->stopCapture();
    settle();
    // The service had already opened meeting M1 when the recording began, so the discard must
    // delete it there as well as the local folder. The queued note save is dropped too, and the
    // live session is cancelled, not finished.
    EXPECT_EQ(meetings->calls, QStringList{QStringLiteral("delete:M1")});
    EXPECT_FALSE(jobs->folderExists(jobID));
    EXPECT_EQ(state->phase(), AppPhase::idle());
    EXPECT_FALSE(state->captureResetting());
    EXPECT_FALSE(state->session());
    EXPECT_TRUE(events.contains(QStringLiteral("notice:") + S::App::shortMeetingDiscarded()));
    EXPECT_TRUE(saves->calls.contains(QStringLiteral("forget:notes:M1")));
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("cancelLive")));
    // The past meetings shown no longer hold the series the meeting belonged to.
    EXPECT_EQ(history.owner(), std::nullopt);
    EXPECT_EQ(history.seriesID(), std::nullopt);
    state->meetingStores().setMeetingHistory(nullptr);
}

// A capture that fails in its first seconds is too short to keep: it is still discarded, and the
// notice says why it ended; a plain short stop says it was short.
TEST_F(Capture, AShortCaptureThatFailedIsDiscardedWithItsReasonShown)
{
    startRecording();
    const QString failedJob = state->activeJob()->id;
    advance(3);
    // Fires the callback that the capture worker would use, so the ending comes from the
    // recorder's side and not from a stop by the person.
    sessions[0]->onCaptureFailure();
    settle();
    EXPECT_FALSE(jobs->folderExists(failedJob));
    EXPECT_EQ(state->phase(), AppPhase::idle());
    EXPECT_TRUE(events.contains(QStringLiteral("notice:") + S::App::shortMeetingDiscarded()));
    // The notice keeps the title of any short discard; the body is what tells the two endings
    // apart. The failure's text must win over the remark about the length.
    EXPECT_EQ(noticeBodies, QStringList{S::App::thisMeetingCouldntContinueCheck()});

    noticeBodies.clear();
    startRecording();
    advance(3);
    state->stopCapture();
    settle();
    EXPECT_EQ(state->phase(), AppPhase::idle());
    EXPECT_EQ(noticeBodies, QStringList{S::App::theMeetingWasShorterThan()});
}

TEST_F(Capture, RequestedDiscardOfAnotherAccountsAudioIsRefused)
{
    startRecording();
    Job job = *jobs->load(state->activeJob()->id);
    // Changes the owner in the stored job while the state keeps running. The refusal therefore
    // depends on the discard comparing the stored identity with the account signed in now.
    job.audioAccountIdentity = QStringLiteral("someone@else.test");
    jobs->save(job);
    state->discardCapture(MeetingDiscardReason::requested);
    settle();
    EXPECT_TRUE(meetings->calls.isEmpty());
    EXPECT_EQ(state->phase().kind, AppPhase::Case::error);
    EXPECT_EQ(state->phase().message, S::App::takingNotesHasStoppedCouldnt());
    const Job failed = *jobs->load(job.id);
    // The wish to discard stays on the job although it was refused, and the job counts as failed.
    // Nothing was deleted, so the notice about a discarded meeting must not appear either.
    EXPECT_EQ(failed.discardRequested, true);
    EXPECT_EQ(failed.outcome, CaptureOutcome::failed);
    EXPECT_FALSE(events.contains(QStringLiteral("notice:") + S::App::shortMeetingDiscarded()));
}

TEST_F(Capture, ACaptureThatNeverReachedTheServiceIsDiscardedWhoeverRecordedIt)
{
    startRecording();
    Job job = *jobs->load(state->activeJob()->id);
    // With no service meeting there is nothing to delete remotely, so the owner check of the test
    // above does not stand in the way and the local folder can go.
    job.serverMeetingID.reset();
    job.audioAccountIdentity.reset(); // recorded while no account e-mail was known
    jobs->save(job);
    state->discardCapture(MeetingDiscardReason::requested);
    settle();
    EXPECT_TRUE(meetings->calls.isEmpty());
    EXPECT_FALSE(jobs->folderExists(job.id));
    EXPECT_EQ(state->phase(), AppPhase::idle());
}

TEST_F(Capture, FailedStartsSayWhatFailedAndLeaveNoFolderBehind)
{
    // Takes effect without a new make(), since configure is consulted when the session is created.
    configure = [](FakeSession &s) { s.startThrows = true; };
    state->requestCaptureStart(std::nullopt, true, std::nullopt);
    settle();
    EXPECT_EQ(state->phase(), AppPhase::error(PipelineStage::transcribe, QStringLiteral("No microphone could be opened.")));
    // The start had already made a job when the session threw. The failed start has to remove it
    // again, and lastJob must not go on naming it.
    EXPECT_TRUE(jobs->stored.isEmpty());
    EXPECT_FALSE(state->isStarting());
    EXPECT_FALSE(state->isCaptureBusy());
    EXPECT_FALSE(state->lastJob());

    // The capture reports a failure while it is starting.
    auto gate = std::make_unique<Gate>();
    // The gate holds the start half-way, and the failure is then reported from inside it. The
    // start does not throw here, so the report alone must make it count as failed.
    configure = [&gate](FakeSession &s) {
        s.startGate = gate.get();
        s.duringStart = [](FakeSession &self) { self.onCaptureFailure(); };
    };
    state->requestCaptureStart(std::nullopt, true, std::nullopt);
    settle();
    gate->open();
    settle();
    EXPECT_EQ(state->phase(), AppPhase::error(PipelineStage::transcribe, S::App::thisMeetingCouldntContinueCheck()));
    // The session did come up before it was given up, so its recorder has to be stopped
    // explicitly. Otherwise a failed start could leave the microphone in use.
    EXPECT_TRUE(sessions.back()->calls.contains(QStringLiteral("stopRecorder")));
    EXPECT_TRUE(jobs->stored.isEmpty());

    // Microphone refused: settings open at meetings, nothing created.
    mic = false;
    state->requestCaptureStart(std::nullopt, true, std::nullopt);
    settle();
    EXPECT_EQ(state->phase(), AppPhase::idle());
    EXPECT_EQ(state->captureWarning(), S::Capture::microphoneAccessIsOffTurn());
    EXPECT_EQ(requests.settingsCategory(), SettingsCategory::meetings);
    EXPECT_TRUE(requests.showSettings());
    // The two failed starts above each created a job. The refused microphone adds none, so the
    // permission is checked before anything is written to disk.
    EXPECT_EQ(jobs->created, 2);
}

// Start, Cancel while it starts, start again: the first start's session fails only after the
// second capture is recording. Its failure belongs to a start nobody waits for any more.
TEST_F(Capture, AStartCancelledWhileStartingThatFailsLaterLeavesTheNextCaptureAlone)
{
    auto gate = std::make_unique<Gate>();
    int reported = 0;
    // Counts reported start failures. Set through adjust and followed by make(), since the
    // neighbours are fixed once a state has been built.
    adjust = [&reported](CaptureNeighbours &n) { n.reportStartFailure = [&reported](std::exception_ptr) { ++reported; }; };
    make();
    // The first session waits at the gate and throws once it is let through. That places its
    // failure at a moment the test chooses, long after the cancel.
    configure = [&gate](FakeSession &s) {
        s.startGate = gate.get();
        s.startThrows = true;
    };
    state->requestCaptureStart(std::nullopt, true, std::nullopt);
    settle();
    ASSERT_TRUE(state->isStarting());
    // Taken from the session and kept for later, because the state will have moved on to the
    // second job by the time the first one is looked for.
    const QString first = sessions.back()->job.id;
    state->cancelPendingStart();

    // The second session must start normally. The first one keeps the settings it was given when
    // it was created, so its gate and its failure stay in place.
    configure = nullptr;
    startRecording();
    const QString second = state->activeJob()->id;
    // Kept to compare identity, not content: the late failure could otherwise replace or clear the
    // transcript of the running capture without the phase showing it.
    const auto live = state->liveTranscriptState();
    ASSERT_TRUE(live);

    gate->open();
    settle();
    EXPECT_EQ(state->phase().kind, AppPhase::Case::recording);
    ASSERT_TRUE(state->lastJob());
    EXPECT_EQ(state->lastJob()->id, second);
    EXPECT_EQ(state->liveTranscriptState(), live);
    EXPECT_TRUE(state->session());
    // A cancelled start that fails is nobody's news: no error phase, no report. Its cleanup still
    // has to happen, and must pick the first job and session and not the current ones.
    EXPECT_EQ(reported, 0);
    // The withdrawn start leaves nothing behind; the recording keeps its folder.
    EXPECT_FALSE(jobs->stored.contains(first));
    EXPECT_TRUE(jobs->stored.contains(second));
    EXPECT_TRUE(sessions.front()->calls.contains(QStringLiteral("stopRecorder")));
}

TEST_F(Capture, WithoutACaptureBackendRecordingSaysItIsUnavailable)
{
    // Every function in both structures is empty and the two stores are null. Calling an empty
    // std::function throws, so the request must notice the absent backend before it reaches for a
    // neighbour.
    AppState bare(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    EXPECT_FALSE(bare.recordingSupported());
    EXPECT_FALSE(bare.captureAvailable());
    bare.requestCaptureStart(std::nullopt, true, std::nullopt);
    settle();
    EXPECT_EQ(bare.phase(), AppPhase::idle());
    EXPECT_FALSE(bare.isStarting());
    ASSERT_TRUE(bare.captureWarning().has_value());
    EXPECT_TRUE(bare.captureWarning()->contains(QStringLiteral("isn't available")));
}

// A silent or lost input is news while recording; the stopped recording's status and the tray
// menu no longer lead with it. A warning about the finished recording itself stays.
TEST_F(Capture, AWarningAboutTheInputsEndsWithTheRecording)
{
    // One way an input can fail, with the action that brings it about and the warning expected
    // while recording. The last row needs more than a callback, so it drives the state itself.
    struct Case {
        const char *what;
        std::function<void(FakeSession &)> report;
        QString warning;
    };
    const Case cases[] = {
        {"mic came back silent", [](FakeSession &s) { s.onResumeSilence(); }, S::Capture::yourMicCameBackSilent()},
        {"mic silent", [](FakeSession &s) { s.onMicSilence(); }, S::Capture::yourMicIsSilentSo()},
        {"system audio lost", [](FakeSession &s) { s.onSystemAudioLost(); }, S::Capture::yourAudioDeviceChangedAnd()},
        {"system audio not back after a resume",
         [this](FakeSession &s) {
             // The flag alone does nothing. It is looked at in the check that follows a resume, so
             // the case has to go through a whole pause and resume for the warning to come up.
             s.snapshot.systemDeadAfterResume = true;
             state->pauseCapture();
             settle();
             state->resumeCapture();
         },
         S::Capture::systemAudioDidntComeBack()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make();
        startRecording();
        advance(30);
        // A microphone not heard for a minute.
        sessions.back()->snapshot.micSilenceSeconds = 60;
        // The snapshot set above keeps the microphone unheard while the report is handled. A low
        // silence value would count as the person speaking and take the two microphone warnings
        // away again.
        c.report(*sessions.back());
        settle();
        EXPECT_EQ(state->captureWarning(), c.warning);
        state->stopCapture();
        settle(3);
        EXPECT_FALSE(state->captureWarning().has_value());
    }
    // System audio was set up but nothing came through it. That is a fact about the finished
    // recording and not about an input that could still recover.
    configure = [](FakeSession &s) {
        s.snapshot.capturesSystemAudio = true;
        s.snapshot.capturedSystemAudio = false;
    };
    make();
    startRecording();
    advance(30);
    sessions.back()->onResumeSilence();
    settle();
    state->stopCapture();
    settle(3);
    // The warning about the silent microphone is gone, and the one about the whole recording has
    // taken its place. Clearing warnings at the stop must therefore not wipe what the stop itself
    // found out.
    EXPECT_EQ(state->captureWarning(), S::Capture::systemAudioIsntAvailableOnly());
    configure = nullptr;
}

// A silent-mic warning goes, with its notification, once the microphone is heard; it stays
// while only the call is heard.
TEST_F(Capture, ASilentMicWarningGoesWhenTheMicIsHeard)
{
    struct Case {
        const char *what;
        std::function<void(FakeSession &)> report;
        QString warning;
    };
    const Case cases[] = {
        {"mic came back silent", [](FakeSession &s) { s.onResumeSilence(); }, S::Capture::yourMicCameBackSilent()},
        {"mic silent", [](FakeSession &s) { s.onMicSilence(); }, S::Capture::yourMicIsSilentSo()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make();
        startRecording();
        advance(30);
        // Refers into an object kept alive by sessions, which make() empties. It has to be fetched
        // again in each round and must not be carried over.
        FakeSession &session = *sessions.back();
        session.snapshot.micSilenceSeconds = 2.5;
        // Starting a capture may write tokens of its own. Emptying the list here makes a later
        // "remove:capture-problem" belong to this warning.
        events.clear();
        c.report(session);
        settle(3);
        ASSERT_EQ(state->captureWarning(), c.warning);
        // Seconds of the call alone: the mic has not been heard.
        for (double silent = 3.5; silent < 8; silent += 1) {
            // The silence grows from 3.5 to 7.5 seconds over five rounds, as it would while other
            // people talk. Each round gives the state a chance to look, and none may end the
            // warning.
            session.snapshot.micSilenceSeconds = silent;
            settle();
        }
        EXPECT_EQ(state->captureWarning(), c.warning);
        EXPECT_FALSE(events.contains(QStringLiteral("remove:capture-problem"))) << events.join(QLatin1Char('|')).toStdString();
        // The person speaks.
        session.snapshot.micSilenceSeconds = 0.2;
        settle(3);
        EXPECT_FALSE(state->captureWarning().has_value());
        EXPECT_TRUE(events.contains(QStringLiteral("remove:capture-problem"))) << events.join(QLatin1Char('|')).toStdString();
        state->stopCapture();
        settle(3);
    }
    // Another problem since is not taken away by the mic's voice.
    make();
    startRecording();
    advance(30);
    FakeSession &session = *sessions.back();
    session.snapshot.micSilenceSeconds = 2.5;
    session.onMicSilence();
    settle();
    // The lost system audio replaces the microphone warning. When the voice returns the state must
    // compare the warning now showing with the one it wants to clear, or it would hide a problem
    // that still exists.
    session.onSystemAudioLost();
    session.snapshot.micSilenceSeconds = 0.2;
    settle(3);
    EXPECT_EQ(state->captureWarning(), S::Capture::yourAudioDeviceChangedAnd());
}

TEST_F(Capture, LateCallbacksOfAnEndedSessionLeaveTheNextCaptureAlone)
{
    // The live session does not complete, so the stop below ends in an error and not in
    // processing. That leaves the state free for a second recording straight away.
    configure = [](FakeSession &s) {
        s.liveCompletes = false;
    };
    startRecording();
    // Holds on to the first session so that its callbacks can be fired once the second capture is
    // running.
    auto first = sessions[0];
    advance(30);
    state->stopCapture();
    settle();
    EXPECT_EQ(state->phase().kind, AppPhase::Case::error);
    state->dismissMeetingStatus();
    configure = nullptr;
    startRecording();
    const QString secondJob = state->activeJob()->id;
    // Starts the check from a known empty point: a warning or an event seen after this can only
    // come from the late callbacks.
    state->setCaptureWarning(std::nullopt);
    events.clear();

    first->onSystemAudioLost();
    first->onMicSilence();
    first->onCaptureFailure();
    settle();
    EXPECT_FALSE(state->captureWarning().has_value());
    // A late loss report must not open a gap in the second job, since the times in it would refer
    // to a recording that had ended.
    EXPECT_FALSE(state->activeJob()->systemAudioGaps.has_value());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(state->phase().kind, AppPhase::Case::recording);

    // The current session's reports do act: loss, loss, restore gives one closed gap.
    auto second = sessions[1];
    advance(10);
    second->onSystemAudioLost();
    settle();
    // The second loss arrives while a gap is already open and must not open another. The gap
    // therefore keeps its first time: lost at 10 seconds, restored at 15, counted from the start
    // of this recording.
    second->onSystemAudioLost();
    settle();
    advance(5);
    second->onSystemAudioRestored();
    settle();
    const auto gaps = *jobs->load(secondJob)->systemAudioGaps;
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_DOUBLE_EQ(gaps[0].lostAt, 10);
    EXPECT_EQ(gaps[0].restoredAt, 15.0);
    // The restored sound closes the gap but does not take the warning back, because the recording
    // has lost those five seconds for good.
    EXPECT_EQ(state->captureWarning(), S::Capture::yourAudioDeviceChangedAnd());
}

TEST_F(Capture, ACaptureWithoutServiceMeetingDoesNotStayProcessing)
{
    // Without a meeting there is nothing to ask the service about. Polling could not end by
    // itself, so the stop must go to an error at once and free the state for the next capture.
    configure = [](FakeSession &s) { s.meetingIDOnStart.reset(); };
    startRecording();
    advance(30);
    state->stopCapture();
    settle();
    EXPECT_EQ(state->phase().kind, AppPhase::Case::error);
    EXPECT_FALSE(state->isCaptureBusy());
    EXPECT_TRUE(meetings->calls.isEmpty());
    EXPECT_EQ(jobs->load(state->lastJob()->id)->outcome, CaptureOutcome::failed);
}

TEST_F(Capture, ProcessingEndsInEveryOutcome)
{
    struct Case {
        // Either a meeting or a number that plays a failed request with that HTTP status. A 404
        // ends the wait as a meeting without conversation, while a 500 does not: polling goes on
        // to the next answer.
        std::deque<std::variant<ServiceMeeting, int>> answers;
        AppPhase::Case phase;
        std::optional<CaptureOutcome> outcome;
        QString notice;
    };
    const std::vector<Case> cases{
        {{404}, AppPhase::Case::noConversation, CaptureOutcome::noConversation, S::Meeting::noConversationDetected()},
        {{500, meetingWith(QStringLiteral("failed"), {{QStringLiteral("enhance"), QStringLiteral("failed"), QStringLiteral("x"), 1}}, {}, QStringLiteral("enhance failed"))},
         AppPhase::Case::error, CaptureOutcome::failed, S::Notif::processingFailed()},
        {{meetingWith(QStringLiteral("processing"))}, AppPhase::Case::error, CaptureOutcome::failed, QString()},
    };
    for (const auto &c : cases) {
        make();
        startRecording();
        meetings->answers = c.answers;
        advance(30);
        state->stopCapture();
        settle();
        runProcessing();
        EXPECT_EQ(state->phase().kind, c.phase);
        EXPECT_EQ(jobs->load(state->lastJob()->id)->outcome, c.outcome);
        // An empty notice marks the case that runs into the deadline. It posts no failure to look
        // for, so the phase's own message is checked instead.
        if (c.notice.isEmpty()) {
            EXPECT_EQ(state->phase().message, S::App::stillPreparingThisMeetingYour());
        } else {
            EXPECT_TRUE(events.contains(QStringLiteral("notice:") + c.notice)) << c.notice.toStdString();
        }
    }
    // Speaks about the last case of the loop, as the state and the store are still those of that
    // round. Running out of time is recorded with a stage, which a later retry can go by.
    EXPECT_EQ(jobs->load(state->lastJob()->id)->failedStage, PipelineStage::transcribe);
}

// "Your notes are ready" only for a meeting that came back with notes.
TEST_F(Capture, AMeetingCompletedWithoutNotesIsNotAnnouncedAsReady)
{
    for (const bool hasNotes : {false, true}) {
        make();
        startRecording();
        ServiceMeeting complete = meetingWith(QStringLiteral("complete"), {}, QStringLiteral("Standup"));
        // Set by hand because meetingWith has no parameter for it. The status is the same in both
        // rounds, so only this field can decide whether the notice appears.
        complete.hasNotes = hasNotes;
        meetings->answers = {complete};
        advance(30);
        state->stopCapture();
        settle();
        runProcessing();
        EXPECT_EQ(state->phase().kind, AppPhase::Case::done);
        EXPECT_EQ(events.filter(QStringLiteral("ready:")).size(), hasNotes ? 1 : 0) << hasNotes;
    }
}

TEST_F(Capture, ReprocessRetriesTheFailedStageThenFollowsProcessing)
{
    Job job;
    job.id = QStringLiteral("stored");
    job.liveCaptureID = Uuid::random();
    job.serverMeetingID = QStringLiteral("M9");
    job.outcome = CaptureOutcome::failed;
    job.failedStage = PipelineStage::enhance;
    jobs->save(job);
    // The first answer tells which stage failed, and the retry is sent for that stage. The second
    // answer then lets the ordinary polling finish.
    meetings->answers = {meetingWith(QStringLiteral("failed"), {{QStringLiteral("enhance"), QStringLiteral("failed"), {}, 1}}),
                         meetingWith(QStringLiteral("complete"), {}, QStringLiteral("Retro"))};
    state->reprocessJob(QStringLiteral("stored"));
    // Checked before the event loop turns: the phase changes inside the call, so a second press
    // straight after the first already finds the state busy.
    EXPECT_EQ(state->phase().kind, AppPhase::Case::processing);
    settle();
    runProcessing();
    // The meeting is read first and retried second. The stage name in the retry is the one in the
    // service's answer, which here agrees with the stage stored on the job.
    EXPECT_EQ(meetings->calls.mid(0, 2), (QStringList{"meeting:M9", "retry:M9:enhance"}));
    EXPECT_EQ(state->phase().kind, AppPhase::Case::done);

    // Busy: nothing.
    startRecording();
    // Counted after the recording has begun, so only a call made by the refused reprocess could
    // change the number.
    const auto calls = meetings->calls.size();
    state->reprocessJob(QStringLiteral("stored"));
    settle();
    EXPECT_EQ(meetings->calls.size(), calls);
}

TEST_F(Capture, AccountChangeDuringARecordingResetsAndNeverLeavesRecordingBlocked)
{
    startRecording();
    auto session = sessions[0];
    runTask(state->resetForAccountChange());
    // The recorder stops before the live session is cancelled, with the reason "interrupted".
    // There is no finishLive, since the recording belongs to an account that is leaving.
    EXPECT_EQ(session->calls, (QStringList{"start", "stopRecorder", "cancelLive:interrupted"}));
    EXPECT_FALSE(state->session());
    EXPECT_FALSE(state->activeJob());
    EXPECT_FALSE(state->captureClock());
    EXPECT_EQ(state->phase(), AppPhase::idle());
    EXPECT_FALSE(state->captureResetting());
    EXPECT_TRUE(events.contains(QStringLiteral("purge")));

    purgeFails = true;
    // The exception must reach the caller, who has to know that local data may remain. The
    // resetting flag has to fall even so, or no recording could start again until the next launch.
    EXPECT_THROW(runTask(state->resetForAccountChange()), std::runtime_error);
    EXPECT_FALSE(state->captureResetting());
    EXPECT_FALSE(state->isCaptureBusy());
}

TEST_F(Capture, AnAccountResetOutlivingTheStateStillPurges)
{
    Gate stop;
    configure = [&stop](FakeSession &s) { s.stopGate = &stop; };
    startRecording();
    auto session = sessions[0];
    // The task is kept and not run to its end. It is suspended in stopRecorder, at the gate, when
    // the state is destroyed.
    auto reset = state->resetForAccountChange();
    settle();
    ASSERT_EQ(session->calls.count(QStringLiteral("stopRecorder")), 1);
    // From here on the reset may not touch the state's members when it resumes. It still has to
    // purge, exactly once, because the account's data must go even if the window is already
    // closed.
    state.reset();
    stop.open();
    settle();
    EXPECT_TRUE(reset.isReady());
    EXPECT_EQ(events.count(QStringLiteral("purge")), 1);
}

TEST_F(Capture, QuitDuringARecording)
{
    // Eight seconds in: discarded as too short, and the quit waits for the discard.
    startRecording();
    advance(8);
    EXPECT_TRUE(state->hasCaptureWork());
    runTask(state->finishCaptureForQuit());
    // The discard has to be over by the time the quit continues, not merely begun: a process
    // ending half-way through would leave the job's folder behind.
    EXPECT_FALSE(state->captureDiscardTask());
    EXPECT_TRUE(jobs->stored.isEmpty());

    // A minute in: the worker stops and the session ends without processing.
    make();
    startRecording();
    advance(60);
    runTask(state->finishCaptureForQuit());
    // The session is closed in the ordinary way, so the service gets the whole recording, but
    // nothing is polled afterwards. Waiting for the notes is left to a later launch.
    EXPECT_EQ(sessions[0]->calls, (QStringList{"start", "stopRecorder", "finishLive"}));
    EXPECT_TRUE(meetings->calls.isEmpty());
    EXPECT_FALSE(state->hasCaptureWork());
    EXPECT_TRUE(jobs->load(state->lastJob()->id)->endedAt.has_value());
}

TEST_F(Capture, QuitWaitsForTheServicesProcessingOnlyBriefly)
{
    startRecording();
    // The service never gets further in this test, so the quit has to give up on its own account.
    meetings->answers = {meetingWith(QStringLiteral("processing"))};
    advance(30);
    state->stopCapture();
    settle();
    ASSERT_EQ(state->phase().kind, AppPhase::Case::processing);
    // The quit's waiting goes through the fake sleep, which moves the clock. The difference from
    // this value is therefore the time a person would have waited.
    const Date before = clock;
    runTask(state->finishCaptureForQuit());
    // The quit went on while the service was still at work, long before the processing deadline.
    EXPECT_EQ(state->phase().kind, AppPhase::Case::processing);
    EXPECT_LT(clock.secondsSince(before), AppState::kProcessingDeadline / 2);
    // Nothing is lost: the stored job still names its meeting for the next launch.
    EXPECT_EQ(jobs->load(state->lastJob()->id)->serverMeetingID, QStringLiteral("M1"));
}

TEST_F(Capture, AFailedPauseStopsTheCaptureAndAStopDuringAPauseWaits)
{
    // A pause that fails leaves it unclear whether sound is still being taken. The state then ends
    // the capture with a warning and does not claim to be paused; the 30 seconds recorded are
    // enough to be processed.
    configure = [](FakeSession &s) { s.pauseThrows = true; };
    startRecording();
    advance(30);
    state->pauseCapture();
    settle();
    EXPECT_EQ(state->captureWarning(), S::App::thisMeetingCouldntContinueCheck());
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("stopRecorder")));
    EXPECT_EQ(state->phase().kind, AppPhase::Case::processing);
}

TEST_F(Capture, ACaptureThatFailsWhileRecordingSaysSoAndKeepsWhatWasRecorded)
{
    startRecording();
    const QString jobID = state->activeJob()->id;
    // Long enough to be kept, unlike the 3 seconds of the test about short failures. The same
    // report now leads to processing and not to a discard.
    advance(26);
    // The worker's order: the first failure record, then the hold.
    sessions[0]->onCleanupHeld();
    sessions[0]->onCaptureFailure();
    settle();
    EXPECT_EQ(state->captureWarning(), S::App::thisMeetingCouldntContinueCheck());
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("stopRecorder")));
    EXPECT_TRUE(sessions[0]->calls.contains(QStringLiteral("finishLive")));
    EXPECT_EQ(state->phase().kind, AppPhase::Case::processing);
    const auto stored = jobs->load(jobID);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->endedAt.has_value());
    EXPECT_NE(stored->discardReason, MeetingDiscardReason::tooShort);
}

// What the recording's worker last said about the other applications' sound: received, the
// permission state learns it; the tap set up but silent, only the warning.
TEST_F(Capture, ARecordingThatReceivedSystemAudioTellsThePermissionState)
{
    struct Case {
        // The first two describe what the recorder says at the end, the last two what must follow.
        // With no tap there is neither a report nor a warning, since silence was to be expected.
        bool tapStarted, received, told, warned;
    };
    for (const Case c : {Case{true, true, true, false}, Case{true, false, false, true}, Case{false, false, false, false}}) {
        // The row is captured by value because configure outlives the round that set it.
        configure = [c](FakeSession &s) {
            s.snapshot.capturesSystemAudio = c.tapStarted;
            s.snapshot.capturedSystemAudio = c.received;
        };
        make();
        startRecording();
        const QString jobID = state->activeJob()->id;
        advance(60);
        state->stopCapture();
        settle(3);
        EXPECT_EQ(events.count(QStringLiteral("systemAudioCaptured")), c.told ? 1 : 0) << c.tapStarted << c.received;
        EXPECT_EQ(jobs->load(jobID)->hadSystemAudio, c.received);
        EXPECT_EQ(state->captureWarning() == S::Capture::systemAudioIsntAvailableOnly(), c.warned) << c.tapStarted << c.received;
    }
    configure = nullptr;
}

TEST_F(Capture, CaptureNotesReachTheMeetingWithoutWipingPersonalNotes)
{
    Job job;
    job.id = QStringLiteral("linked");
    job.serverMeetingID = QStringLiteral("M3");
    job.outcome = CaptureOutcome::complete;
    jobs->save(job);
    jobs->notes.insert(job.id, QStringLiteral("- decided X"));
    // The meeting's current text and its version, as the service would return them. The notes are
    // appended to this text under their own heading and must not replace it.
    meetings->contentAnswer = {QStringLiteral("# Summary"), QStringLiteral("v1")};
    runTask(state->captureNotes().linkPersonalNotes(job.id));
    ASSERT_EQ(saves->saved.size(), 1u);
    EXPECT_EQ(saves->saved[0].text, QStringLiteral("# Summary\n\n## ") + S::App::myNotes() + QStringLiteral("\n\n- decided X"));
    // Remembers which notes were written into the meeting, so that a later round can find its own
    // section again.
    EXPECT_EQ(jobs->load(job.id)->linkedCaptureNotes, QStringLiteral("- decided X"));

    // Edited notes replace the section they left, they do not add a second one.
    jobs->notes.insert(job.id, QStringLiteral("- decided Y"));
    // Plays a first save that has not reached the service yet. The next text must be built on this
    // pending one, in which the old section is present and has to be replaced.
    saves->pending = saves->saved[0].text;
    runTask(state->captureNotes().linkPersonalNotes(job.id));
    ASSERT_EQ(saves->saved.size(), 2u);
    EXPECT_EQ(saves->saved[1].text, QStringLiteral("# Summary\n\n## ") + S::App::myNotes() + QStringLiteral("\n\n- decided Y"));

    // Attached to a chosen meeting with nothing written: the meeting's personal notes stay.
    Job attached;
    attached.id = QStringLiteral("attached");
    attached.serverMeetingID = QStringLiteral("M4");
    attached.outcome = CaptureOutcome::complete;
    // A meeting the person picked may already have personal notes of its own, here at version
    // "p1". The capture's notes then go to the personal notes, not into a section of the summary.
    attached.captureSelection = CaptureSelection{};
    attached.captureSelection->selection = QStringLiteral("selected");
    attached.personalNotesBaseVersion = QStringLiteral("p1");
    jobs->save(attached);
    runTask(state->captureNotes().linkPersonalNotes(attached.id));
    // Still two saves: an empty draft writes nothing, since saving it would erase what the meeting
    // already had. The next call has text and makes the third.
    EXPECT_EQ(saves->saved.size(), 2u);
    jobs->notes.insert(attached.id, QStringLiteral("my thoughts"));
    runTask(state->captureNotes().linkPersonalNotes(attached.id));
    ASSERT_EQ(saves->saved.size(), 3u);
    EXPECT_EQ(saves->saved[2].kind, DocumentSaves::Kind::meetingPersonalNotes);
    EXPECT_TRUE(saves->calls.contains(QStringLiteral("confirmed:p1")));
}

TEST_F(Capture, ObservedSettersNotifyOnlyOnChange)
{
    int phaseChanges = 0;
    QObject::connect(state.get(), &AppState::processingChanged, [&] { ++phaseChanges; });
    // The state starts out idle, so this sets the value it already has. The comparison is by
    // content: the second of two equal errors below is silent too, although it is a separate
    // object.
    state->setPhase(AppPhase::idle());
    EXPECT_EQ(phaseChanges, 0);
    state->setPhase(AppPhase::error(PipelineStage::enhance, QStringLiteral("x")));
    state->setPhase(AppPhase::error(PipelineStage::enhance, QStringLiteral("x")));
    EXPECT_EQ(phaseChanges, 1);
    EXPECT_EQ(state->processingStatusText(), S::Pipeline::processing());
    EXPECT_FALSE(state->doneMeetingID());
    state->setPhase(AppPhase::processing(PipelineStage::write));
    EXPECT_EQ(state->processingStatusText(), S::Pipeline::finalizingEllipsis());
    EXPECT_TRUE(state->isCaptureBusy());
    // Dismissing clears a finished or failed status, as another test does after an error, but must
    // not hide work still under way.
    state->dismissMeetingStatus();
    EXPECT_EQ(state->phase().kind, AppPhase::Case::processing);
}

TEST_F(Capture, EachChangeNotifiesItsOwnGroupThenItsOwnWhole)
{
    QStringList heard;
    // The recording's whole state and the window's requests are told apart: each change bumps
    // only its own owner's whole-state signal.
    int whole = 0;
    int requestsWhole = 0;
    const std::vector<std::pair<void (WindowRequests::*)(), QString>> requestGroups{
        {&WindowRequests::showSettingsChanged, QStringLiteral("showSettings")},
        {&WindowRequests::settingsCategoryChanged, QStringLiteral("settingsCategory")},
        {&WindowRequests::settingsRevealRequestChanged, QStringLiteral("settingsReveal")},
        {&WindowRequests::showTasksChanged, QStringLiteral("showTasks")},
        {&WindowRequests::revealTaskChanged, QStringLiteral("revealTask")},
        {&WindowRequests::revealMeetingIDChanged, QStringLiteral("revealMeeting")},
        {&WindowRequests::calendarFollowUpRequestChanged, QStringLiteral("followUp")},
    };
    const std::vector<std::pair<void (AppState::*)(), QString>> groups{
        {&AppState::processingChanged, QStringLiteral("processing")},
        {&AppState::jobsChanged, QStringLiteral("jobs")},
        {&AppState::isStartingChanged, QStringLiteral("starting")},
        {&AppState::pausedChanged, QStringLiteral("paused")},
        {&AppState::autoStopArmedChanged, QStringLiteral("autoStop")},
        {&AppState::captureChanged, QStringLiteral("capture")},
        {&AppState::bootstrappedChanged, QStringLiteral("bootstrapped")},
    };
    // The group's signal comes first: the whole-state counts have not moved yet.
    const auto label = [&](const QString &name) { return name + QLatin1Char('@') + QString::number(whole + requestsWhole); };
    // Structured bindings cannot be captured directly in C++17, hence the explicit copy of the
    // name. It also keeps the text valid after the loop has moved on.
    for (const auto &[signal, name] : requestGroups)
        QObject::connect(&requests, signal, [&heard, &label, name = name] { heard << label(name); });
    for (const auto &[signal, name] : groups)
        QObject::connect(state.get(), signal, [&heard, &label, name = name] { heard << label(name); });
    QObject::connect(state.get(), &AppState::stateChanged, [&] { ++whole; });
    QObject::connect(&requests, &WindowRequests::changed, [&] { ++requestsWhole; });
    QSet<QString> requestNames;
    for (const auto &group : requestGroups)
        requestNames.insert(group.second);

    calendar::CalendarFollowUpContext followUp;
    followUp.seriesID = QStringLiteral("s1");
    // The cases run in order on the same objects. The last one repeats values set by earlier ones
    // and expects silence, so moving or removing a case can change what it proves.
    const struct {
        const char *what;
        std::function<void()> act;
        QStringList expected;
    } cases[] = {
        {"settings open at a destination", [&] { requests.openSettings(SettingsDestination::general); },
         {"settingsCategory", "showSettings", "settingsReveal"}},
        {"tasks shown", [&] { requests.setShowTasks(true); }, {"showTasks"}},
        {"a task revealed", [&] { requests.setRevealTask(AppState::TaskReveal{QStringLiteral("t1"), std::nullopt}); }, {"revealTask"}},
        {"a meeting revealed", [&] { requests.setRevealMeetingID(QStringLiteral("m1")); }, {"revealMeeting"}},
        {"follow-ups asked", [&] { requests.setCalendarFollowUpRequest(followUp); }, {"followUp"}},
        {"a start begins", [&] { state->setIsStarting(true); }, {"starting"}},
        {"the phase moves", [&] { state->setPhase(AppPhase::error(PipelineStage::enhance, QStringLiteral("x"))); }, {"processing"}},
        {"a capture warning", [&] { state->setCaptureWarning(QStringLiteral("w")); }, {"capture"}},
        {"the same values again", [&] {
             requests.setShowTasks(true);
             requests.setRevealMeetingID(QStringLiteral("m1"));
             state->setIsStarting(true);
             state->setCaptureWarning(QStringLiteral("w"));
         }, {}},
    };
    for (const auto &c : cases) {
        heard.clear();
        const int before = whole;
        const int requestsBefore = requestsWhole;
        c.act();
        QStringList expected;
        int ofRequests = 0;
        for (int i = 0; i < c.expected.size(); ++i) {
            // The whole-state signal follows its group before the next group speaks, so the i-th
            // group hears a count grown by i. With both counts at 0, opening the settings gives
            // settingsCategory@0, showSettings@1 and settingsReveal@2.
            expected << c.expected[i] + QLatin1Char('@') + QString::number(before + requestsBefore + i);
            ofRequests += requestNames.contains(c.expected[i]) ? 1 : 0;
        }
        EXPECT_EQ(heard, expected) << c.what;
        // One whole-state signal for each group signal, on the side that owns the group. A change
        // to the requests must not make listeners of the recording refresh, nor the other way
        // round.
        EXPECT_EQ(requestsWhole - requestsBefore, ofRequests) << c.what;
        EXPECT_EQ(whole - before, c.expected.size() - ofRequests) << c.what;
    }
}

TEST_F(Capture, CallAndMeetingStartingNudgesOfferToRecordOnlyWhenPossible)
{
    signedIn = false;
    state->nudges().showCallNudge(QStringLiteral("Video Call"));
    EXPECT_TRUE(nudges.empty());
    // The earlier notification is removed only when a nudge takes its place. If none can be shown,
    // the notification must stay, as it may be the sole hint the person has.
    EXPECT_FALSE(events.contains(QStringLiteral("remove:call-detected")));

    signedIn = true;
    state->nudges().showCallNudge(std::nullopt);
    ASSERT_EQ(nudges.size(), 1u);
    EXPECT_TRUE(events.contains(QStringLiteral("remove:call-detected")));
    EXPECT_EQ(nudges[0].notice.headline, QStringLiteral("Meeting detected"));
    EXPECT_EQ(nudges[0].notice.context, QStringLiteral("A call is in progress"));
    EXPECT_EQ(nudges[0].notice.primaryLabel, QStringLiteral("Take notes"));
    EXPECT_EQ(nudges[0].notice.symbol, QStringLiteral("waveform"));
    EXPECT_FALSE(nudges[0].countdown.has_value());

    // Pressed after signing out: nothing starts.
    signedIn = false;
    // The sign-in is looked at again when the button is pressed. The refused press does not use
    // the action up: the same function starts the recording once the person is signed in.
    nudges[0].primary();
    settle();
    EXPECT_TRUE(sessions.empty());
    signedIn = true;
    nudges[0].primary();
    settle();
    EXPECT_EQ(state->phase().kind, AppPhase::Case::recording);

    // While recording no call nudge appears; a meeting-starting one does, and its start refuses.
    events.clear();
    state->nudges().showCallNudge(QStringLiteral("Video Call"));
    EXPECT_EQ(nudges.size(), 1u);
    EXPECT_FALSE(events.contains(QStringLiteral("remove:call-detected")));
    state->nudges().showMeetingStartingNudge(QStringLiteral("Meeting starting soon"), QStringLiteral("Design review"),
                                              QStringLiteral("in 2 minutes"), QStringLiteral("E1"), QUrl(QStringLiteral("https://meet.example/x")));
    ASSERT_EQ(nudges.size(), 2u);
    EXPECT_EQ(nudges[1].notice.primaryLabel, QStringLiteral("Join and take notes"));
    EXPECT_EQ(nudges[1].notice.timing, QStringLiteral("in 2 minutes"));
    nudges[1].primary();
    settle();
    // Still the one session: the button may be offered during a recording, but its start is
    // refused like any other.
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(Capture, AMeetingStartingNudgeOffersNothingToASignedOutPerson)
{
    const auto showStarting = [this] {
        state->nudges().showMeetingStartingNudge(QStringLiteral("Meeting starting soon"), QStringLiteral("Design review"),
                                                  std::nullopt, QStringLiteral("E1"), std::nullopt);
    };
    signedIn = false;
    showStarting();
    EXPECT_TRUE(nudges.empty()) << "shown while signed out";

    // Shown while signed in, pressed after signing out: no consent sheet, no start.
    signedIn = true;
    showStarting();
    ASSERT_EQ(nudges.size(), 1u);
    signedIn = false;
    nudges[0].primary();
    settle();
    // The check at the press comes before the consent question, so a signed-out person is not
    // asked to agree to something that cannot start.
    EXPECT_TRUE(consentJoining.empty());
    EXPECT_TRUE(sessions.empty());

    // The account change takes a showing offer away even with no automatic stop armed.
    events.clear();
    runTask(state->resetForAccountChange());
    EXPECT_TRUE(events.contains(QStringLiteral("dismissNudge"))) << events.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(events.contains(QStringLiteral("remove:call-detected")));
}

TEST_F(Capture, MeetingEndedNudgeStopsOrKeepsGoingAndHoldsTheAutomaticStop)
{
    state->nudges().showMeetingEndingNudge(30);   // nothing recording
    EXPECT_TRUE(nudges.empty());
    startRecording();
    state->nudges().showMeetingEndingNudge(30);   // not armed
    EXPECT_TRUE(nudges.empty());

    // Arming offers the nudge without a running countdown.
    state->armAutoStop();
    settle();
    ASSERT_EQ(nudges.size(), 1u);
    // Arming shows the offer with a countdown of 0 and not without one; the seconds arrive with a
    // later call, here 45.
    EXPECT_EQ(nudges[0].countdown, 0);

    state->nudges().showMeetingEndingNudge(45);
    ASSERT_EQ(nudges.size(), 2u);
    // Refers into the nudges vector, whose storage may move when another nudge is added. It must
    // not be used after the next arming below.
    const auto &n = nudges[1];
    EXPECT_EQ(n.notice.headline, QStringLiteral("Meeting ended"));
    EXPECT_EQ(n.notice.primaryLabel, QStringLiteral("Stop and Summarize"));
    EXPECT_EQ(n.notice.secondary, QStringList{QStringLiteral("Keep going")});
    EXPECT_EQ(n.notice.detail, QStringLiteral("Stops and summarizes automatically"));
    EXPECT_TRUE(n.notice.isTimedDefault);
    EXPECT_EQ(n.notice.defaultSeconds, 45);
    EXPECT_EQ(n.countdown, 45);
    EXPECT_TRUE(events.contains(QStringLiteral("remove:meeting-ended")));
    n.hold(true);
    n.hold(false);
    EXPECT_TRUE(events.contains(QStringLiteral("hold:1")) && events.contains(QStringLiteral("hold:0")));

    // Withdraws the automatic stop and leaves the recording running. Arming works again
    // afterwards, so one refusal does not switch the automatic stop off for good.
    n.secondary();   // keep going
    EXPECT_FALSE(state->autoStopArmed());
    EXPECT_EQ(state->phase().kind, AppPhase::Case::recording);

    state->armAutoStop();
    settle();
    state->pauseCapture();
    settle();
    const std::size_t shown = nudges.size();
    state->nudges().showMeetingEndingNudge(30);   // paused: nothing
    EXPECT_EQ(nudges.size(), shown);
    state->resumeCapture();
    settle(3);
    state->armAutoStop();
    settle();
    state->nudges().showMeetingEndingNudge(30);
    // Compared loosely because arming again may itself add a nudge besides the one asked for. The
    // last one is pressed for the same reason.
    ASSERT_GT(nudges.size(), shown);
    advance(60);
    nudges.back().primary();   // stop and summarise
    settle(3);
    EXPECT_NE(state->phase().kind, AppPhase::Case::recording);
}

TEST_F(Capture, TheMicrophoneQuestionsAnswersClearItsNoticesAndReachTheAutomaticStop)
{
    startRecording();
    // Both answers clear the same three things, in this order, before they reach the automatic
    // stop. The lists are compared whole, so an extra or reordered effect fails the test.
    const QStringList cleared{QStringLiteral("dismissNudge"), QStringLiteral("remove:call-detected"),
                              QStringLiteral("remove:still-recording")};
    events.clear();
    state->keepRecording(); // no stop pending: the answer is to the microphone question
    EXPECT_EQ(events, cleared + QStringList{QStringLiteral("micKeep")});
    events.clear();
    state->confirmMicOnlyStop();
    EXPECT_EQ(events, cleared + QStringList{QStringLiteral("micStop")});

    // With a stop pending, "keep going" withdraws that stop and leaves the question alone.
    state->armAutoStop();
    settle();
    events.clear();
    state->keepRecording();
    EXPECT_FALSE(state->autoStopArmed());
    EXPECT_TRUE(events.contains(QStringLiteral("remove:meeting-ended")));
    EXPECT_FALSE(events.contains(QStringLiteral("micKeep")));
    EXPECT_EQ(state->phase().kind, AppPhase::Case::recording);
}

TEST(AppStateNotices, PostponedDueDates)
{
    const Date now(800000000);
    struct Case {
        double baseOffset;   // seconds from now
        double expected;     // seconds from now
    };
    // One rule gives every row: add a day, then further whole days until the result lies after
    // now. An hour short of three days ago plus three days is an hour ahead, which is enough.
    // Three days and an hour ago plus three days is an hour back, so a fourth day brings it to
    // 82800 seconds ahead.
    const Case cases[] = {
        {0, 86400},                            // without a date: exactly a day from now
        {-3 * 86400 + 3600, 3600},             // three days ago, an hour later in the day: later today
        {-3 * 86400 - 3600, 86400 - 3600},     // three days ago, an hour earlier: tomorrow
        {2 * 86400, 3 * 86400},                // in the future: one day further
        {-86400, 86400},                       // exactly a day ago lands on now: one more day
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(NotificationActions::postponedDue(now.addingSeconds(c.baseOffset), now).secondsSince(now), c.expected) << c.baseOffset;
}

TEST_F(Capture, NotificationActionsReachTheWindowAndTheTasks)
{
    actions->openTasks();
    EXPECT_TRUE(requests.showTasks());
    actions->openCaptureProblem();
    EXPECT_TRUE(requests.showSettings());
    EXPECT_EQ(requests.settingsCategory(), SettingsCategory::meetings);
    EXPECT_EQ(events.count(QStringLiteral("forward")), 3);

    actions->revealTask(QStringLiteral("T1"));
    settle();
    // The list is looked up for the reveal, so the window can open the right one; 3 is what the
    // fixture's lookup answers.
    EXPECT_EQ(requests.revealTask(), (NotificationActions::TaskReveal{QStringLiteral("T1"), 3}));
    actions->revealTask(QStringLiteral("gone"));   // deleted meanwhile: no list
    settle();
    EXPECT_EQ(requests.revealTask(), (NotificationActions::TaskReveal{QStringLiteral("gone"), std::nullopt}));

    events.clear();
    actions->postponeTask(QStringLiteral("T2"), std::nullopt);
    settle();
    EXPECT_TRUE(events.contains(QStringLiteral("due:T2:86400")));
    // The 7 comes from the reschedule call itself, so a postponed task is revealed in the list the
    // service reported while moving it, without a second lookup.
    EXPECT_EQ(requests.revealTask(), (NotificationActions::TaskReveal{QStringLiteral("T2"), 7}));
    // Failures still refresh the reminders and reveal the task without its list.
    taskCallsFail = true;
    events.clear();
    actions->postponeTask(QStringLiteral("T3"), clock.addingSeconds(-3 * 86400 + 60));
    settle();
    // The due date is worked out before the call fails: three days ago plus a minute, moved on by
    // whole days, is 60 seconds from now.
    EXPECT_TRUE(events.contains(QStringLiteral("due:T3:60")));
    EXPECT_TRUE(events.contains(QStringLiteral("reminders")));
    EXPECT_EQ(requests.revealTask(), (NotificationActions::TaskReveal{QStringLiteral("T3"), std::nullopt}));
    events.clear();
    actions->markTaskDone(QStringLiteral("T4"));
    settle();
    // The completion failed, so there is no next occurrence and no reminder to move. The refresh
    // still runs, which brings the reminder back in line with a task that is still open.
    EXPECT_EQ(events, (QStringList{QStringLiteral("done:T4"), QStringLiteral("reminders")}));
    // A repeating task's reminder moves to the occurrence its completion spawned.
    taskCallsFail = false;
    events.clear();
    actions->markTaskDone(QStringLiteral("R1"));
    settle();
    // The reminder moves to the new occurrence before the refresh, so the refresh already finds it
    // under the new id.
    EXPECT_EQ(events, (QStringList{QStringLiteral("done:R1"), QStringLiteral("move:R1:R1-next"), QStringLiteral("reminders")}));
    events.clear();
    actions->markTaskDone(QStringLiteral("T6"));
    settle();
    EXPECT_EQ(events, (QStringList{QStringLiteral("done:T6"), QStringLiteral("reminders")}));

    actions->openCompletedMeeting(QStringLiteral("M9"));
    EXPECT_EQ(requests.revealMeetingID(), QStringLiteral("M9"));
}

} // namespace
} // namespace ostrel::app::test
