/*
 * Checks how JSON records are read, compared, hashed and written through the shared wire helpers.
 * Two small records serve all the tests: a sample with many kinds of field, and a holder with a
 * list of samples, which gives errors a nested key path. Text enters through decodeWire and a
 * record's decode fills the fields one by one; the tuple from wireFields is what a record offers
 * for comparison and hashing, and toJson writes keys in the order of its put calls.
 */
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace ostrel;

// Records live in namespace ostrel (the equality operators are found there).
namespace ostrel {

// A small record of every field kind, read and compared through the shared helpers.
struct WireSample {
    QString name;
    std::int64_t count = 0;
    bool flag = false;
    Date at = Date::distantPast();
    // Kept beside the parsed date because the text may be no date at all, or may hold more digits
    // than the date does.
    QString atRaw;
    std::optional<Date> maybeAt;
    std::optional<std::int64_t> limit;
    std::vector<QString> tags;
    std::map<QString, std::int64_t> counts;
    MeetingStatus status;

    static WireSample decode(const JsonNode &node)
    {
        // Comes before any field is read, so a number where a record belongs fails at the record
        // itself: items[0] for a list holding 3.
        wire::requireObject(node);
        WireSample s;
        readField(node["name"], s.name);
        readField(node["count"], s.count);
        readField(node["flag"], s.flag);
        // Fills both targets from one node. Text that is no date leaves the date at distantPast
        // and still lands in atRaw.
        readField(node["at"], s.at, s.atRaw);
        readField(node["maybe_at"], s.maybeAt);
        readField(node["limit"], s.limit);
        readField(node["tags"], s.tags);
        readField(node["counts"], s.counts);
        readField(node["status"], s.status);
        return s;
    }
    // A new field must be added here as well, or two records that differ only in it would compare
    // equal. With both at and atRaw present, two spellings of one instant count as different.
    auto wireFields() const { return std::tie(name, count, flag, at, atRaw, maybeAt, limit, tags, counts, status); }

    wire::OrderedJson toJson() const
    {
        wire::OrderedJson j = wire::OrderedJson::object();
        wire::put(j, "name", name);
        wire::put(j, "count", count);
        wire::put(j, "flag", flag);
        wire::put(j, "at", atRaw);  // the raw text, never re-formatted
        wire::put(j, "limit", limit);
        wire::put(j, "tags", tags);
        wire::put(j, "counts", counts);
        wire::put(j, "status", status);
        return j;
    }
};

struct WireHolder {
    std::vector<WireSample> items;
    static WireHolder decode(const JsonNode &node)
    {
        wire::requireObject(node);
        WireHolder h;
        readField(node["items"], h.items);
        return h;
    }
    auto wireFields() const { return std::tie(items); }
};

} // namespace ostrel

namespace {

// The two strings look the same but differ in their code units; the tests use them to show that
// text is compared by canonical equivalence.
const QString composed = QString::fromUtf8("Caf\xC3\xA9");   // é as one scalar
const QString decomposed = QString::fromUtf8("Cafe\xCC\x81"); // e + combining acute

} // namespace

TEST(WireConventionsTest, MissingAndNullTakeDefaults)
{
    // The first text has no keys and the second has each one null; both must give the same record.
    // The unknown key named extra is passed over without an error.
    for (const char *json : {"{}", R"({"name":null,"count":null,"flag":null,"at":null,"maybe_at":null,
                                     "limit":null,"tags":null,"counts":null,"status":null,"extra":[1]})"}) {
        const WireSample s = decodeWire<WireSample>(json);
        EXPECT_EQ(s.name, QString());
        EXPECT_EQ(s.count, 0);
        EXPECT_FALSE(s.flag);
        EXPECT_EQ(s.at, Date::distantPast());
        EXPECT_EQ(s.at.unixSeconds(), -62135769600.0);
        EXPECT_EQ(s.atRaw, QString());
        EXPECT_FALSE(s.maybeAt);
        EXPECT_FALSE(s.limit);
        EXPECT_TRUE(s.tags.empty());
        EXPECT_TRUE(s.counts.empty());
        EXPECT_EQ(s.status.rawValue(), QString());
    }
}

TEST(WireConventionsTest, KeepsRawDateTextAndExactIntegers)
{
    // A double cannot hold 9007199254740993 and would give 9007199254740992, so integers must not
    // pass through one. 5.0 is taken as 5 because it has no fraction, and a limit of 0 stays
    // distinct from no limit.
    const WireSample s = decodeWire<WireSample>(
        R"({"at":"yesterday","maybe_at":"nope","count":9007199254740993,"limit":0,"counts":{"a":5.0}})");
    EXPECT_EQ(s.at, Date::distantPast());
    EXPECT_EQ(s.atRaw, "yesterday");
    EXPECT_FALSE(s.maybeAt);
    EXPECT_EQ(s.count, 9007199254740993LL);  // 2^53 + 1
    ASSERT_TRUE(s.limit);
    EXPECT_EQ(*s.limit, 0);
    EXPECT_EQ(s.counts.at("a"), 5);

    const WireSample t = decodeWire<WireSample>(R"({"at":"2024-05-01T10:00:00.123456789Z","count":-9223372036854775808})");
    EXPECT_EQ(t.atRaw, "2024-05-01T10:00:00.123456789Z");
    // The fraction .123456789 is rounded to the nearest microsecond, 123457, not cut to 123456.
    EXPECT_EQ(t.at.unixMicroseconds(), 1714557600123457LL);
    EXPECT_EQ(t.count, std::numeric_limits<std::int64_t>::min());
}

TEST(WireConventionsTest, WrongKindFailsWithTheKeyPath)
{
    // A null field takes its default, but a null inside a list is an error at its index.
    // 9223372036854775808 is one more than a signed 64-bit integer holds, and it is refused rather
    // than wrapped.
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"items":[{},{"at":5}]})", "items[1].at"},
        {R"({"items":[{"count":1.5}]})", "items[0].count"},
        {R"({"items":[{"count":9223372036854775808}]})", "items[0].count"},
        {R"({"items":[{"flag":"true"}]})", "items[0].flag"},
        {R"({"items":[{"tags":["a",3]}]})", "items[0].tags[1]"},
        {R"({"items":[{"tags":["a",null]}]})", "items[0].tags[1]"},
        {R"({"items":[{"status":3}]})", "items[0].status"},
        {R"({"items":[{"counts":{"a":"b"}}]})", "items[0].counts.a"},
        {R"({"items":[{"maybe_at":false}]})", "items[0].maybe_at"},
        {R"({"items":[3]})", "items[0]"},
        {R"({"items":{}})", "items"},
    };
    for (const auto &c : cases) {
        try {
            decodeWire<WireHolder>(c.json);
            // Reached only when the decode did not throw; without it a wrongly accepted text would
            // pass in silence.
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const JsonError &e) {
            EXPECT_EQ(e.keyPath, QString::fromUtf8(c.path)) << c.json;
        }
    }
    // A wrong kind at the top level and broken JSON raise the same error type, so a caller needs
    // one handler.
    EXPECT_THROW(decodeWire<WireHolder>("[]"), JsonError);
    EXPECT_THROW(decodeWire<WireHolder>("{"), JsonError);
}

TEST(WireConventionsTest, EqualityCoversEveryFieldWithCanonicalText)
{
    WireSample a = decodeWire<WireSample>(R"({"name":"x","at":"2024-05-01T10:00:00Z","tags":["t"],"status":"paused"})");
    WireSample b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(wireHash(a), wireHash(b));

    b.atRaw = "2024-05-01T10:00:00.000Z";  // same instant, different raw text
    EXPECT_NE(a, b);

    a.name = composed;
    b = a;
    b.name = decomposed;
    // The accented text is used as a map key and a list element too, so the equality must reach
    // inside containers.
    b.counts[decomposed] = 1;
    a.counts[composed] = 1;
    b.tags = {decomposed};
    a.tags = {composed};
    EXPECT_EQ(a, b);
    EXPECT_EQ(wireHash(a), wireHash(b));
    // The set holds one element only if hash and equality agree: equal records with different
    // hashes could both be kept.
    EXPECT_EQ(std::unordered_set<WireSample>({a, b}).size(), 1u);

    b = a;
    // A limit of 0 is not the same as no limit.
    b.limit = 0;
    EXPECT_NE(a, b);
    b = a;
    b.tags.push_back({});
    EXPECT_NE(a, b);
    b = a;
    b.at = a.at.addingSeconds(1e-6);
    EXPECT_NE(a, b);
}

TEST(WireConventionsTest, OpenEnumsKeepAnyText)
{
    const MeetingStatus paused(QStringLiteral("paused"));
    EXPECT_EQ(paused.rawValue(), "paused");
    EXPECT_EQ(paused, MeetingStatus(QStringLiteral("paused")));
    EXPECT_FALSE(paused.isKnown());
    for (const MeetingStatus &known : MeetingStatus::knownValues())
        EXPECT_NE(paused, known);

    // Matching is exact in case: Pending is kept as unknown text and does not become pending.
    EXPECT_NE(StageState(QStringLiteral("Pending")), StageState::pending);
    EXPECT_EQ(StageState(QStringLiteral("pending")), StageState::pending);
    EXPECT_TRUE(CalendarSyncState::needsFullResync.isKnown());
    EXPECT_EQ(CalendarSyncState::needsFullResync.rawValue(), "needs_full_resync");
    EXPECT_EQ(SeriesSourceKind::personalNote.rawValue(), "personal_note");
    EXPECT_EQ(OrgRole(composed), OrgRole(decomposed));
    EXPECT_EQ(qHash(OrgRole(composed)), qHash(OrgRole(decomposed)));
    // Checked at compile time: one open enum cannot be assigned to or built from another, though
    // both wrap text.
    static_assert(!std::is_assignable_v<StageState &, CalendarSyncState>);
    static_assert(!std::is_constructible_v<MeetingStatus, StageState>);

    const WireSample s = decodeWire<WireSample>(R"({"status":"paused"})");
    EXPECT_EQ(s.status, paused);
}

TEST(WireConventionsTest, WrittenRecordsReadBackUnchanged)
{
    // The input has counts in the order b, a; the text written has a, b, since a std::map keeps
    // its keys sorted. The offset and seven fraction digits of the date survive because the raw
    // text is what gets written.
    const char *json = R"({"name":"Grüße","count":9223372036854775807,"flag":true,"at":"2024-05-01T10:00:00.1234567+02:00",)"
                       R"("tags":[],"counts":{"b":-9007199254740993,"a":2},"status":"paused"})";
    const WireSample read = decodeWire<WireSample>(json);
    const std::string written = read.toJson().dump();
    // Key order as written by the record; no null for the absent limit; the list is written though empty.
    EXPECT_EQ(written, R"({"name":"Grüße","count":9223372036854775807,"flag":true,"at":"2024-05-01T10:00:00.1234567+02:00",)"
                       R"("tags":[],"counts":{"a":2,"b":-9007199254740993},"status":"paused"})");
    const WireSample again = decodeWire<WireSample>(QByteArray::fromStdString(written));
    EXPECT_EQ(again, read);
    EXPECT_EQ(again.status.rawValue(), "paused");
    EXPECT_EQ(again.count, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(again.counts.at("b"), -9007199254740993LL);
}
