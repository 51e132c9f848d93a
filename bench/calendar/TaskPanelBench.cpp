// The calendar's task column filled with an account's tasks and work sessions, shown at the
// page's width: 10,000 tasks against 1,000 (ratio near 10 when the cost grows with the tasks),
// and the same column hidden, as the page opens it with its drawer closed, against the panel's
// projection of the same records alone. Each reports `ratio`. The panel's projection given the
// board's shared tasks holds less heap than one given a copy of them: `shared_over_copied`.

#include "../BenchTiming.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

const GregorianCalendar panelCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct Account {
    std::vector<TaskOut> tasks;
    std::vector<TaskListOut> lists;
    std::vector<WorkSessionOut> sessions;
};

Account account(int taskCount, Date now)
{
    std::mt19937 rng(7);
    const QStringList words{QStringLiteral("Review"), QStringLiteral("quarterly"), QStringLiteral("budget"), QStringLiteral("Café"),
                            QStringLiteral("report"), QStringLiteral("plan"), QStringLiteral("launch"), QStringLiteral("Design")};
    Account a;
    for (int i = 0; i < 20; ++i) {
        TaskListOut list;
        list.id = i;
        list.name = QStringLiteral("List %1").arg(i);
        a.lists.push_back(list);
    }
    a.tasks.resize(std::size_t(taskCount));
    for (int i = 0; i < taskCount; ++i) {
        TaskOut &t = a.tasks[std::size_t(i)];
        t.id = QStringLiteral("task-%1").arg(i);
        const int length = 2 + int(rng() % 9);
        for (int w = 0; w < length; ++w)
            t.title += (w ? QStringLiteral(" ") : QString()) + words[int(rng() % 8)];
        t.title += QStringLiteral(" %1").arg(i);
        t.listID = i % 20;
        t.done = i % 5 == 0;
        if (i % 3 == 0)
            t.dueAt = now.addingSeconds((double(rng() % 1000) - 200) * 3600);
    }
    a.sessions.resize(std::size_t(taskCount / 2));
    for (std::size_t i = 0; i < a.sessions.size(); ++i) {
        WorkSessionOut &s = a.sessions[i];
        s.id = QStringLiteral("session-%1").arg(i);
        s.taskID = QStringLiteral("task-%1").arg(rng() % unsigned(taskCount));
        s.startsAt = now.addingSeconds((double(rng() % 400) - 100) * 3600);
        s.endsAt = s.startsAt.addingSeconds(1800);
        s.state = WorkSessionState::planned;
    }
    return a;
}

CalendarTaskPanel::Environment environment(Date now)
{
    CalendarTaskPanel::Environment env;
    env.owner = [] { return std::optional(QStringLiteral("scope")); };
    env.now = [now] { return now; };
    env.calendar = [] { return panelCalendar; };
    return env;
}

// A fresh panel each round, as the page makes one: shown, then given the account.
double shownPanelSeconds(const Account &a, Date now)
{
    return bench::fastestSeconds(3, [&] {
        CalendarTaskDragContext drag;
        CalendarTaskPanel panel(environment(now), &drag);
        panel.resize(260, 800);
        panel.show();
        panel.setContent(a.tasks, a.lists, a.sessions);
        benchmark::DoNotOptimize(panel.visibleTaskIDs().size());
    });
}

void BM_TaskPanelShown(benchmark::State &state)
{
    const Date now = *panelCalendar.date(2026, 6, 10, 12);
    const Account small = account(1000, now);
    const Account large = account(10000, now);
    double ours = 0, base = 0;
    for (auto _ : state) {
        ours += shownPanelSeconds(large, now);
        base += shownPanelSeconds(small, now);
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["plain_ms"] = 1000 * base / double(state.iterations());
    state.counters["ratio"] = ours / base;
}
BENCHMARK(BM_TaskPanelShown)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TaskPanelHidden(benchmark::State &state)
{
    const Date now = *panelCalendar.date(2026, 6, 10, 12);
    const Account large = account(10000, now);
    const std::optional<QString> owner = QStringLiteral("scope");
    double ours = 0, base = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        ours += bench::fastestSeconds(3, [&] {
            CalendarTaskDragContext drag;
            CalendarTaskPanel panel(environment(now), &drag);
            panel.resize(260, 800);
            panel.setContent(large.tasks, large.lists, large.sessions);
            shown = std::size_t(panel.visibleTaskIDs().size());
        });
        base += bench::fastestSeconds(3, [&] {
            CalendarTaskProjection projection;
            projection.setRecords(large.tasks, large.sessions);
            benchmark::DoNotOptimize(projection.evaluate({CalendarTaskScope::All{}}, QString(), {}, {}, owner, now, panelCalendar).size());
        });
    }
    benchmark::DoNotOptimize(shown);
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["plain_ms"] = 1000 * base / double(state.iterations());
    state.counters["ratio"] = ours / base;
}
BENCHMARK(BM_TaskPanelHidden)->Unit(benchmark::kMillisecond)->Iterations(2);

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap the projection keeps after taking 10,000 tasks from the board, as the calendar page feeds
// its panel: the board's shared list, against a copy of it (how the panel was fed before).
void BM_TaskPanelHeldTasks(benchmark::State &state)
{
    const Date now = *panelCalendar.date(2026, 6, 10, 12);
    const Account large = account(10000, now);
    const auto board = std::make_shared<const std::vector<TaskOut>>(large.tasks);
    const std::optional<QString> owner = QStringLiteral("scope");
    const auto held = [&](const auto &feed) {
        auto projection = std::make_unique<CalendarTaskProjection>();
        const std::size_t before = heapInUse();
        feed(*projection);
        benchmark::DoNotOptimize(projection->evaluate({CalendarTaskScope::All{}}, QString(), {}, {}, owner, now, panelCalendar).size());
        return double(heapInUse() - before);
    };
    double shared = 0, copied = 0;
    for (auto _ : state) {
        shared += held([&](CalendarTaskProjection &p) { p.setRecords(board, large.sessions); });
        copied += held([&](CalendarTaskProjection &p) { p.setRecords(*board, large.sessions); });
    }
    state.counters["shared_mb"] = shared / double(state.iterations()) / 1e6;
    state.counters["copied_mb"] = copied / double(state.iterations()) / 1e6;
    state.counters["shared_over_copied"] = shared / copied;
}
BENCHMARK(BM_TaskPanelHeldTasks)->Iterations(3);

} // namespace
