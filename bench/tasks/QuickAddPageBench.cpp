// Quick add on the tasks page of a large account (10,000 indexed tasks in 20 lists, a list of 500
// shown, a task open in the detail): Return to the new row painted, against inserting the same row
// into the page's own row list and painting the page, measured in the same run.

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

constexpr int kQuickAddTasks = 10000;
constexpr int kQuickAddLists = 20;

// The account, each task with a manual place and a short detail.
std::vector<TaskOut> quickAddAccount()
{
    std::vector<TaskOut> out = bench::largeAccountTasks(kQuickAddTasks, kQuickAddLists);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].sortOrder = std::int64_t(i);
        out[i].detailMD = QStringLiteral("## Context\nThe rollout plan needs a second review before **Friday**.\n");
    }
    return out;
}

} // namespace

static void BM_QuickAddRowDrawn(benchmark::State &state)
{
    std::vector<TaskOut> all = quickAddAccount();
    std::vector<TaskOut> shown;
    std::copy_if(all.begin(), all.end(), std::back_inserter(shown), [](const TaskOut &t) { return t.listID == 1; });
    int made = 0;
    TasksPageModel::Workspace workspace;
    workspace.owner = [] { return std::optional<QString>(QStringLiteral("bench")); };
    workspace.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> { co_return bench::largeAccountLists(kQuickAddLists); };
    // Once the page has read the account, the service answers a read again after a while, as
    // over the network: the reads after a quick add come after its row is drawn.
    bool loaded = false;
    workspace.fetchRows = [&](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        if (loaded)
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return std::vector<TaskOut>(listID ? shown : all);   // a copy: an lvalue co_returned is moved from
    };
    // The outbox takes the task and gives it back as the local change shows it; the service
    // holds it by the next read.
    workspace.queueTask = [&](TaskWritePort::NewTask task) {
        TaskOut out;
        out.id = QStringLiteral("quick-%1").arg(++made);
        out.title = task.title;
        out.listID = task.listID;
        out.createdAt = out.updatedAt = Date::fromUnixSeconds(1.8e9 + made);
        shown.insert(shown.begin(), out);
        all.push_back(out);
        return out;
    };
    TasksPage page(std::move(workspace), nullptr);
    page.resize(1440, 900);
    TasksPageModel &model = page.model();
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().reloadAll(true));
    model.setSelectedTaskID(shown[10].id);
    loaded = true;
    page.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    if (!rows || model.reads().rows().size() != shown.size() || model.reads().index().size() != all.size()) {
        state.SkipWithError("the page did not load the account");
        return;
    }
    const auto drawn = [&](const QString &title) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::title).toString() == title)
                return true;
        return false;
    };
    double quick = 1e9, bare = 1e9;
    for (auto _ : state) {
        const QString title = QStringLiteral("Call Ann about the plan %1").arg(made + 1);
        model.quickAdd().setNewTaskTitle(title);
        QElapsedTimer clock;
        clock.start();
        const bench::UnqueuedStopwatch watch;
        model.submitQuickAdd();
        while (!drawn(title) && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        QPixmap shot = page.grab();
        benchmark::DoNotOptimize(shot);
        quick = std::min(quick, watch.seconds());
        if (!drawn(title)) {
            state.SkipWithError("the quick-added row never showed");
            return;
        }
        // The reads the quick add started (the rows, then every task, each held) land before the
        // next round, and before the page goes.
        while (clock.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        // The floor: the same row put into the page's row list, and the page painted.
        bare = std::min(bare, bench::fastestUnqueuedSeconds(1, [&] {
            rows->insertItem(0, title);
            QPixmap plain = page.grab();
            benchmark::DoNotOptimize(plain);
        }));
        delete rows->takeItem(0);
    }
    state.counters["indexed_tasks"] = double(all.size());
    state.counters["rows"] = double(rows->count());
    state.counters["quick_add_ms"] = quick * 1000.0;
    state.counters["bare_insert_ms"] = bare * 1000.0;
    // Return to the row painted over the bare insert painted, each less the time this thread stood
    // ready for a core (bar: <= 3.5; measured 2.97-2.99 in the sanitized build; 4.0 with the tags
    // counted over every task on each ask, every title measured again in each layout and the
    // sidebar dates worked out over every task). In wall time, bursts of other work on the cores
    // took it from 2.0-3.0 to 3.7 in the same build.
    bench::holdAtMost(state, "ratio", quick / bare, 3.5);
}
BENCHMARK(BM_QuickAddRowDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
