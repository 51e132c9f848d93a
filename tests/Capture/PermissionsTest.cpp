/*
 * Runs PermissionsService against a fake audio worker and a set of replaceable system functions,
 * so no real device or desktop setting is involved. A test changes the fake's snapshot or a
 * captured variable, drives the service, and reads the verdict back from the service and from the
 * stored defaults. Probes run in a fixed order: start gives an id, the snapshot is edited while
 * the probe lives, and stopping with that id turns the snapshot into a verdict. The defaults
 * outlive a single service, which lets a second one stand for the next run.
 */
#include "Ostrel/Capture/PermissionsService.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

using Access = PermissionsService::Access;

// Stands in for the audio worker: it keeps the start request, counts stops and returns whatever
// snapshot the test last put in. Tests play the worker's side by calling the inherited onNotice
// themselves.
class FakeProbe final : public AudioLevelCapture {
public:
    bool failStart = false;
    int stops = 0;
    audio::AudioWorkerSnapshot snapshot;
    std::optional<audio::AudioWorkerStart> started;
    QCoro::Task<> start(audio::AudioWorkerStart s, double) override
    {
        started = s;
        // Thrown inside a coroutine, so the error reaches the caller when the task is awaited; the
        // request has already been recorded by then.
        if (failStart)
            throw audio::AudioWorkerError(audio::AudioWorkerErrorKind::timedOut);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        co_return;
    }
    audio::AudioWorkerSnapshot latestSnapshot() const override { return snapshot; }
};

struct Permissions : ::testing::Test {
    test::TempFolder temp;
    // Must stay below temp: members are built in declaration order, and the path comes from that
    // folder.
    UserDefaults defaults{temp.file("defaults.json")};
    // The factory hands out this same object for each probe, so snapshot edits reach a running
    // probe and stops adds up over the whole test.
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    Access micState = Access::granted;

    // Each call builds a new service over the same defaults. The functions capture the fixture, so
    // the service must not outlive it.
    std::unique_ptr<PermissionsService> make()
    {
        PermissionsService::System system;
        system.microphoneAccess = [this] { return micState; };
        system.accessibilityAllowed = [] { return true; };
        system.defaultInputName = [] { return QStringLiteral("Built-in microphone"); };
        return std::make_unique<PermissionsService>([this] { return probe; }, nullptr, &defaults, system);
    }
    // Runs the start task to its end; an empty result means that no probe was started.
    static std::optional<Uuid> start(PermissionsService &service, bool systemOnly)
    {
        return runTask(service.startLiveProbe(systemOnly, {}));
    }
    static void settle()
    {
        // One pass may queue work for the next, hence several; processEvents does not wait for
        // events that are still to come.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(Permissions, TheRememberedVerdictIsReadAtStartButFalseNeverReadsAsDenied)
{
    EXPECT_EQ(make()->systemAudio(), Access::unknown);
    defaults.set(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed), true);
    EXPECT_EQ(make()->systemAudio(), Access::granted);
    defaults.set(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed), false);
    const auto service = make();
    EXPECT_EQ(service->systemAudio(), Access::unknown);
    EXPECT_EQ(service->mic(), Access::granted);
    EXPECT_TRUE(service->speakerNamesAllowed());
    EXPECT_EQ(service->liveMicLevel(), 0.0f);
    EXPECT_FALSE(service->liveSystemAudioFlowing());
}

// Three outcomes follow from two snapshot flags: audio captured gives granted, capture set up
// without audio gives unknown, and neither gives denied.
TEST_F(Permissions, AProbeRecordsWhatTheWorkerCaptured)
{
    const auto service = make();
    const auto id = start(*service, false);
    ASSERT_TRUE(id);
    EXPECT_TRUE(service->liveProbeStarted());
    EXPECT_EQ(probe->started->mode, audio::AudioWorkerMode::probe);
    EXPECT_FALSE(start(*service, true)); // one probe at a time
    service->stopLiveProbe(Uuid::random()); // someone else's: nothing
    EXPECT_TRUE(service->isLiveProbing());

    probe->snapshot.micLevel = 0.5f;
    // No notice was sent after the snapshot changed, so the level has to be read from the worker
    // on request.
    EXPECT_EQ(service->liveMicLevel(), 0.5f);
    probe->snapshot.capturesSystemAudio = true; // set up, nothing arrived: no verdict
    service->stopLiveProbe(*id);
    settle();
    EXPECT_EQ(service->systemAudio(), Access::unknown);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed)));
    EXPECT_EQ(probe->stops, 1);

    probe->snapshot.capturesSystemAudio = false; // could not be set up: denied
    service->stopLiveProbe(*start(*service, true));
    // Checked without settling first: the verdict must be in place when stopLiveProbe returns.
    EXPECT_EQ(service->systemAudio(), Access::denied);
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed)), false);

    const auto again = start(*service, true); // a new probe may reach another verdict
    EXPECT_EQ(service->systemAudio(), Access::unknown);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed)));
    // capturesSystemAudio is still false from the denied round, so audio that did arrive outweighs
    // the set-up flag.
    probe->snapshot.capturedSystemAudio = true;
    service->stopLiveProbe(*again);
    EXPECT_EQ(service->systemAudio(), Access::granted);
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(PermissionsService::kSystemAudioConfirmed)), true);
}

// A recording that received system audio counts as a passed check, now and at the next start.
TEST_F(Permissions, ARecordingsSystemAudioIsRememberedLikeAProbesVerdict)
{
    const auto service = make();
    ASSERT_EQ(service->systemAudio(), Access::unknown);
    // Connected after construction, so only changes made from here on are counted.
    int changes = 0;
    QObject::connect(service.get(), &PermissionsService::changed, [&] { ++changes; });
    service->confirmSystemAudio();
    EXPECT_EQ(service->systemAudio(), Access::granted);
    EXPECT_EQ(changes, 1);
    service->confirmSystemAudio();
    EXPECT_EQ(changes, 1) << "an equal state notifies no one";
    EXPECT_TRUE(service->systemAudioConfirmedNow());
    // The next run remembers it, but has not heard it itself.
    const auto next = make();
    EXPECT_EQ(next->systemAudio(), Access::granted);
    EXPECT_FALSE(next->systemAudioConfirmedNow());
}

TEST_F(Permissions, FailedProbesEndWithoutAVerdict)
{
    const auto service = make();
    probe->failStart = true;
    EXPECT_FALSE(start(*service, false));
    EXPECT_FALSE(service->isLiveProbing());
    EXPECT_TRUE(service->liveProbeFailed());
    EXPECT_FALSE(service->liveWorker());

    probe->failStart = false;
    const auto id = start(*service, false);
    ASSERT_TRUE(id);
    EXPECT_FALSE(service->liveProbeFailed());
    probe->onNotice(audio::AudioWorkerNotice::micSilence); // only a capture failure ends it
    settle();
    EXPECT_TRUE(service->isLiveProbing());
    probe->onNotice(audio::AudioWorkerNotice::captureFailure);
    settle();
    EXPECT_FALSE(service->isLiveProbing());
    EXPECT_TRUE(service->liveProbeFailed());
    // The count covers both failures: the start that threw and the capture failure lead to one
    // stop in total.
    EXPECT_EQ(probe->stops, 1);
    EXPECT_EQ(service->systemAudio(), Access::unknown);
}

// The settings open on the first request, while the switch is off. The second request finds it on,
// so the count stays at 1 and the new state is picked up.
TEST_F(Permissions, SettingUpAccessibilityOpensTheDesktopsSettingsOnlyWhileItIsOff)
{
    bool switchOn = false;
    int opened = 0;
    PermissionsService::System system;
    system.accessibilityAllowed = [&] { return switchOn; };
    system.openAccessibilitySettings = [&] { ++opened; };
    PermissionsService service([this] { return probe; }, nullptr, &defaults, system);
    service.requestAccessibility();
    EXPECT_FALSE(service.speakerNamesAllowed());
    EXPECT_EQ(opened, 1);
    switchOn = true;
    service.requestAccessibility();
    EXPECT_TRUE(service.speakerNamesAllowed());
    EXPECT_EQ(opened, 1);
}

TEST_F(Permissions, TheAccessibilityAnswerArrivesLaterAndIsShownWhenItDoes)
{
    bool switchOn = false;
    int asked = 0;
    std::function<void()> answered;
    PermissionsService::System system;
    system.accessibilityAllowed = [&] { return switchOn; };
    system.refreshAccessibility = [&] { ++asked; };
    // Keeps the service's callback so that the test can decide when the desktop's answer arrives.
    system.watchAccessibility = [&](QObject *, std::function<void()> onChange) { answered = std::move(onChange); };
    PermissionsService service([this] { return probe; }, nullptr, &defaults, system);
    int changes = 0;
    QObject::connect(&service, &PermissionsService::changed, [&] { ++changes; });
    service.refreshSpeakerNames();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(service.speakerNamesAllowed());
    // Calling an empty std::function throws, so the test ends here if the service never registered
    // a callback.
    ASSERT_TRUE(answered);
    // The switch is flipped before the callback runs because the callback carries no value: the
    // service has to ask accessibilityAllowed again.
    switchOn = true;
    answered();
    EXPECT_TRUE(service.speakerNamesAllowed());
    // One change in all: the refresh that found the state still off notified no one.
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace ostrel::capture
