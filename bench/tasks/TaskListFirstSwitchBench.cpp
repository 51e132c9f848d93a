// A first switch to a task list on a large account (10,000 indexed tasks in 20 lists, each list
// of 500 never shown before, its service answer 300 ms away as over the network): the choice to
// the list's rows painted, against a plain reset of the page's row list to as many rows, painted,
// measured in the same run.

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Base/Coro.h"
#include "bench/BenchBars.h"
#include "bench/BenchTiming.h"
#include "bench/tasks/LargeTaskAccount.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace ostrel;

constexpr int kFirstSwitchTasks = 10000;
constexpr int kFirstSwitchLists = 20;

std::vector<TaskOut> firstSwitchAccount()
{
    std::vector<TaskOut> out;
    for (int i = 0; i < kFirstSwitchTasks; ++i) {
        TaskOut t;
        t.id = QStringLiteral("7a2d3b5f-9c4e-4d6f-8b1a-%1").arg(i, 12, 10, QLatin1Char('0'));
        t.title = QStringLiteral("Review the quarter's launch notes %1").arg(i);
        t.listID = 1 + i % kFirstSwitchLists;
        t.sortOrder = i;
        t.createdAt = t.updatedAt = Date::fromUnixSeconds(1.7e9 + i);
        t.tags = {i % 3 ? QStringLiteral("work") : QStringLiteral("home"), QStringLiteral("tag-%1").arg(i % 40)};
        t.done = i % 7 == 0;
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

static void BM_TaskListFirstSwitch(benchmark::State &state)
{
    const std::vector<TaskOut> all = firstSwitchAccount();
    TasksPageModel::Workspace workspace;
    workspace.owner = [] { return std::optional<QString>(QStringLiteral("bench")); };
    workspace.mutationRevision = [] { return std::int64_t(1); };
    workspace.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> {
        co_return bench::largeAccountLists(kFirstSwitchLists);
    };
    // Once the page has read the account, a list's answer comes after a while, as over the network.
    bool loaded = false;
    workspace.fetchRows = [&](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        if (loaded)
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        std::vector<TaskOut> out;
        for (const TaskOut &t : all) {
            if (!listID || QString::number(t.listID) == *listID)
                out.push_back(t);
        }
        co_return out;
    };
    TasksPage page(std::move(workspace), nullptr);
    page.resize(1440, 900);
    TasksPageModel &model = page.model();
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().reloadAll(true));
    loaded = true;
    page.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    if (!rows || model.reads().index().size() != all.size()) {
        state.SkipWithError("the page did not load the account");
        return;
    }
    // The list's own first task is the first row.
    const auto shows = [&](int list) {
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
                continue;
            return rows->item(i)->data(TaskItemRole::task).toString() == all[std::size_t(list - 1)].id;
        }
        return false;
    };
    double first = 1e9, bare = 1e9;
    int list = 1;
    int shownRows = 0;
    for (auto _ : state) {
        ++list;
        QElapsedTimer clock;
        clock.start();
        const bench::UnqueuedStopwatch watch;
        model.select(TasksPageModel::ListSelection::list(list));
        while (!shows(list) && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        QPixmap shot = page.grab();
        benchmark::DoNotOptimize(shot);
        first = std::min(first, watch.seconds());
        if (!shows(list)) {
            state.SkipWithError("the list's rows never showed");
            return;
        }
        // The list's own answer lands before the next round.
        while (clock.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shownRows = rows->count();

        // The floor: the page's row list reset to as many plain rows, and the page painted.
        QStringList titles;
        for (int i = 0; i < shownRows; ++i)
            titles << rows->item(i)->text();
        bare = std::min(bare, bench::fastestUnqueuedSeconds(1, [&] {
            rows->clear();
            rows->addItems(titles);
            QPixmap plain = page.grab();
            benchmark::DoNotOptimize(plain);
        }));
        // The page's own rows again, for the next switch to start from.
        model.select(TasksPageModel::ListSelection::list(1));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    state.counters["indexed_tasks"] = double(all.size());
    state.counters["rows"] = double(shownRows);
    state.counters["first_switch_ms"] = first * 1000.0;
    state.counters["bare_reset_ms"] = bare * 1000.0;
    // The first switch painted over the plain reset painted, each less the time this thread stood
    // ready for a core (bar: <= 8; measured 4.3 in the sanitized build with the list shown from
    // the index of all tasks; 18 waiting for its answer). In wall time, bursts of other work on
    // the cores took it from 3.7 to 7.1 in the same build.
    bench::holdAtMost(state, "ratio", first / bare, 8);
}
BENCHMARK(BM_TaskListFirstSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
