#include "EventLoop.h"
#include "Ostrel/Capture/CallDetector.h"
#include "Ostrel/Capture/CaptureWiring.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace ostrel::capture {
namespace {

class FakeInputWatch final : public AudioInputWatch {
public:
    QString device = QStringLiteral("mic");
    bool running = false;
    std::vector<audio::InputRecorder> recorders;
    void start() override {}
    QString defaultInputName() override { return device; }
    bool isInputRunning() override { return running; }
    std::vector<audio::InputRecorder> inputRecorders() override { return recorders; }
    void set(bool isRunning, std::vector<audio::InputRecorder> now = {})
    {
        running = isRunning;
        recorders = std::move(now);
        if (onChanged)
            onChanged();
    }
};

audio::InputRecorder zoom(pid_t pid = 4242) { return {pid, "zoom", "ZOOM VoiceEngine", ""}; }

struct Detector : ::testing::Test {
    test::TempFolder temp;
    UserDefaults defaults{temp.file("defaults.json")};
    std::shared_ptr<FakeInputWatch> input = std::make_shared<FakeInputWatch>();
    CallDetector detector{input, &defaults};
    QStringList nudges;
    Date clock = Date::fromUnixSeconds(1.7e9);

    void SetUp() override
    {
        detector.debounce = std::chrono::milliseconds(40);
        detector.stopPollInterval = std::chrono::milliseconds(20);
        detector.now = [this] { return clock; };
        detector.onCallDetected = [this](const QString &name) { nudges << name; };
    }
};

TEST(CallApplications, NamesCallProgramsAndBrowsersByIdOrProcess)
{
    const std::vector<std::pair<audio::InputRecorder, std::optional<QString>>> cases = {
        {{1, "", "", "us.zoom.Zoom"}, "Zoom"},
        {{1, "", "", "us.zoom"}, "Zoom"},
        {{1, "zoom", "ZOOM VoiceEngine", ""}, "Zoom"},
        {{1, "teams-for-linux", "", ""}, "Microsoft Teams"},
        {{1, "", "", "com.discordapp.Discord"}, "Discord"},
        {{1, "firefox-esr", "Firefox", ""}, "Firefox"},
        {{1, "chrome", "Google Chrome", ""}, "Chrome"},
        {{1, "", "", "org.mozilla.firefox"}, "Firefox"},
        {{1, "pacat", "pacat", ""}, std::nullopt},
        {{1, "zoomer", "", ""}, std::nullopt},
        {{1, "", "", "US.ZOOM"}, std::nullopt},
    };
    for (const auto &[recorder, name] : cases)
        EXPECT_EQ(CallDetector::callApplicationName(recorder), name) << recorder.binary << recorder.applicationID;
}

TEST_F(Detector, NudgesOnceForACallThatKeepsTheMicrophoneThreeSecondsAndNeverForItself)
{
    input->running = true; // already in use at start: not nudged for
    detector.start();
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_TRUE(nudges.isEmpty());

    input->set(false);
    input->set(true, {zoom(::getpid()), {1, "pacat", "", ""}}); // our own process, and no call program
    runEventsFor(100);
    EXPECT_TRUE(nudges.isEmpty());
    EXPECT_FALSE(detector.promptedThisSession()); // judged afresh on the next change

    input->set(true, {zoom()});
    input->set(false); // stopped within the debounce: cancelled
    EXPECT_FALSE(detector.isEvaluating());
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_EQ(nudges, QStringList{"Zoom"});
    EXPECT_EQ(defaults.date(QStringLiteral("lastCallNudge")), clock);
    input->set(true, {zoom()}); // same stretch of use
    runEventsFor(100);
    EXPECT_EQ(nudges.size(), 1);
}

TEST_F(Detector, CooldownBusyCapturesAndCalendarNudgesHoldTheNudgeBack)
{
    detector.start();
    detector.cooldownProvider = [] { return 1800.0; };
    defaults.set(QStringLiteral("lastCallNudge"), clock.addingSeconds(-600));
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_TRUE(nudges.isEmpty());

    input->set(false);
    clock = clock.addingSeconds(1200); // exactly 30 minutes after the last nudge
    bool busy = true;
    detector.isRecordingProvider = [&] { return busy; };
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_TRUE(nudges.isEmpty());
    busy = false;

    input->set(false);
    detector.calendarNudgedRecently = [](Date) { return true; };
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_TRUE(nudges.isEmpty());
    EXPECT_TRUE(detector.promptedThisSession());
    EXPECT_EQ(defaults.date(QStringLiteral("lastCallNudge")), clock.addingSeconds(-1800)); // not written

    input->set(false);
    detector.calendarNudgedRecently = [](Date) { return false; };
    input->set(true, {zoom()});
    runEventsFor(100);
    EXPECT_EQ(nudges, QStringList{"Zoom"});
}

TEST_F(Detector, PollsTheAutomaticStopOnlyWhileACaptureIsMonitored)
{
    detector.start();
    double monotonic = 100;
    detector.monotonicNow = [&] { return monotonic; };
    int stops = 0;
    detector.onAutoStop = [&] { ++stops; };
    input->recorders = {zoom()};
    detector.beginAutoStopMonitoring(true); // a call at the start: its end stops the capture
    EXPECT_EQ(detector.autoStop.origin, audio::RecordingOrigin::callOrCalendar);
    runEventsFor(60);
    input->recorders.clear();
    runEventsFor(60);
    monotonic += 5;
    runEventsFor(100);
    EXPECT_EQ(stops, 1);
    detector.endAutoStopMonitoring();
    EXPECT_FALSE(detector.isPolling());
    EXPECT_EQ(detector.autoStop.phase.kind, audio::AutoStopMachine::PhaseKind::inactive);
}

TEST_F(Detector, TheMicrophoneQuestionIsAnsweredThroughTheAutomaticStop)
{
    app::CaptureNeighbours n;
    installCallDetectorNeighbours(n, detector);
    int stops = 0;
    int questions = 0;
    detector.onAutoStop = [&] { ++stops; };
    detector.onMicOnlyPrompt = [&] { ++questions; };
    // A meeting in person: its calendar event is over and the microphone has been quiet 130 s.
    const auto ask = [&] {
        detector.autoStop.begin(true, false, true);
        detector.handleAutoStopEffect(detector.autoStop.observe(10, false, true, 130));
    };
    using Kind = audio::AutoStopMachine::PhaseKind;
    ask();
    ASSERT_EQ(questions, 1);
    ASSERT_EQ(detector.autoStop.phase.kind, Kind::micPrompted);
    n.keepRecordingAfterMicPrompt();
    EXPECT_EQ(detector.autoStop.phase.kind, Kind::dormant);
    EXPECT_EQ(stops, 0);

    ask();
    n.confirmMicOnlyStop();
    EXPECT_EQ(detector.autoStop.phase.kind, Kind::stopped);
    EXPECT_EQ(stops, 1);
    n.confirmMicOnlyStop(); // a second answer stops nothing more
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace ostrel::capture
