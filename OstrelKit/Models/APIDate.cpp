#include "OstrelKit/Models/APIDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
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
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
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

template <typename Char>
std::optional<Date> parseTimestamp(const Char *p, std::size_t n)
{
    // "YYYY-MM-DDTHH:MM:SS" has its digits and separators at fixed places, checked all at once;
    // a zone follows, so no timestamp is shorter than 20.
    if (n < 20 || p[4] != Char('-') || p[7] != Char('-') || p[10] != Char('T') || p[13] != Char(':')
        || p[16] != Char(':'))
        return std::nullopt;
    // Below '0' wraps around to a large number, so one comparison tells a digit.
    const auto at = [p](std::size_t i) { return unsigned(std::make_unsigned_t<Char>(p[i])) - unsigned('0'); };
    const unsigned d[] = {at(0), at(1), at(2), at(3), at(5), at(6), at(8), at(9), at(11), at(12), at(14), at(15), at(17), at(18)};
    unsigned largest = 0;
    for (const unsigned v : d)
        largest = v > largest ? v : largest;
    if (largest > 9)
        return std::nullopt;
    const int year = int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]), month = int(d[4] * 10 + d[5]),
              day = int(d[6] * 10 + d[7]), hour = int(d[8] * 10 + d[9]), minute = int(d[10] * 10 + d[11]),
              second = int(d[12] * 10 + d[13]);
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
