#include "OstrelKit/Support/TextOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace ostrel {

namespace {

// Stable passes by the bytes of each position's value, the lowest first, skipping the bytes alike
// in every value. The counts of every byte are taken in one walk over the values.
template<class Value>
void radixPasses(const Value *values, std::size_t n, std::size_t *&from, std::size_t *&to)
{
    constexpr int bytes = int(sizeof(Value));
    Value varying = 0;
    for (std::size_t i = 1; i < n; ++i)
        varying |= values[i] ^ values[0];
    int shifts[bytes];
    int passes = 0;
    for (int b = 0; b < bytes; ++b)
        if ((varying >> (8 * b)) & 0xff)
            shifts[passes++] = 8 * b;
    std::size_t counts[bytes][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const Value v = values[i];
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass][(v >> shifts[pass]) & 0xff];
    }
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = shifts[pass];
        std::size_t start[256];
        std::size_t sum = 0;
        for (int k = 0; k < 256; ++k) {
            start[k] = sum;
            sum += counts[pass][k];
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t p = from[i];
            to[start[(values[p] >> shift) & 0xff]++] = p;
        }
        std::swap(from, to);
    }
}

// Positions ordered by (major, beginning) in byte passes from the lowest byte of the beginning to
// the highest of the major (each pass keeps the order of the one before), then each run of equal
// (major, beginning) by `less`, still stable.
template<class Less>
std::vector<std::size_t> passedPositions(const std::vector<quint64> &beginnings, const std::vector<quint32> &majors, Less less)
{
    const std::size_t n = beginnings.size();
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    const quint64 *const begins = beginnings.data();
    const quint32 *const majorsOf = majors.data();
    std::vector<std::size_t> spare(n);
    std::size_t *from = positions.data();
    std::size_t *to = spare.data();
    radixPasses(begins, n, from, to);
    radixPasses(majorsOf, n, from, to);
    if (from != positions.data())
        std::copy(from, from + n, positions.data());
    const std::size_t *const ordered = positions.data();
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && begins[ordered[last]] == begins[ordered[first]] && majorsOf[ordered[last]] == majorsOf[ordered[first]])
            ++last;
        if (last - first > 1)
            std::stable_sort(positions.begin() + std::ptrdiff_t(first), positions.begin() + std::ptrdiff_t(last), less);
        first = last;
    }
    return positions;
}

} // namespace

std::vector<std::size_t> orderedPositions(const std::vector<TextOrderKey> &keys, const std::vector<quint32> *major)
{
    const std::size_t n = keys.size();
    const auto majorOf = [major](std::size_t i) -> quint32 { return major ? (*major)[i] : 0; };
    const auto less = [&](std::size_t a, std::size_t b) {
        if (majorOf(a) != majorOf(b))
            return majorOf(a) < majorOf(b);
        return keys[a] < keys[b];
    };
    std::vector<quint64> beginnings(n);
    std::vector<quint32> majors(n);
    bool allPrefixed = true;
    for (std::size_t i = 0; i < n; ++i) {
        beginnings[i] = keys[i].prefix();
        majors[i] = majorOf(i);
        allPrefixed = allPrefixed && beginnings[i] != TextOrderKey::kNoPrefix;
    }
    if (allPrefixed)
        return passedPositions(beginnings, majors, less);
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    std::stable_sort(positions.begin(), positions.end(), less);
    return positions;
}

std::vector<std::size_t> TextOrder::orderedPositions(std::size_t n, const std::function<const QString &(std::size_t)> &textAt,
                                                     const std::vector<quint32> *major) const
{
    std::vector<QStringView> texts;
    texts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        texts.emplace_back(textAt(i));
    return orderedPositions(texts, major);
}

std::vector<std::size_t> TextOrder::orderedPositions(const std::vector<QStringView> &texts, const std::vector<quint32> *major) const
{
    const std::size_t n = texts.size();
    if (!m_c) {
        std::vector<TextOrderKey> keys;
        keys.reserve(n);
        for (const QStringView text : texts)
            keys.push_back(key(text));
        return ostrel::orderedPositions(keys, major);
    }
    // The C locale's order is the texts' own, compared case-insensitively: no key per text.
    const QStringView *const textOf = texts.data();
    const quint32 *const majorOf = major ? major->data() : nullptr;
    const auto less = [textOf, majorOf](std::size_t a, std::size_t b) {
        if (majorOf && majorOf[a] != majorOf[b])
            return majorOf[a] < majorOf[b];
        return QtPrivate::compareStrings(textOf[a], textOf[b], Qt::CaseInsensitive) < 0;
    };
    std::vector<quint64> beginnings(n);
    std::vector<quint32> majors = major ? *major : std::vector<quint32>(n, 0);
    bool allPrefixed = true;
    for (std::size_t i = 0; i < n; ++i) {
        beginnings[i] = TextOrderKey::asciiPrefix(textOf[i]);
        allPrefixed = allPrefixed && beginnings[i] != TextOrderKey::kNoPrefix;
    }
    if (allPrefixed)
        return passedPositions(beginnings, majors, less);
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    std::stable_sort(positions.begin(), positions.end(), less);
    return positions;
}

TextOrder::TextOrder(const QLocale &locale)
    : m_collator(locale)
    , m_c(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

quint64 TextOrderKey::asciiPrefix(QStringView text)
{
    // Four code units to a word: tested, lower-cased and packed a word at a time.
    quint64 words[2] = {0, 0};
    const qsizetype size = text.size();
    if (size >= 8)
        std::memcpy(words, text.utf16(), 16);  // a fixed size: two loads, no call
    else if (size > 0)
        std::memcpy(words, text.utf16(), std::size_t(size) * sizeof(char16_t));
    constexpr quint64 high = 0xff80ff80ff80ff80ull;
    constexpr quint64 lane = 0x0001000100010001ull;
    if ((words[0] | words[1]) & high)
        return kNoPrefix;
    quint32 packed[2];
    for (int w = 0; w < 2; ++w) {
        quint64 units = words[w];
        // Bit 7 of a unit is set where it is at least 'A', and where it is past 'Z'.
        const quint64 fromA = (units + 0x3f * lane) & (0x80 * lane);
        const quint64 pastZ = (units + 0x25 * lane) & (0x80 * lane);
        units |= (fromA & ~pastZ) >> 2;
        // The four low bytes of the units, side by side, the first lowest.
        units = (units | (units >> 8)) & 0x0000ffff0000ffffull;
        packed[w] = quint32(units | (units >> 16));
    }
    // The first unit highest.
    return __builtin_bswap64(quint64(packed[0]) | (quint64(packed[1]) << 32));
}

TextOrderKey TextOrder::key(const QString &text) const
{
    TextOrderKey k;
    if (!m_c) {
        k.m_collated = m_collator.sortKey(text);
        return k;
    }
    k.m_text = text;
    k.m_prefix = TextOrderKey::asciiPrefix(text);
    return k;
}

TextOrderKey TextOrder::borrowedKey(const QString &text) const
{
    if (!m_c)
        return key(text);
    TextOrderKey k;
    k.m_text = QString::fromRawData(text.constData(), text.size());
    k.m_prefix = TextOrderKey::asciiPrefix(text);
    return k;
}

} // namespace ostrel
