/*
 * Decodes HTML character references one at a time and compares the results as code points, with an
 * empty optional standing for text that is not a reference.
 */
#include "OstrelKit/Base/HTMLEntities.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(HTMLEntities, NamedAndNumericReferences)
{
    struct Case {
        const char *reference;
        std::optional<std::u32string> decoded;
    };
    // Numbers that name no usable character decode to U+FFFD: zero, a surrogate, and 1114112,
    // which is 0x110000, one past the last code point.
    const Case cases[] = {
        {"&amp;", U"&"},
        {"&AElig;", U"\u00C6"},
        {"&zwnj;", U"\u200C"},                     // the last names of the table are found too
        {"&NotEqualTilde;", U"\u2242\u0338"},      // two code points
        {"&Amp;", std::nullopt},                   // names are case-sensitive
        {"&bogus;", std::nullopt},
        {"&amp", std::nullopt},
        {"&#233;", U"\u00E9"},
        {"&#X1F600;", U"\U0001F600"},
        {"&#0;", U"\uFFFD"},
        {"&#xD800;", U"\uFFFD"},
        {"&#1114112;", U"\uFFFD"},
        {"&#12345678;", std::nullopt},             // eight digits: not a reference
        {"&#x;", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QString> got = HTMLEntities::decode(QString::fromLatin1(c.reference));
        // Stopping here on a mismatch keeps *c.decoded from being read while it is empty.
        ASSERT_EQ(got.has_value(), c.decoded.has_value()) << c.reference;
        if (got)
            EXPECT_EQ(got->toStdU32String(), *c.decoded) << c.reference;
    }
}
