/*
 * Checks how calendar dates pass between the texts held in a draft and points in time, and how
 * changing one end of an event affects the other. The first test reads and writes date-only texts
 * in a given calendar; the second changes drafts and reads the stored fields back. Timed drafts
 * use UTC texts in startsAt and endsAt, all-day drafts use day texts in startDate and endDate,
 * with isAllDay set.
 */
#include "OstrelKit/Calendar/CalendarEventDates.h"
#include "OstrelKit/Models/APIDate.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The texts go in unparsed, so a test can also pass an unreadable end such as "later", or empty
// ones.
CalendarEventDraft timed(const char *start, const char *end)
{
    CalendarEventDraft draft;
    draft.title = QStringLiteral("Review");
    draft.timeZone = QStringLiteral("Europe/Berlin");
    draft.startsAt = QString::fromLatin1(start);
    draft.endsAt = QString::fromLatin1(end);
    return draft;
}

// Dereferences the parse result unchecked, so the text must be a valid API date.
Date utc(const char *text)
{
    return *APIDate::parse(QString::fromLatin1(text));
}

} // namespace

TEST(CalendarEventDatesTest, DateOnlyTextsNameRealDaysOnly)
{
    const GregorianCalendar berlin{QStringLiteral("Europe/Berlin")};
    const Date march7 = *berlin.date(2025, 3, 7);
    struct Case {
        std::optional<QString> text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {QStringLiteral("2025-03-07"), march7},
        {QStringLiteral("2025-3-7"), march7},
        {QStringLiteral("2025-03"), std::nullopt},
        {QStringLiteral("2025-03-07-01"), std::nullopt},
        {std::nullopt, std::nullopt},
        // No rolling over into the next month.
        {QStringLiteral("2025-02-30"), std::nullopt},
        {QStringLiteral("2025-13-01"), std::nullopt},
        {QStringLiteral("2025-00-10"), std::nullopt},
        // A piece that is no number is passed over; the numbers left must be three.
        {QStringLiteral("2025-x-03-07"), march7},
        {QStringLiteral("2025-03-07-x"), march7},
        {QStringLiteral("--2025--03--07--"), march7},
        {QStringLiteral("2025-03-07T10"), std::nullopt},
        {QStringLiteral("2025-03-x"), std::nullopt},
        {QStringLiteral("+2025-03-07"), march7},
        {QStringLiteral("2025-03-99999999999-07"), march7},
        {QStringLiteral("2024-02-29"), *berlin.date(2024, 2, 29)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarEventDates::parseDateOnly(c.text, berlin), c.expected) << c.text.value_or(QStringLiteral("(none)")).toStdString();

    EXPECT_EQ(CalendarEventDates::dateOnlyString(*berlin.date(987, 6, 5), berlin), "0987-06-05");
    // In March Berlin is at UTC+1 and New York at UTC-5, so this one moment is 00:30 on the 8th in
    // Berlin but 18:30 on the 7th in New York.
    const Date lateUtc = utc("2025-03-07T23:30:00Z");
    EXPECT_EQ(CalendarEventDates::dateOnlyString(lateUtc, berlin), "2025-03-08");
    EXPECT_EQ(CalendarEventDates::dateOnlyString(lateUtc, GregorianCalendar(QStringLiteral("America/New_York"))), "2025-03-07");
}

TEST(CalendarEventDatesTest, MovingTheStartKeepsTheEndAfterIt)
{
    const Date now = utc("2025-01-01T00:00:00Z");
    struct Case {
        const char *start, *end, *newStart, *expectedEnd;
    };
    // Row one moves the start past the old end, so the one-hour length is carried along: 12:00
    // gives 13:00. In row two 10:30 is still before 11:00 and the end stays. In row three the
    // event lasted only 10 minutes, yet the new end lies 30 minutes after the new start.
    const Case cases[] = {
        {"2025-03-07T10:00:00Z", "2025-03-07T11:00:00Z", "2025-03-07T12:00:00Z", "2025-03-07T13:00:00Z"},
        {"2025-03-07T10:00:00Z", "2025-03-07T11:00:00Z", "2025-03-07T10:30:00Z", "2025-03-07T11:00:00Z"},
        {"2025-03-07T10:00:00Z", "2025-03-07T10:10:00Z", "2025-03-07T10:20:00Z", "2025-03-07T10:50:00Z"},
    };
    for (const Case &c : cases) {
        CalendarEventDraft draft = timed(c.start, c.end);
        CalendarEventDates::setStart(draft, utc(c.newStart), now);
        EXPECT_EQ(draft.startsAt, QString::fromLatin1(c.newStart));
        EXPECT_EQ(draft.endsAt, QString::fromLatin1(c.expectedEnd)) << c.newStart;
    }
    CalendarEventDraft early = timed("2025-03-07T10:00:00Z", "2025-03-07T11:00:00Z");
    CalendarEventDates::setEnd(early, utc("2025-03-07T09:00:00Z"), now);
    EXPECT_EQ(early.endsAt, "2025-03-07T09:00:00Z") << "stored as given; validity decides";
    const CalendarEventDraft unreadable = timed("2025-03-07T10:00:00Z", "later");
    // An end that cannot be read falls back to 30 minutes after the start, not to now.
    EXPECT_EQ(CalendarEventDates::endValue(unreadable, now), utc("2025-03-07T10:30:00Z"));

    CalendarEventDraft allDay = timed("", "");
    allDay.isAllDay = true;
    allDay.startDate = QStringLiteral("2025-03-07");
    allDay.endDate = QStringLiteral("2025-03-08");
    const GregorianCalendar berlin{QStringLiteral("Europe/Berlin")};
    // The stored endDate is the day after the last one, so 2025-03-08 reads back as 7 March.
    EXPECT_EQ(CalendarEventDates::endValue(allDay, now), *berlin.date(2025, 3, 7));
    CalendarEventDates::setStart(allDay, *berlin.date(2025, 3, 10, 9), now);
    EXPECT_EQ(allDay.startDate, QStringLiteral("2025-03-10"));
    EXPECT_EQ(allDay.endDate, QStringLiteral("2025-03-11"));
    // An all-day end before the start is pulled up to the start day, stored as the 11th; a timed
    // end is left as given.
    CalendarEventDates::setEnd(allDay, *berlin.date(2025, 3, 1), now);
    EXPECT_EQ(allDay.startDate, QStringLiteral("2025-03-10"));
    EXPECT_EQ(allDay.endDate, QStringLiteral("2025-03-11"));
    EXPECT_EQ(CalendarEventDates::timeOfDay(utc("2025-03-07T09:30:00Z"), berlin), (std::pair{10, 30}));
}
