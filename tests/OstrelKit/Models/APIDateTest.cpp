/*
 * Checks timestamps in both directions: APIDate::parse, which has one reading for UTF-16 text and
 * one for bytes, and microsecondTimestamp, which writes them. The tables of refused and accepted
 * texts go through both readings, and written timestamps are read back. The last test only asks
 * that the two readings agree, whether they accept or refuse. Parsed values are mostly compared as
 * whole microseconds since 1970, so no rounding tolerance is needed.
 */
#include "OstrelKit/Models/APIDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ostrel;

namespace {

// A refused text becomes the smallest 64-bit value, which no table expects. Two refusals therefore
// compare equal, which the byte-by-byte comparison at the end relies on.
std::int64_t micros(const std::optional<Date> &d)
{
    return d ? d->unixMicroseconds() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

TEST(APIDateTest, RefusesWhatIsNotAnInternetTimestamp)
{
    EXPECT_FALSE(APIDate::parse(std::optional<QString>()));
    // '/' and ':' are the neighbours of '0' and '9' in ASCII and catch a digit range that is one
    // too wide. The full-width digits are digits in Unicode but not in ASCII. "é" is two bytes but
    // one UTF-16 unit, so the two readings meet it at different lengths.
    for (const char *text : {"", "2024-05-01", "yesterday", "2024-05-01T10:00:00", "2024-05-01 10:00:00Z",
                             "2024-13-01T10:00:00Z", "2023-02-29T10:00:00Z", "2024-05-01T24:00:00Z",
                             "2024-05-01T10:00:00.Z", "2024-05-01T10:00:00+0200", "2024-05-01T10:00:00Zjunk",
                             "２０２４-05-01T10:00:00Z", "2024-0a-01T10:00:00Z", "2024-05-01T1:00:00Z",
                             " 024-05-01T10:00:00Z", "2024-05-01T10:00:0/Z", "2024-05-01T10:00:0:Z",
                             "2024-05-01T10:é:00Z", "2024-05-01T10:00:00\xff", "2024-05-01T10:00:00.12345aZ",
                             "2024-05-01T10:00:00.1234/6Z", "2024-05-01T10:00:00.123456z", "2024-05-01T10:00:00+24:00",
                             "2024-05-01T10:00:00+02:60", "2024-05-01T10:00:00+0a:00", "2024-05-01T10:00:00*02:00",
                             "2024-05-01T10:00:00+02/00", "2024-05-01T10:00:00+02:0 ", "2024-05-01T10:00:00 "}) {
        EXPECT_FALSE(APIDate::parse(QString::fromUtf8(text))) << text;
        EXPECT_FALSE(APIDate::parse(std::string_view(text))) << text;
    }
}

TEST(APIDateTest, ReadsZonesAndFractionsToTheMicrosecond)
{
    const std::int64_t base = 1714557600LL * 1000000;  // 2024-05-01T10:00:00Z
    // Offsets are subtracted: 12:00 at +02:00 and 07:30 at -02:30 are both 10:00 UTC. A seventh
    // digit rounds, so .1234565 gives 123457 and .9999996 carries into the next second. Before
    // 1970 the fraction still runs forward: 23:59:59.75 lies 250000 microseconds before zero.
    struct Case {
        const char *text;
        std::int64_t expected;
    } cases[] = {
        {"2024-05-01T10:00:00Z", base},
        {"2024-05-01T12:00:00+02:00", base},
        {"2024-05-01T07:30:00-02:30", base},
        {"2024-05-01T17:38:00+07:38", base},
        {"2024-05-01T10:00:00.5+00:00", base + 500000},
        {"2024-05-01T10:00:00.123Z", base + 123000},
        {"2024-05-01T10:00:00.123456Z", base + 123456},
        {"2024-05-01T10:00:00.1234565Z", base + 123457},
        {"2024-05-01T10:00:00.9999996Z", base + 1000000},
        {"2024-02-29T00:00:00Z", 1709164800LL * 1000000},
        {"1969-12-31T23:59:59.750000Z", -250000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(micros(APIDate::parse(QString::fromUtf8(c.text))), c.expected) << c.text;
        EXPECT_EQ(micros(APIDate::parse(std::string_view(c.text))), c.expected) << c.text;
    }
}

TEST(APIDateTest, WritesSixFractionalDigitsWithCarry)
{
    EXPECT_EQ(microsecondTimestamp(Date::fromUnixSeconds(1714557600.1234567)), "2024-05-01T10:00:00.123457Z");
    // Rounding to six digits gives a full second, which has to carry through seconds and minutes
    // up to the hour instead of printing 1000000 as the fraction.
    EXPECT_EQ(microsecondTimestamp(Date::fromUnixSeconds(1714557599.9999996)), "2024-05-01T10:00:00.000000Z");
    EXPECT_EQ(microsecondTimestamp(Date::fromUnixSeconds(-0.25)), "1969-12-31T23:59:59.750000Z");
    EXPECT_EQ(microsecondTimestamp(Date::distantPast()), "0000-12-30T00:00:00.000000Z");
    // Infinity, NaN and a number far beyond the calendar have no timestamp; the writer answers
    // with an empty string.
    EXPECT_EQ(microsecondTimestamp(Date(std::numeric_limits<double>::infinity())), QString());
    EXPECT_EQ(microsecondTimestamp(Date(std::nan(""))), QString());
    EXPECT_EQ(microsecondTimestamp(Date(1e300)), QString());
}

TEST(APIDateTest, WrittenTimestampsReadBackExactly)
{
    // Edges of the microsecond: the last one of 1938, the last one of 2099, zero itself and the
    // first one after it.
    for (std::int64_t us : {1714557600123456LL, -978307200000001LL, 0LL, 4102444799999999LL, 1LL}) {
        const Date d = Date::fromUnixMicroseconds(us);
        const QString text = microsecondTimestamp(d);
        EXPECT_EQ(micros(APIDate::parse(text)), us) << text.toStdString();
    }
    // The models use distantPast for a date that is missing, so it too has to survive being
    // written and read.
    EXPECT_EQ(APIDate::parse(microsecondTimestamp(Date::distantPast())), Date::distantPast());
}

// The bytes of a timestamp read as its UTF-16 text does, whatever byte stands at any place of
// its date and time: the two readings are separate code.
TEST(APIDateTest, BytesAndTextReadAlikeWhateverByteStandsAnywhere)
{
    for (const char *valid : {"2024-05-01T10:00:00Z", "2024-02-29T23:59:59.123456Z", "1999-12-31T00:09:59+09:30"}) {
        // Places 0 to 18 are the 19 characters from the year to the seconds; fraction and zone
        // stay as they were.
        for (int place = 0; place < 19; ++place) {
            for (int value = 0; value < 256; ++value) {
                QByteArray bytes(valid);
                bytes[place] = char(value);
                // The length is passed along because one of the values tried is a zero byte, which
                // would otherwise end the view early.
                const std::optional<Date> fromBytes = APIDate::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                // Latin-1 turns each byte into the one UTF-16 unit of the same value, so both
                // readings see the same value at the same place.
                const std::optional<Date> fromText = APIDate::parse(QString::fromLatin1(bytes));
                ASSERT_EQ(micros(fromBytes), micros(fromText)) << valid << " with byte " << value << " at " << place;
            }
        }
    }
}
