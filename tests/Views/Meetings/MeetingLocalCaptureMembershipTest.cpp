// Which recorded meetings belong to a desktop-calendar series, from the captures stored here.

#include "Ostrel/Meetings/MeetingLocalCaptureMembership.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::MeetingLocalCaptureMembership;

namespace {

const QString kServer = QStringLiteral("https://ostrel.example");
const Date kEnd = Date::fromUnixSeconds(1'800'003'600);

UpcomingEvent desktopOccurrence(const char *local, const char *series, Date end = kEnd)
{
    UpcomingEvent e;
    e.localEventID = QString::fromLatin1(local);
    if (series)
        e.localSeriesKey = QString::fromLatin1(series);
    e.startsAt = end.addingSeconds(-1800);
    e.endsAt = end;
    return e;
}

app::Job captureJob(const char *meeting, app::CaptureSelection selection, const char *account = "ana@example.com",
                 QString server = kServer)
{
    app::Job job;
    if (meeting)
        job.serverMeetingID = QString::fromLatin1(meeting);
    job.audioAccountIdentity = QString::fromLatin1(account);
    job.audioServerIdentity = server;
    job.captureSelection = selection;
    return job;
}

app::CaptureSelection current(const char *series, std::optional<QString> eventID)
{
    app::CaptureSelection s;
    s.selection = QStringLiteral("selected");
    s.localSeriesKey = QString::fromLatin1(series);
    s.localEventOccurrenceID = std::move(eventID);
    return s;
}

app::CaptureSelection legacy(const char *calendarEvent, Date end)
{
    app::CaptureSelection s;
    s.selection = QStringLiteral("selected");
    s.calendarEventID = QString::fromLatin1(calendarEvent);
    s.scheduledEndAt = end;
    return s;
}

} // namespace

TEST(MeetingLocalCaptureMembership, CurrentAndLegacyCaptures)
{
    const UpcomingEvent moved = desktopOccurrence("cal:e1", "series-new");
    const UpcomingEvent twinA = desktopOccurrence("cal:twin", "s"), twinB = desktopOccurrence("cal:twin", "s");
    const UpcomingEvent bare = desktopOccurrence("cal:bare", nullptr);
    const std::vector<UpcomingEvent> events{moved, twinA, twinB, bare};
    app::CaptureSelection manual = current("series-x", std::nullopt);
    manual.selection = QStringLiteral("manual");

    const std::vector<app::Job> jobs{
        captureJob("m1", current("series-old", moved.id())),                       // the calendar's series wins
        captureJob("m2", current("series-kept", QStringLiteral("mac:gone:1.0"))),  // no such event: stored key
        captureJob("m3", current("series-y", std::nullopt), "ANA@example.com"),    // no event: no link
        captureJob("m4", legacy("cal:e1", kEnd)),                                  // legacy: the event's id
        captureJob("m5", legacy("cal:e1", kEnd.addingSeconds(1))),                 // a second off: none
        captureJob("m6", legacy("cal:twin", kEnd)),                                // duplicates: none
        captureJob("m7", legacy("cal:bare", kEnd)),                                // no series key: none
        captureJob(nullptr, current("series-z", std::nullopt)),                     // not uploaded
        captureJob("m8", manual),                                                  // not a chosen meeting
        captureJob("m9", current("series-w", std::nullopt), "ana@example.com", kServer + QLatin1Char('/')),
        captureJob("m1", current("series-last", std::nullopt)),                    // the later job decides
    };
    const auto result = memberships(jobs, events, kServer, QStringLiteral("Ana@Example.com"));
    const QHash<QString, Membership> expected{
        {QStringLiteral("m1"), {QStringLiteral("series-last"), std::nullopt}},
        {QStringLiteral("m2"), {QStringLiteral("series-kept"), QStringLiteral("mac:gone:1.0")}},
        {QStringLiteral("m3"), {QStringLiteral("series-y"), std::nullopt}},
        {QStringLiteral("m4"), {QStringLiteral("series-new"), moved.id()}},
    };
    EXPECT_EQ(result, expected);
    EXPECT_EQ(memberships({captureJob("m1", current("series-old", moved.id()))}, events, kServer, QStringLiteral("Ana@Example.com"))
                  .value(QStringLiteral("m1"))
                  .seriesKey,
              QStringLiteral("series-new"));
    EXPECT_TRUE(memberships(jobs, events, kServer, std::nullopt).isEmpty());
    EXPECT_TRUE(memberships(jobs, events, kServer, QString()).isEmpty());
}
