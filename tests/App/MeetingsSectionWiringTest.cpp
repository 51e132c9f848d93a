// The window's meetings section on the program's services against the stand-in: the list comes
// from the service's meetings route, a return to the section reads it again, the window's
// requests and capture changes reach it, and an account change leaves nothing of the list.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Meetings/MeetingsSectionWiring.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Capture/MeetingSessionControl.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"
#include "OstrelKit/Sync/OpHub.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

using ostrel::test::ServerTestBed;
using ostrel::test::TempFolder;

QStringList meetingIDs(const MeetingsSection &section)
{
    QStringList ids;
    for (const MeetingOut &m : section.meetings())
        ids << m.id;
    return ids;
}

QJsonObject meetingRow(const char *id, const char *title, const char *startedAt, bool archived = false)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("title"), QString::fromLatin1(title)},
            {QStringLiteral("started_at"), QString::fromLatin1(startedAt)},
            {QStringLiteral("archived"), archived}};
}

TEST(MeetingsSectionWiring, TheListComesFromTheServiceFollowsTheCaptureAndAnAccountChangeEmptiesIt)
{
    ServerTestBed bed;
    bed.seed(QStringLiteral("meetings"), QJsonArray{meetingRow("M1", "Standup", "2026-12-01T09:00:00.000000Z"),
                                                    meetingRow("M2", "Retro", "2026-12-02T09:00:00.000000Z", true)});
    TempFolder folder;
    ReadCache cache(folder.file(QStringLiteral("cache")));
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    bool signedIn = true;

    WindowContent::Options options;
    options.environment.signedIn = [&] { return signedIn; };
    options.environment.defaults = &defaults;
    options.center = &center;
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    MeetingsSectionSources sources;
    sources.signedIn = [&] { return signedIn; };
    sources.accountUserID = [&] { return signedIn ? std::optional<QString>(bed.account.userID) : std::nullopt; };
    sources.cache = &cache;
    sources.center = &center;
    WindowRequests requests;
    AppState app({}, {}, nullptr, nullptr, requests);
    // A reveal asked for before the window is shown is served once it is.
    requests.setRevealMeetingID(QStringLiteral("M1"));
    connectMeetingsSection(shell->meetings(), *shell, app, requests, sources);
    MeetingsSection &section = shell->meetings();
    window.resize(1100, 700);
    window.show();

    // Coming on screen loads the account's past meetings and selects the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.hasLoadedMeetings() && !section.meetings().empty(); }, 15000))
        << section.loadError().value_or(QString()).toStdString();
    EXPECT_EQ(meetingIDs(section), QStringList{QStringLiteral("M1")});
    EXPECT_EQ(shell->state().meetingsPlace().meeting, std::optional<QString>(QStringLiteral("M1")));
    EXPECT_FALSE(requests.revealMeetingID());
    const int afterStart = bed.received("GET", QStringLiteral("/api/meetings"));
    EXPECT_GE(afterStart, 1);

    // Back to the section from another: the list is read again.
    shell->state().switchSection(AppSection::notes);
    shell->state().switchSection(AppSection::meetings);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bed.received("GET", QStringLiteral("/api/meetings")) > afterStart; }, 15000));

    // The archive view asks the service for the archived meetings.
    section.setMeetingCollection(MeetingsCollection{}, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return meetingIDs(section) == QStringList{QStringLiteral("M2")}; }, 15000))
        << meetingIDs(section).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(bed.lastReceived("GET", QStringLiteral("/api/meetings"))[QStringLiteral("target")].toString().contains(
        QStringLiteral("archived=true")));

    // A capture turning busy shows its recording view; the phase change reads the list again.
    shell->state().switchSection(AppSection::notes);
    const int beforeCapture = bed.received("GET", QStringLiteral("/api/meetings"));
    app.setPhase(AppPhase::processing(PipelineStage::transcribe));
    EXPECT_EQ(shell->state().displayedAppSection(), AppSection::meetings);
    EXPECT_EQ(section.mode(), MeetingsSection::DetailMode::recording);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bed.received("GET", QStringLiteral("/api/meetings")) > beforeCapture; }, 15000));

    // A discarded capture's meeting leaves the list at once; the reload that follows asks again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return meetingIDs(section) == QStringList{QStringLiteral("M2")}; }, 15000));
    Q_EMIT app.meetingDiscarded(QStringLiteral("M2"));
    EXPECT_TRUE(section.meetings().empty());
    EXPECT_EQ(section.mode(), MeetingsSection::DetailMode::meeting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return meetingIDs(section) == QStringList{QStringLiteral("M2")}; }, 15000));

    // A reveal while the window shows: the meeting opens and the request is consumed.
    requests.setRevealMeetingID(QStringLiteral("M1"));
    EXPECT_EQ(shell->state().meetingsPlace().meeting, std::optional<QString>(QStringLiteral("M1")));
    EXPECT_FALSE(requests.revealMeetingID());

    // Signed out: nothing of the list stays, and nothing more is asked for. The reveal's own
    // requests may still be on their way to the stand-in: let them arrive first.
    for (int seen = -1; seen != bed.received("GET", QStringLiteral("/api/meetings"));) {
        seen = bed.received("GET", QStringLiteral("/api/meetings"));
        QTest::qWait(500);
    }
    signedIn = false;
    center.post(QStringLiteral("ostrel.authChanged"));
    EXPECT_TRUE(section.meetings().empty());
    EXPECT_FALSE(section.hasLoadedMeetings());
    const int beforeSettle = bed.received("GET", QStringLiteral("/api/meetings"));
    QTest::qWait(300);
    EXPECT_TRUE(section.meetings().empty());
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/meetings")), beforeSettle);
}

// A capture start that began while the window was hidden and ends, having made nothing, once the
// window shows again takes the detail column out of the recording view; an end seen while hidden
// changes nothing.
TEST(MeetingsSectionWiring, AStartBegunWhileHiddenAndEndedOnScreenLeavesTheRecordingView)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options;
    options.environment.signedIn = [] { return false; };
    options.environment.defaults = &defaults;
    options.center = &center;
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    MeetingsSectionSources sources;
    sources.signedIn = [] { return false; };
    sources.accountUserID = [] { return std::optional<QString>(); };
    sources.center = &center;
    WindowRequests requests;
    AppState app({}, {}, nullptr, nullptr, requests);
    connectMeetingsSection(shell->meetings(), *shell, app, requests, sources);
    MeetingsSection &section = shell->meetings();
    using Mode = MeetingsSection::DetailMode;

    struct Case {
        bool shownWhenStarted, shownWhenEnded;
        Mode after;
    };
    for (const Case c : {Case{false, true, Mode::meeting}, Case{true, true, Mode::meeting}, Case{true, false, Mode::recording}}) {
        window.setVisible(c.shownWhenStarted);
        section.setMode(Mode::recording);
        app.setIsStarting(true);
        window.setVisible(c.shownWhenEnded);
        section.setMode(Mode::recording);
        app.setIsStarting(false);
        EXPECT_EQ(section.mode(), c.after) << c.shownWhenStarted << c.shownWhenEnded;
    }
}

// A sign-out under way closes quick open and both recording-controls popovers, the toolbar's and
// the sidebar's; its return to idle reopens none of them.
TEST(WindowContent, ASignOutStepClosesQuickOpenAndTheRecordingControls)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    auto *toolbar = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::toolbar, &window);
    auto *sidebar = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::sidebar, shell);
    window.show();
    capture::MeetingSessionStatus status;
    status.kind = capture::MeetingSessionStatus::Kind::capture;
    status.label = QStringLiteral("Recording");
    for (capture::MeetingSessionControl *control : {toolbar, sidebar}) {
        control->setStatus(status);
        control->setPresented(true);
        ASSERT_TRUE(control->presented());
    }
    shell->state().setShowQuickOpen(true);

    shell->signOutPhaseChanged(true);
    EXPECT_FALSE(shell->state().showQuickOpen());
    EXPECT_FALSE(toolbar->presented());
    EXPECT_FALSE(sidebar->presented());

    shell->signOutPhaseChanged(false);
    EXPECT_FALSE(shell->state().showQuickOpen());
    EXPECT_FALSE(toolbar->presented());
    EXPECT_FALSE(sidebar->presented());
}

// The calendar's request to open an event's meeting is taken once: an event the service tied to
// its occurrence opens among the upcoming meetings with the way back to the calendar; one it
// has not tied is declined and nothing moves.
TEST(MeetingsSectionWiring, TheCalendarOpensAScheduledMeetingAmongTheUpcomingOnes)
{
    TempFolder folder;
    ReadCache cache(folder.file(QStringLiteral("cache")));
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    auto *shell = new WindowContent(options);
    QMainWindow window;
    window.setCentralWidget(shell);
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("http://127.0.0.1:9"); }, [] { return Date::now(); },
        [] { return std::vector<UpcomingEvent>(); }, [] { return std::vector<UpcomingEvent>(); });
    WindowRequests requests;
    AppState app({}, {}, nullptr, nullptr, requests);
    app.meetingStores().setUpcomingMeetings(&store);
    MeetingsSectionSources sources;
    sources.signedIn = [] { return true; };
    sources.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
    sources.cache = &cache;
    sources.center = &center;
    connectMeetingsSection(shell->meetings(), *shell, app, requests, sources);
    shell->state().setCalendarAppEnabled(true);
    shell->state().switchSection(AppSection::calendar);

    UpcomingEvent untied;
    untied.uid = QStringLiteral("uid-1");
    untied.title = QStringLiteral("Planning");
    untied.startsAt = Date::now().addingSeconds(3600);
    untied.endsAt = untied.startsAt.addingSeconds(1800);
    shell->meetings().openScheduledMeetingFromCalendar(untied);
    EXPECT_EQ(shell->state().displayedAppSection(), AppSection::calendar);

    UpcomingEvent tied = untied;
    tied.occurrenceID = QUuid::createUuid();
    tied.identityResolution = QStringLiteral("resolved");
    shell->meetings().openScheduledMeetingFromCalendar(tied);
    EXPECT_EQ(shell->state().displayedAppSection(), AppSection::meetings);
    EXPECT_EQ(shell->state().meetingsPlace().upcoming, tied.id());
    EXPECT_EQ(shell->state().meetingsPlace().calendarMeetingOrigin, tied.id());
}

// A change of a meeting goes through the sync queue with its fields as they were given (here,
// with no way to the service, into the outbox); the chat's per-meeting choices live in the
// chat archive.
TEST(MeetingsSectionWiring, ChangesGoThroughTheQueueAndChatChoicesThroughTheArchive)
{
    TempFolder folder;
    ReadCache cache(folder.file(QStringLiteral("cache")));
    OpHub::Environment env;
    env.directory = folder.path();
    env.readCache = [&] { return &cache; };
    OpHub hub(std::move(env));
    MeetingChatArchive chats(folder.file(QStringLiteral("meeting-chat")), [] { return std::optional<QString>(QStringLiteral("scope")); });

    MeetingsSectionSources sources;
    sources.hub = &hub;
    sources.chats = &chats;
    const MeetingsSection::Services services = meetingsSectionServices(sources);

    ASSERT_TRUE(services.sendMeetingChange);
    int replies = 0;
    std::exception_ptr failure;
    services.sendMeetingChange(QStringLiteral("M1"),
                               {{QStringLiteral("action"), QStringLiteral("series")},
                                {QStringLiteral("series_id"), QVariant::fromValue(nullptr)},
                                {QStringLiteral("base_version"), QVariant::fromValue<qlonglong>(4)}},
                               [&](std::exception_ptr error) {
                                   ++replies;
                                   failure = error;
                               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies == 1; }, 5000));
    EXPECT_FALSE(failure);
    ASSERT_EQ(hub.queue().size(), 1u);
    const auto *change = hub.queue().front().as<SyncOp::MeetingChange>();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->id, QStringLiteral("M1"));
    const auto fields = nlohmann::json::parse(change->fields.begin(), change->fields.end());
    EXPECT_EQ(fields, nlohmann::json::parse(R"({"action":"series","series_id":null,"base_version":4})"));

    EXPECT_EQ(services.chatSeriesScope(QStringLiteral("M1")), std::nullopt);
    services.setChatSeriesScope(QStringLiteral("M1"), true);
    EXPECT_EQ(services.chatSeriesScope(QStringLiteral("M1")), true);
    auto entry = chats.meeting(QStringLiteral("M1"));
    entry.sourceReturn = MeetingChatArchive::SourceReturn{std::nullopt, QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("Notes")};
    chats.setMeeting(QStringLiteral("M1"), entry);
    services.clearChatSourceReturn(QStringLiteral("M1"));
    const auto kept = MeetingChatArchive(folder.file(QStringLiteral("meeting-chat")), [] { return std::optional<QString>(QStringLiteral("scope")); })
                          .meeting(QStringLiteral("M1"));
    EXPECT_FALSE(kept.sourceReturn);
    EXPECT_EQ(kept.seriesScope, true);
}

} // namespace
} // namespace ostrel::app::test
