// Periods of each mode around an anchor, the memo they are kept in, titles and scroll keys.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "Ostrel/CalendarBoard/Board/CalendarRenderMemo.h"
#include "Ostrel/CalendarBoard/Board/RunBothConcurrently.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <string>

using namespace ostrel;
using namespace ostrel::calendar;
using ostrel::calendar::testing::at;

namespace periods_test {

struct PeriodCase {
    const char *name;
    const char *zone;
    int firstWeekday;
    CalendarViewMode mode;
    int year, month, day;
    std::size_t days;
    int firstMonth, firstDay;     // first day of the period
    double hours;                 // range length, 0: not checked
};

TEST(CalendarPeriods, EachModeGivesItsRangeAndDays)
{
    const PeriodCase cases[] = {
        // February 2026 starts on a Sunday and has 28 days: exactly four weeks when weeks start on Sunday.
        {"four-week February", "UTC", 1, CalendarViewMode::month, 2026, 2, 10, 28, 2, 1, 28 * 24},
        {"same month, Monday weeks", "UTC", 2, CalendarViewMode::month, 2026, 2, 10, 35, 1, 26, 0},
        {"five-week March", "UTC", 1, CalendarViewMode::month, 2026, 3, 15, 35, 3, 1, 0},
        // August 2026 starts on a Saturday, the last weekday of a Sunday week, and has 31 days.
        {"six-week August", "UTC", 1, CalendarViewMode::month, 2026, 8, 20, 42, 7, 26, 0},
        {"Sunday in a Monday week", "UTC", 2, CalendarViewMode::week, 2026, 12, 20, 7, 12, 14, 7 * 24},
        {"Sunday in a Sunday week", "UTC", 1, CalendarViewMode::week, 2026, 12, 20, 7, 12, 20, 7 * 24},
        {"spring forward day", "Europe/Berlin", 2, CalendarViewMode::day, 2026, 3, 29, 1, 3, 29, 23},
        {"fall back day", "Europe/Berlin", 2, CalendarViewMode::day, 2026, 10, 25, 1, 10, 25, 25},
        {"week over the spring change", "Europe/Berlin", 2, CalendarViewMode::week, 2026, 3, 27, 7, 3, 23, 7 * 24 - 1},
        // In Santiago 6 September 2026 begins at 01:00: its day ends at the next midnight, not 24 hours on.
        {"day without a midnight", "America/Santiago", 2, CalendarViewMode::day, 2026, 9, 6, 1, 9, 6, 23},
        {"month grid ending on that day", "America/Santiago", 2, CalendarViewMode::month, 2026, 8, 15, 42, 7, 27, 42 * 24 - 1},
        {"common year", "UTC", 1, CalendarViewMode::year, 2026, 6, 1, 365, 1, 1, 0},
        {"leap year", "UTC", 1, CalendarViewMode::year, 2028, 6, 1, 366, 1, 1, 0},
    };
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.name);
        const GregorianCalendar cal(QString::fromLatin1(c.zone), c.firstWeekday, QStringLiteral("en_US"));
        const Period period = makePeriod(c.mode, at(cal, c.year, c.month, c.day, 13), cal);
        ASSERT_EQ(period.days.size(), c.days);
        const auto first = cal.components(period.days.front());
        EXPECT_EQ(first->month, c.firstMonth);
        EXPECT_EQ(first->day, c.firstDay);
        EXPECT_EQ(period.range.start, period.days.front());
        if (c.hours > 0) {
            EXPECT_DOUBLE_EQ(period.range.duration(), c.hours * 3600);
        }
        for (Date day : period.days)
            EXPECT_EQ(cal.startOfDay(day), day);
    }
}

TEST(CalendarPeriods, MemoEvictsFirstInFirstOut)
{
    CalendarRenderMemo<int, int> memo(8);
    int computed = 0;
    for (int key = 1; key <= 8; ++key)
        memo.value(key, [&] { return ++computed; });
    memo.value(1, [&] { return ++computed; });   // a hit does not refresh its place
    EXPECT_EQ(computed, 8);
    memo.value(9, [&] { return ++computed; });
    memo.value(1, [&] { return ++computed; });
    EXPECT_EQ(computed, 10) << "after nine distinct keys the first is computed again";
}

// The fallback while inputs are not ready: the newest entry whose key passes, never an older one
// of the same kind, and nothing when none passes.
TEST(CalendarPeriods, MemoLatestIsTheNewestPassingEntry)
{
    struct Key {
        QString owner;
        int range = 0;
        bool operator==(const Key &) const = default;
    };
    CalendarRenderMemo<Key, QString> memo(3);
    const auto of = [](const QString &owner) { return [owner](const Key &key) { return key.owner == owner; }; };
    EXPECT_EQ(memo.latest(of(QStringLiteral("a"))), nullptr);
    memo.value({QStringLiteral("a"), 1}, [] { return QStringLiteral("a1"); });
    memo.value({QStringLiteral("b"), 1}, [] { return QStringLiteral("b1"); });
    memo.value({QStringLiteral("a"), 2}, [] { return QStringLiteral("a2"); });
    ASSERT_NE(memo.latest(of(QStringLiteral("a"))), nullptr);
    EXPECT_EQ(*memo.latest(of(QStringLiteral("a"))), QStringLiteral("a2"));
    EXPECT_EQ(*memo.latest(of(QStringLiteral("b"))), QStringLiteral("b1"));
    EXPECT_EQ(memo.latest(of(QStringLiteral("c"))), nullptr);
    // A hit keeps its place: "a1" asked again is still older than "a2".
    memo.value({QStringLiteral("a"), 1}, [] { return QStringLiteral("again"); });
    EXPECT_EQ(*memo.latest(of(QStringLiteral("a"))), QStringLiteral("a2"));
}

// A load that waits until the test lets it finish.
struct Latch {
    std::coroutine_handle<> waiting;
    bool open = false;
    bool await_ready() const noexcept { return open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiting = h; }
    void await_resume() const noexcept {}
    void release()
    {
        open = true;
        if (std::coroutine_handle<> h = std::exchange(waiting, {}))
            h.resume();
    }
};

// Both loads start before either finishes, and the pair is done only once both are, whichever
// finishes first.
TEST(CalendarPeriods, RunBothConcurrentlyStartsBothAndWaitsForBoth)
{
    for (const bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst ? "the first ends first" : "the second ends first");
        Latch first, second;
        std::string log;
        const auto load = [&log](Latch &latch, char name) -> std::function<QCoro::Task<>()> {
            return [&log, &latch, name]() -> QCoro::Task<> {
                log += name;
                co_await latch;
                log += char(name - 'a' + 'A');
            };
        };
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await runBothConcurrently(load(first, 'a'), load(second, 'b'));
            done = true;
        };
        QCoro::Task<> pair = run();
        EXPECT_EQ(log, "ab") << "the second starts while the first waits";
        (firstEndsFirst ? first : second).release();
        EXPECT_FALSE(done);
        (firstEndsFirst ? second : first).release();
        EXPECT_TRUE(done);
        EXPECT_EQ(log, firstEndsFirst ? "abAB" : "abBA");
    }
}

TEST(CalendarPeriods, TitlesAndWeekdays)
{
    const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    EXPECT_EQ(periodRangeTitle(makePeriod(CalendarViewMode::week, at(cal, 2026, 12, 16), cal).days, cal), QStringLiteral("Dec 14 \u2013 20, 2026"));
    EXPECT_EQ(periodRangeTitle(makePeriod(CalendarViewMode::week, at(cal, 2026, 12, 30), cal).days, cal), QStringLiteral("Dec 28 \u2013 Jan 3, 2027"));
    EXPECT_EQ(periodRangeTitle(makePeriod(CalendarViewMode::day, at(cal, 2026, 12, 16), cal).days, cal), QStringLiteral("Dec 16 \u2013 16, 2026"));
    EXPECT_EQ(periodRangeTitle({}, cal), QString());
    EXPECT_EQ(weekdaySymbols(cal).join(QString()), QStringLiteral("MTWTFSS"));
    EXPECT_EQ(weekdaySymbols(GregorianCalendar(QStringLiteral("UTC"), 1, QStringLiteral("en_US"))).join(QString()), QStringLiteral("SMTWTFS"));
    // Header letters stand alone: Xhosa shortens Wednesday to "Tht" inside a date, "St" on its own.
    EXPECT_EQ(weekdaySymbols(GregorianCalendar(QStringLiteral("UTC"), 2, QStringLiteral("xh_ZA"))).join(QLatin1Char(' ')),
              QStringLiteral("M Sb St Sin Hl Mgq C"));
}

TEST(CalendarPeriods, DayIndexClampsAndScrollKeysKeepAFraction)
{
    EXPECT_EQ(calendarDayIndex(7, -5, 100), 0);
    EXPECT_EQ(calendarDayIndex(7, 10000, 100), 6);
    EXPECT_EQ(calendarDayIndex(7, 250, 100), 2);
    EXPECT_EQ(calendarDayIndex(7, std::nan(""), 100), 0);
    EXPECT_EQ(calendarDayIndex(7, 250, 0), 0);
    EXPECT_EQ(calendarDayIndex(0, 250, 100), 0);
    EXPECT_EQ(shortestDecimal(1718056800.0), QStringLiteral("1718056800.0"));
    EXPECT_EQ(shortestDecimal(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(timeGridScrollKey(true, CalendarViewMode::week, Date(100)), QStringLiteral("calendar:time-grid:true:week:100.0"));
    EXPECT_EQ(monthScrollKey(false, Date(-3.5)), QStringLiteral("calendar:month:false:-3.5"));
}

} // namespace periods_test
