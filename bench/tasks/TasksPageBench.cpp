// A search typed key by key on the tasks page: 10,000 tasks with Markdown notes, nested three
// deep, through the search projection and the visible row order, against a plain case-sensitive
// scan of the same texts for each prefix, measured in the same run.

#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Base/Coro.h"

#include <benchmark/benchmark.h>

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
            for (int l = 0; l < 8; ++l)
                t.detailMD += QString::fromUtf8(lines[rng() % 6]);
            if (i % 97 == 0)
                t.detailMD += QStringLiteral("Budget sign-off pending.\n");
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

double plainScanSecondsPerKeystroke()
{
    const auto tasks = corpus();
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            const QString q = kTyped.left(n);
            std::size_t hits = 0;
            for (const ostrel::TaskOut &t : tasks) {
                hits += (t.title.contains(q) || t.detailMD.contains(q)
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
    runTask(model.readLists(true));
    model.select(TasksPageModel::ListSelection::list(1));
    runTask(model.readRows(true));

    const double plain = plainScanSecondsPerKeystroke();
    double fastest = 1e9;
    std::size_t shown = 0;
    for (auto _ : state) {
        model.clearSearch();
        benchmark::DoNotOptimize(model.visibleRowIDs().size());
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            model.setSearchText(kTyped.left(n));
            shown = model.visibleRowIDs().size();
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
