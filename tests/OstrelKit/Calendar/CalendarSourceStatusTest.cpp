/*
 * Checks the small helpers behind a calendar account's status: colour texts, mailto addresses, the
 * sync summary line and the test whether sources have synced since a given moment. The sync checks
 * build sources with statusSource and pass the current time in, so results do not depend on the
 * clock.
 */
#include "OstrelKit/Calendar/CalendarSourceStatus.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Fields not set here keep their defaults; tests change availability or lastError on the returned
// copy.
CalendarSourceOut statusSource(bool enabled, std::optional<Date> synced, QString state = QStringLiteral("ok"))
{
    CalendarSourceOut s;
    s.enabled = enabled;
    s.lastSyncedAt = synced;
    s.syncState = CalendarSyncState(std::move(state));
    return s;
}

} // namespace

TEST(CalendarSourceStatus, ColoursNeedHashAndSixAsciiHexDigits)
{
    // The result is ARGB with full opacity: FF is put in front of the six digits, whatever their
    // case.
    EXPECT_EQ(calendarColor(QStringLiteral("#1A2b3C")), 0xFF1A2B3Cu);
    EXPECT_EQ(calendarColor(QStringLiteral("#FFFFFF")), 0xFFFFFFFFu);
    EXPECT_EQ(calendarColor(QStringLiteral("#000000")), 0xFF000000u);
    for (const QString &bad : {QStringLiteral("1A2B3C"), QStringLiteral("#1A2B3"), QStringLiteral("#1A2B3C4"), QStringLiteral(" #1A2B3"),
                              QStringLiteral("#1A2B3G"), QStringLiteral("#\uFF11A2B3C"), QStringLiteral("#1A2B3\u0301"), QString()})
        EXPECT_FALSE(calendarColor(bad)) << bad.toStdString();
    EXPECT_FALSE(calendarColor(std::nullopt));
}

TEST(CalendarSourceStatus, MailtoAddresses)
{
    EXPECT_EQ(mailtoAddress(QUrl(QStringLiteral("mailto:ann@x.io"))), QStringLiteral("ann@x.io"));
    EXPECT_EQ(mailtoAddress(QUrl(QStringLiteral("MAILTO:ann@x.io?subject=Hi"))), QStringLiteral("ann@x.io"));
    EXPECT_FALSE(mailtoAddress(QUrl(QStringLiteral("https://x.io/ann"))));
    EXPECT_FALSE(mailtoAddress(QUrl(QStringLiteral("mailto:"))));
    // %20%20 decodes to two blanks, which count as no address.
    EXPECT_FALSE(mailtoAddress(QUrl(QStringLiteral("mailto:%20%20"))));
    EXPECT_FALSE(mailtoAddress(std::nullopt));
}

TEST(CalendarSourceStatus, SummaryAndSyncedSince)
{
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    EXPECT_EQ(calendarSyncSummary({}, now), QStringLiteral("No calendars found for this account."));
    CalendarSourceOut unavailable = statusSource(true, now);
    unavailable.availability = CalendarAvailability::unavailable;
    // One source is switched off and the other is unavailable, so neither counts as selected even
    // though both have a sync time.
    EXPECT_EQ(calendarSyncSummary({statusSource(false, now), unavailable}, now), QStringLiteral("No calendars selected for sync"));
    EXPECT_EQ(calendarSyncSummary({statusSource(true, std::nullopt)}, now), QStringLiteral("Not synced yet"));
    const QString hourAgo = calendarSyncSummary({statusSource(true, now.addingSeconds(-3600))}, now);
    EXPECT_TRUE(hourAgo.startsWith(QStringLiteral("Synced ")));
    // With syncs 5 minutes and one hour ago, the summary follows the older one. It is compared
    // with hourAgo because the relative time wording is not fixed here.
    EXPECT_EQ(calendarSyncSummary({statusSource(true, now.addingSeconds(-300)), statusSource(true, now.addingSeconds(-3600))}, now), hourAgo);

    // With no sources there is nothing left to wait for, so the answer is true.
    EXPECT_TRUE(calendarsSynced({}, now));
    EXPECT_TRUE(calendarsSynced({statusSource(false, now), statusSource(true, now.addingSeconds(5))}, now));
    EXPECT_FALSE(calendarsSynced({statusSource(true, now.addingSeconds(-1))}, now));
    EXPECT_FALSE(calendarsSynced({statusSource(true, std::nullopt)}, now));
    // A recent sync time is not enough: the state must be good too, and below a recorded error
    // fails the check although the state is "ok".
    EXPECT_FALSE(calendarsSynced({statusSource(true, now, QStringLiteral("needs_reconsent"))}, now));
    CalendarSourceOut failed = statusSource(true, now);
    failed.lastError = QStringLiteral("boom");
    EXPECT_FALSE(calendarsSynced({failed}, now));
}
