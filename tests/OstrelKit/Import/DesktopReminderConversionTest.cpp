/*
 * Checks how DesktopReminderConversion::candidate turns one reminder snapshot into an import
 * candidate with an item, warnings and source metadata. The tests start from the same small
 * snapshot, set the fields under test and compare the result. The time zone is an argument of the
 * call, so due dates without a zone of their own give fixed UTC texts whatever zone the machine
 * runs in. Trouble with a due date, repetition or a location alert becomes a warning and does not
 * block the candidate.
 */
#include "OstrelKit/Import/DesktopReminderConversion.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Leaves hour, minute and zone unset, which makes the due date a whole day. The date is not
// checked here, so a day that does not exist can be passed on.
DesktopReminderDue day(int y, int m, int d)
{
    DesktopReminderDue due;
    due.year = y;
    due.month = m;
    due.day = d;
    return due;
}

DesktopReminderSnapshot reminder()
{
    DesktopReminderSnapshot r;
    r.id = QStringLiteral("r-1");
    r.title = QStringLiteral("Buy milk");
    r.list = QStringLiteral("Errands");
    r.account = QStringLiteral("On This Computer");
    r.containerID = QStringLiteral("list-1");
    return r;
}

// A fixed offset of 3600 seconds with no summer time, so expected UTC texts are one hour earlier
// all year.
const QTimeZone oneHourAhead(3600);

TEST(DesktopReminderConversion, TitlesPrioritiesAndCompletion)
{
    // The scale is turned round: 1 and 4 both give 3, 5 gives 2, 6 and 9 both give 1, and 0 stays
    // 0.
    const struct {
        int priority;
        std::int64_t expected;
    } priorities[] = {{0, 0}, {1, 3}, {4, 3}, {5, 2}, {6, 1}, {9, 1}};
    for (const auto &c : priorities) {
        DesktopReminderSnapshot r = reminder();
        r.priority = c.priority;
        EXPECT_EQ(DesktopReminderConversion::candidate(r, oneHourAhead).item.priority, c.expected) << c.priority;
    }

    DesktopReminderSnapshot blank = reminder();
    // Only an empty title gets the fallback text; a single space counts as a title and is kept
    // untrimmed.
    blank.title = QStringLiteral(" ");
    EXPECT_EQ(DesktopReminderConversion::candidate(blank, oneHourAhead).item.title, QStringLiteral(" "));
    blank.title.clear();
    const ImportCandidate untitled = DesktopReminderConversion::candidate(blank, oneHourAhead);
    EXPECT_EQ(untitled.item.title, QStringLiteral("Untitled task"));
    EXPECT_EQ(untitled.item.key, QStringLiteral("apple-reminders:r-1"));
    EXPECT_EQ(untitled.item.kind, QStringLiteral("task"));
    EXPECT_EQ(untitled.item.list, QStringLiteral("Errands"));

    DesktopReminderSnapshot done = reminder();
    done.completed = true;
    // Completed without a completion date gives no doneAt, not an invented time.
    EXPECT_FALSE(DesktopReminderConversion::candidate(done, oneHourAhead).item.doneAt.has_value());
    // The fraction is cut off, not rounded: .7 of a second still gives 22:40:00.
    done.completionDate = Date::fromUnixSeconds(1741128000.7); // 2025-03-04T22:40:00.7Z
    EXPECT_EQ(DesktopReminderConversion::candidate(done, oneHourAhead).item.doneAt, QStringLiteral("2025-03-04T22:40:00Z"));
    DesktopReminderSnapshot open = done;
    // The completion date is still set here; the completed flag decides, so a leftover date is
    // ignored.
    open.completed = false;
    EXPECT_FALSE(DesktopReminderConversion::candidate(open, oneHourAhead).item.doneAt.has_value());
}

TEST(DesktopReminderConversion, DueDatesAndWarnings)
{
    DesktopReminderSnapshot dayOnly = reminder();
    dayOnly.due = day(2025, 3, 4);
    const ImportCandidate dated = DesktopReminderConversion::candidate(dayOnly, oneHourAhead);
    // A whole day is due at 23:59 local time, which is 22:59 UTC with the one-hour offset.
    EXPECT_EQ(dated.item.dueAt, QStringLiteral("2025-03-04T22:59:00Z"));
    EXPECT_TRUE(dated.warnings.isEmpty());
    EXPECT_EQ(dated.item.sourceMetadata.count(QStringLiteral("warnings")), 0u);

    DesktopReminderSnapshot zoned = reminder();
    DesktopReminderDue timed = day(2025, 7, 1);
    timed.hour = 9;
    timed.minute = 30;
    // The due date's own zone wins over the argument: 09:30 in New York's summer time (UTC-4) is
    // 13:30Z, where the argument would have given 08:30Z.
    timed.timeZone = QStringLiteral("America/New_York");
    zoned.due = timed;
    EXPECT_EQ(DesktopReminderConversion::candidate(zoned, oneHourAhead).item.dueAt, QStringLiteral("2025-07-01T13:30:00Z"));

    // A time the clocks skip keeps its due date: Berlin's 02:30 on the spring change is read with
    // the offset before it (03:30 summer time).
    DesktopReminderSnapshot skipped = reminder();
    DesktopReminderDue at = day(2025, 3, 30);
    at.hour = 2;
    at.minute = 30;
    skipped.due = at;
    const ImportCandidate kept = DesktopReminderConversion::candidate(skipped, QTimeZone("Europe/Berlin"));
    EXPECT_EQ(kept.item.dueAt, QStringLiteral("2025-03-30T01:30:00Z"));
    EXPECT_TRUE(kept.warnings.isEmpty());

    DesktopReminderSnapshot broken = reminder();
    // 30 February does not exist, so the item loses its due date and gains a warning.
    broken.due = day(2025, 2, 30);
    const ImportCandidate unreadable = DesktopReminderConversion::candidate(broken, oneHourAhead);
    EXPECT_FALSE(unreadable.item.dueAt.has_value());
    ASSERT_EQ(unreadable.warnings.size(), 1);
    EXPECT_TRUE(unreadable.warnings[0].startsWith(QStringLiteral("The due date couldn")));
    EXPECT_FALSE(unreadable.blocked);

    DesktopReminderSnapshot repeating = reminder();
    repeating.recurring = true;
    repeating.locationAlarm = true;
    const ImportCandidate two = DesktopReminderConversion::candidate(repeating, oneHourAhead);
    // Asserted, not expected, because the next lines index into the list. The repeat warning comes
    // before the location one, and the metadata joins them in that order with a space.
    ASSERT_EQ(two.warnings.size(), 2);
    EXPECT_TRUE(two.warnings[0].startsWith(QStringLiteral("This repeating reminder")));
    EXPECT_TRUE(two.warnings[1].startsWith(QStringLiteral("Location alerts")));
    EXPECT_EQ(two.item.sourceMetadata.at(QStringLiteral("warnings")), two.warnings.join(QLatin1Char(' ')));
    EXPECT_FALSE(two.blocked);
}

TEST(DesktopReminderConversion, SourceMetadata)
{
    DesktopReminderSnapshot r = reminder();
    const ImportCandidate plain = DesktopReminderConversion::candidate(r, oneHourAhead);
    EXPECT_EQ(plain.item.sourceMetadata.at(QStringLiteral("source")), QStringLiteral("apple-reminders"));
    EXPECT_EQ(plain.item.sourceMetadata.at(QStringLiteral("source_id")), QStringLiteral("r-1"));
    EXPECT_EQ(plain.item.sourceMetadata.at(QStringLiteral("account")), QStringLiteral("On This Computer"));
    EXPECT_EQ(plain.item.sourceMetadata.at(QStringLiteral("container_id")), QStringLiteral("list-1"));
    // An unknown date leaves its key out of the metadata instead of storing an empty text.
    EXPECT_EQ(plain.item.sourceMetadata.count(QStringLiteral("created")), 0u);
    EXPECT_EQ(plain.item.sourceMetadata.count(QStringLiteral("updated")), 0u);
    r.created = Date::fromUnixSeconds(1735725600);
    r.updated = Date::fromUnixSeconds(1735729200);
    const ImportCandidate dated = DesktopReminderConversion::candidate(r, oneHourAhead);
    // Written in UTC; the one-hour zone passed in does not shift these timestamps.
    EXPECT_EQ(dated.item.sourceMetadata.at(QStringLiteral("created")), QStringLiteral("2025-01-01T10:00:00Z"));
    EXPECT_EQ(dated.item.sourceMetadata.at(QStringLiteral("updated")), QStringLiteral("2025-01-01T11:00:00Z"));
}

} // namespace
} // namespace ostrel
