#include "OstrelKit/Support/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ostrel::test {
namespace {

// Sorting by keys must give what sorting with the collator's compare gives, ties kept in place.
TEST(TextOrder, KeysSortAsTheCaseInsensitiveCollatorCompares)
{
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
        QStringLiteral("abc\u00e9"), QString::fromUtf16(u"ab\0c", 4), QString::fromUtf16(u"ab\0", 3), QStringLiteral("a"), QStringLiteral("A b")};
    for (const char *name : {"C", "en_US", "de_DE", "sv_SE", "tr_TR"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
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
        std::vector<TextOrderKey> borrowed;
        for (const QString &t : texts)
            borrowed.push_back(order.borrowedKey(t));
        std::vector<int> byBorrowed(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            byBorrowed[i] = int(i);
        std::stable_sort(byBorrowed.begin(), byBorrowed.end(), [&](int a, int b) { return borrowed[a] < borrowed[b]; });
        EXPECT_EQ(byBorrowed, compared);
    }
}

} // namespace
} // namespace ostrel::test
