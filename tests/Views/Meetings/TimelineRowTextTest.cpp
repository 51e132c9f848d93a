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
