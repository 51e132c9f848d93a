// A recording of a desktop calendar's event, its meeting created with the body the capture sends,
// is found again from the stand-in alone (no capture stored here): the service keeps the capture
// context and gives it back with the meeting's content.

#include "Ostrel/Live/LiveMeetingAPI.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/RecordedEventMeeting.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "tests/support/ServerTestBed.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// A meeting created as a capture of `event` creates it (the selection a desktop event gives).
QString recordedMeetingOf(const UpcomingEvent &event, Date startedAt, const QString &jobID)
{
    app::Job job;
    job.id = jobID;
    job.startedAt = startedAt;
    job.title = event.title;
    app::CaptureSelection selection;
    selection.selection = QStringLiteral("selected");
    selection.title = event.title;
    selection.calendarEventID = event.localEventID;
    selection.scheduledEndAt = event.endsAt;
    selection.localEventOccurrenceID = event.id();
    job.captureSelection = selection;
    const ServerClient client;
    ServerRequest create = runTask(client.jsonRequest(QStringLiteral("/api/meetings"), "POST", live::LiveMeetingAPI::meetingBody(job)));
    return runTask(client.send(std::move(create))).id;
}

TEST(RecordedEventMeeting, TheServiceGivesBackTheCaptureContextADesktopRecordingSent)
{
    test::ServerTestBed bed;
    const Date start = Date::fromUnixSeconds(std::floor(Date::now().unixSeconds()) - 600);
    UpcomingEvent weekly;
    weekly.localEventID = QStringLiteral("team-calendar:weekly-1");
    weekly.title = QStringLiteral("Weekly sync");
    weekly.startsAt = start;
    weekly.endsAt = start.addingSeconds(1800);
    UpcomingEvent nextWeek = weekly;
    nextWeek.startsAt = start.addingSeconds(7 * 86400);
    nextWeek.endsAt = nextWeek.startsAt.addingSeconds(1800);

    const QString meetingID = recordedMeetingOf(weekly, start.addingSeconds(30), QStringLiteral("job-weekly"));
    ASSERT_FALSE(meetingID.isEmpty());
    const MeetingContent content = runTask(ServerClient().fetchContent(meetingID));
    ASSERT_TRUE(content.captureContext) << "the meeting's content holds no capture context";
    EXPECT_EQ(content.captureContext->calendarEventID, weekly.localEventID);

    RecordedEventMeeting finder(RecordedEventMeeting::Environment::production());
    EXPECT_EQ(runTask(finder.find(weekly, bed.account.userID)), std::optional<QString>(meetingID));
    // The series' next occurrence shares the event id, not the scheduled end.
    EXPECT_EQ(runTask(finder.find(nextWeek, bed.account.userID)), std::nullopt);
}

} // namespace
