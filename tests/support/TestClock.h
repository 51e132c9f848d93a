#pragma once

// The program's clock set by a test. OSTREL_TEST_NOW starts a whole test program at an instant
// ("2026-12-31T23:59:50" on the zone's wall clock, or with an offset), as CTest's entries at fixed
// instants do; a case may move it for itself with a TestClock of its own. Children that a test
// starts carry on from the parent's instant.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

#include <optional>

namespace ostrel::test {

class TestClock {
public:
    static constexpr const char *kVariable = "OSTREL_TEST_NOW";

    // Runs the program's clock from `instant` until the end of the scope (back to where it was).
    explicit TestClock(Date instant);
    ~TestClock();
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    // Noon (UTC) of the program clock's present day: half a day from either midnight, for a case
    // whose steps must all fall on the day and in the week its set-up saw.
    static Date midday();
    // An ISO-8601 instant; none when it does not read.
    static std::optional<Date> parse(const QString &text);
    // Called by the test mains: sets the clock from OSTREL_TEST_NOW; a value that does not read
    // ends the program, so that a sweep never runs at the real instant unnoticed.
    static void startFromEnvironment();
    // The program clock's present instant, for a child program to carry on from (nothing when the
    // clock is the system's).
    static void passTo(QProcessEnvironment &environment);

private:
    std::int64_t m_previousShift = 0;
};

} // namespace ostrel::test
