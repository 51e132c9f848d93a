#include "OstrelKit/Models/APIDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace ostrel {

namespace {

constexpr std::int64_t kUnixToReference = 978307200;

// Days from 1970-01-01 to the given proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr Civil civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {std::int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool isLeap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr unsigned daysInMonth(std::int64_t y, unsigned m)
{
    // 31 and 30 alternate, the parity turning after July.
    return m == 2 ? 28 + unsigned(isLeap(y)) : 30 + ((m + (m >> 3)) & 1);
}

// Works on UTF-16 code units or UTF-8 bytes alike: every accepted character is ASCII.
template <typename Char>
class Scanner {
public:
    Scanner(const Char *p, std::size_t n) : m_p(p), m_n(n) {}

    bool digits(int count, int &out)
    {
        if (m_i + std::size_t(count) > m_n)
            return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const auto c = m_p[m_i + std::size_t(k)];
            if (c < Char('0') || c > Char('9'))
                return false;
            v = v * 10 + int(c - Char('0'));
        }
        m_i += std::size_t(count);
        out = v;
        return true;
    }
    bool literal(char c)
    {
        if (m_i < m_n && m_p[m_i] == Char(c)) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool isDigit() const { return m_i < m_n && m_p[m_i] >= Char('0') && m_p[m_i] <= Char('9'); }
    int digit() { return int(m_p[m_i++] - Char('0')); }
    bool atEnd() const { return m_i == m_n; }

private:
    const Char *m_p;
    std::size_t m_n;
    std::size_t m_i = 0;
};

Date fromParts(int year, int month, int day, int hour, int minute, int second, std::int64_t micros, std::int64_t offsetSeconds)
{
    const std::int64_t unixSeconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400
        + hour * 3600 + minute * 60 + second - offsetSeconds;
    // Whole seconds relative to the reference date are exact in a double; adding the fraction
    // last keeps the value within half a microsecond of the text.
    return Date(double(unixSeconds - kUnixToReference) + double(micros) / 1e6);
}

struct Head {
    int year, month, day, hour, minute, second;
};

// "YYYY-MM-DDTHH:MM:SS", whose digits and separators are at fixed places, checked all at once.
template <typename Char>
bool readHead(const Char *p, Head &h)
{
    if (p[4] != Char('-') || p[7] != Char('-') || p[10] != Char('T') || p[13] != Char(':') || p[16] != Char(':'))
        return false;
    // Below '0' wraps around to a large number, so one comparison tells a digit.
    const auto at = [p](std::size_t i) { return unsigned(std::make_unsigned_t<Char>(p[i])) - unsigned('0'); };
    const unsigned d[] = {at(0), at(1), at(2), at(3), at(5), at(6), at(8), at(9), at(11), at(12), at(14), at(15), at(17), at(18)};
    unsigned largest = 0;
    for (const unsigned v : d)
        largest = v > largest ? v : largest;
    if (largest > 9)
        return false;
    h = {int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]), int(d[4] * 10 + d[5]), int(d[6] * 10 + d[7]),
         int(d[8] * 10 + d[9]), int(d[10] * 10 + d[11]), int(d[12] * 10 + d[13])};
    return true;
}

constexpr std::uint64_t bytesAt(std::initializer_list<int> places, unsigned char value = 0xFF)
{
    std::uint64_t out = 0;
    for (const int k : places)
        out |= std::uint64_t(value) << (8 * k);
    return out;
}

// Of UTF-8 bytes (at least 20 of them), eight at a time: the three words p[0..7] "YYYY-MM-",
// p[8..15] "DDTHH:MM" and p[11..18] "HH:MM:SS".
bool readHead(const char *p, Head &h)
{
    constexpr std::uint64_t zeros = 0x3030303030303030ull;
    constexpr std::uint64_t aSeparators = bytesAt({4, 7}), bcSeparators = bytesAt({2, 5});
    constexpr std::uint64_t aWanted = bytesAt({4, 7}, '-'), bWanted = bytesAt({2}, 'T') | bytesAt({5}, ':'),
                            cWanted = bytesAt({2, 5}, ':');
    std::uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 11, 8);
    if ((a & aSeparators) != aWanted || (b & bcSeparators) != bWanted || (c & bcSeparators) != cWanted)
        return false;
    // The separators read as '0'; then every byte must be a digit: its high half 3, and still 3
    // with 6 added (a carry out of a lower byte comes only from a byte that fails itself).
    const auto digits = [](std::uint64_t word, std::uint64_t separators) {
        return (word & ~separators) | (zeros & separators);
    };
    a = digits(a, aSeparators);
    b = digits(b, bcSeparators);
    c = digits(c, bcSeparators);
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull, three = 0x3333333333333333ull, six = 0x0606060606060606ull;
    const auto allDigits = [](std::uint64_t w) { return ((w & high) | (((w + six) & high) >> 4)) == three; };
    if (!allDigits(a) || !allDigits(b) || !allDigits(c))
        return false;
    // Byte k of each word becomes ten times its digit plus the next one's: the two-digit values.
    const auto pairs = [](std::uint64_t w) {
        const std::uint64_t d = w - zeros;
        return d * 10 + (d >> 8);
    };
    const std::uint64_t pa = pairs(a), pb = pairs(b), pc = pairs(c);
    const auto pair = [](std::uint64_t w, int k) { return int((w >> (8 * k)) & 0xFF); };
    h = {pair(pa, 0) * 100 + pair(pa, 2), pair(pa, 5), pair(pb, 0), pair(pb, 3), pair(pc, 3), pair(pc, 6)};
    return true;
}

template <typename Char>
std::optional<Date> parseTimestamp(const Char *p, std::size_t n)
{
    // A zone follows the seconds, so no timestamp is shorter than 20.
    Head head;
    if (n < 20 || !readHead(p, head))
        return std::nullopt;
    const int year = head.year, month = head.month, day = head.day, hour = head.hour, minute = head.minute,
              second = head.second;
    const auto at = [p](std::size_t i) { return unsigned(std::make_unsigned_t<Char>(p[i])) - unsigned('0'); };
    Scanner<Char> s(p + 19, n - 19);
    if (month < 1 || month > 12 || day < 1 || unsigned(day) > daysInMonth(year, unsigned(month))
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::int64_t micros = 0;
    std::int64_t offsetSeconds = 0;
    // The service's own form, ".ffffffZ", read at fixed places.
    if (n == 27 && p[19] == Char('.') && p[26] == Char('Z')) {
        const unsigned f[] = {at(20), at(21), at(22), at(23), at(24), at(25)};
        unsigned largestF = 0;
        for (const unsigned v : f)
            largestF = v > largestF ? v : largestF;
        if (largestF > 9)
            return std::nullopt;
        micros = std::int64_t(((((f[0] * 10 + f[1]) * 10 + f[2]) * 10 + f[3]) * 10 + f[4]) * 10 + f[5]);
        return fromParts(year, month, day, hour, minute, second, micros, offsetSeconds);
    }

    // Whole seconds with "Z" or a "+hh:mm" zone, read at fixed places.
    if (n == 20 && p[19] == Char('Z'))
        return fromParts(year, month, day, hour, minute, second, 0, 0);
    if (n == 25 && (p[19] == Char('+') || p[19] == Char('-')) && p[22] == Char(':')) {
        const unsigned z[] = {at(20), at(21), at(23), at(24)};
        if (z[0] > 9 || z[1] > 9 || z[2] > 9 || z[3] > 9)
            return std::nullopt;
        const unsigned oh = z[0] * 10 + z[1], om = z[2] * 10 + z[3];
        if (oh > 23 || om > 59)
            return std::nullopt;
        const std::int64_t offset = std::int64_t(oh * 3600 + om * 60);
        return fromParts(year, month, day, hour, minute, second, 0, p[19] == Char('+') ? offset : -offset);
    }

    // The fraction is kept to the microsecond, rounded half up on the seventh digit.
    if (s.literal('.')) {
        if (!s.isDigit())
            return std::nullopt;
        int taken = 0;
        bool roundUp = false;
        while (s.isDigit()) {
            const int d = s.digit();
            if (taken < 6)
                micros = micros * 10 + d;
            else if (taken == 6)
                roundUp = d >= 5;
            ++taken;
        }
        for (; taken < 6; ++taken)
            micros *= 10;
        if (roundUp)
            ++micros;
    }

    if (!s.literal('Z')) {
        int sign;
        if (s.literal('+'))
            sign = 1;
        else if (s.literal('-'))
            sign = -1;
        else
            return std::nullopt;
        int oh, om;
        if (!s.digits(2, oh) || !s.literal(':') || !s.digits(2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    }
    if (!s.atEnd())
        return std::nullopt;
    return fromParts(year, month, day, hour, minute, second, micros, offsetSeconds);
}

} // namespace

std::optional<Date> APIDate::parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parse(QStringView(*text));
}

std::optional<Date> APIDate::parse(QStringView text)
{
    return parseTimestamp(text.utf16(), std::size_t(text.size()));
}

std::optional<Date> APIDate::parse(std::string_view utf8)
{
    return parseTimestamp(utf8.data(), utf8.size());
}

QString microsecondTimestamp(Date date)
{
    const double seconds = date.timeIntervalSinceReferenceDate();
    if (!std::isfinite(seconds))
        return QString();
    // Split relative to the reference date, where the double is most precise; the whole part
    // moves to 1970 in integers.
    double whole = std::floor(seconds);
    if (std::fabs(whole) > 9.0e15)  // beyond any calendar we can spell
        return QString();
    std::int64_t micros = std::llround((seconds - whole) * 1e6);  // halves away from zero
    std::int64_t unixSeconds = std::int64_t(whole) + kUnixToReference;
    if (micros >= 1000000) {
        micros = 0;
        ++unixSeconds;
    }
    std::int64_t days = unixSeconds / 86400;
    std::int64_t rem = unixSeconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const Civil c = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                  static_cast<long long>(c.year), c.month, c.day, static_cast<long long>(rem / 3600),
                  static_cast<long long>(rem / 60 % 60), static_cast<long long>(rem % 60),
                  static_cast<long long>(micros));
    return QString::fromLatin1(buffer);
}

} // namespace ostrel
