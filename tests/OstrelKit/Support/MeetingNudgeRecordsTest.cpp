/*
 * Exercises the list of nudged meeting occurrences, kept as "name|seconds" texts under one
 * defaults key: how an entry is built, when a start time counts as near a stored one, and how the
 * list drops duplicates and old entries.
 */
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/MeetingNudgeRecords.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {
Date unix(double seconds) { return Date::fromUnixSeconds(seconds); }

DefaultsArray texts(std::initializer_list<const char *> values)
{
    DefaultsArray out;
    for (const char *v : values)
        out.push_back(QString::fromLatin1(v));
    return out;
}
} // namespace

TEST(MeetingNudgeRecords, KeysAndNearness)
{
    EXPECT_EQ(meetingNudgeKey(QStringLiteral("abc"), unix(950.7)), QStringLiteral("abc|950"));
    // The fraction is cut toward zero: -2.5 becomes -2, where rounding down would give -3.
    EXPECT_EQ(meetingNudgeKey(QStringLiteral("abc"), unix(-2.5)), QStringLiteral("abc|-2"));

    const test::TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const QString key = QString::fromLatin1(kNudgedMeetingOccurrencesKey);
    // Nearness reaches 300 seconds both ways, ends included: against 100, both 400 and -200 match
    // and 400.5 does not. The seconds are what follows the last separator, or the whole text if
    // there is none. " 100" with its leading space is not accepted as a number.
    const struct {
        const char *name;
        DefaultsArray records;
        double start;
        bool near;
    } cases[] = {
        {"exactly 300 seconds", texts({"call|100"}), 400, true},
        {"just over", texts({"call|100"}), 400.5, false},
        {"before the record", texts({"call|100"}), -200, true},
        {"last piece counts", texts({"a|b|100"}), 100, true},
        {"no separator", texts({"100"}), 100, true},
        {"not a number skipped", texts({"x|soon", "y|1e2", "z|100"}), 100, true},
        {"only bad records", texts({"x|soon", "y| 100"}), 100, false},
        {"not texts", DefaultsArray{DefaultsValue(std::int64_t(100))}, 100, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set(key, c.records);
        EXPECT_EQ(meetingNudgedNear(unix(c.start), defaults), c.near);
    }
    // A single text in place of the array counts as no records.
    defaults.set(key, QStringLiteral("call|100"));
    EXPECT_FALSE(meetingNudgedNear(unix(100), defaults));
}

TEST(MeetingNudgeRecords, RecordsOnceAndKeepsTheNewestEighty)
{
    const test::TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const QString key = QString::fromLatin1(kNudgedMeetingOccurrencesKey);
    recordMeetingNudge(QStringLiteral("call"), unix(1.9), defaults);
    // 1.9 and 1.2 both give "call|1", so the second call adds nothing.
    recordMeetingNudge(QStringLiteral("call"), unix(1.2), defaults);
    ASSERT_EQ(defaults.array(key)->size(), 1u);
    EXPECT_EQ(*defaults.array(key)->front().get<QString>(), QStringLiteral("call|1"));
    for (int i = 0; i < 80; ++i)
        recordMeetingNudge(QStringLiteral("event-%1").arg(i), unix(10000 + i), defaults);
    // With "call|1" there have been 81 distinct entries; the oldest, at the front, was dropped.
    const auto list = *defaults.array(key);
    ASSERT_EQ(list.size(), 80u);
    EXPECT_EQ(*list.front().get<QString>(), QStringLiteral("event-0|10000"));
    EXPECT_EQ(*list.back().get<QString>(), QStringLiteral("event-79|10079"));
    EXPECT_FALSE(meetingNudgedNear(unix(1), defaults));
}
