#pragma once

#include <QtCore/QDateTime>
#include <cstdint>
#include <compare>

namespace ostrel {

// A point in time as seconds since 2001-01-01T00:00:00Z, held as a double.
// Conversions to whole units round to the nearest unit so that values built from
// microseconds come back exactly for dates of this century.
class Date {
public:
    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double kReferenceToUnix = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate)
        : m_seconds(secondsSinceReferenceDate) {}

    static Date now();
    static Date fromUnixSeconds(double seconds);
    static Date fromUnixMilliseconds(std::int64_t milliseconds);
    static Date fromUnixMicroseconds(std::int64_t microseconds);
    static Date fromQDateTime(const QDateTime &dateTime);

    // The distant past and future of the platform the records were designed on.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }

    constexpr double timeIntervalSinceReferenceDate() const { return m_seconds; }
    double unixSeconds() const { return m_seconds + kReferenceToUnix; }
    std::int64_t unixMilliseconds() const;
    std::int64_t unixMicroseconds() const;
    QDateTime toQDateTime() const;

    Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) { return a.m_seconds <=> b.m_seconds; }

private:
    double m_seconds = 0.0;
};

} // namespace ostrel
