// The tasks page's hot paths. A search typed key by key on the tasks page on the tasks page: 10,000 tasks with Markdown notes, nested three
// deep, through the search projection and the visible row order, against a plain case-sensitive
// scan of the same texts for each prefix, measured in the same run.

#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Base/Coro.h"
#include "bench/BenchTiming.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <random>

namespace {

const QString kTyped = QStringLiteral("budget");

std::vector<ostrel::TaskOut> corpus()
{
    static const std::vector<ostrel::TaskOut> tasks = [] {
        static const char *lines[] = {
            "## Context\n",
            "The rollout plan needs a second review before **Friday**; see [the doc](https://docs.example/plan).\n",
            "- [ ] collect numbers from the *quarterly* report\n",
            "- [x] ask Ana about the line for Q3, she said yes\n",
            "> Keep the scope small. Ship the smallest useful thing first.\n",
            "Notes from the call: Grüße an alle, bis nächste Woche.\n",
        };
        std::mt19937 rng(20240501);
        std::vector<ostrel::TaskOut> out;
        for (int i = 0; i < 10000; ++i) {
            ostrel::TaskOut t;
            t.id = QStringLiteral("task-%1").arg(i);
            t.title = QStringLiteral("Follow up on the rollout plan %1").arg(i);
            QString notes;
            for (int l = 0; l < 8; ++l)
                notes += QString::fromUtf8(lines[rng() % 6]);
            if (i % 97 == 0)
                notes += QStringLiteral("Budget sign-off pending.\n");
            t.detailMD = notes;
            t.listID = 1;
            t.sortOrder = i;
            // Every fourth task is top level; the next three nest one under the other.
            if (i % 4 != 0)
                t.parentID = QStringLiteral("task-%1").arg(i - 1);
            t.tags = {i % 3 ? QStringLiteral("work") : QStringLiteral("home")};
            out.push_back(std::move(t));
        }
        return out;
    }();
    return tasks;
}

// A signed-in workspace that reads `tasks` (kept alive by the caller) in one list, "Work".
ostrel::TasksPageModel::Workspace signedInWorkspace(const std::vector<ostrel::TaskOut> &tasks)
{
    using namespace ostrel;
    TasksPageModel::Workspace workspace;
    workspace.owner = [] { return std::optional<QString>(QStringLiteral("bench")); };
    workspace.fetchRows = [&tasks](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
        co_return std::vector<TaskOut>(tasks);
    };
    workspace.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> {
        TaskListOut list;
        list.id = 1;
        list.name = QStringLiteral("Work");
        co_return std::vector<TaskListOut>{list};
    };
    return workspace;
}

double plainScanSecondsPerKeystroke()
{
    const auto tasks = corpus();
    // The texts as a view holds them, so the scan stays a plain one.
    std::vector<QString> notes;
    for (const ostrel::TaskOut &t : tasks)
        notes.push_back(t.detailMD.toString());
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            const QString q = kTyped.left(n);
            std::size_t hits = 0;
            for (std::size_t i = 0; i < tasks.size(); ++i) {
                const ostrel::TaskOut &t = tasks[i];
                hits += (t.title.contains(q) || notes[i].contains(q)
                         || std::any_of(t.tags.begin(), t.tags.end(), [&](const QString &tag) { return tag.contains(q); }))
                    ? 1
                    : 0;
            }
            benchmark::DoNotOptimize(hits);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / double(kTyped.size());
}

} // namespace

static void BM_TaskSearchKeystroke(benchmark::State &state)
{
    using namespace ostrel;
    const std::vector<TaskOut> tasks = corpus();
    TasksPageModel::Workspace workspace;
    workspace.fetchRows = [&tasks](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
        co_return std::vector<TaskOut>(tasks);
    };
    workspace.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> {
        TaskListOut list;
        list.id = 1;
        list.name = QStringLiteral("Work");
        co_return std::vector<TaskListOut>{list};
    };
    TasksPageModel model(std::move(workspace), nullptr);
    runTask(model.reads().readLists(true));
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().readRows(true));

    const double plain = plainScanSecondsPerKeystroke();
    double fastest = 1e9;
    std::size_t shown = 0;
    for (auto _ : state) {
        model.clearSearch();
        benchmark::DoNotOptimize(model.shownRows().visibleRowIDs().size());
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            model.setSearchText(kTyped.left(n));
            shown = model.shownRows().visibleRowIDs().size();
            benchmark::DoNotOptimize(shown);
        }
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double perKeystroke = fastest / double(kTyped.size());
    state.counters["tasks"] = double(tasks.size());
    state.counters["rows_shown"] = double(shown);
    state.counters["ms_per_keystroke"] = perKeystroke * 1000.0;
    state.counters["plain_ms_per_keystroke"] = plain * 1000.0;
    // Time per keystroke over the plain scan's (bar: <= 3).
    state.counters["ratio"] = perKeystroke / plain;
}
BENCHMARK(BM_TaskSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Completing a parent with its open subtasks and moving a subtree among the roots of the same
// 10,000-task list: what the page does before anything is sent (the overlay, the arrangement,
// the undo snapshot), against one ordering pass over the list, measured in the same run.
static void BM_TaskCommandOnScreen(benchmark::State &state)
{
    using namespace ostrel;
    const std::vector<TaskOut> tasks = corpus();
    // The sends wait at their first patch or reorder until the gate opens after the timed part:
    // a reorder answered at once would time the read of the service's reply with the move.
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(3600 * 1000);
    TasksPageModel::Workspace workspace = signedInWorkspace(tasks);
    workspace.patchTask = [&gate](QString, nlohmann::ordered_json) -> QCoro::Task<std::optional<TaskOut>> {
        co_await &gate;
        co_return std::nullopt;
    };
    workspace.reorderTasks = [&gate](QStringList, bool) -> QCoro::Task<> { co_await &gate; };
    TasksPageModel model(std::move(workspace), nullptr);
    runTask(model.reads().readLists(true));
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().readRows(true));

    // The ordering pass is timed beside the commands in every iteration too, so that a machine
    // whose load changes during the run slows the baseline as it slows them.
    double ordering = 1e9;
    const auto orderOnce = [&] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TaskListOrdering::ordered(model.tasks(), TaskListOrdering::Scope::list, {}).size());
        ordering = std::min(ordering, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    for (int round = 0; round < 5; ++round)
        orderOnce();
    double complete = 1e9;
    double move = 1e9;
    bool done = true;
    int index = 10;
    for (auto _ : state) {
        orderOnce();
        auto start = std::chrono::steady_clock::now();
        model.commands().completeTask(QStringLiteral("task-4000"), done);
        complete = std::min(complete, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        done = !done;
        start = std::chrono::steady_clock::now();
        model.rowMoves().moveTask(QStringLiteral("task-4000"), std::nullopt, index, false);
        move = std::min(move, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        index = index == 10 ? 2000 : 10;
    }
    gate.start(0);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    state.counters["tasks"] = double(tasks.size());
    state.counters["ordering_ms"] = ordering * 1000.0;
    state.counters["complete_ms"] = complete * 1000.0;
    state.counters["move_ms"] = move * 1000.0;
    // Bars: <= 3 each.
    state.counters["complete_ratio"] = complete / ordering;
    state.counters["move_ratio"] = move / ordering;
}
BENCHMARK(BM_TaskCommandOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One patch of a task's title with 10,000 tasks shown, from the edit to the painted column,
// against building the column's rows anew from the same state and painting it, measured in the
// same run.
static void BM_TaskColumnPatch(benchmark::State &state)
{
    using namespace ostrel;
    std::vector<TaskOut> tasks = corpus();
    // All at the top level, so every one of them is a row.
    for (TaskOut &task : tasks)
        task.parentID.reset();
    TasksPageModel::Workspace workspace = signedInWorkspace(tasks);
    // The sends never finish within the run: only what the page does on screen is timed.
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(3600 * 1000);
    workspace.patchTask = [&gate](QString, nlohmann::ordered_json) -> QCoro::Task<std::optional<TaskOut>> {
        co_await &gate;
        co_return std::nullopt;
    };
    TasksPage page(std::move(workspace), nullptr);
    page.resize(1200, 800);
    TasksPageModel &model = page.model();
    runTask(model.reads().readLists(true));
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.reads().readRows(true));
    page.show();
    QApplication::processEvents();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    int edit = 0;
    // The column after the model's change: its render runs from the event loop, then it paints.
    const auto patchAndPaint = [&] {
        model.commands().patchTaskFields(QStringLiteral("task-5000"), {{"title", QStringLiteral("Renamed %1").arg(++edit).toStdString()}});
        QApplication::processEvents();
        QPixmap shot = page.grab();
        benchmark::DoNotOptimize(shot);
    };
    patchAndPaint();
    const double rebuild = bench::fastestSeconds(3, [&] {
        rows->clear();
        patchAndPaint();
    });
    double fastest = 1e9;
    for (auto _ : state)
        fastest = std::min(fastest, bench::fastestSeconds(1, patchAndPaint));
    state.counters["tasks"] = double(rows->count());
    state.counters["patch_ms"] = fastest * 1000.0;
    state.counters["rebuild_ms"] = rebuild * 1000.0;
    // Bar: <= 0.1.
    state.counters["ratio"] = fastest / rebuild;
    gate.start(0);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}
BENCHMARK(BM_TaskColumnPatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Heap the tasks page keeps for the list of shown tasks (what the calendar's panel and the
// commands read) over 10,000 loaded rows, against one plain copy of those rows held the same way,
// measured in the same run: `held_over_copy` near 0 when the shown list is the rows' own.
static void BM_TaskShownListHeld(benchmark::State &state)
{
    using namespace ostrel;
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    const std::vector<TaskOut> tasks = corpus();
    TasksPageModel::Workspace workspace = signedInWorkspace(tasks);
    double held = 0, copied = 0;
    for (auto _ : state) {
        TasksPageModel model(workspace, nullptr);
        runTask(model.reads().readLists(true));
        model.select(TasksPageModel::ListSelection::list(1));
        runTask(model.reads().readRows(true));
        double before = heapInUse();
        const std::shared_ptr<const std::vector<TaskOut>> shown = model.commands().sharedVisibleTasks();
        held += heapInUse() - before;
        benchmark::DoNotOptimize(shown->size());
        before = heapInUse();
        const auto copy = std::make_shared<const std::vector<TaskOut>>(model.reads().rows().get());
        copied += heapInUse() - before;
        benchmark::DoNotOptimize(copy->size());
    }
    state.counters["rows"] = double(tasks.size());
    state.counters["held_mb"] = held / double(state.iterations()) / 1e6;
    state.counters["copy_mb"] = copied / double(state.iterations()) / 1e6;
    state.counters["held_over_copy"] = held / copied;
}
BENCHMARK(BM_TaskShownListHeld)->Unit(benchmark::kMillisecond)->Iterations(3);
