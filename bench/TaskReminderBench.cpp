#include "bench/BenchTiming.h"
#include "OstrelKit/Tasks/ReminderSchedule.h"

#include <benchmark/benchmark.h>

#include <chrono>

// One run of the task reminders over 5,000 tasks, 2,000 of them with a due date ahead: the
// plans, then the reconciliation with a pending table that already holds them (the common case:
// nothing changed). Measured against computing the plans alone; "ratio" should stay at most 2.

using namespace ostrel;

namespace {

using ostrel::bench::fastestSeconds;

const GregorianCalendar &calendar()
{
    static const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    return cal;
}

const Date kNow = Date::fromUnixSeconds(1781000000);

std::vector<TaskOut> tasks()
{
    std::vector<TaskOut> out;
    for (int i = 0; i < 5000; ++i) {
        TaskOut t;
        t.id = QStringLiteral("task-%1").arg(i);
        t.title = QStringLiteral("Task number %1").arg(i);
        if (i % 5 < 2)
            t.dueAt = kNow.addingSeconds(3600.0 + 97.0 * i);
        t.done = i % 50 == 0 && !t.dueAt;
        out.push_back(std::move(t));
    }
    return out;
}

std::optional<TaskReminder> reminder(const QString &id)
{
    // Every seventh task repeats daily; the rest keep the default reminder.
    if (id.back().digitValue() == 7)
        return TaskReminder{0, TaskReminder::Repeat::daily, false};
    return std::nullopt;
}

} // namespace

static void BM_TaskReminderSync(benchmark::State &state)
{
    const std::vector<TaskOut> list = tasks();
    const auto plansOnly = [&] { return ReminderStore::plans(list, reminder, kNow, calendar()); };
    std::vector<PendingNotice> pending;
    for (const auto &[id, plan] : plansOnly())
        pending.push_back(reminderNotice(plan, kNow, calendar()));
    std::set<QString> active;
    for (const TaskOut &t : list)
        if (!t.done)
            active.insert(t.id);
    const auto run = [&] {
        const auto plans = plansOnly();
        const ReminderChanges changes = reconcileTaskReminders(pending, plans, active, kNow, calendar());
        benchmark::DoNotOptimize(changes.add.size());
        return changes.add.size();
    };
    if (run() != 0)
        state.SkipWithError("an unchanged table should need no adds");
    const double baseline = fastestSeconds(3, [&] { benchmark::DoNotOptimize(plansOnly().size()); });
    double measured = 0;
    for (auto _ : state)
        measured = fastestSeconds(3, run);
    state.counters["pending"] = double(pending.size());
    state.counters["ratio"] = measured / baseline;
}
BENCHMARK(BM_TaskReminderSync)->Unit(benchmark::kMillisecond)->Iterations(1);
