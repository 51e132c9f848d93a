// What the meetings page asks of the window (the meeting settings, planning a series' follow-ups)
// goes to the window's requests it was given, with no capture behind the page.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Meetings/MeetingsPageWiring.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::app::test {
namespace {

TEST(MeetingsPageWiring, TheWindowsPagesAreAskedOfTheRequestsWithoutACapture)
{
    std::optional<QString> scope = QStringLiteral("scope-1");
    OpHub::setCurrentAccountScopeProvider([&scope] { return scope; });
    auto requests = std::make_unique<WindowRequests>();
    const MeetingsPage::Services services = meetingsPageServices(nullptr, requests.get());

    services.capture.sessionActions.audioSettings();
    EXPECT_TRUE(requests->showSettings());
    EXPECT_EQ(requests->settingsCategory(), SettingsCategory::meetings);
    EXPECT_FALSE(requests->settingsRevealRequest());

    services.planFollowUps(QStringLiteral("series-1"), QStringLiteral("Weekly sync"));
    ASSERT_TRUE(requests->calendarFollowUpRequest());
    const calendar::CalendarFollowUpContext asked = *requests->calendarFollowUpRequest();
    EXPECT_EQ(asked.seriesID, QStringLiteral("series-1"));
    EXPECT_EQ(asked.title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(asked.scope, QStringLiteral("scope-1"));
    EXPECT_FALSE(asked.taskID);
    // Each plan is a request of its own, even for the same series.
    services.planFollowUps(QStringLiteral("series-1"), QStringLiteral("Weekly sync"));
    EXPECT_NE(requests->calendarFollowUpRequest()->requestID, asked.requestID);

    // Signed out: nothing to plan in.
    requests->setCalendarFollowUpRequest(std::nullopt);
    scope.reset();
    services.planFollowUps(QStringLiteral("series-1"), QStringLiteral("Weekly sync"));
    EXPECT_FALSE(requests->calendarFollowUpRequest());

    // The window's requests gone (the program quitting): the page's asks do nothing.
    scope = QStringLiteral("scope-1");
    requests.reset();
    services.capture.sessionActions.audioSettings();
    services.planFollowUps(QStringLiteral("series-1"), QStringLiteral("Weekly sync"));
    OpHub::setCurrentAccountScopeProvider({});
}

// "Take notes" follows the program's microphone: the page's reads of it reach the permissions
// service, its changes reach the page, and without a microphone the reason is the catalogue's.
TEST(MeetingsPageWiring, TakeNotesFollowsTheMicrophoneOfThePermissionsService)
{
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    auto access = capture::PermissionsService::Access::denied;
    capture::PermissionsService::System system;
    system.microphoneAccess = [&access] { return access; };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    auto requests = std::make_unique<WindowRequests>();
    const MeetingsPage::Services services = meetingsPageServices(nullptr, requests.get(), &permissions);
    ASSERT_TRUE(services.takeNotesBlockedReason && services.refreshCaptureAccess && services.observeCaptureAccess);
    EXPECT_EQ(services.takeNotesBlockedReason(), Strings::Capture::microphoneAccessIsOffTurn());

    QObject context;
    int changes = 0;
    services.observeCaptureAccess(&context, [&changes] { ++changes; });
    access = capture::PermissionsService::Access::granted;
    services.refreshCaptureAccess();
    EXPECT_EQ(permissions.mic(), capture::PermissionsService::Access::granted);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(services.takeNotesBlockedReason());
}

// A series of the desktop's calendars reads them under the recurring snapshot they were read
// for: its revision, whether the calendars are on and which are watched. Any of them changing
// makes what the series' timeline read before stale.
TEST(MeetingsPageWiring, ADesktopSeriesReadsUnderTheRecurringSnapshotsKey)
{
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    SettingsStore settings(defaults);
    settings.setWatchedCalendarIDs({QStringLiteral("b"), QStringLiteral("a")});
    platform::DesktopCalendarStore store([] { return std::unique_ptr<platform::DesktopCalendarBackend>(); });
    calendar::DesktopCalendarService desktop(store, settings, defaults, [] { return Date(7.6e8); });
    WindowRequests requests;
    AppState state(CaptureBackend{}, CaptureNeighbours{}, nullptr, nullptr, requests);
    state.meetingStores().setDesktopCalendars(&desktop);
    const MeetingsPage::Services services = meetingsPageServices(&state, &requests);
    ASSERT_TRUE(services.seriesLocalReader);
    const std::optional<MeetingSeriesCalendarStore::LocalReader> reader = services.seriesLocalReader(QStringLiteral("series-key"));
    ASSERT_TRUE(reader && reader->scope);

    const std::optional<QString> on = reader->scope();
    EXPECT_EQ(on, desktop.recurringSnapshotKey());
    settings.setMacCalendarsEnabled(!settings.macCalendarsEnabled());
    EXPECT_EQ(reader->scope(), desktop.recurringSnapshotKey());
    EXPECT_NE(reader->scope(), on) << "the calendars turned on or off";
}

// The capture page asks for a meeting's cached transcript on every refresh: the answer follows
// what the cache holds, and the file is read again only once the cache's meeting content moved
// or the cache was reset (a change made on disk behind the cache's back shows which reads
// happened).
TEST(MeetingsPageWiring, TheCapturePagesCachedTranscriptIsReadAgainOnlyWhenTheCacheMoves)
{
    ReadCache &cache = ReadCache::shared();
    const QString meeting = QStringLiteral("wiring-memo-m1");
    const QString other = QStringLiteral("wiring-memo-m2");
    cache.write(R"({"transcript":"first words"})", ReadCache::Kind::meetingContent, meeting);
    cache.write(R"({"transcript":"other meeting"})", ReadCache::Kind::meetingContent, other);
    const MeetingsPage::Services services = meetingsPageServices(nullptr, nullptr);
    const auto &read = services.capture.cachedTranscript;
    ASSERT_TRUE(read);

    EXPECT_EQ(read(meeting), QStringLiteral("first words"));
    {
        QFile file(cache.path(ReadCache::Kind::meetingContent, meeting));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"transcript":"changed on disk"})");
    }
    EXPECT_EQ(read(meeting), QStringLiteral("first words")) << "read again with nothing moved in the cache";
    EXPECT_EQ(read(other), QStringLiteral("other meeting"));

    cache.write(R"({"transcript":"second words"})", ReadCache::Kind::meetingContent, meeting);
    EXPECT_EQ(read(meeting), QStringLiteral("second words"));
    cache.remove(ReadCache::Kind::meetingContent, meeting);
    EXPECT_EQ(read(meeting), std::nullopt);
    {
        QFile file(cache.path(ReadCache::Kind::meetingContent, meeting));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"transcript":"back"})");
    }
    EXPECT_EQ(read(meeting), std::nullopt);
    cache.reset();
    EXPECT_EQ(read(meeting), QStringLiteral("back")) << "read again after a reset";
    cache.remove(ReadCache::Kind::meetingContent, meeting);
    cache.remove(ReadCache::Kind::meetingContent, other);
}

} // namespace
} // namespace ostrel::app::test
