/*
 * Checks Date's conversions between seconds counted from 2001-01-01 UTC, the Unix epoch and
 * QDateTime, along with its ordering and arithmetic. The comparisons are exact, so a conversion
 * that is off by one unit fails instead of passing within a tolerance.
 */
#include "OstrelKit/Base/Date.h"

#include <gtest/gtest.h>

using ostrel::Date;

// A double holding about 3.1 billion seconds, the distance from 2001 to 2099, has steps of about
// 0.48 microseconds, so truncating where rounding is needed can lose a whole microsecond.
TEST(Date, MicrosecondsRoundTripExactlyAcrossTheCentury)
{
    // 2000-01-01 .. 2099-12-31 plus the awkward fractions.
    const std::int64_t starts[] = {946684800000000LL, 978307200000000LL, 1700000000000000LL, 4102444799000000LL};
    const std::int64_t fractions[] = {0, 1, 999999, 123456, 500000, 999998, 7};
    for (std::int64_t start : starts) {
        for (std::int64_t f : fractions) {
            const std::int64_t us = start + f;
            EXPECT_EQ(Date::fromUnixMicroseconds(us).unixMicroseconds(), us) << us;
        }
    }
    // A sweep of consecutive microseconds catches rounding that only some values show.
    for (std::int64_t us = 4102444799000000LL; us < 4102444799000000LL + 20000; ++us)
        ASSERT_EQ(Date::fromUnixMicroseconds(us).unixMicroseconds(), us);
}

TEST(Date, ConvertsBetweenEpochs)
{
    EXPECT_EQ(Date(0).unixSeconds(), 978307200.0);
    EXPECT_EQ(Date::fromUnixSeconds(978307200.0).timeIntervalSinceReferenceDate(), 0.0);
    // One millisecond before the reference date is 978307200000 - 1, so the count must step down
    // across zero.
    EXPECT_EQ(Date(-0.001).unixMilliseconds(), 978307199999LL);
    EXPECT_EQ(Date::fromUnixMilliseconds(978307200500LL).timeIntervalSinceReferenceDate(), 0.5);

    const QDateTime qt = Date(1.25).toQDateTime();
    EXPECT_EQ(qt.toString(Qt::ISODateWithMs), QStringLiteral("2001-01-01T00:00:01.250Z"));
    EXPECT_EQ(Date::fromQDateTime(qt), Date(1.25));
}

TEST(Date, OrdersAndMeasures)
{
    EXPECT_LT(Date::distantPast(), Date(0));
    EXPECT_LT(Date(0), Date::distantFuture());
    EXPECT_EQ(Date(10).secondsSince(Date(4)), 6.0);
    EXPECT_EQ(Date(10).addingSeconds(-10), Date(0));
    const Date now = Date::now();
    EXPECT_GT(now, Date::fromUnixSeconds(1700000000));
}
