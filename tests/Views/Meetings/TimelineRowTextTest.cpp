// A series timeline's row texts and day headings.

#include "Ostrel/Meetings/UpcomingMeetingRows.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// ICU sets a narrow no-break space before the day period.
QString plainSpaces(QString text)
{
    return text.replace(QChar(0x202F), QLatin1Char(' '));
}

} // namespace

TEST(TimelineRowText, TimesDurationsAndDayHeadings)
{
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    const Date morning = *utc.date(2027, 3, 4, 9, 5);
    EXPECT_EQ(plainSpaces(UpcomingMeetingRows::listTime(morning, false, utc)), QStringLiteral("9:05 AM"));
    EXPECT_EQ(UpcomingMeetingRows::listTime(morning, true, utc), QStringLiteral("All day"));

    struct Case {
        std::optional<double> seconds;
        std::optional<QString> text;
    };
    const Case durations[] = {
        {std::nullopt, std::nullopt}, {0.0, std::nullopt}, {-60.0, std::nullopt},
        {59.4, QStringLiteral("<1m")}, {59.5, QStringLiteral("1m")}, {3600.0, QStringLiteral("1h")},
        {3659.0, QStringLiteral("1h")}, {5400.0, QStringLiteral("1h 30m")},
    };
    for (const Case &c : durations)
        EXPECT_EQ(UpcomingMeetingRows::listDuration(c.seconds), c.text) << c.seconds.value_or(-1);

    EXPECT_EQ(UpcomingMeetingRows::dayHeader(morning, *utc.date(2027, 6, 1), utc), QStringLiteral("Thu, Mar 4"));
    EXPECT_EQ(UpcomingMeetingRows::dayHeader(morning, *utc.date(2028, 1, 2), utc), QStringLiteral("Thu, Mar 4, 2027"));
    EXPECT_EQ(UpcomingMeetingRows::dayHeader(morning, *utc.date(2026, 12, 30), utc), QStringLiteral("Thu, Mar 4, 2027"));
}

TEST(TimelineRowText, SeriesRowsOpenEachDayWithAHeading)
{
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    const Date now = *utc.date(2027, 3, 10, 12);
    MeetingRecurringTimeline::Key key;
    key.now = now;
    for (int i = 0; i < 3; ++i) {
        UpcomingEvent e;
        e.cacheID = i;
        e.sourceID = 1;
        e.title = QStringLiteral("Sync");
        e.startsAt = *utc.date(2027, 3, 11 + (i == 2 ? 1 : 0), 9 + i);
        e.endsAt = e.startsAt.addingSeconds(1800);
        key.events.push_back(e);
    }
    const auto rows = UpcomingMeetingRows::series(MeetingRecurringTimeline(key), 10, 10, now, utc);
    QStringList texts;
    for (const auto &row : rows)
        texts << plainSpaces(row.detail.isEmpty() ? row.title : row.title + QStringLiteral(" | ") + row.detail);
    const QStringList expected{QStringLiteral("Upcoming"), QStringLiteral("Fri, Mar 12"), QStringLiteral("Sync | 11:00 AM · 30m"),
                               QStringLiteral("Thu, Mar 11"), QStringLiteral("Sync | 10:00 AM · 30m"), QStringLiteral("Sync | 9:00 AM · 30m")};
    EXPECT_EQ(texts, expected);
}

// With the reads' status known, each section says it loads, failed (with "Try again") or is
// empty, rows already shown stay beside a failure, and a note follows when calendars lag.
TEST(TimelineRowText, SectionsShowLoadingFailureEmptyAndIncompleteRows)
{
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    const Date now = *utc.date(2027, 3, 10, 12);
    MeetingRecurringTimeline::Key key;
    key.now = now;
    UpcomingEvent past;
    past.cacheID = 1;
    past.sourceID = 1;
    past.title = QStringLiteral("Sync");
    past.startsAt = *utc.date(2027, 3, 9, 9);
    past.endsAt = past.startsAt.addingSeconds(1800);
    key.events.push_back(past);
    const MeetingRecurringTimeline timeline(key);
    const auto ids = [&](const UpcomingMeetingRows::SeriesStatus &status) {
        QStringList out;
        for (const auto &row : UpcomingMeetingRows::series(timeline, 10, 10, now, utc, status))
            out << (row.kind == UpcomingMeetingRows::Row::Kind::status ? row.title : row.id.section(QLatin1Char(':'), 0, 0));
        return out;
    };
    struct Case {
        UpcomingMeetingRows::SeriesStatus status;
        QStringList rows;
    };
    const Case cases[] = {
        {{}, {"Past", "day", "event"}},
        {{true}, {"Upcoming", "No upcoming meetings", "Past", "day", "event"}},
        {{true, true}, {"Upcoming", "Loading more meetings…", "Past", "day", "event"}},
        {{true, false, true, false, true},
         {"Upcoming", "Couldn't load calendar meetings. Try again.", "retry", "Past", "day", "event",
          "Couldn't load calendar meetings. Try again.", "retry"}},
        {{true, false, false, false, false, true, false, true},
         {"Upcoming", "No upcoming meetings", "Past", "day", "event", "more", "Some calendar dates haven’t synced yet."}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.status), c.rows) << c.rows.join(QLatin1Char('|')).toStdString();
}
