/*
 * Pins the cache keys built from server, account and date range, and checks that two feature
 * switches hold for one account at a time. Digests are compared with fixed text, so a change to
 * what is hashed shows even where the code still agrees with itself. The last test runs both
 * policies through one table, and counts on neither having recorded account "a" earlier in the
 * process.
 */
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(WorkSessionScope, KeyHashesTheEscapedPairByteForByte)
{
    // sha256 of ["https:\/\/api.ostrel.test","user-1"], computed apart.
    const QString expected = QStringLiteral("4a5ede6e674fd5a9feab8c19eb7aa345ccf4d688ca65bc10d0d6e35b6a5932f6");
    // Slashes around the server are trimmed before hashing, so these three spellings share one
    // key.
    EXPECT_EQ(WorkSessionScope::key("https://api.ostrel.test", "user-1"), expected);
    EXPECT_EQ(WorkSessionScope::key("https://api.ostrel.test//", "user-1"), expected);
    EXPECT_EQ(WorkSessionScope::key("/https://api.ostrel.test/", "user-1"), expected);
    // Letter case is kept, even in the host name.
    EXPECT_NE(WorkSessionScope::key("https://API.ostrel.test", "user-1"), expected);
    // Trimming stops at the server: a slash in the account id makes another key.
    EXPECT_NE(WorkSessionScope::key("https://api.ostrel.test", "/user-1"), WorkSessionScope::key("https://api.ostrel.test", "user-1"));
    // 64 hex digits are a whole SHA-256, so an empty account still gives a full-length key.
    EXPECT_EQ(WorkSessionScope::key("x", "").size(), 64);
    EXPECT_EQ(WorkSessionScope::rangeKey("scope", 2.0, 2.25),
              QStringLiteral("c0387f7a04de1358ce09bafef6a9448d064f7b9fde9b75cce716ae32192bec28"));
}

TEST(WorkSessionScope, CurrentFollowsTheSignedInAccount)
{
    const QString server = QStringLiteral("https://api.ostrel.test");
    EXPECT_FALSE(WorkSessionScope::current(std::nullopt, server));
    const auto a = WorkSessionScope::current(QStringLiteral("a"), server);
    const auto b = WorkSessionScope::current(QStringLiteral("b"), server);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(WorkSessionScope::current(QStringLiteral("a"), server), a);
}

// The per-account switches of the features read are never offered to another account.
TEST(AccountSwitches, ApplyOnlyToTheAccountTheyWereReadFor)
{
    struct Policy {
        const char *name;
        std::function<void(const QString &, bool)> record;
        std::function<bool(const std::optional<QString> &)> isOn;
    };
    const Policy policies[] = {
        {"calendar blocking", WorkCalendarBlockingPolicy::record,
         [](const std::optional<QString> &s) { return WorkCalendarBlockingPolicy::isAvailable(s); }},
        {"event editing", CalendarEventEditingPolicy::record,
         [](const std::optional<QString> &s) { return CalendarEventEditingPolicy::isEnabled(s); }},
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    for (const Policy &p : policies) {
        SCOPED_TRACE(p.name);
        EXPECT_FALSE(p.isOn(a));   // nothing read yet
        p.record(a, true);
        EXPECT_TRUE(p.isOn(a));
        EXPECT_FALSE(p.isOn(b));
        EXPECT_FALSE(p.isOn(std::nullopt));
        // Even a "no" for b replaces what was known of a: one account is remembered at a time.
        p.record(b, false);
        EXPECT_FALSE(p.isOn(a));
        EXPECT_FALSE(p.isOn(b));
    }
}
