#include "Ostrel/Live/Speakers/MeetingSpeakerObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace ostrel;
using namespace ostrel::live;
using Interp = MeetingSpeakerInterpreter;

namespace {

MeetingSpeakerAXNode axNode(const char *role, std::vector<MeetingSpeakerAXNode> children = {})
{
    MeetingSpeakerAXNode n;
    n.role = QString::fromLatin1(role);
    n.children = std::move(children);
    return n;
}

MeetingSpeakerAXNode zoomTileNode(const QString &label)
{
    auto n = axNode("AXTabGroup");
    n.description = label;
    return n;
}

MeetingSpeakerAXScene zoomScene(std::vector<MeetingSpeakerAXNode> tiles, double t)
{
    MeetingSpeakerAXScene scene;
    scene.bundleID = QStringLiteral("us.zoom.xos");
    scene.root = axNode("AXWindow", std::move(tiles));
    scene.root.title = QStringLiteral("Zoom Meeting");
    scene.observedHostSeconds = t;
    return scene;
}

std::vector<Interp::Participant> zoomParticipants(const QString &label, bool *unreadable = nullptr)
{
    std::vector<Interp::Participant> out;
    bool flag = false;
    Interp::collectParticipants(zoomTileNode(label), QStringLiteral("zoom"), out, flag);
    if (unreadable)
        *unreadable = flag;
    return out;
}

TEST(MeetingSpeakerReaders, ZoomTileLabelsGiveNameSpeakingAndSelf)
{
    using P = Interp::Participant;
    EXPECT_EQ(zoomParticipants(QStringLiteral("Ann, Computer audio muted, Active speaker")),
              (std::vector<P>{{QStringLiteral("Ann"), true, false}}));
    EXPECT_EQ(zoomParticipants(QStringLiteral("Ann (Host, me), Computer audio unmuted")),
              (std::vector<P>{{QStringLiteral("Ann"), false, true}}));
    EXPECT_EQ(zoomParticipants(QStringLiteral("Ann (me, me), Computer audio unmuted")),
              (std::vector<P>{{QStringLiteral("Ann (me, me)"), false, false}}));
    bool unreadable = false;
    EXPECT_TRUE(zoomParticipants(QStringLiteral(", Computer audio muted"), &unreadable).empty());
    EXPECT_TRUE(unreadable);
}

TEST(MeetingSpeakerReaders, ParticipantCountsAndDisplayNames)
{
    auto toolbar = axNode("AXToolbar");
    toolbar.title = QStringLiteral("Participants (12)");
    EXPECT_EQ(Interp::participantCount(axNode("AXWindow", {toolbar})), 12);
    toolbar.title = QStringLiteral("Participants (1 2)");
    EXPECT_EQ(Interp::participantCount(toolbar), std::nullopt);
    auto button = axNode("AXButton");
    button.identifier = QStringLiteral("Participant");
    button.description = QStringLiteral("3 participants");
    EXPECT_EQ(Interp::participantCount(button), std::nullopt);
    button.identifier = QStringLiteral("participant");
    EXPECT_EQ(Interp::participantCount(button), 3);
    EXPECT_FALSE(Interp::isDisplayName(QString()));
    EXPECT_FALSE(Interp::isDisplayName(QStringLiteral("A\u200BB")));
    EXPECT_TRUE(Interp::isDisplayName(QString(120, QLatin1Char('x'))));
    EXPECT_FALSE(Interp::isDisplayName(QString(121, QLatin1Char('x'))));
}

TEST(MeetingSpeakerInterpreter, AZoomCallNamesTheSpeakerTheSelfAndTheOtherPerson)
{
    Interp interpreter(QUuid::createUuid(), {}, QStringLiteral("Sam "));
    const auto scene = zoomScene({zoomTileNode(QStringLiteral("Sam (me), Computer audio unmuted")),
                                  zoomTileNode(QStringLiteral("Ann, Computer audio unmuted, Active speaker"))},
                                 100.0);
    const auto snapshot = interpreter.interpret({scene}, std::nullopt, 100.1);
    EXPECT_EQ(snapshot.status, MeetingSpeakerStatus::observed);
    ASSERT_TRUE(snapshot.activeSpeaker && snapshot.selfParticipant && snapshot.fallbackSpeaker);
    EXPECT_EQ(snapshot.activeSpeaker->name, QStringLiteral("Ann"));
    EXPECT_EQ(snapshot.selfParticipant->name, QStringLiteral("Sam"));
    EXPECT_EQ(snapshot.fallbackSpeaker->name, QStringLiteral("Ann"));
    EXPECT_TRUE(snapshot.activeSpeaker->participantID.startsWith(QStringLiteral("zoom:")));
    EXPECT_EQ(snapshot.activeSpeaker->participantID.size(), 5 + 64);
    // Stable within one interpreter, unrelated in another.
    EXPECT_EQ(interpreter.interpret({scene}, std::nullopt, 100.2).activeSpeaker->participantID, snapshot.activeSpeaker->participantID);
    Interp other(QUuid::createUuid(), {}, std::nullopt);
    EXPECT_NE(other.interpret({scene}, std::nullopt, 100.1).activeSpeaker->participantID, snapshot.activeSpeaker->participantID);
}

TEST(MeetingSpeakerInterpreter, ReadsThatCannotBeTrustedSayWhy)
{
    Interp interpreter(QUuid::createUuid(), {}, std::nullopt);
    const auto tile = zoomTileNode(QStringLiteral("Ann, Computer audio unmuted"));
    EXPECT_EQ(interpreter.interpret({}, MeetingSpeakerStatus::accessibilityUnavailable, 5).status,
              MeetingSpeakerStatus::accessibilityUnavailable);
    EXPECT_EQ(interpreter.interpret({}, MeetingSpeakerStatus::accessibilityUnavailable, NAN).status, MeetingSpeakerStatus::stale);
    EXPECT_EQ(interpreter.interpret({}, std::nullopt, 5).status, MeetingSpeakerStatus::noMeeting);
    EXPECT_EQ(interpreter.interpret({zoomScene({tile}, 4.24)}, std::nullopt, 5).status, MeetingSpeakerStatus::stale);
    EXPECT_EQ(interpreter.interpret({zoomScene({tile}, 4.25)}, std::nullopt, 5).status, MeetingSpeakerStatus::noActiveSpeaker);
    EXPECT_EQ(interpreter.interpret({zoomScene({tile}, 5.06)}, std::nullopt, 5).status, MeetingSpeakerStatus::stale);
    auto group = zoomScene({tile}, 5);
    group.root.role = QStringLiteral("AXGroup");
    EXPECT_EQ(interpreter.interpret({group}, std::nullopt, 5).status, MeetingSpeakerStatus::unsupportedLayout);
    std::vector<MeetingSpeakerAXNode> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(axNode("AXGroup"));
    auto wide = zoomScene({}, 5);
    wide.root.children = {axNode("AXGroup", std::vector<MeetingSpeakerAXNode>(many.begin(), many.begin() + 80))};
    EXPECT_EQ(interpreter.interpret({wide}, std::nullopt, 5).status, MeetingSpeakerStatus::unsupportedLayout);
    wide.root.children = {axNode("AXGroup", std::vector<MeetingSpeakerAXNode>(many.begin(), many.begin() + 81))};
    EXPECT_EQ(interpreter.interpret({wide}, std::nullopt, 5).status, MeetingSpeakerStatus::budgetExceeded);
}

TEST(MeetingSpeakerRecords, SnapshotsWriteOnlyWhatTheyHold)
{
    MeetingSpeakerSnapshot bare;
    bare.hostSeconds = 3.5;
    bare.status = MeetingSpeakerStatus::ambiguousMeeting;
    EXPECT_EQ(bare.toJson().dump(), R"({"hostSeconds":3.5,"status":"ambiguousMeeting"})");
    EXPECT_EQ(MeetingSpeakerSnapshot::fromJson(nlohmann::json::parse(bare.toJson().dump())), bare);
    EXPECT_THROW(MeetingSpeakerSnapshot::fromJson(nlohmann::json::parse(R"({"hostSeconds":1,"status":"Observed"})")), std::runtime_error);
    MeetingSpeakerObservation notANumber{NAN, QStringLiteral("zoom"), QStringLiteral("zoom:x"), QStringLiteral("A"), false};
    EXPECT_FALSE(notANumber == notANumber);
}

class ScriptedSource : public MeetingSpeakerAXSource {
public:
    std::atomic<int> reads{0};
    std::pair<std::vector<MeetingSpeakerAXScene>, std::optional<MeetingSpeakerStatus>> readScenes() override
    {
        ++reads;
        return {{}, MeetingSpeakerStatus::accessibilityUnavailable};
    }
};

// Waits for `done` against the clock, generously: a loaded machine may run the observer's thread
// late, and only a look that never comes should fail.
template <typename Done>
bool waitFor(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(MeetingSpeakerObserver, RunsDeliverEveryLookAndStopEndsThem)
{
    auto source = std::make_shared<ScriptedSource>();
    MeetingSpeakerObserver observer(source, QUuid::createUuid(), std::nullopt, std::chrono::milliseconds(20));
    observer.stop();
    EXPECT_EQ(observer.currentStatus(), MeetingSpeakerStatus::noMeeting);

    std::atomic<int> first{0}, second{0};
    observer.start([&](const MeetingSpeakerSnapshot &s) {
        EXPECT_EQ(s.status, MeetingSpeakerStatus::accessibilityUnavailable);
        ++first;
    });
    ASSERT_TRUE(waitFor([&] { return first.load() >= 1; }));
    observer.start([&](const MeetingSpeakerSnapshot &) { ++second; });
    // A new run replaces the callback: the first one hears nothing more.
    const int firstHeard = first.load();
    ASSERT_TRUE(waitFor([&] { return second.load() >= 3; }));
    EXPECT_EQ(observer.currentStatus(), MeetingSpeakerStatus::accessibilityUnavailable);
    observer.stop();
    const int delivered = second.load();
    EXPECT_EQ(first.load(), firstHeard);
    EXPECT_FALSE(observer.isRunning());
    EXPECT_EQ(observer.currentStatus(), MeetingSpeakerStatus::noMeeting);
    // Many periods later, still nothing after the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(second.load(), delivered);

    // Stopping from inside the callback does not block; that snapshot is the last.
    std::atomic<int> third{0};
    observer.start([&](const MeetingSpeakerSnapshot &) {
        ++third;
        observer.stop();
    });
    ASSERT_TRUE(waitFor([&] { return third.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(third.load(), 1);
    EXPECT_FALSE(observer.isRunning());
}

// The first look of a run follows at once, not a period later.
TEST(MeetingSpeakerObserver, TheFirstLookOfARunDoesNotWaitAPeriod)
{
    auto source = std::make_shared<ScriptedSource>();
    MeetingSpeakerObserver observer(source, QUuid::createUuid(), std::nullopt, std::chrono::hours(1));
    for (int run = 1; run <= 2; ++run) {
        std::atomic<int> looks{0};
        observer.start([&](const MeetingSpeakerSnapshot &) { ++looks; });
        ASSERT_TRUE(waitFor([&] { return looks.load() == 1; })) << "run " << run;
        observer.stop();
        EXPECT_EQ(source->reads.load(), run);
    }
}

} // namespace
