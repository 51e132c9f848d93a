/*
 * Checks two ways of ordering texts for display. NaturalOrder compares runs of digits by value,
 * and TextOrder builds sort keys that must reproduce a slower direct comparison exactly. The
 * TextOrder tests sort positions instead of texts, once with the reference comparison and once
 * through each key-based route, then require identical lists. Because the reference sort is
 * stable, this also pins the order of equal texts.
 */
#include "OstrelKit/Support/NaturalOrder.h"
#include "OstrelKit/Support/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ostrel::test {
namespace {

TEST(NaturalOrder, DigitRunsByValueAndCaseAside)
{
    const NaturalOrder order(QLocale(QLocale::English, QLocale::UnitedStates));
    // 10 sorts after 2 and 9 because digits are read as a number, and "v1.10" follows "v1.9" since
    // the dot is no decimal point. Case alone gives 0, whereas an accent still separates two
    // words.
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"team 2", "Team 10", -1}, {"Team 10", "team 2", 1}, {"Item 9", "item 10", -1}, {"Team 2", "team 2", 0},
        {"apple", "Banana", -1}, {"eclair", "\u00e9clair", -1}, {"", "a", -1}, {"v1.10", "v1.9", 1},
    };
    for (const Case &c : cases) {
        const int got = order.compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Sorting by keys must give what sorting with the collator's compare gives, ties kept in place.
TEST(TextOrder, KeysSortAsTheCaseInsensitiveCollatorCompares)
{
    // Chosen to reach the awkward paths: texts equal but for case, one exact repeat, accents,
    // ligature-like letters, full-width forms, characters outside the basic plane and an empty
    // text. The explicit lengths given to fromUtf16 keep the NUL characters, which would otherwise
    // end the text.
    const std::vector<QString> texts = {
        QStringLiteral("zulu"), QStringLiteral("Apple"), QStringLiteral("apple"), QStringLiteral("APPLE"), QStringLiteral("apples"),
        QStringLiteral("\u00c9clair"), QStringLiteral("eclair"), QStringLiteral("Eclair"), QStringLiteral("\u00e9clair"), QStringLiteral("Zoe"),
        QStringLiteral("stra\u00dfe"), QStringLiteral("strasse"), QStringLiteral("Stra\u00dfe"), QStringLiteral("item10"), QStringLiteral("item9"),
        QStringLiteral("\u00c5sa"), QStringLiteral("Asa"), QStringLiteral("\u00d8ystein"), QStringLiteral("Oscar"), QStringLiteral(""),
        QStringLiteral(" lead"), QStringLiteral("O'Neil"), QStringLiteral("oneil"), QStringLiteral("\U0001D400bc"), QStringLiteral("\uff21bc"),
        QStringLiteral("\u0391\u03b8\u03b7\u03bd\u03ac"), QStringLiteral("\u03b1\u03b8\u03b7\u03bd\u03ac"), QStringLiteral("\u0130stanbul"),
        QStringLiteral("istanbul"), QStringLiteral("\u6771\u4eac"), QStringLiteral("Apple"), QStringLiteral("\u212bngstr\u00f6m"),
        QStringLiteral("\U00010400x"), QStringLiteral("\U00010428a"), QStringLiteral("\U00010428z"),
        // Beginnings of four code units and less, equal after folding, or with a NUL inside.
        QStringLiteral("ab"), QStringLiteral("ABCD"), QStringLiteral("abcd"), QStringLiteral("abcde"), QStringLiteral("ABCE"),
        QStringLiteral("abc\u00e9"), QString::fromUtf16(u"ab\0c", 4), QString::fromUtf16(u"ab\0", 3), QStringLiteral("a"), QStringLiteral("A b"),
        QStringLiteral("Abcdefgh"), QStringLiteral("abcdefghi"), QStringLiteral("ABCDEFGHIJ"), QStringLiteral("abcdefg\u00e9"),
        // The characters either side of the letters, in every place of a beginning.
        QStringLiteral("@a"), QStringLiteral("[a"), QStringLiteral("`a"), QStringLiteral("{a"), QStringLiteral("Za"), QStringLiteral("za"),
        QStringLiteral("abcdefg@"), QStringLiteral("abcdefg["), QStringLiteral("abcdefgZ"), QStringLiteral("abcdefg`"), QStringLiteral("ABCDEFG{"),
        QStringLiteral("abc@"), QStringLiteral("abc["), QStringLiteral("ABCZ"), QStringLiteral("abc\x7f"), QStringLiteral("abc\u0080")};
    for (const char *name : {"C", "en_US", "de_DE", "sv_SE", "tr_TR"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Positions are sorted because equal texts such as "apple" and "APPLE" could swap
        // unnoticed if only their order under the collator were checked.
        std::vector<int> compared(texts.size()), keyed(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            compared[i] = keyed[i] = int(i);
        std::stable_sort(compared.begin(), compared.end(), [&](int a, int b) { return collator.compare(texts[a], texts[b]) < 0; });
        const TextOrder order(locale);
        std::vector<TextOrderKey> keys;
        for (const QString &t : texts)
            keys.push_back(order.key(t));
        std::stable_sort(keyed.begin(), keyed.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        EXPECT_EQ(keyed, compared);
        // The same check for borrowed keys. texts is const and outlives them, so a key that refers
        // to its text instead of copying it stays valid here.
        std::vector<TextOrderKey> borrowed;
        for (const QString &t : texts)
            borrowed.push_back(order.borrowedKey(t));
        std::vector<int> byBorrowed(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            byBorrowed[i] = int(i);
        std::stable_sort(byBorrowed.begin(), byBorrowed.end(), [&](int a, int b) { return borrowed[a] < borrowed[b]; });
        EXPECT_EQ(byBorrowed, compared);
        std::vector<int> positioned;
        for (const std::size_t p : orderedPositions(borrowed))
            positioned.push_back(int(p));
        EXPECT_EQ(positioned, compared);
        std::vector<int> byTexts;
        // The explicit return type matters: without it the lambda would return a QString by value,
        // and a reference kept to that result would dangle.
        for (const std::size_t p : order.orderedPositions(texts.size(), [&](std::size_t i) -> const QString & { return texts[i]; }))
            byTexts.push_back(int(p));
        EXPECT_EQ(byTexts, compared);
    }
}

// Positions by a major order, then by text, ties in place: as the comparisons give them, for texts
// that all begin in ASCII (numbered passes) and for a set with one that does not.
TEST(TextOrder, OrderedPositionsFollowTheMajorOrderThenTheText)
{
    std::vector<QString> texts;
    std::vector<quint32> major;
    const char *words[] = {"delta", "Delta", "alpha", "ALPHA", "alphabet", "al", "a", "", "zeta", "Zeta", "beta", "be ta", "b", "alphA",
                           "alphabetical", "Alphabetic", "ALPHABETICALLY", "alphabetically", "alphabet s"};
    // Three rounds over the same words give texts that are equal but for case at distant
    // positions.
    for (int round = 0; round < 3; ++round)
        for (const char *w : words) {
            texts.push_back(QString::fromLatin1(w));
            // The text is added first, so its size counts from 1. The major values are 0 to 2,
            // plus 70000 in the last round, which does not fit in 16 bits. "Delta" at position 1
            // and "delta" at position 19 both get 2, so they tie and must keep that order.
            major.push_back(quint32((texts.size() * 7) % 3) + (round == 2 ? 70000 : 0));
        }
    // The second pass extends the lists left by the first, so false has to come before true. Text
    // and major value are added together because both lists must stay equally long.
    for (const bool withAccent : {false, true}) {
        SCOPED_TRACE(withAccent);
        if (withAccent) {
            texts.push_back(QStringLiteral("\u00e9clair"));
            major.push_back(1);
        }
        // The C locale lets QString::compare serve as the reference below, with no collator
        // involved.
        const TextOrder order(QLocale::c());
        std::vector<TextOrderKey> keys;
        for (const QString &t : texts)
            keys.push_back(order.key(t));
        std::vector<std::size_t> compared(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            compared[i] = i;
        std::stable_sort(compared.begin(), compared.end(), [&](std::size_t a, std::size_t b) {
            // The text is compared only when the major values are equal; otherwise the major value
            // settles it alone.
            return major[a] != major[b] ? major[a] < major[b] : QString::compare(texts[a], texts[b], Qt::CaseInsensitive) < 0;
        });
        // The free function on ready-made keys and the member function on texts must both match
        // the one reference.
        EXPECT_EQ(orderedPositions(keys, &major), compared);
        EXPECT_EQ(order.orderedPositions(texts.size(), [&](std::size_t i) -> const QString & { return texts[i]; }, &major), compared);
    }
}

} // namespace
} // namespace ostrel::test
