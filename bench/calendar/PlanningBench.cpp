// The task panel typed into key by key (5,000 tasks, 3,000 work sessions, the no-upcoming-time
// filter on) against a plain linear filter of the same tasks; and the merge of 20,000 connected
// and 5,000 desktop events with a chosen copy and coverage queries against sorting the joined
// lists. Each reports `ratio`.

#include "../BenchTiming.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Measures two separate pieces of the planning code, each against a plain version run in the same
// round on the same data. The task panel's side keeps one projection alive across keystrokes and
// rounds, while its plain side starts from nothing at each key. The merge is a single call given
// the chosen copies, the watched calendars and a coverage callback, set against joining and
// sorting. Fixed seeds and a fixed `now` keep the inputs from changing between runs of one build.
const GregorianCalendar planningCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

void BM_TaskPanelProjection(benchmark::State &state)
{
    std::mt19937 rng(11);
    const Date now = *planningCalendar.date(2026, 6, 10, 12);
    const QStringList words{QStringLiteral("Review"), QStringLiteral("budget"), QStringLiteral("Café"), QStringLiteral("report"),
                            QStringLiteral("plan"), QStringLiteral("launch"), QStringLiteral("Design"), QStringLiteral("call")};
    std::vector<TaskOut> tasks(5000);
    for (int i = 0; i < 5000; ++i) {
        TaskOut &t = tasks[std::size_t(i)];
        t.id = QStringLiteral("task-%1").arg(i);
        // Two words that may be the same, then the index, which keeps titles distinct. A title
        // such as "budget report 17" matches the whole typed text.
        t.title = words[int(rng() % 8)] + QLatin1Char(' ') + words[int(rng() % 8)] + QStringLiteral(" %1").arg(i);
        t.listID = i % 12;
        t.done = i % 10 == 0;
        if (i % 3 == 0)
            t.dueAt = now.addingSeconds(double(rng() % 1000) * 3600);
    }
    std::vector<WorkSessionOut> sessions(3000);
    for (int i = 0; i < 3000; ++i) {
        WorkSessionOut &s = sessions[std::size_t(i)];
        s.id = QStringLiteral("session-%1").arg(i);
        // Tasks are drawn with repeats, so some get several sessions and others none.
        s.taskID = QStringLiteral("task-%1").arg(rng() % 5000);
        // Starts run from 100 hours before `now` to 299 hours after. A draw of 99 ended half an
        // hour ago, while a draw of 100 starts right now and still counts as upcoming, so about
        // three quarters of the sessions do.
        s.startsAt = now.addingSeconds((double(rng() % 400) - 100) * 3600);
        s.endsAt = s.startsAt.addingSeconds(1800);
        s.state = WorkSessionState::planned;
    }
    const QString typed = QStringLiteral("budget rep");
    CalendarTaskFilters filters;
    filters.noUpcomingTime = true;
    const std::optional<QString> owner = QStringLiteral("scope");
    // As the panel holds them: the records handed over once with its content, then each
    // keystroke projects them again.
    CalendarTaskProjection projection;
    projection.setRecords(tasks, sessions);
    // One pass with an empty query before the timing, so whatever work the first evaluation does
    // is not charged to the first key.
    projection.evaluate({CalendarTaskScope::All{}}, QString(), {}, filters, owner, now, planningCalendar);

    std::size_t shown = 0;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        ours += bench::fastestSeconds(3, [&] {
            // Ten prefixes, from "b" to the full text; `shown` keeps the count of the last one.
            for (qsizetype n = 1; n <= typed.size(); ++n)
                shown = projection.evaluate({CalendarTaskScope::All{}}, typed.left(n), {}, filters, owner, now, planningCalendar).size();
        });
        plain += bench::fastestSeconds(3, [&] {
            std::size_t count = 0;
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                // Rebuilt for every key, as the plain side remembers nothing between them.
                QSet<QString> upcoming;
                for (const WorkSessionOut &s : sessions)
                    if (s.state == WorkSessionState::planned && s.endsAt > now)
                        upcoming.insert(s.taskID);
                // Trimming makes the seventh key, the space after "budget", ask the same question
                // as the sixth.
                const QString query = typed.left(n).trimmed();
                std::vector<TaskOut> rows;
                for (const TaskOut &t : tasks)
                    if (!t.done && !upcoming.contains(t.id) && t.title.contains(query, Qt::CaseInsensitive))
                        rows.push_back(t);
                count = rows.size();
            }
            benchmark::DoNotOptimize(count);
        });
    }
    state.counters["rows"] = double(shown);
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["plain_ms"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_TaskPanelProjection)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChosenSourcesMerge(benchmark::State &state)
{
    std::mt19937 rng(5);
    const Date from = *planningCalendar.date(2026, 6, 1);
    std::vector<TaskCalendarEvent> connected, desktop;
    connected.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        TaskCalendarEvent e;
        e.id = QStringLiteral("server:%1:%2").arg(i % 10).arg(i);
        e.startDate = from.addingSeconds(double(rng() % (90 * 96)) * 900);
        e.endDate = e.startDate.addingSeconds(3600);
        e.sourceID = i % 10;
        connected.push_back(std::move(e));
    }
    for (int i = 0; i < 5000; ++i) {
        TaskCalendarEvent e;
        e.id = QStringLiteral("mac:%1").arg(i);
        e.startDate = from.addingSeconds(double(rng() % (90 * 96)) * 900);
        e.endDate = e.startDate.addingSeconds(3600);
        // Four calendars of 1,250 events each.
        e.macCalendarID = QStringLiteral("cal-%1").arg(i % 4);
        desktop.push_back(std::move(e));
    }
    // With the watched set below this gives three cases: cal-0 and cal-1 are watched and have a
    // chosen source, cal-2 is watched without one, and cal-3 is neither watched nor chosen.
    const std::map<QString, std::int64_t> choices{{QStringLiteral("cal-0"), 1}, {QStringLiteral("cal-1"), 2}};
    const QSet<QString> watched{QStringLiteral("cal-0"), QStringLiteral("cal-1"), QStringLiteral("cal-2")};
    // The service covers sources 1 and 2 in 28-day windows, the middle one missing for source 2.
    const Date windowEnd = from.addingSeconds(84 * 86400.0);
    // Answers which sources cover a span. One reaching outside the 84 days from 1 June to 24
    // August gets an empty set, which includes events from the last six of the 90 days. Inside,
    // the span's start alone decides on source 2: day 27 gives both sources, days 28 to 55 only
    // source 1, and day 56 both again.
    const auto coverage = [&](const DateInterval &span) {
        QSet<std::int64_t> covered;
        if (span.start >= from && span.end <= windowEnd) {
            covered.insert(1);
            const double day = span.start.secondsSince(from) / 86400;
            if (day < 28 || day >= 56)
                covered.insert(2);
        }
        return covered;
    };
    std::size_t shown = 0;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        ours += bench::fastestSeconds(3, [&] {
            shown = calendarEventsInChosenSources(desktop, connected, choices, watched, coverage).size();
        });
        plain += bench::fastestSeconds(3, [&] {
            // The copying of all 25,000 events is timed along with the sort, since the sort needs
            // a list of its own and the inputs must stay as they are for the next pass.
            std::vector<TaskCalendarEvent> joined = desktop;
            joined.insert(joined.end(), connected.begin(), connected.end());
            // Stable, so of events with equal starts the desktop ones, joined first, stay ahead of
            // the connected ones.
            std::stable_sort(joined.begin(), joined.end(),
                             [](const TaskCalendarEvent &a, const TaskCalendarEvent &b) { return a.startDate < b.startDate; });
            benchmark::DoNotOptimize(joined.size());
        });
    }
    state.counters["events"] = double(shown);
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["plain_ms"] = 1000 * plain / double(state.iterations());
    // Seconds over seconds for the same five rounds, so the iteration count cancels out.
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_ChosenSourcesMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
