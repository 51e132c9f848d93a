/*
 * Fills a ReadCache in a temporary folder with meeting lists, one content entry and two histories,
 * discards one meeting, then checks what is left.
 */
#include "Ostrel/Capture/MeetingDiscard.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"

#include "OstrelKit/Base/Json.h"

#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

TEST(MeetingDiscard, PurgesTheMeetingFromListsContentAndEveryHistory)
{
    test::TempFolder temp;
    ReadCache cache(temp.path());
    using Kind = ReadCache::Kind;
    // The id is stored as "ABC" but purged as "abc", so the match has to ignore case; the entry
    // without an id has to survive the rewrite.
    cache.write(R"([{"id":"ABC","t":1},{"id":"def"},{"title":"no id"}])", Kind::meetings, "all");
    cache.write(R"([{"id":"def"}])", Kind::meetings, "other");
    cache.write(R"({"id":"abc"})", Kind::meetings, "object");
    cache.write(R"({"notes":"x"})", Kind::meetingContent, "abc");
    cache.write(R"({"h":1})", Kind::meetingHistory, "series-1");
    cache.write(R"({"h":2})", Kind::meetingHistory, "unrelated");
    // Taken after the writes above, so the comparison at the end counts the purge's writes alone.
    const auto otherBefore = cache.revision(Kind::meetings);

    MeetingDiscard::purgeCachedMeeting(QStringLiteral("abc"), cache);

    EXPECT_EQ(nlohmann::json::parse(cache.data(Kind::meetings, "all")->toStdString()),
              nlohmann::json::parse(R"([{"id":"def"},{"title":"no id"}])"));
    EXPECT_EQ(*cache.data(Kind::meetings, "other"), QByteArray(R"([{"id":"def"}])"));
    EXPECT_EQ(*cache.data(Kind::meetings, "object"), QByteArray(R"({"id":"abc"})"));
    EXPECT_FALSE(cache.data(Kind::meetingContent, "abc"));
    // Neither history id names the meeting, yet both histories go, "unrelated" included.
    EXPECT_TRUE(cache.ids(Kind::meetingHistory).isEmpty());
    // Only the list that held the meeting was written again.
    EXPECT_EQ(cache.revision(Kind::meetings).version, otherBefore.version + 1);
}

} // namespace
} // namespace ostrel::capture
