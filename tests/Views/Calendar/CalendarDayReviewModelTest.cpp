/*
 * Checks how a day's calendar events and work sessions are merged into a summary and a list of
 * lines. The model holds the date, the events and the coverage text, while sessions and tasks are
 * handed in with each call, so a summary needs the date set first. Sessions and events meet in one
 * id space, told apart by the prefixes "session:" and "server:", which conflicts, titles and
 * review lines share.
 */
#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewContent.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

TEST(CalendarDayReviewModelTest, SummaryCountsEachBlockOnceAndNamesIt)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin")};
    CalendarDayReviewModel model;
    // s1 and s2 share 9:30 to 10:00. s3 spans both, so counting it would give three conflicts
    // instead of one.
    const std::vector<WorkSessionOut> sessions{
        session(QStringLiteral("s1"), QStringLiteral("t1"), at(cal, 2025, 3, 7, 9), at(cal, 2025, 3, 7, 10)),
        session(QStringLiteral("s2"), QStringLiteral("t-missing"), at(cal, 2025, 3, 7, 9, 30), at(cal, 2025, 3, 7, 11)),
        session(QStringLiteral("s3"), QStringLiteral("t1"), at(cal, 2025, 3, 7, 9), at(cal, 2025, 3, 7, 12), QStringLiteral("cancelled")),
    };
    // Must run before setDate: without a date the result is empty, not a summary of zeros.
    EXPECT_FALSE(model.daySummary(sessions, cal)) << "no day";

    TaskCalendarEvent unknown = event(QStringLiteral("server:1:2"), at(cal, 2025, 3, 7, 14), at(cal, 2025, 3, 7, 15));
    unknown.availability = CalendarDayPlan::Availability::unknown;
    // The time of day does not limit the summary: with 16:00 set, the morning's sessions still
    // count.
    model.setDate(at(cal, 2025, 3, 7, 16));
    model.setEvents({unknown});
    const auto summary = model.daySummary(sessions, cal);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->unknownCount, 1);
    // s1 and s2 overlap; the cancelled s3 never counted.
    ASSERT_EQ(summary->conflicts.size(), 1u);
    EXPECT_EQ(summary->conflicts[0], (CalendarDayPlan::Conflict{QStringLiteral("session:s1"), QStringLiteral("session:s2")}));

    const std::vector<TaskOut> tasks{task(QStringLiteral("t1"), std::nullopt)};
    EXPECT_EQ(model.itemTitle(QStringLiteral("server:1:2"), tasks, sessions), QStringLiteral("server:1:2"));
    EXPECT_EQ(model.itemTitle(QStringLiteral("session:s1"), tasks, sessions), QStringLiteral("t1"));
    // A session's title comes through its task id, and no task here is "t-missing", so it falls
    // back to "Busy", as an id that matches nothing does.
    EXPECT_EQ(model.itemTitle(QStringLiteral("session:s2"), tasks, sessions), QStringLiteral("Busy"));
    EXPECT_EQ(model.itemTitle(QStringLiteral("nothing"), tasks, sessions), QStringLiteral("Busy"));

    // Equal values are stored silently.
    QSignalSpy spy(&model, &CalendarDayReviewModel::changed);
    model.setEvents({unknown});
    model.setCoverage(QStringLiteral("Calendar data may be incomplete. Refresh to check for changes."));
    model.setCoverage(QStringLiteral("Calendar data may be incomplete. Refresh to check for changes."));
    // Of the three calls only the first setCoverage changes a value. The spy is created after the
    // earlier setters, so their signals are not in the count.
    EXPECT_EQ(spy.count(), 1);
}

// The calendar copy the service made of a planned session is that session: the day counts one
// block (the session's, so no overlap with itself) and lists one line, the session's.
TEST(CalendarDayReviewModelTest, APlannedSessionsCalendarCopyCountsAndShowsOnce)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    const QUuid occurrence = QUuid::createUuid();
    WorkSessionOut planned = session(QStringLiteral("s1"), QStringLiteral("t1"), at(cal, 2025, 3, 7, 9), at(cal, 2025, 3, 7, 10));
    // QUuid writes lower-case hex, so the upper-case text makes sure the copy is matched by UUID
    // value, not by spelling.
    planned.providerMirror = WorkSessionMirrorOut{occurrence.toString(QUuid::WithoutBraces).toUpper()};
    TaskCalendarEvent copy = event(QStringLiteral("server:9:1"), at(cal, 2025, 3, 7, 9), at(cal, 2025, 3, 7, 10));
    copy.meetingIdentity = CalendarMeetingIdentity{occurrence, std::nullopt, CalendarMeetingIdentity::Resolution::resolved};
    // Overlaps both the session and its copy from 9:30 to 10:00, so a copy counted as its own
    // block would raise the conflicts from one to three.
    const TaskCalendarEvent other = event(QStringLiteral("server:9:2"), at(cal, 2025, 3, 7, 9, 30), at(cal, 2025, 3, 7, 11));
    CalendarDayReviewModel model;
    model.setDate(at(cal, 2025, 3, 7, 12));
    model.setEvents({copy, other});

    const auto summary = model.daySummary({planned}, cal);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->conflicts.size(), 1u) << "the session against the other event only, not against its copy";
    // The pair stands in id order, not start order: "server:9:2" comes first though it starts half
    // an hour later.
    EXPECT_EQ(summary->conflicts[0], (CalendarDayPlan::Conflict{QStringLiteral("server:9:2"), QStringLiteral("session:s1")}));

    DayReviewInputs in;
    in.model = &model;
    in.calendar = cal;
    in.now = at(cal, 2025, 3, 7, 8);
    in.sessions = {planned};
    in.tasks = {task(QStringLiteral("t1"), std::nullopt)};
    QStringList lines;
    for (const DayReviewItem &item : dayReviewContent(in).items)
        lines << item.id;
    // The lines, by contrast, run by start time: 9:00 before 9:30.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("session:s1"), QStringLiteral("server:9:2")}));
}
